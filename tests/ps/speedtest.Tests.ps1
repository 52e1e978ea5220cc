BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  . (Join-Path $PSScriptRoot 'loopback_speed_server.ps1')
  # The whole test runs for real against a loopback server paced to known rates. Each full run takes the
  # fixed 8 + 6 seconds, so each run below checks everything it can show at once.
  $server = Start-KxSpeedServer
  # A first run against a port where nothing listens compiles the measuring type, so that the time
  # bounds below hold the test alone.
  $l = [Net.Sockets.TcpListener]::new([Net.IPAddress]::Loopback, 0); $l.Start(); $closed = "http://127.0.0.1:$($l.LocalEndpoint.Port)/"; $l.Stop()
  $global:KX_SPEED_BASE = $closed
  $null = Invoke-KxScript -Name speedtest
  $global:KX_SPEED_BASE = $server.Base
  function Invoke-KxSpeedRun([hashtable]$Config) {
    Set-KxSpeedServer $server $Config
    $before = [DateTimeOffset]::UtcNow.ToUnixTimeMilliseconds()
    $sw = [Diagnostics.Stopwatch]::StartNew()
    $r = Invoke-KxScript -Name speedtest
    $sw.Stop()
    [pscustomobject]@{ Json = $r.Json; Escaped = $r.Escaped; Seconds = $sw.Elapsed.TotalSeconds; Before = $before
      After = [DateTimeOffset]::UtcNow.ToUnixTimeMilliseconds(); Stats = (Get-KxSpeedServerStats $server) }
  }
}
AfterAll {
  Stop-KxSpeedServer $server
  Remove-Variable -Scope Global -Name KX_SPEED_BASE -ErrorAction SilentlyContinue
}

Describe 'speedtest against a paced loopback server' {
  It 'measures latency, download and upload at the paced rates, the first second of download left out' {
    # Every download answer starts with 5 MB at once, as connection start-up can on a real line; with the
    # first second counted it would read about 40 % high. The first latency request is the slowest by far;
    # the median of the other five is 300 ms, their mean 396 ms. The upload line is slow enough that the
    # three last posts end about 1.5 s after the 6-second window, time that belongs in the figure.
    $run = Invoke-KxSpeedRun @{ downMbps = 50; upMbps = 8; downBurst = 5000000; pingDelaysMs = @(900, 10, 20, 300, 800, 850) }
    $run.Escaped | Should -BeNullOrEmpty
    $j = $run.Json
    @($j.Keys | Sort-Object) | Should -Be @('at', 'down', 'ok', 'ping', 'up')
    $j.ok | Should -BeTrue
    $j.ping | Should -BeOfType [long]
    $j.ping | Should -BeGreaterOrEqual 300
    $j.ping | Should -BeLessThan 380
    ($j.down / 50) | Should -BeGreaterThan 0.9 -Because "download read $($j.down) Mbps on a 50 Mbps line"
    ($j.down / 50) | Should -BeLessThan 1.1 -Because "download read $($j.down) Mbps on a 50 Mbps line"
    ($j.up / 8) | Should -BeGreaterThan 0.9 -Because "upload read $($j.up) Mbps on an 8 Mbps line"
    ($j.up / 8) | Should -BeLessThan 1.1 -Because "upload read $($j.up) Mbps on an 8 Mbps line"
    # One decimal, as the interface shows it.
    [math]::Round($j.down, 1) | Should -Be $j.down
    [math]::Round($j.up, 1) | Should -Be $j.up
    $j.at | Should -BeGreaterOrEqual $run.Before
    $j.at | Should -BeLessOrEqual $run.After
    # Six latency requests, four download workers at once, three upload workers, one name for us.
    $s = $run.Stats
    $s.ping | Should -Be 6
    $s.downMaxActive | Should -Be 4
    $s.upMaxActive | Should -Be 3
    $s.upOk | Should -BeGreaterThan 3
    @($s.agents) | Should -Be @('VorquelMantenimiento')
  }

  It 'skips failed latency requests, gives -1 for a download that stalls and an upload that is refused, and ends on time' {
    # Requests 2 and 3 fail: of 300, 800 and 850 ms the middle one is 800 (counting the failures would
    # give 300, the first request 850).
    $run = Invoke-KxSpeedRun @{ down = 'stall'; up = 'status'; pingDelaysMs = @(900, 10, 20, 300, 800, 850); pingFail = @(2, 3) }
    $run.Escaped | Should -BeNullOrEmpty
    $j = $run.Json
    @($j.Keys | Sort-Object) | Should -Be @('at', 'down', 'ok', 'ping', 'up')
    $j.ok | Should -BeTrue
    $j.ping | Should -BeGreaterOrEqual 800
    $j.ping | Should -BeLessThan 850
    $j.down | Should -Be -1
    $j.up | Should -Be -1
    $run.Stats.downMaxActive | Should -Be 4
    $run.Stats.up | Should -BeGreaterThan 0
    $run.Stats.upOk | Should -Be 0
    # A bound, not a speed goal: the stalled downloads end with the 8-second window (latency 2.9 s,
    # download 8 s, a refused upload), not with the client's 30-second time-out.
    $run.Seconds | Should -BeLessThan 22
  }

  It 'gives -1 for a download answered with an error page and an upload whose connection is reset' {
    $run = Invoke-KxSpeedRun @{ down = 'status'; up = 'reset' }
    $run.Json.ok | Should -BeTrue
    $run.Json.down | Should -Be -1
    $run.Json.up | Should -Be -1
    $run.Stats.down | Should -BeGreaterThan 0
    $run.Stats.up | Should -BeGreaterThan 0
  }

  It 'answers the connection error after six failed latency requests and tries nothing else' {
    $run = Invoke-KxSpeedRun @{ pingFail = @(1, 2, 3, 4, 5, 6) }
    $run.Escaped | Should -BeNullOrEmpty
    $run.Json.Count | Should -Be 2
    $run.Json.ok | Should -BeFalse
    $run.Json.error | Should -BeExactly 'sin conexión con el servidor de prueba'
    $run.Stats.ping | Should -Be 6
    $run.Stats.down | Should -Be 0
    $run.Stats.up | Should -Be 0
  }

  It 'answers the connection error when nothing listens at the address' {
    $KX_SPEED_BASE = $closed
    $r = Invoke-KxScript -Name speedtest
    $r.Json.Count | Should -Be 2
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -BeExactly 'sin conexión con el servidor de prueba'
  }
}

Describe 'speedtest: the service address' {
  It 'measures against the public service unless a test names a loopback server: <base>' -TestCases @(
    @{ base = 'http://10.0.0.5:8080/'; expect = 'https://speed.cloudflare.com/' }
    @{ base = 'http://127.0.0.1.example.com:80/'; expect = 'https://speed.cloudflare.com/' }
    @{ base = 'https://127.0.0.1:443/'; expect = 'https://speed.cloudflare.com/' }
    @{ base = 'http://127.0.0.1:8080/'; expect = 'http://127.0.0.1:8080/' }
  ) {
    $text = Get-KxShippedText -Name speedtest
    $head = $text.Substring(0, $text.IndexOf('$speed = $null'))
    $KX_SPEED_BASE = $base
    (& ([scriptblock]::Create($head + '; $base'))) | Should -BeExactly $expect
  }
}
