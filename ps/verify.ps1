# Checks a service order against the maker's customer service.
# The reply's status and its bytes; an HTTP error status is an answer too, so it is returned, not thrown.
function Send-KxOrder($url, $json) {
  try {
    $r = Invoke-WebRequest -Uri $url -Method Post -Body ([Text.Encoding]::UTF8.GetBytes($json)) -ContentType 'application/json' -UseBasicParsing -TimeoutSec 10 -ErrorAction Stop
    return @{ status = [int]$r.StatusCode; text = [Text.Encoding]::UTF8.GetString($r.RawContentStream.ToArray()) }
  } catch {
    $status = 0
    try { if ($null -ne $_.Exception.Response) { $status = [int]$_.Exception.Response.StatusCode } } catch {}
    return @{ status = $status; text = '' }
  }
}
try {
  $url = [string]$A.url
  if ($url -notmatch '^https://') { Out-Json @{ ok = $false; error = 'config' }; return }
  if ($PSVersionTable.PSEdition -eq 'Desktop') {
    [Net.ServicePointManager]::SecurityProtocol = [Net.ServicePointManager]::SecurityProtocol -bor [Net.SecurityProtocolType]::Tls12
  }
  $body = ConvertTo-Json -InputObject ([ordered]@{ order = [string]$A.order; dni4 = [string]$A.dni }) -Compress
  $r = Send-KxOrder $url $body
  if ($r.status -eq 404 -or $r.status -eq 422) { Out-Json @{ ok = $true; valido = $false }; return }
  $c = $null
  if ($r.status -ge 200 -and $r.status -lt 300) { try { $c = ConvertFrom-Json -InputObject $r.text -ErrorAction Stop } catch {} }
  # A reply that does not say yes or no is no answer: the link stays provisional.
  if ($null -eq $c -or -not ($c.valido -is [bool])) { Out-Json @{ ok = $false; error = 'sin conexión con Vorquel' }; return }
  $last = $null
  if ($c.lastService -is [int] -or $c.lastService -is [long] -or $c.lastService -is [double] -or $c.lastService -is [decimal]) { $last = [long]$c.lastService }
  $name = ''
  if ($null -ne $c.cliente) { $name = [string]$c.cliente }
  Out-Json @{ ok = $true; valido = $c.valido; cliente = $name; lastService = $last }
} catch {
  Out-Json @{ ok = $false; error = 'sin conexión con Vorquel' }
}
