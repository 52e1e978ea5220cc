# Creates or updates the shop shortcut on the desktop.
function Get-KxDesktop { [Environment]::GetFolderPath('Desktop') }
function Send-KxShellChange($eventId, $path) { [KxShell.N]::SHChangeNotify($eventId, 0x0005, $path, [IntPtr]::Zero) }
try {
  $desk = [string](Get-KxDesktop)
  if ($desk -eq '' -or -not [IO.Directory]::Exists($desk)) { Out-Json @{ ok = $false; error = 'sin escritorio' }; return }
  $file = [IO.Path]::Combine($desk, 'Tienda Vorquel.url')
  if ($A.remove -eq $true) {
    try { [IO.File]::Delete($file) } catch {}
    Out-Json @{ ok = $true; removed = $true }
    return
  }
  $url = [string]$A.url
  # A line break (or any control character) would add lines of its own to the shortcut file.
  if ($url -notmatch '^https://' -or $url -match '[\x00-\x1F\x7F]') { Out-Json @{ ok = $false; error = 'dirección no segura' }; return }
  $lines = @('[InternetShortcut]', "URL=$url")
  $icon = [string]$A.icon
  if ($icon -ne '' -and $icon -notmatch '[\x00-\x1F\x7F]' -and [IO.File]::Exists($icon)) { $lines += "IconFile=$icon"; $lines += 'IconIndex=0' }
  [IO.File]::WriteAllText($file, (($lines -join "`r`n") + "`r`n"), [Text.Encoding]::ASCII)
  # Without this the desktop shows the new icon only after a refresh.
  try {
    if (-not ('KxShell.N' -as [type])) {
      Add-Type -Namespace KxShell -Name N -ErrorAction Stop -MemberDefinition '[DllImport("shell32.dll", CharSet = CharSet.Unicode)] public static extern void SHChangeNotify(int wEventId, uint uFlags, string dwItem1, IntPtr dwItem2);'
    }
    Send-KxShellChange 0x00000002 $file
    Send-KxShellChange 0x00001000 $desk
  } catch {}
  Out-Json @{ ok = $true; path = $file }
} catch {
  Out-Json @{ ok = $false; error = $_.Exception.Message }
}
