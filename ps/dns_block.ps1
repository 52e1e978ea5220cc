# Advertising blocking for the whole machine through a public filtering DNS service; elevated for switching on and off.
# Elevated runs carry this text inside one command line: it is kept short on purpose.
$KX_AG4 = @('94.140.14.14', '94.140.15.15')
$KX_AGALL = $KX_AG4 + @('2a10:50c0::ad1:ff', '2a10:50c0::ad2:ff')
$KX_DOH = 'https://dns.adguard-dns.com/dns-query'
$KX_ADNAME = 'doubleclick.net'
$KX_SEARCH = 'www.google.com'
$KX_BENCH = @('google.com', 'youtube.com', 'mercadolibre.com.ar', 'web.whatsapp.com', 'instagram.com', 'clarin.com')

function Connect-KxUdp($u, $server) { $u.Connect($server, 53) }
function Clear-KxCache { try { Clear-DnsClientCache } catch {} }

function Get-KxAdapters {
  try {
    $ix = @(Get-NetIPInterface -AddressFamily IPv4 | ForEach-Object { $_.InterfaceIndex })
    @(Get-NetAdapter | Where-Object { $_.HardwareInterface -and $_.Status -ne 'Disabled' -and
        $_.InterfaceDescription -notmatch 'Wi-?Fi Direct|Virtual|Bluetooth|Hyper-V|VPN|TAP-|Loopback' -and $ix -contains $_.ifIndex })
  } catch { @() }
}
# Static servers from the registry, empty for automatic: the DNS commands mix in DHCP's.
function Get-KxStatic($guid, $six) {
  $v = ''
  try { $v = Get-KxValue "HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip$six\Parameters\Interfaces\$guid" 'NameServer' } catch {}
  @(([string]$v) -split '[,\s]+' | Where-Object { $_ })
}
function Test-KxAg($list) { $l = @($list); $l.Count -gt 0 -and $KX_AGALL -contains $l[0] }
# An AdGuard list is kept as automatic, so that a second activation never records it as the user's own.
function Get-KxKeep($list) { if (Test-KxAg $list) { '' } else { @($list) -join ',' } }
function Get-KxBuild {
  try { [int](Get-KxValue 'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion' 'CurrentBuildNumber') } catch { 0 }
}
function Restore-KxAdapter($nic, $e) {
  $l = @(([string]$e.v4 + ',' + [string]$e.v6) -split '[,\s]+' | Where-Object { $_ })
  Set-DnsClientServerAddress -InterfaceIndex $nic.ifIndex -ResetServerAddresses -ErrorAction Stop
  if ($l.Count) { Set-DnsClientServerAddress -InterfaceIndex $nic.ifIndex -ServerAddresses $l -ErrorAction Stop }
}

# Header (id, recursion desired, one question), the name as labels, type A, class IN.
function New-KxDnsQuery([int]$id, [string]$name) {
  $b = @(($id -shr 8), ($id -band 255), 1, 0, 0, 1, 0, 0, 0, 0, 0, 0)
  foreach ($l in $name.Split('.')) { if ($l) { $b += $l.Length; $b += [Text.Encoding]::ASCII.GetBytes($l) } }
  , [byte[]]($b + @(0, 0, 1, 0, 1))
}
# One query over UDP: milliseconds and answer, or null for silence, a foreign id or an error.
function Send-KxDnsQuery($server, $name) {
  $q = New-KxDnsQuery (Get-Random -Maximum 65535) $name
  $u = $null
  try {
    $u = New-Object Net.Sockets.UdpClient
    $u.Client.ReceiveTimeout = 1500
    Connect-KxUdp $u $server
    $w = [Diagnostics.Stopwatch]::StartNew()
    $null = $u.Send($q, $q.Length)
    $ep = $null
    $r = $u.Receive([ref]$ep)
    if ($r.Length -ge 12 -and $r[0] -eq $q[0] -and $r[1] -eq $q[1]) { return , @([math]::Round($w.Elapsed.TotalMilliseconds, 1), $r) }
  } catch {} finally { if ($u) { $u.Close() } }
}
function Measure-KxDns($server, $name) { $r = Send-KxDnsQuery $server $name; if ($r) { $r[0] } }
# Does a well-known name get an answer record through AdGuard on this network?
function Test-KxResolves {
  foreach ($s in $KX_AG4) {
    $r = Send-KxDnsQuery $s $KX_SEARCH
    if ($r -and ($r[1][6] -bor $r[1][7])) { return $true }
  }
  $false
}
function Get-KxAddresses($n) { try { Resolve-DnsName $n -Type A -DnsOnly -QuickTimeout | ForEach-Object { [string]$_.IPAddress } | Where-Object { $_ } } catch {} }
function Get-KxMedian($t) { $s = @($t | Sort-Object); if ($s.Count) { $s[[int][math]::Floor($s.Count / 2)] } }

function Invoke-KxGet {
  $ents = @(foreach ($nic in Get-KxAdapters) {
      $s = Get-KxStatic $nic.InterfaceGuid ''
      @{ name = $nic.Name; guid = $nic.InterfaceGuid; up = ($nic.Status -eq 'Up')
        wifi = ($nic.InterfaceDescription -match 'Wi-?Fi|Wireless|802\.11|WLAN'); on = (Test-KxAg $s); servers = ($s -join ', ') }
    })
  $up = @($ents | Where-Object { $_.up })
  $any = @($ents | Where-Object { $_.on }).Count -gt 0
  $verified = $null
  if ($A.verify -is [bool] -and $A.verify -and $any) {
    Clear-KxCache
    $ad = @(Get-KxAddresses $KX_ADNAME); $se = @(Get-KxAddresses $KX_SEARCH)
    # The service answers a blocked name with 0.0.0.0.
    $verified = $se.Count -gt 0 -and ($ad.Count -eq 0 -or $ad -contains '0.0.0.0')
  }
  $browser = ''
  try { $browser = [string](Get-KxValue 'HKCU:\Software\Microsoft\Windows\Shell\Associations\UrlAssociations\https\UserChoice' 'ProgId') } catch {}
  @{ ok = $true; adapters = $ents; on = ($up.Count -gt 0 -and -not ($up | Where-Object { -not $_.on })); any = $any
    browser = $browser; win11 = ((Get-KxBuild) -ge 22000); verified = $verified }
}

function Invoke-KxBench {
  $cur = $null
  try {
    $route = Get-NetRoute -AddressFamily IPv4 -DestinationPrefix '0.0.0.0/0' | Sort-Object RouteMetric | Select-Object -First 1
    $cur = @((Get-DnsClientServerAddress -InterfaceIndex $route.ifIndex -AddressFamily IPv4 -ErrorAction Stop).ServerAddresses | Where-Object { $_ })[0]
  } catch {}
  if ($KX_AG4 -contains $cur) { $cur = $null }
  $ct = @(); $at = @()
  foreach ($n in $KX_BENCH) {
    if ($cur) { $ct += @(Measure-KxDns $cur $n) }
    $m = Measure-KxDns $KX_AG4[0] $n
    if ($null -eq $m) { $m = Measure-KxDns $KX_AG4[1] $n }
    if ($null -ne $m) { $at += $m }
  }
  $cm = Get-KxMedian $ct; $am = Get-KxMedian $at; $af = $KX_BENCH.Count - $at.Count
  $v = 'ok'
  if ($af -ge 4) { $v = 'blocked' }
  elseif ($am -gt 150) { $v = 'slow' }
  elseif ($null -ne $cm -and $am -gt 80 -and $am -gt 2 * $cm) { $v = 'mild' }
  $c = $null
  if ($cur) { $c = @{ server = $cur; ms = $cm; fails = $KX_BENCH.Count - $ct.Count } }
  @{ ok = $true; current = $c; adguard = @{ server = $KX_AG4[0]; ms = $am; fails = $af }; verdict = $v; tested = $KX_BENCH.Count }
}

function Invoke-KxOn {
  $bk = @(); $done = @(); $failed = @(); $doh = @(); $works = $null
  foreach ($nic in Get-KxAdapters) {
    $g = $nic.InterfaceGuid
    $e = @{ guid = $g; name = $nic.Name; v4 = (Get-KxKeep (Get-KxStatic $g '')); v6 = (Get-KxKeep (Get-KxStatic $g '6')) }
    $set = $false
    foreach ($l in @($KX_AGALL), @($KX_AG4)) {
      if (-not $set) { try { Set-DnsClientServerAddress -InterfaceIndex $nic.ifIndex -ServerAddresses $l -ErrorAction Stop; $set = $true } catch {} }
    }
    # A network that refuses the service would be left without names: the adapter goes back at once.
    # Every adapter gets the same servers, so one check answers for the run.
    if ($set) {
      if ($null -eq $works) { $works = Test-KxResolves }
      if (-not $works) { try { Restore-KxAdapter $nic $e } catch {}; $set = $false }
    }
    if ($set) { $done += $e.name; $bk += $e } else { $failed += $e.name }
  }
  if ($done.Count -and (Get-KxBuild) -ge 22000) {
    # Without the encrypted-DNS commands (older Windows 11 builds) every call below fails and nothing is listed.
    $have = @()
    try { $have = @(Get-DnsClientDohServerAddress | ForEach-Object { [string]$_.ServerAddress }) } catch {}
    foreach ($s in $KX_AGALL) {
      if ($have -notcontains $s) {
        try { $null = Add-DnsClientDohServerAddress -ServerAddress $s -DohTemplate $KX_DOH -AllowFallbackToUdp $true -AutoUpgrade $true -ErrorAction Stop; $doh += $s } catch {}
      }
    }
  }
  Clear-KxCache
  @{ ok = ($done.Count -gt 0); backup = $bk; done = $done; failed = $failed; dohAdded = $doh }
}

function Invoke-KxOff {
  $restored = @(); $failed = @()
  foreach ($nic in Get-KxAdapters) {
    $g = $nic.InterfaceGuid
    $e = @($A.backup | Where-Object { [string]$_.guid -eq $g })[0]
    if ($null -eq $e -and -not (Test-KxAg (Get-KxStatic $g ''))) { continue }
    try { Restore-KxAdapter $nic $e; $restored += $nic.Name }
    catch { if (Test-KxAg (Get-KxStatic $g '')) { $failed += $nic.Name } }
  }
  # Only what this program registers is ever removed, whatever the list holds.
  foreach ($s in @($A.dohAdded)) {
    if ($KX_AGALL -contains [string]$s) { try { Remove-DnsClientDohServerAddress -ServerAddress $s -Confirm:$false } catch {} }
  }
  Clear-KxCache
  @{ ok = ($failed.Count -eq 0); restored = $restored; failed = $failed }
}

try {
  $mode = $A.mode
  if ($null -eq $mode) { $mode = 'get' }
  $r = @{ ok = $false; error = 'modo desconocido' }
  # Only the four known modes name a function here.
  if ($mode -is [string] -and @('get', 'bench', 'on', 'off') -contains $mode) { $r = & "Invoke-Kx$mode" }
  Out-Json $r
} catch {
  Out-Json @{ ok = $false; error = $_.Exception.Message }
}
