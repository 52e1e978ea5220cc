# Get-Size on a generated tree of 100,000 files against `du -sb` on the same tree; goal: ratio <= 3.
# Usage: pwsh -NoProfile -File bench/ps/get_size.ps1 [-Files 100000] [-Runs 5]
param([int]$Files = 100000, [int]$Runs = 7)
$ErrorActionPreference = 'Stop'
$root = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
$work = Join-Path ([IO.Path]::GetTempPath()) ('kx-bench-' + [guid]::NewGuid().ToString('N'))
$tree = Join-Path $work 'Local/Temp'
try {
  # 10 x 10 folders, files spread over them, sizes 0..4095 bytes.
  $expected = [long]0
  $buf = New-Object byte[] 4096
  for ($i = 0; $i -lt $Files; $i++) {
    $dir = Join-Path $tree ('d{0}/e{1}' -f ($i % 10), (($i / 10) % 10 -as [int]))
    if ($i -lt 100) { $null = [IO.Directory]::CreateDirectory($dir) }
    $len = $i % 4096
    $fs = [IO.File]::Create((Join-Path $dir "f$i.tmp")); $fs.Write($buf, 0, $len); $fs.Dispose()
    $expected += $len
  }
  . ([scriptblock]::Create([IO.File]::ReadAllText((Join-Path $root 'ps/prelude.ps1'))))
  $ErrorActionPreference = 'Stop'

  $null = Get-Size $tree  # warm the file system cache and the JIT
  # Runs alternate so that load from other work on the machine hits both sides alike.
  $ours = @(); $du = @(); $ratios = @(); $r = $null
  for ($k = 0; $k -lt $Runs; $k++) {
    $sw = [Diagnostics.Stopwatch]::StartNew(); $r = Get-Size $tree; $sw.Stop(); $o = $sw.Elapsed.TotalMilliseconds
    $sw = [Diagnostics.Stopwatch]::StartNew(); $null = & du -sb $tree; $sw.Stop(); $d = $sw.Elapsed.TotalMilliseconds
    $ours += $o; $du += $d; $ratios += $o / $d
  }
  $median = { param($a) $s = @($a | Sort-Object); $s[[int][math]::Floor($s.Count / 2)] }
  $result = [ordered]@{ files = $Files; runs = $Runs; bytesCounted = $r.bytes; bytesExpected = $expected; filesCounted = $r.files
    getSizeMedianMs = [math]::Round((& $median $ours), 1); duMedianMs = [math]::Round((& $median $du), 1)
    ratioMedian = [math]::Round((& $median $ratios), 2); ratioBest = [math]::Round(($ratios | Measure-Object -Minimum).Minimum, 2); goal = 3 }
  $out = Join-Path $root 'bench/out'
  $null = New-Item -ItemType Directory -Force -Path $out
  $json = $result | ConvertTo-Json
  [IO.File]::WriteAllText((Join-Path $out 'ps_get_size.json'), $json)
  $json
  if ($r.bytes -ne $expected -or $r.files -ne $Files) { Write-Error "Get-Size counted $($r.bytes) bytes in $($r.files) files; expected $expected in $Files" }
} finally {
  Remove-Item -LiteralPath $work -Recurse -Force -ErrorAction SilentlyContinue
}
