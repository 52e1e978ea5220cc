BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  . (Join-Path $PSScriptRoot 'network_stubs.ps1')
  . (Join-Path $PSScriptRoot 'loopback_speed_server.ps1')
  . (Get-KxFunctionDefinitions 'net')
  # The connectivity-test file comes from a loopback server whose answer each test chooses; names are
  # resolved for real ("localhost" resolves, a name under .invalid never does).
  $server = Start-KxSpeedServer
  $global:KX_NET_WEB_HOST = $server.HostPort

  # Adapters and routes are written in the case tables as name, description[, status, hardware, speed]
  # and next hop, metric; here they become objects shaped like the real commands' output.
  function ConvertTo-KxAdapter($a) {
    $d = @($a) + @($null, $null, 'Up', $true, '433 Mbps')[@($a).Count..4]
    [pscustomobject]@{ Name = $d[0]; InterfaceDescription = $d[1]; Status = $d[2]; HardwareInterface = $d[3]; LinkSpeed = $d[4] }
  }
  function ConvertTo-KxRoute($r) { [pscustomobject]@{ DestinationPrefix = '0.0.0.0/0'; NextHop = $r[0]; RouteMetric = [uint16]$r[1] } }
  # A laptop on Wi-Fi behind a home router; each test changes what it needs.
  function Use-KxNetwork {
    param($Adapters = @(, @('Wi-Fi', 'Intel(R) Wi-Fi 6 AX201 160MHz')), $Routes = @(, @('192.168.0.1', 0)),
      [string[]]$Answer = @('192.168.0.1', '1.1.1.1', '8.8.8.8'), [string]$Web = 'ok', [string]$Name = 'localhost')
    $global:KxAdapters = @(foreach ($a in $Adapters) { ConvertTo-KxAdapter $a })
    $global:KxRoutes = @(foreach ($r in $Routes) { ConvertTo-KxRoute $r })
    $global:KxAnswer = $Answer
    $global:KX_NET_DNS_NAME = $Name
    Set-KxSpeedServer $server @{ web = $Web }
    Mock Get-NetAdapter { $global:KxAdapters }
    Mock Get-NetRoute { $global:KxRoutes }
    Mock Test-KxPing { $global:KxAnswer -contains $address }
    Mock ipconfig.exe { $global:LASTEXITCODE = 0 }
  }
}
AfterAll { Stop-KxSpeedServer $server; Remove-Variable -Scope Global -Name KX_NET_WEB_HOST, KX_NET_DNS_NAME -ErrorAction SilentlyContinue }

Describe 'net: checks and verdicts' {
  It '<case>' -TestCases @(
    @{ case = 'everything answers: ok'; net = @{}
      checks = @{ router = $true; internet = $true; dns = $true; web = $true }; verdict = 'ok' }
    @{ case = 'no adapter up decides, whatever the other checks gave'; net = @{ Adapters = @(@('Ethernet', 'Realtek PCIe GbE Family Controller', 'Disconnected'), @('vEthernet (WSL)', 'Hyper-V Virtual Ethernet Adapter', 'Up', $false)) }
      checks = @{ router = $true; internet = $true; dns = $true; web = $true }; verdict = 'noadapter' }
    @{ case = 'a gateway that ignores pings still gives ok'; net = @{ Answer = @('1.1.1.1') }
      checks = @{ router = $false; internet = $true; dns = $true; web = $true }; verdict = 'ok' }
    @{ case = 'ICMP blocked everywhere but the web works: norouter'; net = @{ Answer = @() }
      checks = @{ router = $false; internet = $false; dns = $true; web = $true }; verdict = 'norouter' }
    @{ case = 'the router answers, the internet and the web do not: nointernet'; net = @{ Answer = @('192.168.0.1'); Web = 'reset' }
      checks = @{ router = $true; internet = $false; dns = $true; web = $false }; verdict = 'nointernet' }
    @{ case = 'names do not resolve while 1.1.1.1 answers: dns'; net = @{ Name = 'kx-nada.invalid' }
      checks = @{ router = $true; internet = $true; dns = $false; web = $true }; verdict = 'dns' }
    @{ case = 'a captive portal answers the test file with another page: web'; net = @{ Web = 'other' }
      checks = @{ router = $true; internet = $true; dns = $true; web = $false }; verdict = 'web' }
    @{ case = 'the test file with an error status is no answer'; net = @{ Web = 'status' }
      checks = @{ router = $true; internet = $true; dns = $true; web = $false }; verdict = 'web' }
    @{ case = 'a reset web server: web'; net = @{ Web = 'reset' }
      checks = @{ router = $true; internet = $true; dns = $true; web = $false }; verdict = 'web' }
    @{ case = 'only 8.8.8.8 answers: internet still true'; net = @{ Answer = @('192.168.0.1', '8.8.8.8') }
      checks = @{ router = $true; internet = $true; dns = $true; web = $true }; verdict = 'ok' }
    @{ case = 'no default route: no router to ask, router false'; net = @{ Routes = @() }
      checks = @{ router = $false; internet = $true; dns = $true; web = $true }; verdict = 'ok' }
    @{ case = 'the default route with the lowest metric names the gateway'; net = @{ Routes = @(@('10.0.0.1', 50), @('192.168.1.1', 25), @('172.16.0.1', 35)); Answer = @('192.168.1.1') }
      checks = @{ router = $true; internet = $false; dns = $true; web = $true }; verdict = 'ok' }
    @{ case = 'an on-link default route has no router'; net = @{ Routes = @(, @('0.0.0.0', 1)); Answer = @('0.0.0.0') }
      checks = @{ router = $false; internet = $false; dns = $true; web = $true }; verdict = 'norouter' }
    @{ case = 'nothing at all: noadapter first'; net = @{ Adapters = @(); Routes = @(); Answer = @(); Web = 'reset'; Name = 'kx-nada.invalid' }
      checks = @{ router = $false; internet = $false; dns = $false; web = $false }; verdict = 'noadapter' }
    @{ case = 'no internet and no names: nointernet before dns'; net = @{ Answer = @('192.168.0.1'); Web = 'other'; Name = 'kx-nada.invalid' }
      checks = @{ router = $true; internet = $false; dns = $false; web = $false }; verdict = 'nointernet' }
  ) {
    Use-KxNetwork @net
    $r = Invoke-KxScript -Name net
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    $r.Json.verdict | Should -BeExactly $verdict
    foreach ($k in $checks.Keys) { $r.Json.checks[$k] | Should -BeExactly $checks[$k] -Because "check $k" }
    @($r.Json.checks.Keys | Sort-Object) | Should -Be @('adapter', 'dns', 'internet', 'router', 'web')
    @($r.Json.Keys | Sort-Object) | Should -Be @('checks', 'fixed', 'ok', 'verdict')
    , $r.Json.fixed | Should -BeOfType [object[]]
    $r.Json.fixed.Count | Should -Be 0
  }

  It 'pings <pinged> when <case>' -TestCases @(
    @{ case = '1.1.1.1 answers and there is no gateway'; answer = @('1.1.1.1'); routes = @(); pinged = @('1.1.1.1') }
    @{ case = 'nothing answers'; answer = @(); routes = @(, @('192.168.0.1', 0)); pinged = @('192.168.0.1', '1.1.1.1', '8.8.8.8') }
  ) {
    Use-KxNetwork -Answer $answer -Routes $routes
    $global:KxPinged = New-Object Collections.Generic.List[string]
    Mock Test-KxPing { $global:KxPinged.Add($address); $global:KxAnswer -contains $address }
    $null = Invoke-KxScript -Name net
    @($global:KxPinged) | Should -Be $pinged
  }

  It 'describes the first adapter that is up and a hardware interface' {
    Use-KxNetwork -Adapters @(
      @('vEthernet (Default Switch)', 'Hyper-V Virtual Ethernet Adapter', 'Up', $false, '10 Gbps'),
      @('Ethernet', 'Realtek PCIe GbE Family Controller', 'Disconnected', $true, '0 bps'),
      @('Wi-Fi 2', 'TP-Link Wireless USB Adapter', 'Up', $true, '150 Mbps'),
      @('Ethernet 2', 'Intel(R) Ethernet Connection I219-V', 'Up', $true, '1 Gbps'))
    $r = Invoke-KxScript -Name net
    $a = $r.Json.checks.adapter
    @($a.Keys | Sort-Object) | Should -Be @('desc', 'name', 'speed', 'wifi')
    $a.name | Should -BeExactly 'Wi-Fi 2'
    $a.desc | Should -BeExactly 'TP-Link Wireless USB Adapter'
    $a.speed | Should -BeExactly '150 Mbps'
    $a.wifi | Should -BeExactly $true
  }

  It 'calls "<desc>" wireless: <wifi>' -TestCases @(
    @{ desc = 'Intel(R) Wi-Fi 6 AX201 160MHz'; wifi = $true }
    @{ desc = 'Intel(R) Centrino(R) Advanced-N 6205 WiFi'; wifi = $true }
    @{ desc = 'Qualcomm Atheros QCA9377 wireless Network Adapter'; wifi = $true }
    @{ desc = 'Broadcom 802.11ac Network Adapter'; wifi = $true }
    @{ desc = 'Realtek RTL8188EU wlan 802.11n USB'; wifi = $true }
    @{ desc = 'Realtek PCIe GbE Family Controller'; wifi = $false }
    @{ desc = 'Intel(R) Ethernet Connection (7) I219-V'; wifi = $false }
    @{ desc = 'Realtek USB 802.3 Ethernet'; wifi = $false }
  ) {
    Use-KxNetwork -Adapters @(, @('Red', $desc))
    (Invoke-KxScript -Name net).Json.checks.adapter.wifi | Should -BeExactly $wifi
  }

  It 'answers null for the adapter and noadapter when listing adapters fails' {
    Use-KxNetwork
    Mock Get-NetAdapter { throw 'Invalid class' }
    $r = Invoke-KxScript -Name net
    $r.Json.ContainsKey('checks') | Should -BeTrue
    $r.Json.checks.ContainsKey('adapter') | Should -BeTrue
    $r.Json.checks.adapter | Should -BeNullOrEmpty
    $r.Json.verdict | Should -BeExactly 'noadapter'
  }

  It 'keeps going when a check itself throws: that check is false' {
    Use-KxNetwork
    Mock Get-NetRoute { throw 'Access denied' }
    Mock Test-KxPing { throw 'ping broke' } -ParameterFilter { $address -eq '1.1.1.1' }
    $r = Invoke-KxScript -Name net
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.checks.router | Should -BeFalse
    $r.Json.checks.internet | Should -BeTrue
    $r.Json.verdict | Should -BeExactly 'ok'
  }
}

Describe 'net: the DNS fix' {
  It 'flushes the DNS cache first and reports it when asked to fix' {
    Use-KxNetwork -Name 'kx-nada.invalid'
    $global:KxOrder = New-Object Collections.Generic.List[string]
    Mock ipconfig.exe { $global:KxOrder.Add("ipconfig $($args -join ' ')"); $global:LASTEXITCODE = 0; 'Windows IP Configuration'; 'Successfully flushed the DNS Resolver Cache.' }
    Mock Get-NetAdapter { $global:KxOrder.Add('adapter'); $global:KxAdapters }
    $r = Invoke-KxScript -Name net -Arguments @{ fix = $true }
    $r.Raw | Should -Not -Match 'Successfully'
    $global:KxOrder[0] | Should -BeExactly 'ipconfig /flushdns'
    $global:KxOrder[1] | Should -BeExactly 'adapter'
    $r.Json.fixed | Should -Be @('dns')
    $r.Json.verdict | Should -BeExactly 'dns'
  }

  It 'reports no repair when the flush fails (exit code 1) or ipconfig cannot run' {
    Use-KxNetwork
    Mock ipconfig.exe { $global:LASTEXITCODE = 1; 'Could not flush the DNS Resolver Cache: Function failed during execution.' }
    $r = Invoke-KxScript -Name net -Arguments @{ fix = $true }
    $r.Json.fixed.Count | Should -Be 0
    $r.Json.verdict | Should -BeExactly 'ok'
    Mock ipconfig.exe { throw 'The term ipconfig.exe is not recognized' }
    $r = Invoke-KxScript -Name net -Arguments @{ fix = $true }
    $r.Json.fixed.Count | Should -Be 0
  }

  It 'does not flush when <case>' -TestCases @(
    @{ case = 'there are no arguments'; arguments = $null }
    @{ case = 'fix is false'; arguments = @{ fix = $false } }
  ) {
    Use-KxNetwork
    $r = Invoke-KxScript -Name net -Arguments $arguments
    Should -Invoke ipconfig.exe -Exactly 0
    $r.Json.fixed.Count | Should -Be 0
  }
}

Describe 'net: probes that stall end at their time-outs' {
  It 'a web server that <case> gives web false within the 6-second bound' -TestCases @(
    @{ case = 'never answers'; web = 'stall' }
    @{ case = 'sends the headers and then stalls in the body'; web = 'stallbody' }
  ) {
    Use-KxNetwork -Web $web
    $sw = [Diagnostics.Stopwatch]::StartNew()
    $r = Invoke-KxScript -Name net
    $sw.Stop()
    $r.Json.checks.web | Should -BeFalse
    $r.Json.verdict | Should -BeExactly 'web'
    # A bound, not a speed goal: without one the check would wait for the server (here 120 s).
    $sw.Elapsed.TotalSeconds | Should -BeLessThan 12
    $sw.Elapsed.TotalSeconds | Should -BeGreaterThan 5.5
  }

  It 'the real echo request: loopback answers, a silent address does not, within its time-out' {
    Test-KxPing '127.0.0.1' | Should -BeTrue
    $sw = [Diagnostics.Stopwatch]::StartNew()
    # TEST-NET-2: nothing there answers.
    Test-KxPing '198.51.100.7' | Should -BeFalse
    $sw.Elapsed.TotalSeconds | Should -BeLessThan 5
    Test-KxPing 'kx-nada.invalid' | Should -BeFalse
  }

  It 'the real resolver: localhost resolves, a .invalid name does not' {
    Test-KxResolve 'localhost' | Should -BeTrue
    Test-KxResolve 'kx-nada.invalid' | Should -BeFalse
  }
}

Describe 'net: the probe hosts' {
  It 'takes test hosts only when they stay on this machine' -TestCases @(
    @{ name = 'www.example.com'; web = '10.0.0.5:80' }
    @{ name = 'localhost.example.com'; web = '127.0.0.1:80/../evil' }
  ) {
    $text = Get-KxShippedText -Name net
    # The lines before the first function: the shipped text carries no comments to cut at.
    $probe = $text.Substring(0, $text.IndexOf('function Test-KxPing'))
    $KX_NET_DNS_NAME = $name; $KX_NET_WEB_HOST = $web
    & ([scriptblock]::Create($probe + '; [pscustomobject]@{ dns = $dnsName; web = $webHost }')) | ForEach-Object {
      $_.dns | Should -BeExactly 'www.google.com'
      $_.web | Should -BeExactly 'www.msftconnecttest.com'
    }
  }
}
