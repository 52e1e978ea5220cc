# The speed test against the paced loopback server: measured ÷ true rate for download and upload at 50,
# 200 and 800 Mbps (goal: within 5 %), and the test's wall time (goal: at most 20 s, as the screen says).
# Usage: pwsh -NoProfile -File bench/ps/speedtest_rate.ps1 [-Runs 3] [-Rates 50,200,800]
param([int]$Runs = 3, [double[]]$Rates = @(50, 200, 800))
$ErrorActionPreference = 'Stop'
$root = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
. (Join-Path $root 'tests/ps/helpers.ps1')
. (Join-Path $root 'tests/ps/loopback_speed_server.ps1')
$median = { param($a) $s = @($a | Sort-Object); $s[[int][math]::Floor($s.Count / 2)] }
$load = { (Get-Content /proc/loadavg -ErrorAction SilentlyContinue) -split ' ' | Select-Object -First 1 }

$server = Start-KxSpeedServer
try {
  # The product's own start: a fresh process reading the script file, so process start-up and compiling
  # the measuring type are in the wall time. The test points it at the loopback server the way the
  # Pester tests do, by setting the variable before the script text.
  $pwsh = Get-KxPwsh
  $dir = Join-Path ([IO.Path]::GetTempPath()) ('kx-bench-' + [guid]::NewGuid().ToString('N'))
  $null = New-Item -ItemType Directory -Path $dir
  $file = Join-Path $dir 'speedtest.ps1'
  $text = "`$KX_SPEED_BASE = '$($server.Base)'`r`n" + (Get-KxShippedText -Name speedtest)
  [IO.File]::WriteAllText($file, $text, (New-Object Text.UTF8Encoding $true))
  Set-KxSpeedServer $server @{ downMbps = 100; upMbps = 20 }
  $sw = [Diagnostics.Stopwatch]::StartNew()
  $coldOut = & $pwsh -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "& ([scriptblock]::Create([IO.File]::ReadAllText('$file', [Text.Encoding]::UTF8)))"
  $sw.Stop()
  $cold = [ordered]@{ wallSeconds = [math]::Round($sw.Elapsed.TotalSeconds, 2); result = ($coldOut -join ''); load = (& $load) }
  Remove-Item -LiteralPath $dir -Recurse -Force -ErrorAction SilentlyContinue

  # Then each rate in this process, where the type is compiled once: the wall time of the test itself.
  # A run against a port where nothing listens compiles the type and ends at once.
  $l = [Net.Sockets.TcpListener]::new([Net.IPAddress]::Loopback, 0); $l.Start(); $global:KX_SPEED_BASE = "http://127.0.0.1:$($l.LocalEndpoint.Port)/"; $l.Stop()
  $null = Invoke-KxScript -Name speedtest
  $global:KX_SPEED_BASE = $server.Base
  $rows = @()
  foreach ($rate in $Rates) {
    $rec = @()
    for ($k = 0; $k -lt $Runs; $k++) {
      Set-KxSpeedServer $server @{ downMbps = $rate; upMbps = $rate }
      $sw = [Diagnostics.Stopwatch]::StartNew()
      $r = Invoke-KxScript -Name speedtest
      $sw.Stop()
      if (-not $r.Json.ok) { throw "speed test failed at $rate Mbps: $($r.Raw)" }
      $st = Get-KxSpeedServerStats $server
      # What the loopback link really carried (first to last byte on the server), in case this machine
      # cannot carry the paced rate: then measured / delivered still shows whether the figure is right.
      $upDelivered = $st.upBytes * 8 / ($st.upLast - $st.upFirst) / 1e6
      $rec += [ordered]@{ down = $r.Json.down; up = $r.Json.up; ping = $r.Json.ping; wallSeconds = [math]::Round($sw.Elapsed.TotalSeconds, 2)
        downRatio = [math]::Round($r.Json.down / $rate, 4); upRatio = [math]::Round($r.Json.up / $rate, 4)
        upDeliveredMbps = [math]::Round($upDelivered, 1); upRatioToDelivered = [math]::Round($r.Json.up / $upDelivered, 4); load = (& $load) }
    }
    $rows += [ordered]@{ mbps = $rate
      downRatioMedian = (& $median @($rec | ForEach-Object { $_.downRatio })); upRatioMedian = (& $median @($rec | ForEach-Object { $_.upRatio }))
      upRatioToDeliveredMedian = (& $median @($rec | ForEach-Object { $_.upRatioToDelivered }))
      wallSecondsMedian = (& $median @($rec | ForEach-Object { $_.wallSeconds })); runs = $rec }
  }
  $result = [ordered]@{ goalRatio = '0.95..1.05'; goalWallSeconds = 20; coldChildRun = $cold; rates = $rows }
  $out = Join-Path $root 'bench/out'
  $null = New-Item -ItemType Directory -Force -Path $out
  $json = ConvertTo-Json -InputObject $result -Depth 5
  [IO.File]::WriteAllText((Join-Path $out 'ps_speedtest_rate.json'), $json)
  $json
} finally {
  Remove-Variable -Scope Global -Name KX_SPEED_BASE -ErrorAction SilentlyContinue
  Stop-KxSpeedServer $server
}
