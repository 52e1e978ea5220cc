# Optimises the system SSD with the Windows tool (ReTrim); elevated.
try {
  $letter = ([string]$env:SystemDrive).TrimEnd(':')
  Optimize-Volume -DriveLetter $letter -ReTrim -ErrorAction Stop
  Out-Json @{ ok = $true }
} catch {
  Out-Json @{ ok = $false; error = $_.Exception.Message }
}
