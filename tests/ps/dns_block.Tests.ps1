BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  . (Join-Path $PSScriptRoot 'network_stubs.ps1')

  . (Get-KxFunctionDefinitions 'dns_block')
  $RealResolves = (Get-Command Test-KxResolves).ScriptBlock.ToString()
  # The script's own constants, for calling its functions directly.
  $ast = [System.Management.Automation.Language.Parser]::ParseFile((Join-Path $KxPsDir 'dns_block.ps1'), [ref]$null, [ref]$null)
  . ([scriptblock]::Create((@($ast.EndBlock.Statements | Where-Object {
            $_ -is [System.Management.Automation.Language.AssignmentStatementAst] -and $_.Left.VariablePath.UserPath -like 'KX_*' } |
          ForEach-Object { $_.Extent.Text }) -join "`n")))

  $Ag = @('94.140.14.14', '94.140.15.15', '2a10:50c0::ad1:ff', '2a10:50c0::ad2:ff')
  function Get-KxIfKey($a, $six) { "HKLM:\SYSTEM\CurrentControlSet\Services\Tcpip$six\Parameters\Interfaces\$($a.InterfaceGuid)" }
  function New-KxAdapter([string]$Name, [int]$Index, [string]$Desc = 'Intel(R) Ethernet Connection (7) I219-V', [string]$Status = 'Up',
    [bool]$Hardware = $true, [string]$V4 = '', [string]$V6 = '') {
    $a = [pscustomobject]@{ Name = $Name; ifIndex = $Index; InterfaceIndex = $Index; Status = $Status; InterfaceDescription = $Desc
      HardwareInterface = $Hardware; InterfaceGuid = ('{{6B3F8A21-0C4D-4E5F-9A7B-{0:D12}}}' -f $Index) }
    Set-KxFake (Get-KxIfKey $a '') 'NameServer' $V4 'String'
    Set-KxFake (Get-KxIfKey $a '6') 'NameServer' $V6 'String'
    $a
  }
  function Get-KxServers($a, $six) { [string](Get-KxFake (Get-KxIfKey $a $six) 'NameServer') }
  # The servers in order, however the value separates them.
  function Get-KxServerList($a, $six) { @((Get-KxServers $a $six) -split '[,\s]+' | Where-Object { $_ }) -join ',' }

  # Windows' side of the DNS commands: the servers live in the adapter's NameServer values, a reset
  # empties them, and a refusal is reported as the real commands report it (an error, not a throw).
  function Use-KxNetwork {
    Use-KxFakeRegistry
    $global:KxAdapters = @()
    $global:KxNoIPv4 = @()
    $global:KxDenied = @()
    $global:KxNoV6 = @()
    $global:KxDoh = New-Object System.Collections.Generic.List[string]
    Set-KxFake 'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion' 'CurrentBuildNumber' '22631' 'String'
    Mock Get-NetAdapter { $global:KxAdapters }
    Mock Get-NetIPInterface {
      $global:KxAdapters | Where-Object { $global:KxNoIPv4 -notcontains $_.ifIndex } | ForEach-Object { [pscustomobject]@{ InterfaceIndex = $_.ifIndex; AddressFamily = 'IPv4' } }
    } -ParameterFilter { $AddressFamily -eq 'IPv4' }
    Mock Set-DnsClientServerAddress {
      $a = @($global:KxAdapters | Where-Object { $_.ifIndex -eq $InterfaceIndex[0] })[0]
      if ($global:KxDenied -contains $a.ifIndex) { Write-Error 'Access is denied.'; return }
      if ($ResetServerAddresses) {
        Set-KxFake (Get-KxIfKey $a '') 'NameServer' '' 'String'
        Set-KxFake (Get-KxIfKey $a '6') 'NameServer' '' 'String'
        return
      }
      $v4 = @($ServerAddresses | Where-Object { $_ -notmatch ':' })
      $v6 = @($ServerAddresses | Where-Object { $_ -match ':' })
      if ($v6.Count -and $global:KxNoV6 -contains $a.ifIndex) { Write-Error 'The parameter is incorrect.'; return }
      if ($v4.Count) { Set-KxFake (Get-KxIfKey $a '') 'NameServer' ($v4 -join ',') 'String' }
      if ($v6.Count) { Set-KxFake (Get-KxIfKey $a '6') 'NameServer' ($v6 -join ',') 'String' }
    }
    Mock Clear-DnsClientCache {}
    Mock Get-DnsClientDohServerAddress { foreach ($s in $global:KxDoh) { [pscustomobject]@{ ServerAddress = $s; DohTemplate = 'https://x/dns-query' } } }
    Mock Add-DnsClientDohServerAddress {
      if ($global:KxDoh.Contains($ServerAddress)) { Write-Error 'The object already exists.'; return }
      $global:KxDoh.Add($ServerAddress)
    }
    Mock Remove-DnsClientDohServerAddress { foreach ($s in $ServerAddress) { if (-not $global:KxDoh.Remove($s)) { Write-Error 'not found' } } }
    Mock Test-KxResolves { $true }
  }
  # Every adapter's servers and the encrypted-DNS registrations, as one text.
  function Get-KxNetSnapshot {
    $lines = foreach ($a in $global:KxAdapters) { "$($a.Name): [$(Get-KxServerList $a '')] [$(Get-KxServerList $a '6')]" }
    (@($lines) + "doh: $(@($global:KxDoh | Sort-Object) -join ',')") -join "`n"
  }

  # A DNS server on loopback in a runspace of its own: it answers every query as told and keeps what it
  # received.
  function Start-KxDnsResponder([string]$Mode, [int]$DelayMs = 0) {
    $udp = New-Object Net.Sockets.UdpClient (New-Object Net.IPEndPoint ([Net.IPAddress]::Loopback, 0))
    $log = New-Object 'System.Collections.Concurrent.ConcurrentQueue[byte[]]'
    $ps = [powershell]::Create()
    $null = $ps.AddScript({
        param($udp, $mode, $delay, $log)
        while ($true) {
          $ep = $null
          try { $q = $udp.Receive([ref]$ep) } catch { break }
          $log.Enqueue($q)
          if ($mode -eq 'silent') { continue }
          if ($delay) { Start-Sleep -Milliseconds $delay }
          $a = New-Object System.Collections.Generic.List[byte]
          $a.AddRange([byte[]]$q)
          if ($mode -eq 'wrongid') { $a[1] = $a[1] -bxor 0x5A }
          $a[2] = 0x81
          $a[3] = if ($mode -eq 'nxdomain') { 0x83 } else { 0x80 }
          if ($mode -eq 'short') { $a = New-Object System.Collections.Generic.List[byte]; $a.AddRange([byte[]]$q[0..4]) }
          elseif ($mode -ne 'nxdomain' -and $mode -ne 'empty') {
            $a[7] = 1
            # Pointer to the question's name, type A, class IN, TTL 60, four bytes of address.
            $a.AddRange([byte[]](0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 142, 250, 79, 36))
          }
          try { $null = $udp.Send($a.ToArray(), $a.Count, $ep) } catch { break }
        }
      }).AddArgument($udp).AddArgument($Mode).AddArgument($DelayMs).AddArgument($log)
    $h = $ps.BeginInvoke()
    [pscustomobject]@{ Port = $udp.Client.LocalEndPoint.Port; Udp = $udp; Ps = $ps; Handle = $h; Log = $log }
  }
  function Stop-KxDnsResponder($r) {
    if (-not $r) { return }
    $r.Udp.Close()
    try { $null = $r.Ps.EndInvoke($r.Handle) } catch {}
    $r.Ps.Dispose()
  }
  function Get-KxQueries($r) { $r.Log.ToArray() }
  # The name a query asks for, read back from its labels.
  function Get-KxQueryName([byte[]]$q) {
    $i = 12; $parts = @()
    while ($q[$i] -ne 0) { $parts += [Text.Encoding]::ASCII.GetString($q, $i + 1, $q[$i]); $i += $q[$i] + 1 }
    $parts -join '.'
  }
}

Describe 'dns_block: the DNS query and the timing of one exchange' {
  BeforeAll {
    $global:KxResponders = @{}
    foreach ($m in 'answer', 'wrongid', 'silent', 'short', 'nxdomain', 'empty') { $global:KxResponders[$m] = Start-KxDnsResponder $m }
    $global:KxResponders['slow'] = Start-KxDnsResponder 'answer' 200
  }
  AfterAll { foreach ($r in $global:KxResponders.Values) { Stop-KxDnsResponder $r } }
  BeforeEach {
    # Servers are named after the responder that plays them.
    Mock Connect-KxUdp { $u.Connect('127.0.0.1', $global:KxResponders[$server].Port) }
  }

  It 'builds a standard recursive A query for a name' {
    $q = New-KxDnsQuery 0x12AB 'www.google.com'
    $q | Should -BeOfType [byte]
    ($q | ForEach-Object { $_.ToString('x2') }) -join ' ' | Should -BeExactly ('12 ab 01 00 00 01 00 00 00 00 00 00 ' +
      '03 77 77 77 06 67 6f 6f 67 6c 65 03 63 6f 6d 00 00 01 00 01')
    (New-KxDnsQuery 65534 'clarin.com.')[0..1] | Should -Be @(0xFF, 0xFE)
  }

  It 'times an answer that carries the query id and sends the query bytes for the name' {
    $before = $global:KxResponders['answer'].Log.Count
    $ms = Measure-KxDns 'answer' 'web.whatsapp.com'
    $ms | Should -BeOfType [double]
    $ms | Should -BeGreaterOrEqual 0
    $ms | Should -BeLessThan 1500
    ([string]$ms) | Should -Match '^\d+(\.\d)?$'
    $q = @(Get-KxQueries $global:KxResponders['answer'])[$before]
    Get-KxQueryName $q | Should -BeExactly 'web.whatsapp.com'
    $q[2..5] | Should -Be @(1, 0, 0, 1)
  }

  It 'gives no result for <mode>' -TestCases @(
    @{ mode = 'wrongid' }
    @{ mode = 'short' }
  ) {
    $w = [Diagnostics.Stopwatch]::StartNew()
    Measure-KxDns $mode 'google.com' | Should -BeNullOrEmpty
    # The wrong answer ends the wait; it does not run into the time-out.
    $w.ElapsedMilliseconds | Should -BeLessThan 1400
    $global:KxResponders[$mode].Log.Count | Should -BeGreaterThan 0
  }

  It 'gives up on a silent server after a second and a half' {
    $w = [Diagnostics.Stopwatch]::StartNew()
    Measure-KxDns 'silent' 'google.com' | Should -BeNullOrEmpty
    $w.ElapsedMilliseconds | Should -BeGreaterOrEqual 1400
    $w.ElapsedMilliseconds | Should -BeLessThan 4000
  }

  It 'gives no result for an unreachable address' {
    Mock Connect-KxUdp { $u.Connect('127.0.0.1', 9) }
    Measure-KxDns 'nobody' 'google.com' | Should -BeNullOrEmpty
  }

  It 'a name resolves through the service when <case>' -TestCases @(
    @{ case = 'the first server answers with an address'; servers = @('answer', 'silent'); expect = $true }
    @{ case = 'only the second server answers'; servers = @('wrongid', 'answer'); expect = $true }
    @{ case = 'the name does not exist'; servers = @('nxdomain', 'nxdomain'); expect = $false }
    @{ case = 'the answer holds no record'; servers = @('empty', 'empty'); expect = $false }
    @{ case = 'nothing sensible comes back'; servers = @('wrongid', 'short'); expect = $false }
  ) {
    $saved = $KX_AG4
    $KX_AG4 = $servers
    try { Test-KxResolves | Should -Be $expect } finally { $KX_AG4 = $saved }
  }
}

Describe 'dns_block bench against servers on loopback' {
  BeforeAll {
    $global:KxResponders = @{}
    foreach ($m in 'answer', 'wrongid') { $global:KxResponders[$m] = Start-KxDnsResponder $m }
    $global:KxResponders['slow'] = Start-KxDnsResponder 'answer' 200
  }
  AfterAll { foreach ($r in $global:KxResponders.Values) { Stop-KxDnsResponder $r } }
  BeforeEach {
    Mock Get-NetRoute { @([pscustomobject]@{ ifIndex = 4; RouteMetric = 25 }, [pscustomobject]@{ ifIndex = 7; RouteMetric = 0 }) }
    Mock Get-DnsClientServerAddress { [pscustomobject]@{ InterfaceIndex = 7; AddressFamily = 2; ServerAddresses = @('', '192.168.0.1', '8.8.8.8') } } -ParameterFilter { $InterfaceIndex -eq 7 -and $AddressFamily -eq 'IPv4' }
    Mock Get-DnsClientServerAddress { throw 'wrong interface' } -ParameterFilter { $InterfaceIndex -ne 7 }
  }

  It 'a slow service: <ag1> then <ag2> against a prompt current server gives <verdict>' -TestCases @(
    @{ ag1 = 'wrongid'; ag2 = 'slow'; verdict = 'slow'; fails = 0 }
    @{ ag1 = 'wrongid'; ag2 = 'wrongid'; verdict = 'blocked'; fails = 6 }
    @{ ag1 = 'answer'; ag2 = 'wrongid'; verdict = 'ok'; fails = 0 }
  ) {
    $map = @{ '192.168.0.1' = 'answer'; '94.140.14.14' = $ag1; '94.140.15.15' = $ag2 }
    $counts = @{}; foreach ($k in $global:KxResponders.Keys) { $counts[$k] = $global:KxResponders[$k].Log.Count }
    Mock Connect-KxUdp { $u.Connect('127.0.0.1', $global:KxResponders[$map[$server]].Port) }
    $r = Invoke-KxScript -Name dns_block -Arguments @{ mode = 'bench' }
    $j = $r.Json
    $j.ok | Should -BeTrue
    $j.verdict | Should -BeExactly $verdict
    $j.tested | Should -Be 6
    $j.current.server | Should -BeExactly '192.168.0.1'
    $j.current.fails | Should -Be 0
    $j.current.ms | Should -BeLessThan 150
    $j.adguard.server | Should -BeExactly '94.140.14.14'
    $j.adguard.fails | Should -Be $fails
    if ($fails -eq 6) { $j.adguard.ContainsKey('ms') | Should -BeTrue; $j.adguard.ms | Should -BeNullOrEmpty }
    if ($verdict -eq 'slow') { $j.adguard.ms | Should -BeGreaterOrEqual 200 }
    # One query per name to the current server, then the service's first server, the second only when
    # the first gave nothing.
    $q = @(Get-KxQueries $global:KxResponders['answer']) | Select-Object -Skip $counts['answer']
    $names = @($q | ForEach-Object { Get-KxQueryName $_ })
    $names[0] | Should -BeExactly 'google.com'
    @($names | Select-Object -Unique).Count | Should -Be 6
  }
}

Describe 'dns_block bench verdicts' {
  BeforeEach {
    Mock Get-NetRoute { [pscustomobject]@{ ifIndex = 3; RouteMetric = 0 } }
    Mock Get-DnsClientServerAddress { [pscustomobject]@{ ServerAddresses = @($global:KxCurrent) } }
    $global:KxCalls = New-Object System.Collections.Generic.List[string]
  }

  It '<case>' -TestCases @(
    @{ case = 'the service answers 2 of 6: blocked'; current = '10.0.0.1'; cur = @(20, 20, 20, 20, 20, 20); ag1 = @(30, 30, $null, $null, $null, $null); ag2 = @(); verdict = 'blocked'; agMs = 30; agFails = 4 }
    @{ case = 'the service answers 3 of 6: not blocked'; current = '10.0.0.1'; cur = @(20, 20, 20, 20, 20, 20); ag1 = @(30, 30, 30, $null, $null, $null); ag2 = @(); verdict = 'ok'; agMs = 30; agFails = 3 }
    @{ case = 'medians 90 against 40: mild'; current = '10.0.0.1'; cur = @(40, 40, 40, 10, 70, 40); ag1 = @(90, 85, 95, 90, 300, 20); ag2 = @(); verdict = 'mild'; agMs = 90; agFails = 0 }
    @{ case = 'medians 90 against 50: ok'; current = '10.0.0.1'; cur = @(50, 50, 50, 50, 50, 50); ag1 = @(90, 90, 90, 90, 90, 90); ag2 = @(); verdict = 'ok'; agMs = 90; agFails = 0 }
    @{ case = 'medians 80 against 20: ok, the service is not above 80'; current = '10.0.0.1'; cur = @(20, 20, 20, 20, 20, 20); ag1 = @(80, 80, 80, 80, 80, 80); ag2 = @(); verdict = 'ok'; agMs = 80; agFails = 0 }
    @{ case = 'a median of 151: slow whatever the current server does'; current = '10.0.0.1'; cur = @(500, 500, 500, 500, 500, 500); ag1 = @(151, 151, 151, 151, 151, 151); ag2 = @(); verdict = 'slow'; agMs = 151; agFails = 0 }
    @{ case = 'a median of exactly 150 is not slow'; current = '10.0.0.1'; cur = @(100, 100, 100, 100, 100, 100); ag1 = @(150, 150, 150, 150, 150, 150); ag2 = @(); verdict = 'ok'; agMs = 150; agFails = 0 }
    @{ case = 'an even count takes the upper middle value'; current = '10.0.0.1'; cur = @(40, 40, 40, 40, 40, 40); ag1 = @(10, 30, 100, 20, $null, $null); ag2 = @(); verdict = 'ok'; agMs = 30; agFails = 2 }
    @{ case = 'the second server stands in for the first'; current = '10.0.0.1'; cur = @(40, 40, 40, 40, 40, 40); ag1 = @($null, $null, $null, $null, $null, $null); ag2 = @(200, 200, 200, 200, 200, 200); verdict = 'slow'; agMs = 200; agFails = 0 }
    @{ case = 'a current server on the service leaves it alone'; current = '94.140.15.15'; cur = @(); ag1 = @(90, 90, 90, 90, 90, 90); ag2 = @(); verdict = 'ok'; agMs = 90; agFails = 0 }
  ) {
    $global:KxCurrent = $current
    $times = @{ '94.140.14.14' = $ag1; '94.140.15.15' = $ag2 }
    if (-not $times.ContainsKey($current)) { $times[$current] = $cur }
    Mock Measure-KxDns {
      $global:KxCalls.Add($server)
      $i = [array]::IndexOf($KX_BENCH, $name)
      $t = @($times[$server])
      if ($i -lt $t.Count) { $t[$i] }
    }
    $r = Invoke-KxScript -Name dns_block -Arguments @{ mode = 'bench' }
    $j = $r.Json
    $j.verdict | Should -BeExactly $verdict
    $j.adguard.ms | Should -Be $agMs
    $j.adguard.fails | Should -Be $agFails
    if ($current -like '94.140.*') {
      $j.ContainsKey('current') | Should -BeTrue
      $j.current | Should -BeNullOrEmpty
      @($global:KxCalls | Where-Object { $_ -like '94.140.15.15' }).Count | Should -Be 0
    } else {
      $j.current.server | Should -BeExactly $current
      $j.current.fails | Should -Be 0
      @($global:KxCalls | Where-Object { $_ -eq $current }).Count | Should -Be 6
    }
    # The second server is asked exactly when the first gave nothing.
    @($global:KxCalls | Where-Object { $_ -eq '94.140.15.15' }).Count | Should -Be @($ag1 | Where-Object { $null -eq $_ }).Count
  }

  It 'without a default route or servers there is no current server, and no failure' {
    Mock Get-NetRoute { }
    Mock Measure-KxDns { 25 }
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'bench' }).Json
    $j.ok | Should -BeTrue
    $j.current | Should -BeNullOrEmpty
    $j.verdict | Should -BeExactly 'ok'
    $j.adguard.ms | Should -Be 25
  }
}

Describe 'dns_block get' {
  BeforeEach {
    Use-KxNetwork
    Set-KxFake 'HKCU:\Software\Microsoft\Windows\Shell\Associations\UrlAssociations\https\UserChoice' 'ProgId' 'BraveHTML' 'String'
  }

  It 'lists the physical adapters with their static servers and leaves the rest out' {
    $global:KxAdapters = @(
      New-KxAdapter 'Ethernet' 3 -V4 '94.140.14.14,94.140.15.15'
      New-KxAdapter 'Wi-Fi' 5 'Intel(R) Wi-Fi 6 AX201 160MHz' -Status 'Disconnected'
      New-KxAdapter 'Ethernet 2' 6 'Realtek PCIe GbE Family Controller' -Status 'Disconnected' -V4 '8.8.8.8 94.140.14.14'
      New-KxAdapter 'vEthernet (Default Switch)' 7 'Hyper-V Virtual Ethernet Adapter'
      New-KxAdapter 'Bluetooth' 8 'Bluetooth Device (Personal Area Network)'
      New-KxAdapter 'Conexión de área local* 1' 9 'Microsoft Wi-Fi Direct Virtual Adapter'
      New-KxAdapter 'VPN' 10 'TAP-Windows Adapter V9'
      New-KxAdapter 'Apagado' 11 -Status 'Disabled'
      New-KxAdapter 'Software' 12 -Hardware $false
      New-KxAdapter 'Sin IPv4' 13)
    $global:KxNoIPv4 = @(13)
    $r = Invoke-KxScript -Name dns_block -Arguments @{ mode = 'get' }
    $j = $r.Json
    $j.ok | Should -BeTrue
    @($j.adapters | ForEach-Object { $_.name }) | Should -Be @('Ethernet', 'Wi-Fi', 'Ethernet 2')
    $e = $j.adapters[0]
    @($e.guid, $e.up, $e.wifi, $e.on, $e.servers) | Should -Be @($global:KxAdapters[0].InterfaceGuid, $true, $false, $true, '94.140.14.14, 94.140.15.15')
    @($j.adapters[1].up, $j.adapters[1].wifi, $j.adapters[1].on, $j.adapters[1].servers) | Should -Be @($false, $true, $false, '')
    @($j.adapters[2].on, $j.adapters[2].servers) | Should -Be @($false, '8.8.8.8, 94.140.14.14')
    $j.on | Should -BeTrue -Because 'the one adapter that is up uses the service'
    $j.any | Should -BeTrue
    $j.browser | Should -BeExactly 'BraveHTML'
    $j.win11 | Should -BeTrue
    $j.ContainsKey('verified') | Should -BeTrue
    $j.verified | Should -BeNullOrEmpty
  }

  It 'on is <on> and any is <any> for <case>' -TestCases @(
    @{ case = 'a second adapter up without the service'; v4b = ''; statusB = 'Up'; on = $false; any = $true }
    @{ case = 'no adapter on the service'; v4a = '192.168.1.1'; v4b = ''; statusB = 'Up'; on = $false; any = $false }
    @{ case = 'the service only on an adapter that is down'; v4a = ''; v4b = '94.140.15.15'; statusB = 'Disconnected'; on = $false; any = $true }
    @{ case = 'the IPv6 address of the service first'; v4a = '2a10:50c0::ad2:ff'; v4b = '94.140.14.14'; statusB = 'Up'; on = $true; any = $true }
  ) {
    if ($null -eq $v4a) { $v4a = '94.140.14.14' }
    $global:KxAdapters = @((New-KxAdapter 'Ethernet' 3 -V4 $v4a), (New-KxAdapter 'Wi-Fi' 5 'Killer Wireless-AC 1550' -Status $statusB -V4 $v4b))
    $j = (Invoke-KxScript -Name dns_block -Arguments @{}).Json
    $j.on | Should -Be $on
    $j.any | Should -Be $any
  }

  It 'no adapter at all, an unreadable registry or failing network commands still answer' {
    Mock Get-NetAdapter { throw 'CIM failure' }
    Mock Get-KxValue { throw 'denied' }
    $j = (Invoke-KxScript -Name dns_block).Json
    $j.ok | Should -BeTrue
    @($j.adapters).Count | Should -Be 0
    $j.on | Should -BeFalse
    $j.any | Should -BeFalse
    $j.browser | Should -BeExactly ''
    $j.win11 | Should -BeFalse
  }

  It 'Windows 11 from the build number <build>' -TestCases @(
    @{ build = '22000'; expect = $true }
    @{ build = '21999'; expect = $false }
    @{ build = '19045'; expect = $false }
    @{ build = 'x'; expect = $false }
  ) {
    Set-KxFake 'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion' 'CurrentBuildNumber' $build 'String'
    (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'get' }).Json.win11 | Should -Be $expect
  }

  It 'the live check: advertising <ad> and search <search> give <expect>' -TestCases @(
    @{ ad = @('0.0.0.0'); search = @('142.250.79.36'); expect = $true }
    @{ ad = @(); search = @('142.250.79.36'); expect = $true }
    @{ ad = @('172.217.0.1'); search = @('142.250.79.36'); expect = $false }
    @{ ad = @('0.0.0.0'); search = @(); expect = $false }
  ) {
    $global:KxAdapters = @(New-KxAdapter 'Ethernet' 3 -V4 '94.140.14.14')
    $global:KxAnswers = @{ 'doubleclick.net' = $ad; 'www.google.com' = $search }
    Mock Resolve-DnsName {
      if (@($global:KxAnswers[$Name]).Count -eq 0) { Write-Error "$Name : DNS name does not exist"; return }
      [pscustomobject]@{ Name = $Name; Type = 'CNAME'; NameHost = 'alias' }
      foreach ($ip in $global:KxAnswers[$Name]) { [pscustomobject]@{ Name = $Name; Type = 'A'; IPAddress = $ip } }
    }
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'get'; verify = $true }).Json
    $j.verified | Should -Be $expect
    Should -Invoke Clear-DnsClientCache -Exactly 1
    Should -Invoke Resolve-DnsName -Exactly 2 -ParameterFilter { $Type -eq 'A' -and $DnsOnly -and $QuickTimeout }
  }

  It 'no live check when <case>' -TestCases @(
    @{ case = 'no adapter uses the service'; v4 = '8.8.8.8'; verify = $true }
    @{ case = 'it was not asked for'; v4 = '94.140.14.14'; verify = $false }
    @{ case = 'verify is not a boolean'; v4 = '94.140.14.14'; verify = 'true' }
  ) {
    $global:KxAdapters = @(New-KxAdapter 'Ethernet' 3 -V4 $v4)
    Mock Resolve-DnsName { [pscustomobject]@{ IPAddress = '1.2.3.4' } }
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'get'; verify = $verify }).Json
    $j.ContainsKey('verified') | Should -BeTrue
    $j.verified | Should -BeNullOrEmpty
    Should -Invoke Resolve-DnsName -Exactly 0
  }
}

Describe 'dns_block on and off' {
  BeforeEach {
    Use-KxNetwork
    $global:KxAdapters = @(
      New-KxAdapter 'Ethernet' 3 -V4 '192.168.1.10,8.8.8.8' -V6 '2001:4860:4860::8888'
      New-KxAdapter 'Wi-Fi' 5 'Intel(R) Wi-Fi 6 AX201 160MHz'
      New-KxAdapter 'Ethernet 2' 6 'Realtek USB GbE Family Controller' -Status 'Disconnected' -V4 '1.1.1.1 1.0.0.1')
  }

  It 'on records each adapter and sets the four servers of the service' {
    $r = Invoke-KxScript -Name dns_block -Arguments @{ mode = 'on' }
    $j = $r.Json
    $j.ok | Should -BeTrue
    $j.done | Should -Be @('Ethernet', 'Wi-Fi', 'Ethernet 2')
    @($j.failed).Count | Should -Be 0
    ($j.failed -is [array]) | Should -BeTrue -Because 'an empty list is still a list'
    $b = $j.backup
    @($b | ForEach-Object { "$($_.name)|$($_.guid)|$($_.v4)|$($_.v6)" }) | Should -Be @(
      "Ethernet|$($global:KxAdapters[0].InterfaceGuid)|192.168.1.10,8.8.8.8|2001:4860:4860::8888"
      "Wi-Fi|$($global:KxAdapters[1].InterfaceGuid)||"
      "Ethernet 2|$($global:KxAdapters[2].InterfaceGuid)|1.1.1.1,1.0.0.1|")
    foreach ($a in $global:KxAdapters) {
      Get-KxServers $a '' | Should -BeExactly '94.140.14.14,94.140.15.15'
      Get-KxServers $a '6' | Should -BeExactly '2a10:50c0::ad1:ff,2a10:50c0::ad2:ff'
    }
    Should -Invoke Set-DnsClientServerAddress -Exactly 3 -ParameterFilter { ($ServerAddresses -join ' ') -eq ($Ag -join ' ') }
    Should -Invoke Clear-DnsClientCache -Exactly 1
    Should -Invoke Test-KxResolves -Exactly 1 -Because 'one check answers for the run'
  }

  It 'an adapter that refuses IPv6 servers gets the two IPv4 ones' {
    $global:KxNoV6 = @(3)
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'on' }).Json
    $j.done | Should -Contain 'Ethernet'
    Get-KxServers $global:KxAdapters[0] '' | Should -BeExactly '94.140.14.14,94.140.15.15'
    Get-KxServers $global:KxAdapters[0] '6' | Should -BeExactly '2001:4860:4860::8888'
  }

  It 'an adapter that cannot be changed is failed and gets no backup entry; none changed is ok false without error' {
    $global:KxDenied = @(5)
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'on' }).Json
    $j.ok | Should -BeTrue
    $j.failed | Should -Be @('Wi-Fi')
    @($j.backup | ForEach-Object { $_.name }) | Should -Be @('Ethernet', 'Ethernet 2')
    $global:KxDenied = @(3, 5, 6)
    $global:KxDoh.Clear()
    $before = Get-KxNetSnapshot
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'on' }).Json
    $j.ok | Should -BeFalse
    $j.ContainsKey('error') | Should -BeFalse
    $j.failed | Should -Be @('Ethernet', 'Wi-Fi', 'Ethernet 2')
    @($j.backup).Count | Should -Be 0
    @($j.dohAdded).Count | Should -Be 0
    Get-KxNetSnapshot | Should -BeExactly $before
  }

  It 'a second activation records the adapters already on the service as automatic' {
    $null = Invoke-KxScript -Name dns_block -Arguments @{ mode = 'on' }
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'on' }).Json
    $j.ok | Should -BeTrue
    foreach ($e in $j.backup) { @($e.v4, $e.v6) | Should -Be @('', '') }
    @($j.dohAdded).Count | Should -Be 0 -Because 'the first activation registered them'
  }

  It 'on Windows 11 registers encrypted DNS for each address without one, with fallback and upgrade' {
    $global:KxDoh.Add('94.140.14.14')
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'on' }).Json
    $j.dohAdded | Should -Be @('94.140.15.15', '2a10:50c0::ad1:ff', '2a10:50c0::ad2:ff')
    Should -Invoke Add-DnsClientDohServerAddress -Exactly 3 -ParameterFilter {
      $DohTemplate -match '^https://[^/]+/dns-query$' -and $AllowFallbackToUdp -eq $true -and $AutoUpgrade -eq $true }
  }

  It 'no encrypted DNS on <case>' -TestCases @(
    @{ case = 'Windows 10'; build = '19045'; missing = $false }
    @{ case = 'a Windows 11 without the commands'; build = '22000'; missing = $true }
  ) {
    Set-KxFake 'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion' 'CurrentBuildNumber' $build 'String'
    if ($missing) {
      $e = New-Object System.Management.Automation.CommandNotFoundException 'The term is not recognized'
      Mock Get-DnsClientDohServerAddress { throw $e }
      Mock Add-DnsClientDohServerAddress { throw $e }
    }
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'on' }).Json
    $j.ok | Should -BeTrue
    ($j.dohAdded -is [array]) | Should -BeTrue
    @($j.dohAdded).Count | Should -Be 0
    $global:KxDoh.Count | Should -Be 0
  }

  It 'a network that refuses the service gets every adapter back at once and nothing registered' {
    $before = Get-KxNetSnapshot
    Mock Test-KxResolves {
      # The check runs after the change: the adapter then points at the service.
      Get-KxServers $global:KxAdapters[0] '' | Should -BeExactly '94.140.14.14,94.140.15.15'
      $false
    }
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'on' }).Json
    $j.ok | Should -BeFalse
    $j.failed | Should -Be @('Ethernet', 'Wi-Fi', 'Ethernet 2')
    @($j.done).Count | Should -Be 0
    @($j.backup).Count | Should -Be 0
    @($j.dohAdded).Count | Should -Be 0
    Get-KxNetSnapshot | Should -BeExactly $before
    Should -Invoke Test-KxResolves -Exactly 1
  }

  It 'the check after the switch runs a real query: <case>' -TestCases @(
    @{ case = 'an answer with an address keeps the change'; mode = 'answer'; ok = $true }
    @{ case = 'a refusing network takes it back'; mode = 'nxdomain'; ok = $false }
  ) {
    $resp = Start-KxDnsResponder $mode
    try {
      Mock Test-KxResolves -MockWith ([scriptblock]::Create($RealResolves))
      Mock Connect-KxUdp { $u.Connect('127.0.0.1', $resp.Port) }
      $before = Get-KxNetSnapshot
      $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'on' }).Json
      $j.ok | Should -Be $ok
      $q = @(Get-KxQueries $resp)
      Get-KxQueryName $q[0] | Should -BeExactly 'www.google.com'
      if (-not $ok) { Get-KxNetSnapshot | Should -BeExactly $before; @($j.backup).Count | Should -Be 0 }
      else { @($j.backup).Count | Should -Be 3 }
    } finally { Stop-KxDnsResponder $resp }
  }

  It 'on and then off with its backup and registrations leave every adapter exactly as before' {
    $global:KxDoh.Add('1.1.1.1')
    $before = Get-KxNetSnapshot
    $on = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'on' }).Json
    Get-KxNetSnapshot | Should -Not -Be $before
    # As the page hands them back: parsed and serialised again.
    $off = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'off'; backup = $on.backup; dohAdded = $on.dohAdded }).Json
    $off.ok | Should -BeTrue
    $off.restored | Should -Be @('Ethernet', 'Wi-Fi', 'Ethernet 2')
    @($off.failed).Count | Should -Be 0
    Get-KxNetSnapshot | Should -BeExactly $before
  }

  It 'off gives 192.168.1.10 and 8.8.8.8 back in this order, then the IPv6 servers' {
    $on = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'on' }).Json
    $null = Invoke-KxScript -Name dns_block -Arguments @{ mode = 'off'; backup = $on.backup }
    Should -Invoke Set-DnsClientServerAddress -Exactly 1 -ParameterFilter {
      $InterfaceIndex[0] -eq 3 -and ($ServerAddresses -join ' ') -eq '192.168.1.10 8.8.8.8 2001:4860:4860::8888' }
    Get-KxServers $global:KxAdapters[0] '' | Should -BeExactly '192.168.1.10,8.8.8.8'
  }

  It 'off leaves alone an adapter whose first server is not the service and that has no entry' {
    $global:KxAdapters = @((New-KxAdapter 'Ethernet' 3 -V4 '8.8.8.8,94.140.14.14'), (New-KxAdapter 'Wi-Fi' 5 -V4 '94.140.15.15'))
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'off'; backup = @() }).Json
    $j.ok | Should -BeTrue
    $j.restored | Should -Be @('Wi-Fi')
    Should -Invoke Set-DnsClientServerAddress -Exactly 0 -ParameterFilter { $InterfaceIndex[0] -eq 3 }
    Get-KxServers $global:KxAdapters[0] '' | Should -BeExactly '8.8.8.8,94.140.14.14'
    Get-KxServers $global:KxAdapters[1] '' | Should -BeExactly ''
  }

  It 'off with a backup that is <case> still takes every adapter on the service back to automatic' -TestCases @(
    @{ case = 'null'; backup = $null }
    @{ case = 'empty'; backup = @() }
    @{ case = 'one object instead of a list'; backup = @{ guid = 'nadie'; name = 'x'; v4 = '9.9.9.9'; v6 = '' } }
    @{ case = 'a list of texts and numbers'; backup = @('Ethernet', 7, $null, $true) }
    @{ case = 'entries without guid or servers'; backup = @(@{ name = 'Ethernet' }, @{ v4 = '9.9.9.9' }) }
    @{ case = 'text'; backup = '[{"guid":' }
  ) {
    $global:KxAdapters = @((New-KxAdapter 'Ethernet' 3 -V4 '94.140.14.14,94.140.15.15' -V6 '2a10:50c0::ad1:ff'), (New-KxAdapter 'Wi-Fi' 5 -V4 '192.168.0.53'))
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'off'; backup = $backup; dohAdded = $null }).Json
    $j.ok | Should -BeTrue
    $j.restored | Should -Be @('Ethernet')
    @((Get-KxServers $global:KxAdapters[0] ''), (Get-KxServers $global:KxAdapters[0] '6')) | Should -Be @('', '')
    Get-KxServers $global:KxAdapters[1] '' | Should -BeExactly '192.168.0.53'
  }

  It 'off finds an entry by the adapter''s GUID, not by its name' {
    $global:KxAdapters = @((New-KxAdapter 'Ethernet' 3 -V4 '94.140.14.14'), (New-KxAdapter 'Wi-Fi' 5 -V4 '94.140.14.14'))
    $bk = @(@{ guid = $global:KxAdapters[1].InterfaceGuid; name = 'Ethernet'; v4 = '10.0.0.1'; v6 = '' })
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'off'; backup = $bk }).Json
    $j.restored | Should -Be @('Ethernet', 'Wi-Fi')
    Get-KxServers $global:KxAdapters[0] '' | Should -BeExactly ''
    Get-KxServers $global:KxAdapters[1] '' | Should -BeExactly '10.0.0.1'
  }

  It 'off with an entry whose servers are cut short sets what it holds' {
    $global:KxAdapters = @(New-KxAdapter 'Ethernet' 3 -V4 '94.140.14.14,94.140.15.15')
    $g = $global:KxAdapters[0].InterfaceGuid
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'off'; backup = @(@{ guid = $g.ToLower(); name = 'Ethernet'; v4 = '192.168.1.10,' }) }).Json
    $j.restored | Should -Be @('Ethernet')
    Get-KxServers $global:KxAdapters[0] '' | Should -BeExactly '192.168.1.10'
  }

  It 'off reports an adapter as failed only while it still uses the service' {
    $global:KxAdapters = @((New-KxAdapter 'Ethernet' 3 -V4 '94.140.14.14'), (New-KxAdapter 'Wi-Fi' 5 -V4 '94.140.14.14'))
    $global:KxDenied = @(3)
    # The Wi-Fi's reset works, the servers of its entry are refused: it is left automatic, which is fine.
    Mock Set-DnsClientServerAddress {
      if ($InterfaceIndex[0] -eq 3) { Write-Error 'Access is denied.'; return }
      if ($ResetServerAddresses) { Set-KxFake (Get-KxIfKey $global:KxAdapters[1] '') 'NameServer' '' 'String'; return }
      Write-Error 'The parameter is incorrect.'
    }
    $bk = @(@{ guid = $global:KxAdapters[1].InterfaceGuid; name = 'Wi-Fi'; v4 = '192.168.0.1'; v6 = '' })
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'off'; backup = $bk }).Json
    $j.ok | Should -BeFalse
    $j.failed | Should -Be @('Ethernet')
    @($j.restored).Count | Should -Be 0
  }

  It 'off removes only the registrations of the service that the list names' {
    foreach ($s in '94.140.14.14', '94.140.15.15', '1.1.1.1', '2a10:50c0::ad1:ff') { $global:KxDoh.Add($s) }
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = 'off'; backup = @(); dohAdded = @('94.140.14.14', '1.1.1.1', '2a10:50c0::ad2:ff', 5) }).Json
    $j.ok | Should -BeTrue
    @($global:KxDoh | Sort-Object) | Should -Be @('1.1.1.1', '2a10:50c0::ad1:ff', '94.140.15.15')
    Should -Invoke Remove-DnsClientDohServerAddress -Exactly 2
  }
}

Describe 'dns_block modes' {
  BeforeEach { Use-KxNetwork; $global:KxAdapters = @(New-KxAdapter 'Ethernet' 3) }

  It 'answers "modo desconocido" for <case>' -TestCases @(
    @{ case = 'an unknown name'; mode = 'encender' }
    @{ case = 'an empty text'; mode = '' }
    @{ case = 'a number'; mode = 1 }
    @{ case = 'a list'; mode = @('on') }
    @{ case = 'an object'; mode = @{ mode = 'on' } }
  ) {
    $j = (Invoke-KxScript -Name dns_block -Arguments @{ mode = $mode }).Json
    $j.ok | Should -BeFalse
    $j.error | Should -BeExactly 'modo desconocido'
    Should -Invoke Set-DnsClientServerAddress -Exactly 0
  }

  It 'without arguments, or with arguments that are not JSON, it reads the state' {
    foreach ($raw in $null, 'no es json') {
      $r = if ($null -eq $raw) { Invoke-KxScript -Name dns_block } else { Invoke-KxScript -Name dns_block -RawArgs $raw }
      $r.Json.ok | Should -BeTrue
      $r.Json.ContainsKey('adapters') | Should -BeTrue
    }
    Should -Invoke Set-DnsClientServerAddress -Exactly 0
  }
}
