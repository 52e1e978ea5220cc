BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  . (Get-KxFunctionDefinitions 'verify')
}

Describe 'verify: the exchange with the customer system' {
  It 'answers <case>' -TestCases @(
    @{ case = 'a confirmed order with name and date'; reply = @{ status = 200; text = '{"valido":true,"cliente":"José Pérez","lastService":1714550400000}' }
      expect = @{ ok = $true; valido = $true; cliente = 'José Pérez'; lastService = 1714550400000 } }
    @{ case = 'a confirmed order without name or date'; reply = @{ status = 200; text = '{"valido":true}' }
      expect = @{ ok = $true; valido = $true; cliente = ''; lastService = $null } }
    @{ case = 'a rejected order in the reply'; reply = @{ status = 200; text = '{"valido":false,"cliente":null}' }
      expect = @{ ok = $true; valido = $false; cliente = ''; lastService = $null } }
    @{ case = 'not valid on 404'; reply = @{ status = 404; text = '' }; expect = @{ ok = $true; valido = $false } }
    @{ case = 'not valid on 422'; reply = @{ status = 422; text = '' }; expect = @{ ok = $true; valido = $false } }
    @{ case = 'no connection on 500'; reply = @{ status = 500; text = '' }; expect = @{ ok = $false; error = 'sin conexión con Vorquel' } }
    @{ case = 'no connection without any reply'; reply = @{ status = 0; text = '' }; expect = @{ ok = $false; error = 'sin conexión con Vorquel' } }
    @{ case = 'no connection on a reply that is not JSON'; reply = @{ status = 200; text = '<html>mantenimiento</html>' }; expect = @{ ok = $false; error = 'sin conexión con Vorquel' } }
    @{ case = 'no connection when valido is not a boolean'; reply = @{ status = 200; text = '{"valido":"si"}' }; expect = @{ ok = $false; error = 'sin conexión con Vorquel' } }
  ) {
    $global:KxSent = $null
    Mock Send-KxOrder { $global:KxSent = @{ url = $url; json = $json }; $reply }
    $r = Invoke-KxScript -Name verify -Arguments @{ url = 'https://crm.example/api/verificar-orden'; order = '01234'; dni = '5678' }
    $r.Json.Keys | Sort-Object | Should -Be ($expect.Keys | Sort-Object)
    foreach ($k in $expect.Keys) { $r.Json[$k] | Should -Be $expect[$k] -Because $k }
    $global:KxSent.url | Should -BeExactly 'https://crm.example/api/verificar-orden'
    $global:KxSent.json | Should -BeExactly '{"order":"01234","dni4":"5678"}'
  }

  It 'refuses an endpoint <url> with "config" and sends nothing' -TestCases @(
    @{ url = 'http://crm.example/api/verificar-orden' }
    @{ url = '' }
    @{ url = $null }
  ) {
    Mock Send-KxOrder { throw 'must not be called' }
    $r = Invoke-KxScript -Name verify -Arguments @{ url = $url; order = '1'; dni = '2' }
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -BeExactly 'config'
    Should -Invoke Send-KxOrder -Exactly 0
  }

  It 'reports no connection when nothing answers at the address (a real call)' {
    $l = [Net.Sockets.TcpListener]::new([Net.IPAddress]::Loopback, 0); $l.Start(); $port = $l.LocalEndpoint.Port; $l.Stop()
    $r = Invoke-KxScript -Name verify -Arguments @{ url = "https://127.0.0.1:$port/api/verificar-orden"; order = '1'; dni = '2' }
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -BeExactly 'sin conexión con Vorquel'
  }
}

Describe 'verify: the web call against a local server' {
  BeforeAll {
    $probe = [Net.Sockets.TcpListener]::new([Net.IPAddress]::Loopback, 0); $probe.Start(); $port = $probe.LocalEndpoint.Port; $probe.Stop()
    $base = "http://127.0.0.1:$port"
    $seen = [Collections.Concurrent.ConcurrentQueue[string]]::new()
    $listener = [Net.HttpListener]::new()
    $listener.Prefixes.Add("$base/")
    $listener.Start()
    # Serves a bounded number of requests, then stops by itself.
    $server = Start-ThreadJob -ArgumentList $listener, $seen -ScriptBlock {
      param($listener, $seen)
      for ($i = 0; $i -lt 8 -and $listener.IsListening; $i++) {
        try { $ctx = $listener.GetContext() } catch { break }
        $req = $ctx.Request
        $body = (New-Object IO.StreamReader($req.InputStream, [Text.Encoding]::UTF8)).ReadToEnd()
        $seen.Enqueue("$($req.HttpMethod) $($req.Url.AbsolutePath) $($req.ContentType) $body")
        $code = [int]($req.Url.AbsolutePath.Trim('/'))
        $ctx.Response.StatusCode = $code
        $bytes = [Text.Encoding]::UTF8.GetBytes('{"valido":true,"cliente":"Núñez"}')
        if ($code -eq 200) { $ctx.Response.ContentType = 'application/json'; $ctx.Response.OutputStream.Write($bytes, 0, $bytes.Length) }
        $ctx.Response.Close()
      }
    }
  }
  AfterAll {
    $listener.Stop(); $listener.Close()
    $null = Wait-Job $server -Timeout 10
    Remove-Job $server -Force
  }

  It 'posts JSON and reads status <code> with body <text>' -TestCases @(
    @{ code = 200; text = '{"valido":true,"cliente":"Núñez"}' }
    @{ code = 404; text = '' }
    @{ code = 422; text = '' }
    @{ code = 503; text = '' }
  ) {
    $r = Send-KxOrder "$base/$code" '{"order":"77","dni4":"1234"}'
    $r.status | Should -Be $code
    $r.text | Should -BeExactly $text
    $last = $null
    $seen.TryDequeue([ref]$last) | Should -BeTrue
    $last | Should -BeExactly "POST /$code application/json {`"order`":`"77`",`"dni4`":`"1234`"}"
  }

  It 'gives status 0 when the connection is refused' {
    $p = [Net.Sockets.TcpListener]::new([Net.IPAddress]::Loopback, 0); $p.Start(); $free = $p.LocalEndpoint.Port; $p.Stop()
    (Send-KxOrder "http://127.0.0.1:$free/" '{}').status | Should -Be 0
  }
}

Describe 'verify: a server that never answers' {
  # The customer system may accept the connection and then hang; the link screen must not wait for
  # ever. The call runs in a thread with a generous bound so that a missing time-out fails the test
  # instead of stalling the run.
  It 'gives up after the 10-second time-out with status 0' {
    $silent = [Net.Sockets.TcpListener]::new([Net.IPAddress]::Loopback, 0)
    $silent.Start()
    try {
      $port = $silent.LocalEndpoint.Port
      $job = Start-ThreadJob -ArgumentList ${function:Send-KxOrder}.ToString(), "http://127.0.0.1:$port/api/verificar-orden" -ScriptBlock {
        param($definition, $url)
        ${function:Send-KxOrder} = [scriptblock]::Create($definition)
        $sw = [Diagnostics.Stopwatch]::StartNew()
        $r = Send-KxOrder $url '{"order":"1","dni4":"2"}'
        @{ status = $r.status; seconds = $sw.Elapsed.TotalSeconds }
      }
      $done = Wait-Job $job -Timeout 60
      $done | Should -Not -BeNullOrEmpty -Because 'the call must end by itself'
      $r = Receive-Job $job
      $r.status | Should -Be 0
      $r.seconds | Should -BeGreaterOrEqual 9.5 -Because 'a silent server gets the whole 10 seconds'
    } finally {
      Remove-Job $job -Force -ErrorAction SilentlyContinue
      $silent.Stop()
    }
  }
}
