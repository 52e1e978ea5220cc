BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  $chatty = [IO.File]::ReadAllText((Join-Path $PSScriptRoot 'fixtures/chatty.ps1'))
}

# The product reads a script's stdout as its result: anything printed beside it breaks that reading
# on Windows, so the harness must see it on every stream and fail the test.
Describe 'The harness fails a script that prints beside its result' {
  It 'catches a stray <on> as <kind>' -TestCases @(
    @{ on = 'pipeline'; kind = 'pipeline' }
    @{ on = 'empty line'; kind = 'pipeline' }
    @{ on = 'object'; kind = 'pipeline' }
    @{ on = 'Write-Host'; kind = 'information' }
    @{ on = 'warning'; kind = 'warning' }
    @{ on = 'information'; kind = 'information' }
    @{ on = 'error'; kind = 'error' }
    @{ on = 'verbose'; kind = 'verbose' }
    @{ on = 'debug'; kind = 'debug' }
    @{ on = 'Out-Host'; kind = 'host' }
    @{ on = 'Out-Default'; kind = 'host' }
    @{ on = 'native stdout'; kind = 'pipeline' }
    @{ on = 'native stderr'; kind = 'error' }
    @{ on = 'console stdout'; kind = 'stdout' }
    @{ on = 'console stderr'; kind = 'stderr' }
    @{ on = 'second result'; kind = 'stdout' }
    @{ on = 'line end'; kind = 'stdout' }
    @{ on = 'escape'; kind = 'escaped' }
  ) {
    $r = Invoke-KxScriptCapture -Body $chatty -Arguments @{ on = $on }
    @($r.Stray | Where-Object { $_ -like "${kind}:*" }).Count | Should -BeGreaterOrEqual 1 -Because ($r.Stray -join ' | ')
    { Invoke-KxScript -Body $chatty -Arguments @{ on = $on } } | Should -Throw -ExpectedMessage '*printed beside its result*'
  }

  It 'lets a quiet script through with its one result (<on>)' -TestCases @(
    @{ on = 'none' }
    @{ on = 'null' }
  ) {
    $r = Invoke-KxScript -Body $chatty -Arguments @{ on = $on }
    $r.Stray.Count | Should -Be 0
    $r.Raw | Should -BeExactly '{"ok":true}'
    $r.Json.ok | Should -BeTrue
  }

  It 'names the script and every stray line in the failure' {
    $e = { Invoke-KxScript -Body ($chatty + "`nWrite-Warning 'second'") -Arguments @{ on = 'pipeline' } } | Should -Throw -PassThru
    $e.Exception.Message | Should -BeLike '*pipeline: a stray line*'
    $e.Exception.Message | Should -BeLike '*warning: second*'
  }
}
