# junk_scan on a generated profile of 100,000 files spread over the junk categories, against `du -sb` of
# the same folders, runs alternating in one session; goal: ratio at most 3.
# Usage: pwsh -NoProfile -File bench/ps/junk_scan.ps1 [-Files 100000] [-Runs 5]
param([int]$Files = 100000, [int]$Runs = 5)
$ErrorActionPreference = 'Stop'
$root = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
$work = Join-Path ([IO.Path]::GetTempPath()) ('kx-bench-' + [guid]::NewGuid().ToString('N'))
$names = 'LOCALAPPDATA', 'TEMP', 'SystemRoot', 'ProgramData'
$saved = @{}; foreach ($n in $names) { $saved[$n] = [Environment]::GetEnvironmentVariable($n) }
try {
  $L = Join-Path $work 'Users/ana/AppData/Local'
  $env:LOCALAPPDATA = $L
  $env:TEMP = Join-Path $L 'Temp'
  $env:SystemRoot = Join-Path $work 'Windows'
  $env:ProgramData = Join-Path $work 'ProgramData'
  # Where a real profile keeps most of its junk: browser caches first, then the temporary folders.
  $folders = @(
    @{ share = 30; dir = "$L/Google/Chrome/User Data/Default/Cache/Cache_Data" }
    @{ share = 8; dir = "$L/Google/Chrome/User Data/Default/Code Cache/js" }
    @{ share = 4; dir = "$L/Google/Chrome/User Data/Profile 1/Cache/Cache_Data" }
    @{ share = 10; dir = "$L/Microsoft/Edge/User Data/Default/Cache/Cache_Data" }
    @{ share = 10; dir = "$L/Mozilla/Firefox/Profiles/ab.default/cache2/entries" }
    @{ share = 15; dir = "$L/Temp" }
    @{ share = 2; dir = "$L/CrashDumps" }
    @{ share = 2; dir = "$L/Microsoft/Windows/WER/ReportArchive" }
    @{ share = 3; dir = "$L/D3DSCache" }
    @{ share = 6; dir = "$work/Windows/Temp" }
    @{ share = 6; dir = "$work/Windows/SoftwareDistribution/Download" }
    @{ share = 3; dir = "$work/Windows/ServiceProfiles/NetworkService/AppData/Local/Microsoft/Windows/DeliveryOptimization/Cache" }
    @{ share = 1; dir = "$work/ProgramData/Microsoft/Windows/WER/ReportQueue" }
  )
  $buf = New-Object byte[] 4096
  $made = 0; $expected = 0
  for ($k = 0; $k -lt $folders.Count; $k++) {
    $n = if ($k -eq $folders.Count - 1) { $Files - $made } else { [int]($Files * $folders[$k].share / 100) }
    for ($i = 0; $i -lt $n; $i++) {
      # Caches keep their entries in small subfolders, 100 files each.
      $dir = Join-Path $folders[$k].dir ('s{0}' -f [int][math]::Floor($i / 100))
      if ($i % 100 -eq 0) { $null = [IO.Directory]::CreateDirectory($dir) }
      $len = ($made + $i) % 4096
      $f = Join-Path $dir "f$i"
      $fs = [IO.File]::Create($f); $fs.Write($buf, 0, $len); $fs.Dispose()
      # Temporary folders hold mostly old files: four in five from the last month, the rest from today.
      $aged = $folders[$k].dir -match '/Temp$'
      if ($aged -and $i % 5 -ne 0) { [IO.File]::SetLastWriteTime($f, (Get-Date).AddDays(-2 - ($i % 28))) }
      if (-not $aged -or $i % 5 -ne 0) { $expected++ }
    }
    $made += $n
  }
  $text = [IO.File]::ReadAllText((Join-Path $root 'ps/prelude.ps1')) + "`r`n" + [IO.File]::ReadAllText((Join-Path $root 'ps/junk_scan.ps1'))
  $scan = {
    $sw = New-Object IO.StringWriter; $out = [Console]::Out
    [Console]::SetOut($sw)
    try { $null = & ([scriptblock]::Create($text)) } finally { [Console]::SetOut($out) }
    $sw.ToString()
  }
  $dirs = @($folders | ForEach-Object { $_.dir })
  $null = & $scan  # warm the file system cache and the JIT
  # Wall time suffers from whatever else the machine runs; processor time (user + system) much less.
  $me = [Diagnostics.Process]::GetCurrentProcess()
  $cpuOf = { param($cmd) $t = & bash -c ('TIMEFORMAT="%3U %3S"; { time ' + $cmd + ' >/dev/null 2>&1; } 2>&1') _ @dirs; $p = ([string]$t).Trim() -split ' '; 1000 * ([double]$p[0] + [double]$p[1]) }
  $ours = @(); $du = @(); $ratios = @(); $cpuRatios = @(); $result = $null
  for ($k = 0; $k -lt $Runs; $k++) {
    $me.Refresh(); $c0 = $me.TotalProcessorTime.TotalMilliseconds
    $sw = [Diagnostics.Stopwatch]::StartNew(); $result = & $scan; $sw.Stop(); $o = $sw.Elapsed.TotalMilliseconds
    $me.Refresh(); $oc = $me.TotalProcessorTime.TotalMilliseconds - $c0
    $sw = [Diagnostics.Stopwatch]::StartNew(); $null = & du -sb $dirs; $sw.Stop(); $d = $sw.Elapsed.TotalMilliseconds
    $dc = & $cpuOf 'du -sb "$@"'
    $ours += $o; $du += $d; $ratios += $o / $d; $cpuRatios += $oc / [math]::Max($dc, 1)
  }
  $cats = (ConvertFrom-Json $result).cats
  # The aged categories count only files older than their limit; every file is walked all the same.
  $walked = [long]0; foreach ($c in $cats) { $walked += $c.files }
  $median = { param($a) $s = @($a | Sort-Object); $s[[int][math]::Floor($s.Count / 2)] }
  $summary = [ordered]@{ files = $Files; runs = $Runs; filesCounted = $walked; filesExpected = $expected
    perCategory = [ordered]@{}; junkScanMedianMs = [math]::Round((& $median $ours), 1); duMedianMs = [math]::Round((& $median $du), 1)
    ratioMedian = [math]::Round((& $median $ratios), 2); ratioBest = [math]::Round(($ratios | Measure-Object -Minimum).Minimum, 2)
    cpuRatioMedian = [math]::Round((& $median $cpuRatios), 2); goal = 3 }
  foreach ($c in $cats) { $summary.perCategory[$c.id] = "$($c.files) files, $($c.bytes) bytes" }
  $outDir = Join-Path $root 'bench/out'
  $null = New-Item -ItemType Directory -Force -Path $outDir
  $json = $summary | ConvertTo-Json
  [IO.File]::WriteAllText((Join-Path $outDir 'ps_junk_scan.json'), $json)
  $json
} finally {
  foreach ($n in $names) { [Environment]::SetEnvironmentVariable($n, $saved[$n]) }
  Remove-Item -LiteralPath $work -Recurse -Force -ErrorAction SilentlyContinue
}
