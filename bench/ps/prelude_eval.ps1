# Time to evaluate the prelude alone (every run pays it before the script body), in this process and
# as a whole child process started the way the product starts one, against an empty script.
# Usage: pwsh -NoProfile -File bench/ps/prelude_eval.ps1 [-Runs 20]
param([int]$Runs = 20)
$ErrorActionPreference = 'Stop'
$root = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
$prelude = [IO.File]::ReadAllText((Join-Path $root 'ps/prelude.ps1'))
$median = { param($a) $s = @($a | Sort-Object); $s[[int][math]::Floor($s.Count / 2)] }

$inProc = @()
for ($k = 0; $k -lt $Runs; $k++) {
  $sw = [Diagnostics.Stopwatch]::StartNew()
  $null = & ([scriptblock]::Create($prelude))
  $sw.Stop(); $inProc += $sw.Elapsed.TotalMilliseconds
}

# Child processes: prelude + an empty body against an empty script, so the difference is the prelude.
$pwsh = (Get-Command pwsh -CommandType Application -ErrorAction SilentlyContinue | Select-Object -First 1).Source
if (-not $pwsh) { $pwsh = Join-Path $HOME '.dotnet/tools/pwsh' }
$dir = Join-Path ([IO.Path]::GetTempPath()) ('kx-bench-' + [guid]::NewGuid().ToString('N'))
$null = New-Item -ItemType Directory -Path $dir
try {
  $withPrelude = Join-Path $dir 'with.ps1'; $empty = Join-Path $dir 'empty.ps1'
  [IO.File]::WriteAllText($withPrelude, $prelude + "`r`nOut-Json @{ ok = `$true }")
  [IO.File]::WriteAllText($empty, "[Console]::Out.Write('{""ok"":true}')")
  $run = { param($f) $cmd = "& ([scriptblock]::Create([IO.File]::ReadAllText('$f', [Text.Encoding]::UTF8)))"
    $sw = [Diagnostics.Stopwatch]::StartNew(); $null = & $pwsh -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command $cmd; $sw.Stop(); $sw.Elapsed.TotalMilliseconds }
  $childRuns = [math]::Max(3, [int]($Runs / 4))
  $a = @(); $b = @()
  for ($k = 0; $k -lt $childRuns; $k++) { $a += & $run $withPrelude; $b += & $run $empty }
} finally { Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue }

$result = [ordered]@{
  preludeChars = $prelude.Length
  inProcessFirstMs = [math]::Round($inProc[0], 1)
  inProcessMedianMs = [math]::Round((& $median $inProc), 1)
  childWithPreludeMedianMs = [math]::Round((& $median $a), 1)
  childEmptyMedianMs = [math]::Round((& $median $b), 1)
  childRuns = $childRuns
}
$out = Join-Path $root 'bench/out'
$null = New-Item -ItemType Directory -Force -Path $out
$json = $result | ConvertTo-Json
[IO.File]::WriteAllText((Join-Path $out 'ps_prelude_eval.json'), $json)
$json
