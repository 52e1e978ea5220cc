# bigfiles on 200,000 files in the user's folders: files per second, and the ratio to `find -size` over the
# same folders, runs alternating in one session.
# Usage: pwsh -NoProfile -File bench/ps/bigfiles.ps1 [-Files 200000] [-Runs 5]
param([int]$Files = 200000, [int]$Runs = 5)
$ErrorActionPreference = 'Stop'
$root = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
$work = Join-Path ([IO.Path]::GetTempPath()) ('kx-bench-' + [guid]::NewGuid().ToString('N'))
try {
  $u = Join-Path $work 'Users/ana'
  $folders = [ordered]@{ Downloads = 20; Desktop = 5; Documents = 45; Videos = 5; Pictures = 20; Music = 5 }
  $made = 0
  foreach ($name in $folders.Keys) {
    $n = [int]($Files * $folders[$name] / 100)
    if ($name -eq 'Music') { $n = $Files - $made }
    for ($i = 0; $i -lt $n; $i++) {
      # Folders of 50 files two levels deep, as photo and project collections are.
      $dir = Join-Path $u ('{0}/a{1}/b{2}' -f $name, [int][math]::Floor($i / 2500), [int][math]::Floor($i / 50))
      if ($i % 50 -eq 0) { $null = [IO.Directory]::CreateDirectory($dir) }
      $fs = [IO.File]::Create((Join-Path $dir "f$i.dat"))
      # A few real finds: sparse files cost no disk.
      if ($i % 20000 -eq 7) { $fs.SetLength(600MB) } elseif ($i % 5000 -eq 3) { $fs.SetLength(6MB) } else { $fs.SetLength($i % 3000) }
      $fs.Dispose()
      if ($name -eq 'Downloads' -and $i % 5000 -eq 3) { [IO.File]::SetLastWriteTime((Join-Path $dir "f$i.dat"), (Get-Date).AddDays(-200)) }
    }
    $made += $n
  }
  $paths = @{}; foreach ($name in $folders.Keys) { $paths[$name] = Join-Path $u $name }
  $text = [IO.File]::ReadAllText((Join-Path $root 'ps/prelude.ps1')) + "`r`n" + [IO.File]::ReadAllText((Join-Path $root 'ps/bigfiles.ps1'))
  # The shell and special folders answered the way Windows would for this user.
  $stand = @"
function New-KxCom(`$progId) { `$s = [pscustomobject]@{}; `$s | Add-Member ScriptMethod Namespace { param(`$n) [pscustomobject]@{ Self = [pscustomobject]@{ Path = '$($paths.Downloads)' } } }; `$s }
function Get-KxSpecialFolder(`$name) { @{ Desktop = '$($paths.Desktop)'; MyDocuments = '$($paths.Documents)'; MyVideos = '$($paths.Videos)'; MyPictures = '$($paths.Pictures)'; MyMusic = '$($paths.Music)' }[`$name] }
"@
  # The stand-ins go after the prelude's own definitions and before the script body.
  $text = $text.Replace("`r`n# Finds large files", "`r`n$stand`n# Finds large files")
  $run = {
    $sw = New-Object IO.StringWriter; $out = [Console]::Out
    [Console]::SetOut($sw)
    try { $null = & ([scriptblock]::Create($text)) } finally { [Console]::SetOut($out) }
    $sw.ToString()
  }
  $dirs = @($folders.Keys | ForEach-Object { $paths[$_] })
  $null = & $run  # warm the file system cache and the JIT
  # Wall time suffers from whatever else the machine runs; processor time (user + system) much less.
  $me = [Diagnostics.Process]::GetCurrentProcess()
  $cpuOf = { param($cmd) $t = & bash -c ('TIMEFORMAT="%3U %3S"; { time ' + $cmd + ' >/dev/null 2>&1; } 2>&1') _ @dirs; $p = ([string]$t).Trim() -split ' '; 1000 * ([double]$p[0] + [double]$p[1]) }
  $ours = @(); $find = @(); $ratios = @(); $cpuRatios = @(); $result = $null
  for ($k = 0; $k -lt $Runs; $k++) {
    $me.Refresh(); $c0 = $me.TotalProcessorTime.TotalMilliseconds
    $sw = [Diagnostics.Stopwatch]::StartNew(); $result = & $run; $sw.Stop(); $o = $sw.Elapsed.TotalMilliseconds
    $me.Refresh(); $oc = $me.TotalProcessorTime.TotalMilliseconds - $c0
    $sw = [Diagnostics.Stopwatch]::StartNew(); $null = & find $dirs -type f -size +5M; $sw.Stop(); $d = $sw.Elapsed.TotalMilliseconds
    $dc = & $cpuOf 'find "$@" -type f -size +5M'
    $ours += $o; $find += $d; $ratios += $o / $d; $cpuRatios += $oc / [math]::Max($dc, 1)
  }
  $r = ConvertFrom-Json $result
  $median = { param($a) $s = @($a | Sort-Object); $s[[int][math]::Floor($s.Count / 2)] }
  $ms = & $median $ours
  $summary = [ordered]@{ files = $Files; runs = $Runs; big = @($r.big).Count; oldDownloads = @($r.oldDownloads).Count
    bigfilesMedianMs = [math]::Round($ms, 1); filesPerSecond = [math]::Round($Files / ($ms / 1000)); findMedianMs = [math]::Round((& $median $find), 1)
    ratioMedian = [math]::Round((& $median $ratios), 2); ratioBest = [math]::Round(($ratios | Measure-Object -Minimum).Minimum, 2)
    cpuRatioMedian = [math]::Round((& $median $cpuRatios), 2) }
  $outDir = Join-Path $root 'bench/out'
  $null = New-Item -ItemType Directory -Force -Path $outDir
  $json = $summary | ConvertTo-Json
  [IO.File]::WriteAllText((Join-Path $outDir 'ps_bigfiles.json'), $json)
  $json
} finally {
  Remove-Item -LiteralPath $work -Recurse -Force -ErrorAction SilentlyContinue
}
