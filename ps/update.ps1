# Downloads for the updater: the release manifest (mode fetch) or the installer (mode download); the host verifies both.
function New-KxWebClient {
  $wc = New-Object Net.WebClient
  $wc.Encoding = New-Object Text.UTF8Encoding $false
  $wc.Headers.Add('User-Agent', 'VorquelMantenimiento')
  $wc
}
function Get-KxWebText($wc, $url) { $wc.DownloadString($url) }
function Save-KxWebFile($wc, $url, $path) { $wc.DownloadFile($url, $path) }
function Get-KxUtcTicks { [DateTime]::UtcNow.Ticks }
function Get-KxSha256Hex($path) {
  $sha = [Security.Cryptography.SHA256]::Create()
  $fs = [IO.File]::OpenRead($path)
  try { $h = $sha.ComputeHash($fs) } finally { $fs.Dispose(); $sha.Dispose() }
  ([BitConverter]::ToString($h) -replace '-', '').ToLowerInvariant()
}
# A .NET method's failure reaches the script wrapped in "Exception calling ..."; the user sees the reason itself.
function Get-KxFailureText($e) {
  if ($e -is [Management.Automation.MethodInvocationException] -and $null -ne $e.InnerException) { $e = $e.InnerException }
  [string]$e.Message
}

try {
  if ($PSVersionTable.PSEdition -eq 'Desktop') {
    [Net.ServicePointManager]::SecurityProtocol = [Net.ServicePointManager]::SecurityProtocol -bor [Net.SecurityProtocolType]::Tls12
  }
} catch {}
$mode = 'fetch'
$url = ''
if ($null -ne $A) {
  if ($null -ne $A.mode) { $mode = [string]$A.mode }
  if ($null -ne $A.url) { $url = [string]$A.url }
}
if ($url -notmatch '^https://') { Out-Json @{ ok = $false; error = 'dirección no segura' }; return }
$wc = $null
$file = $null
try {
  $wc = New-KxWebClient
  if ($mode -eq 'fetch') {
    # A query of its own on every call, so that no cache between here and the server answers.
    $sep = '?'
    if ($url.Contains('?')) { $sep = '&' }
    $body = Get-KxWebText $wc ($url + $sep + 't=' + (Get-KxUtcTicks))
    Out-Json @{ ok = $true; body = [string]$body }
  } elseif ($mode -eq 'download') {
    $dir = Join-Path $env:TEMP 'VorquelMantenimiento-Actualizacion'
    if ([IO.Directory]::Exists($dir)) {
      foreach ($old in @([IO.Directory]::GetFiles($dir))) { try { [IO.File]::Delete($old) } catch {} }
    }
    $null = [IO.Directory]::CreateDirectory($dir)
    $file = Join-Path $dir 'VorquelMantenimiento-Setup.exe'
    Save-KxWebFile $wc $url $file
    $sha = Get-KxSha256Hex $file
    $bytes = [long](New-Object IO.FileInfo $file).Length
    Out-Json @{ ok = $true; path = $file; sha256 = $sha; bytes = $bytes }
  } else {
    Out-Json @{ ok = $false; error = 'modo desconocido' }
  }
} catch {
  # A download cut off half-way leaves no half installer behind.
  if ($null -ne $file) { try { [IO.File]::Delete($file) } catch {} }
  Out-Json @{ ok = $false; error = (Get-KxFailureText $_.Exception) }
} finally {
  if ($null -ne $wc) { $wc.Dispose() }
}
