# Starts, drives and stops loopback_speed_server.py (the paced stand-in for the speed-test service and
# the connectivity-test file). Dot-sourced by the net and speedtest tests and by the speed benchmark.

function Start-KxSpeedServer {
  $psi = New-Object Diagnostics.ProcessStartInfo
  $psi.FileName = 'python3'
  $psi.ArgumentList.Add((Join-Path $PSScriptRoot 'loopback_speed_server.py'))
  $psi.RedirectStandardOutput = $true
  $psi.UseShellExecute = $false
  $p = [Diagnostics.Process]::Start($psi)
  $line = $p.StandardOutput.ReadLine()
  if (-not ($line -match '^\d+$')) { try { $p.Kill() } catch {}; throw "the loopback speed server did not start: $line" }
  [pscustomobject]@{ Process = $p; Port = [int]$line; Base = "http://127.0.0.1:$line/"; HostPort = "127.0.0.1:$line" }
}

function Stop-KxSpeedServer($server) {
  if ($null -eq $server) { return }
  try { if (-not $server.Process.HasExited) { $server.Process.Kill(); $null = $server.Process.WaitForExit(5000) } } catch {}
  $server.Process.Dispose()
}

# Sets how the server behaves from now on (see the defaults in the .py file) and clears its counters.
function Set-KxSpeedServer($server, [hashtable]$Config) {
  $body = ConvertTo-Json -InputObject $Config -Depth 4 -Compress
  $null = Invoke-RestMethod -Uri ($server.Base + '__config') -Method Post -Body $body -ContentType 'application/json' -NoProxy
}

function Get-KxSpeedServerStats($server) {
  Invoke-RestMethod -Uri ($server.Base + '__stats') -NoProxy
}
