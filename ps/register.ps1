# Registers what the program needs in the user's account: start with Windows, notifications with own name and icon, the vorquel-mantenimiento: link.
$exe = [string]$A.exe
$icon = [string]$A.icon
$aumid = [string]$A.aumid
$run = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Run'
# Without a program path a command line would start nothing ('"" --tray'): such values are left as
# they are, and the rest is registered all the same.
$hasExe = $exe.Trim() -ne ''
try {
  if ($A.autostart -eq $true) { if ($hasExe) { Set-KxValue $run 'Vorquel Mantenimiento' ('"' + $exe + '" --tray') 'String' } }
  else { try { Remove-KxValue $run 'Vorquel Mantenimiento' } catch {} }
} catch {}
# The identifier names a key of its own: an empty one or one with separators would write into
# AppUserModelId itself or into some other key.
if ($aumid -ne '' -and $aumid -notmatch '[\\/]' -and $aumid -ne '.' -and $aumid -ne '..') {
  try {
    $k = 'HKCU:\Software\Classes\AppUserModelId\' + $aumid
    New-KxKey $k
    Set-KxValue $k 'DisplayName' 'Vorquel Vardelo' 'String'
    if ($icon -ne '') { Set-KxValue $k 'IconUri' $icon 'String' }
  } catch {}
}
try {
  $p = 'HKCU:\Software\Classes\vorquel-mantenimiento'
  New-KxKey "$p\shell\open\command"
  Set-KxValue $p '' 'URL:Vorquel Vardelo' 'String'
  Set-KxValue $p 'URL Protocol' '' 'String'
  if ($hasExe) { Set-KxValue "$p\shell\open\command" '' ('"' + $exe + '" "%1"') 'String' }
} catch {}
Out-Json @{ ok = $true }
