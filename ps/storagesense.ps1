# Windows Storage Sense: monthly automatic cleaning of temporary files and recycle bin; never touches Downloads.
$policy = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\StorageSense\Parameters\StoragePolicy'
# Only a real boolean is a request; anything else only reads the state.
if ($null -ne $A -and $A.enable -is [bool]) {
  if ($A.enable) {
    # On, every 30 days, app temporary files, Recycle Bin items older than 30 days, never Downloads.
    $values = @(@('01', 1), @('2048', 30), @('04', 1), @('08', 1), @('256', 30), @('32', 0))
  } else {
    $values = @(, @('01', 0))
  }
  foreach ($v in $values) { try { Set-KxValue $policy $v[0] $v[1] 'DWord' } catch {} }
}
$enabled = $false
try { $enabled = ((Get-KxValue $policy '01') -eq 1) } catch {}
Out-Json @{ ok = $true; enabled = $enabled }
