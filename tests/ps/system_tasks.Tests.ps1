BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  . (Get-KxFunctionDefinitions)
  $policy = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\StorageSense\Parameters\StoragePolicy'
}

Describe 'storagesense' {
  BeforeEach { Use-KxFakeRegistry }

  It 'switching on writes the monthly policy in order and reads it back' {
    $r = Invoke-KxScript -Name storagesense -Arguments @{ enable = $true }
    $r.Json | Should -Not -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    $r.Json.enabled | Should -BeTrue
    $k = ConvertTo-KxRegKey $policy
    @($global:KxReg[$k].Keys) | Should -Be @('01', '2048', '04', '08', '256', '32')
    @($global:KxReg[$k].Values) | Should -Be @(1, 30, 1, 1, 30, 0)
    @($global:KxReg[$k].Keys | ForEach-Object { $global:KxRegTypes["$k|$_"] } | Select-Object -Unique) | Should -Be @('DWord')
  }

  It 'switching off writes only 01 = 0 and leaves the rest as it was' {
    foreach ($v in @(@('01', 1), @('2048', 7), @('04', 1), @('08', 0), @('256', 60), @('32', 1))) { Set-KxFake $policy $v[0] $v[1] 'DWord' }
    $r = Invoke-KxScript -Name storagesense -Arguments @{ enable = $false }
    $r.Json.enabled | Should -BeFalse
    $k = ConvertTo-KxRegKey $policy
    @($global:KxReg[$k].Values) | Should -Be @(0, 7, 1, 0, 60, 1)
    Should -Invoke Set-KxValue -Exactly 1
  }

  It 'without a boolean enable changes nothing and reports <state>' -TestCases @(
    @{ state = 'on'; arguments = $null; value = 1; expect = $true }
    @{ state = 'off'; arguments = @{}; value = 0; expect = $false }
    @{ state = 'a missing value as off'; arguments = @{ enable = $null }; value = $null; expect = $false }
    @{ state = 'on, ignoring a text enable'; arguments = @{ enable = 'false' }; value = 1; expect = $true }
  ) {
    if ($null -ne $value) { Set-KxFake $policy '01' $value 'DWord' }
    $r = Invoke-KxScript -Name storagesense -Arguments $arguments
    $r.Json.ok | Should -BeTrue
    $r.Json.enabled | Should -Be $expect
    Should -Invoke Set-KxValue -Exactly 0
  }

  It 'a write that does not take effect shows in enabled, never as a failure' {
    Mock Set-KxValue { throw 'Requested registry access is not allowed.' }
    $r = Invoke-KxScript -Name storagesense -Arguments @{ enable = $true }
    $r.Json.ok | Should -BeTrue
    $r.Json.enabled | Should -BeFalse
    Should -Invoke Set-KxValue -Exactly 6
  }
}

Describe 'disk_trim' {
  BeforeAll { $savedDrive = $env:SystemDrive; $env:SystemDrive = 'D:' }
  AfterAll { $env:SystemDrive = $savedDrive }

  It 'retrims the system drive and waits for it' {
    Mock Optimize-Volume {}
    $r = Invoke-KxScript -Name disk_trim
    $r.Json | Should -Not -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    Should -Invoke Optimize-Volume -Exactly 1 -ParameterFilter { $DriveLetter -eq 'D' -and $ReTrim -and -not $AsJob -and -not $Defrag }
  }

  It 'answers the Windows error text when the command fails (<how>)' -TestCases @(
    @{ how = 'a reported error'; mock = { Write-Error 'Access denied' } }
    @{ how = 'a thrown error'; mock = { throw 'Access denied' } }
  ) {
    Mock Optimize-Volume $mock
    $r = Invoke-KxScript -Name disk_trim
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -Be 'Access denied'
  }
}

Describe 'boot' {
  BeforeEach { Use-KxFakeRegistry }

  It 'reports the boot, the oldest Explorer still running and Fast Startup' {
    $boot = [datetime]::new(2024, 5, 1, 8, 0, 0, [DateTimeKind]::Utc)
    Mock Get-CimInstance { [pscustomobject]@{ LastBootUpTime = $boot } } -ParameterFilter { $ClassName -eq 'Win32_OperatingSystem' }
    $denied = [pscustomobject]@{ Id = 9 }
    $denied | Add-Member -MemberType ScriptProperty -Name StartTime -Value { throw 'Access is denied' }
    Mock Get-Process {
      @([pscustomobject]@{ Id = 1; StartTime = $boot.AddMinutes(30) }, $denied, [pscustomobject]@{ Id = 2; StartTime = $boot.AddMinutes(2) })
    } -ParameterFilter { $Name -eq 'explorer' }
    Set-KxFake 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Power' 'HiberbootEnabled' 1 'DWord'
    $r = Invoke-KxScript -Name boot
    $r.Json.ok | Should -BeTrue
    $r.Json.lastBoot | Should -Be 1714550400000
    $r.Json.explorerStart | Should -Be (1714550400000 + 2 * 60000)
    $r.Json.fastStartup | Should -BeTrue
  }

  It 'answers nulls and false when nothing can be read' {
    Mock Get-CimInstance { throw 'RPC server unavailable' }
    Mock Get-Process { } -ParameterFilter { $Name -eq 'explorer' }
    Set-KxFake 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Power' 'HiberbootEnabled' 0 'DWord'
    $r = Invoke-KxScript -Name boot
    $r.Json.ok | Should -BeTrue
    $r.Json.ContainsKey('lastBoot') | Should -BeTrue
    $r.Json.lastBoot | Should -BeNullOrEmpty
    $r.Json.explorerStart | Should -BeNullOrEmpty
    $r.Json.fastStartup | Should -BeFalse
  }
}
