# Restarts Windows without forcing, so programs with unsaved work can still ask the user.
try {
  $null = Start-Process -FilePath 'shutdown.exe' -ArgumentList @('/r', '/t', '0') -WindowStyle Hidden -ErrorAction Stop
  Out-Json @{ ok = $true }
} catch {
  Out-Json @{ ok = $false; error = $_.Exception.Message }
}
