# Checks the connection step by step (adapter, router, internet, names, web) and, on request, flushes the DNS cache first.
$dnsName = 'www.google.com'
$webHost = 'www.msftconnecttest.com'
# A test session points the probes at names and servers of its own by setting these variables before it
# runs this text. Nothing outside the process can set a PowerShell variable, and only names that never
# leave this machine are taken.
if ($KX_NET_DNS_NAME -is [string] -and $KX_NET_DNS_NAME -match '^(localhost|[a-z0-9-]+\.invalid)$') { $dnsName = $KX_NET_DNS_NAME }
if ($KX_NET_WEB_HOST -is [string] -and $KX_NET_WEB_HOST -match '^127\.0\.0\.1:\d{1,5}$') { $webHost = $KX_NET_WEB_HOST }

# One echo request. [Net.NetworkInformation.Ping] answers alike on 5.1 and 7, unlike Test-Connection.
function Test-KxPing($address) {
  $p = New-Object Net.NetworkInformation.Ping
  try { return ([string]$p.Send($address, 2000).Status -eq 'Success') } catch { return $false } finally { $p.Dispose() }
}

# The system resolver, bounded: with the network down it can otherwise take many seconds.
function Test-KxResolve($name) {
  try {
    $t = [Net.Dns]::GetHostAddressesAsync($name)
    if (-not $t.Wait(5000)) { return $false }
    return (@($t.Result).Count -gt 0)
  } catch { return $false }
}

# One bound of 6 seconds for the whole exchange, the body included: a portal or proxy that sends the
# headers and then stalls must not hold the check.
function Test-KxWebProbe($url) {
  $c = $null
  try {
    Add-Type -AssemblyName System.Net.Http -ErrorAction Stop
    $c = New-Object Net.Http.HttpClient
    $c.Timeout = [TimeSpan]::FromSeconds(6)
    $c.MaxResponseContentBufferSize = 1048576
    $t = $c.GetStringAsync($url)
    if (-not $t.Wait(6000)) { return $false }
    return ([string]$t.Result -match 'Microsoft Connect Test')
  } catch { return $false } finally { if ($null -ne $c) { $c.Dispose() } }
}

$fixed = @()
if ($A.fix -eq $true) {
  try {
    $null = & ipconfig.exe /flushdns 2>&1
    # ipconfig answers 1 when the DNS client service could not flush; that is no repair.
    if ($LASTEXITCODE -eq 0) { $fixed = @('dns') }
  } catch {}
}

$adapter = $null
try {
  $a = @(Get-NetAdapter -ErrorAction Stop | Where-Object { [string]$_.Status -eq 'Up' -and $_.HardwareInterface -eq $true }) | Select-Object -First 1
  if ($null -ne $a) {
    $desc = [string]$a.InterfaceDescription
    $adapter = [ordered]@{ name = [string]$a.Name; desc = $desc; speed = [string]$a.LinkSpeed; wifi = ($desc -match 'Wi-?Fi|Wireless|802\.11|WLAN') }
  }
} catch {}

$gateway = $null
try {
  $route = @(Get-NetRoute -AddressFamily IPv4 -DestinationPrefix '0.0.0.0/0' -ErrorAction Stop | Sort-Object { [long]$_.RouteMetric }) | Select-Object -First 1
  # A next hop of 0.0.0.0 is an on-link route (some VPNs): there is no router to ask.
  if ($null -ne $route -and $route.NextHop -and [string]$route.NextHop -ne '0.0.0.0') { $gateway = [string]$route.NextHop }
} catch {}

# Each check on its own: one that fails in any way counts as false and the others still run.
$router = $false
try { if ($gateway) { $router = [bool](Test-KxPing $gateway) } } catch {}
$internet = $false
try { $internet = [bool](Test-KxPing '1.1.1.1') } catch {}
try { if (-not $internet) { $internet = [bool](Test-KxPing '8.8.8.8') } } catch {}
$dns = $false
try { $dns = [bool](Test-KxResolve $dnsName) } catch {}
$web = $false
try { $web = [bool](Test-KxWebProbe "http://$webHost/connecttest.txt") } catch {}

# A router that ignores pings but passes traffic is no fault: the router check alone decides nothing.
$verdict = 'ok'
if ($null -eq $adapter) { $verdict = 'noadapter' }
elseif (-not $router -and -not $internet) { $verdict = 'norouter' }
elseif (-not $internet -and -not $web) { $verdict = 'nointernet' }
elseif (-not $dns) { $verdict = 'dns' }
elseif (-not $web) { $verdict = 'web' }

Out-Json @{ ok = $true; checks = [ordered]@{ adapter = $adapter; router = $router; internet = $internet; dns = $dns; web = $web }; verdict = $verdict; fixed = $fixed }
