# Shows a Windows notification; activating it opens the program.
function New-KxToastXml($title, $body, $page, $button) {
  $link = 'vorquel-mantenimiento:open?page=' + [Security.SecurityElement]::Escape([string]$page)
  $x = "<toast activationType='protocol' launch='$link'><visual><binding template='ToastGeneric'>" +
    '<text>' + [Security.SecurityElement]::Escape([string]$title) + '</text>' +
    '<text>' + [Security.SecurityElement]::Escape([string]$body) + '</text></binding></visual>'
  if (-not [string]::IsNullOrEmpty([string]$button)) {
    $x += "<actions><action content='" + [Security.SecurityElement]::Escape([string]$button) + "' activationType='protocol' arguments='$link'/></actions>"
  }
  return $x + '</toast>'
}
function Show-KxToast($xml, $aumid) {
  $null = [Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, ContentType = WindowsRuntime]
  $null = [Windows.Data.Xml.Dom.XmlDocument, Windows.Data.Xml.Dom.XmlDocument, ContentType = WindowsRuntime]
  $doc = New-Object Windows.Data.Xml.Dom.XmlDocument
  $doc.LoadXml($xml)
  $toast = New-Object Windows.UI.Notifications.ToastNotification $doc
  [Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier($aumid).Show($toast)
}
try {
  Show-KxToast (New-KxToastXml $A.title $A.body $A.page $A.button) ([string]$A.aumid)
  Out-Json @{ ok = $true }
} catch {
  Out-Json @{ ok = $false; error = $_.Exception.Message }
}
