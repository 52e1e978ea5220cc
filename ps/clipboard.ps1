# Copies an image to the clipboard.
function Set-KxClipboardImage($path) {
  Add-Type -AssemblyName System.Windows.Forms, System.Drawing -ErrorAction Stop
  $img = [System.Drawing.Image]::FromFile($path)
  try { [System.Windows.Forms.Clipboard]::SetImage($img) } finally { $img.Dispose() }
}
try {
  Set-KxClipboardImage ([string]$A.path)
  Out-Json @{ ok = $true }
} catch {
  Out-Json @{ ok = $false; error = $_.Exception.Message }
}
