BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  . (Get-KxFunctionDefinitions 'update')
}

Describe 'update: the address and the mode' {
  It 'refuses <url> with "dirección no segura" and downloads nothing' -TestCases @(
    @{ url = 'http://example.test/latest.json' }
    @{ url = 'ftp://example.test/latest.json' }
    @{ url = ' https://example.test/latest.json' }
    @{ url = '' }
    @{ url = $null }
  ) {
    Mock New-KxWebClient { throw 'must not be called' }
    foreach ($mode in 'fetch', 'download') {
      $r = Invoke-KxScript -Name update -Arguments @{ mode = $mode; url = $url }
      $r.Json.Keys | Sort-Object | Should -Be @('error', 'ok')
      $r.Json.ok | Should -BeFalse
      $r.Json.error | Should -BeExactly 'dirección no segura'
    }
    Should -Invoke New-KxWebClient -Exactly 0
  }

  It 'takes HTTPS:// in capitals (the host is the one that refuses it)' {
    Mock Get-KxWebText { '{}' }
    $r = Invoke-KxScript -Name update -Arguments @{ mode = 'fetch'; url = 'HTTPS://example.test/latest.json' }
    $r.Json.ok | Should -BeTrue
  }

  It 'answers "modo desconocido" for another mode' {
    Mock Get-KxWebText { throw 'must not be called' }
    $r = Invoke-KxScript -Name update -Arguments @{ mode = 'upload'; url = 'https://example.test/x' }
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -BeExactly 'modo desconocido'
  }
}

Describe 'update: mode fetch' {
  It 'fetches <url> as <asked> and answers the text' -TestCases @(
    @{ url = 'https://example.test/latest.json'; asked = 'https://example.test/latest.json?t=638700000000000000' }
    @{ url = 'https://example.test/latest.json?canal=1'; asked = 'https://example.test/latest.json?canal=1&t=638700000000000000' }
  ) {
    $global:KxAsked = $null
    Mock Get-KxUtcTicks { 638700000000000000 }
    Mock Get-KxWebText { $global:KxAsked = $url; "`u{FEFF}{""version"":""1.5.0"",""notes"":""Más rápido""}" }
    foreach ($a in @(@{ mode = 'fetch'; url = $url }, @{ url = $url })) {
      $r = Invoke-KxScript -Name update -Arguments $a
      $r.Json.Keys | Sort-Object | Should -Be @('body', 'ok')
      $r.Json.ok | Should -BeTrue
      $r.Json.body | Should -BeExactly "`u{FEFF}{""version"":""1.5.0"",""notes"":""Más rápido""}"
      $global:KxAsked | Should -BeExactly $asked
    }
  }

  It 'sets up the client with UTF-8 text and its user agent, and disposes of it' {
    $wc = New-KxWebClient
    try {
      $wc.Encoding.WebName | Should -Be 'utf-8'
      $wc.Encoding.GetPreamble().Length | Should -Be 0
      $wc.Headers['User-Agent'] | Should -BeExactly 'VorquelMantenimiento'
    } finally { $wc.Dispose() }
    $global:KxDisposed = 0
    Mock New-KxWebClient { $o = [pscustomobject]@{}; $o | Add-Member ScriptMethod Dispose { $global:KxDisposed++ }; $o }
    Mock Get-KxWebText { throw 'cut' }
    $null = Invoke-KxScript -Name update -Arguments @{ mode = 'fetch'; url = 'https://example.test/latest.json' }
    Mock Get-KxWebText { 'x' }
    $null = Invoke-KxScript -Name update -Arguments @{ mode = 'fetch'; url = 'https://example.test/latest.json' }
    $global:KxDisposed | Should -Be 2
  }

  It 'answers the reason of a failed download, without the call wrapper' {
    Mock Get-KxWebText { $wc.DownloadString('https://127.0.0.1:1/latest.json') }
    Mock New-KxWebClient { New-Object Net.WebClient }
    $r = Invoke-KxScript -Name update -Arguments @{ mode = 'fetch'; url = 'https://example.test/latest.json' }
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -Not -BeNullOrEmpty
    $r.Json.error | Should -Not -Match 'Exception calling'
  }

  It 'reports the failure when nothing answers at the address (a real call)' {
    $l = [Net.Sockets.TcpListener]::new([Net.IPAddress]::Loopback, 0); $l.Start(); $port = $l.LocalEndpoint.Port; $l.Stop()
    $r = Invoke-KxScript -Name update -Arguments @{ mode = 'fetch'; url = "https://127.0.0.1:$port/latest.json" }
    $r.Json.Keys | Sort-Object | Should -Be @('error', 'ok')
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -BeOfType [string]
    $r.Json.error | Should -Not -BeNullOrEmpty
  }
}

Describe 'update: mode download' {
  BeforeEach {
    $savedTemp = $env:TEMP
    $env:TEMP = Join-Path ([IO.Path]::GetTempPath()) ('kx-upd-' + [guid]::NewGuid().ToString('N'))
    $dir = Join-Path $env:TEMP 'VorquelMantenimiento-Actualizacion'
  }
  AfterEach {
    Remove-Item -LiteralPath $env:TEMP -Recurse -Force -ErrorAction SilentlyContinue
    $env:TEMP = $savedTemp
  }

  It 'empties the folder of older files, keeps its subfolders, and answers path, digest and length' {
    New-KxTree $dir @{ 'viejo.exe' = 3; 'VorquelMantenimiento-Setup.exe' = 8; 'sub/keep.txt' = 1 }
    $global:KxSaved = $null
    Mock Save-KxWebFile { $global:KxSaved = @($url, $path); [IO.File]::WriteAllText($path, 'installer bytes') }
    $r = Invoke-KxScript -Name update -Arguments @{ mode = 'download'; url = 'https://example.test/Setup.exe' }
    $file = Join-Path $dir 'VorquelMantenimiento-Setup.exe'
    $r.Json.Keys | Sort-Object | Should -Be @('bytes', 'ok', 'path', 'sha256')
    $r.Json.ok | Should -BeTrue
    $r.Json.path | Should -BeExactly $file
    # sha256 of "installer bytes"
    $r.Json.sha256 | Should -BeExactly ((Get-FileHash -LiteralPath $file -Algorithm SHA256).Hash.ToLowerInvariant())
    $r.Json.sha256 | Should -MatchExactly '^[0-9a-f]{64}$'
    $r.Json.bytes | Should -Be 15
    $global:KxSaved | Should -Be @('https://example.test/Setup.exe', $file)
    Test-Path -LiteralPath (Join-Path $dir 'viejo.exe') | Should -BeFalse
    Test-Path -LiteralPath (Join-Path $dir 'sub/keep.txt') | Should -BeTrue
  }

  It 'creates the folder when it is missing' {
    Mock Save-KxWebFile { [IO.File]::WriteAllBytes($path, [byte[]]@()) }
    $r = Invoke-KxScript -Name update -Arguments @{ mode = 'download'; url = 'https://example.test/Setup.exe' }
    $r.Json.ok | Should -BeTrue
    $r.Json.bytes | Should -Be 0
    $r.Json.sha256 | Should -BeExactly 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'
  }

  It 'answers the failure of a download cut off half-way and leaves no half file' {
    Mock Save-KxWebFile { [IO.File]::WriteAllText($path, 'half'); throw 'La conexión se cerró' }
    $r = Invoke-KxScript -Name update -Arguments @{ mode = 'download'; url = 'https://example.test/Setup.exe' }
    $r.Json.Keys | Sort-Object | Should -Be @('error', 'ok')
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -BeExactly 'La conexión se cerró'
    Test-Path -LiteralPath (Join-Path $dir 'VorquelMantenimiento-Setup.exe') | Should -BeFalse
  }
}
