BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  . (Get-KxFunctionDefinitions 'optimize')
  $Desk = 'HKCU:\Control Panel\Desktop'
  $Metrics = 'HKCU:\Control Panel\Desktop\WindowMetrics'
  $Adv = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced'
  $Content = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\ContentDeliveryManager'
  $Dwm = 'HKCU:\Software\Microsoft\Windows\DWM'
  $Vfx = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Explorer\VisualEffects'
  $Pers = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
  $Suggestions = @('SystemPaneSuggestionsEnabled', 'SubscribedContent-338388Enabled', 'SubscribedContent-338389Enabled',
    'SubscribedContent-353694Enabled', 'SubscribedContent-353696Enabled', 'SoftLandingEnabled', 'SilentInstalledAppsEnabled')

  function ConvertTo-Hex($b) { (@(foreach ($x in $b) { ([byte]$x).ToString('x2') })) -join '' }
  function ConvertFrom-Hex([string]$h) { , [byte[]]@(for ($i = 0; $i -lt $h.Length; $i += 2) { [Convert]::ToByte($h.Substring($i, 2), 16) }) }

  # A user's profile as Windows leaves it: a customised mask, no Peek value yet, a suggestion value that
  # some tool set to 0xFFFFFFFF.
  function Set-KxProfile {
    Set-KxFake $Vfx 'VisualFXSetting' 2 'DWord'
    Set-KxFake $Desk 'UserPreferencesMask' (ConvertFrom-Hex '9e3e078012000000') 'Binary'
    Set-KxFake $Desk 'DragFullWindows' '1' 'String'
    Set-KxFake $Desk 'FontSmoothing' '2' 'String'
    Set-KxFake $Desk 'FontSmoothingType' 2 'DWord'
    Set-KxFake $Desk 'MenuShowDelay' '250' 'String'
    Set-KxFake $Desk 'Wallpaper' 'C:\fondo.jpg' 'String'
    Set-KxFake $Metrics 'MinAnimate' '1' 'String'
    Set-KxFake $Adv 'IconsOnly' 0 'DWord'
    Set-KxFake $Adv 'TaskbarAnimations' 1 'DWord'
    Set-KxFake $Adv 'ListviewAlphaSelect' 1 'DWord'
    Set-KxFake $Adv 'ListviewShadow' 1 'DWord'
    Set-KxFake $Dwm 'AlwaysHibernateThumbnails' 0 'DWord'
    Set-KxFake $Pers 'EnableTransparency' 1 'DWord'
    Set-KxFake $Content 'SystemPaneSuggestionsEnabled' ([int]-1) 'DWord'
    Set-KxFake $Content 'SoftLandingEnabled' 1 'DWord'
  }

  # Every value with its kind and data, so two states compare as text.
  function Get-KxSnapshot {
    $o = [ordered]@{}
    foreach ($k in @($global:KxReg.Keys | Sort-Object)) {
      foreach ($n in @($global:KxReg[$k].Keys | Sort-Object)) {
        $v = $global:KxReg[$k][$n]
        $d = if ($v -is [byte[]]) { 'bytes ' + (ConvertTo-Hex $v) } else { "$($v.GetType().Name) $v" }
        $o["$k|$n"] = "$($global:KxRegTypes["$k|$n"]) $d"
      }
    }
    ($o | ConvertTo-Json -Compress)
  }

  # What Windows does when an effect is set with the profile flag: the bit of the mask or the value
  # behind it is written, creating it when it was missing.
  $MaskBits = @{ 0x103F = @(3, 0x80); 0x1003 = @(0, 0x02); 0x1005 = @(0, 0x04); 0x1007 = @(0, 0x08); 0x1015 = @(1, 0x04)
    0x1017 = @(1, 0x08); 0x101B = @(1, 0x20); 0x1025 = @(2, 0x04); 0x1043 = @(4, 0x02) }
  function Use-KxWindowsEffects {
    $global:KxSpiLog = New-Object System.Collections.Generic.List[string]
    Mock Set-KxSpiBool {
      $global:KxSpiLog.Add(('bool {0:x} {1}' -f [int]$action, [int][bool]$on))
      $bit = $MaskBits[[int]$action]
      $m = Get-KxFake $Desk 'UserPreferencesMask'
      if ($null -eq $m) { $m = ConvertFrom-Hex '9e1e078012000000' }
      # Windows keeps the whole mask in memory and writes all of it.
      $m = [byte[]]($m + (New-Object byte[] 8))[0..([math]::Max($m.Length, 8) - 1)]
      if ($on) { $m[$bit[0]] = $m[$bit[0]] -bor $bit[1] } else { $m[$bit[0]] = $m[$bit[0]] -band (255 - $bit[1]) }
      Set-KxFake $Desk 'UserPreferencesMask' $m 'Binary'
    }
    Mock Set-KxSpiUi {
      $global:KxSpiLog.Add(('ui {0:x} {1}' -f [int]$action, $value))
      if ($action -eq 0x0025) { Set-KxFake $Desk 'DragFullWindows' ([string]$value) 'String' }
      if ($action -eq 0x004B) { Set-KxFake $Desk 'FontSmoothing' $(if ($value) { '2' } else { '0' }) 'String' }
      if ($action -eq 0x006B) { Set-KxFake $Desk 'MenuShowDelay' ([string]$value) 'String' }
    }
    Mock Set-KxSpiPv {
      $global:KxSpiLog.Add(('pv {0:x} {1}' -f [int]$action, $value))
      if ($action -eq 0x200B) { Set-KxFake $Desk 'FontSmoothingType' ([int]$value) 'DWord' }
    }
    Mock Set-KxMinAnimate { $global:KxSpiLog.Add("minanim $([int][bool]$on)"); Set-KxFake $Metrics 'MinAnimate' ([string][int][bool]$on) 'String' }
    Mock Send-KxSettingChange { $global:KxSpiLog.Add("broadcast $area") }
  }
  $Broadcasts = @('broadcast ImmersiveColorSet', 'broadcast WindowMetrics', 'broadcast TraySettings', 'broadcast Policy', 'broadcast intl')
}

Describe 'optimize' {
  BeforeEach {
    Use-KxFakeRegistry
    Use-KxWindowsEffects
    $global:KxScheme = @('', 'GUID del plan de energía: 381b4222-f694-41f0-9685-ff5bb260df2e  (Equilibrado)')
    Mock powercfg.exe { if ($args -contains '/getactivescheme') { $global:KxScheme } }
  }

  It 'activation answers a backup of every value as it was and of the plan, then writes the mode' {
    Set-KxProfile
    $before = Get-Date
    $r = Invoke-KxScript -Name optimize -Arguments @{ on = $true }
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    $b = $r.Json.backup
    $b.powerScheme | Should -BeExactly '381b4222-f694-41f0-9685-ff5bb260df2e'
    $b.at | Should -BeOfType [long]
    $b.at | Should -BeGreaterOrEqual ([DateTimeOffset]$before).ToUnixTimeMilliseconds()
    @($b.values | ForEach-Object { $_.n }) | Should -Be (@('VisualFXSetting', 'UserPreferencesMask', 'DragFullWindows', 'FontSmoothing',
      'FontSmoothingType', 'MenuShowDelay', 'MinAnimate', 'IconsOnly', 'TaskbarAnimations', 'ListviewAlphaSelect', 'ListviewShadow',
      'EnableAeroPeek', 'AlwaysHibernateThumbnails', 'EnableTransparency') + $Suggestions)
    $byName = @{}; foreach ($e in $b.values) { $byName[$e.n] = $e }
    $byName['UserPreferencesMask'].v | Should -BeExactly '9e3e078012000000'
    $byName['UserPreferencesMask'].k | Should -BeExactly 'Binary'
    $byName['UserPreferencesMask'].p | Should -BeExactly $Desk
    $byName['MenuShowDelay'].v | Should -BeExactly '250'
    $byName['MinAnimate'].p | Should -BeExactly $Metrics
    $byName['SystemPaneSuggestionsEnabled'].v | Should -BeExactly '4294967295'
    foreach ($e in $b.values) { @($e.Keys | Sort-Object) | Should -Be @('exists', 'k', 'n', 'p', 'v') }
    $fx = $byName['VisualFXSetting']
    @($fx.p, $fx.k, $fx.exists, $fx.v) | Should -Be @($Vfx, 'DWord', $true, '2')
    $fx.v | Should -BeOfType [string]
    foreach ($missing in 'EnableAeroPeek', 'SubscribedContent-338388Enabled') {
      $byName[$missing].exists | Should -BeFalse
      $byName[$missing].ContainsKey('v') | Should -BeTrue
      $byName[$missing].v | Should -BeNullOrEmpty
    }
    Get-KxFake $Vfx 'VisualFXSetting' | Should -Be 3
    foreach ($n in @('IconsOnly', 'TaskbarAnimations', 'ListviewAlphaSelect', 'ListviewShadow')) { Get-KxFake $Adv $n | Should -Be 0 }
    foreach ($n in @('EnableAeroPeek', 'AlwaysHibernateThumbnails')) { Get-KxFake $Dwm $n | Should -Be 0 }
    Get-KxFake $Pers 'EnableTransparency' | Should -Be 0
    foreach ($n in $Suggestions) {
      Get-KxFake $Content $n | Should -Be 0
      $global:KxRegTypes["$(ConvertTo-KxRegKey $Content)|$n"] | Should -BeExactly 'DWord'
    }
    Get-KxFake $Desk 'Wallpaper' | Should -BeExactly 'C:\fondo.jpg'
  }

  It 'activation applies the performance effects in order and announces them' {
    $null = Invoke-KxScript -Name optimize -Arguments @{ on = $true }
    @($global:KxSpiLog) | Should -Be (@('bool 103f 1', 'ui 25 1', 'ui 4b 2', 'pv 200b 2', 'bool 1003 0', 'bool 1005 0', 'bool 1007 0',
        'bool 1015 0', 'bool 1017 0', 'bool 101b 0', 'bool 1025 0', 'bool 1043 0', 'minanim 0', 'ui 6b 100') + $Broadcasts)
  }

  It 'on and then off with the backup leaves every value exactly as before: <case>' -TestCases @(
    @{ case = 'a used profile'; fill = { Set-KxProfile } }
    @{ case = 'a fresh profile without the DWM, Content and Personalize keys'; fill = {
        Set-KxFake $Desk 'UserPreferencesMask' (ConvertFrom-Hex '9e1e078012000000') 'Binary'
        Set-KxFake $Desk 'MenuShowDelay' '400' 'String' } }
    @{ case = 'a profile whose font smoothing was off and whose mask is short'; fill = {
        Set-KxProfile
        Set-KxFake $Desk 'FontSmoothing' '0' 'String'
        Set-KxFake $Desk 'UserPreferencesMask' ([byte[]](0x90, 0x12)) 'Binary'
        Set-KxFake $Metrics 'MinAnimate' '0' 'String' } }
  ) {
    & $fill
    $before = Get-KxSnapshot
    $on = Invoke-KxScript -Name optimize -Arguments @{ on = $true }
    Get-KxSnapshot | Should -Not -Be $before
    # The backup travels as the page keeps it: parsed JSON, serialised again for the revert.
    $off = Invoke-KxScript -Name optimize -Arguments @{ on = $false; backup = $on.Json.backup }
    $off.Json.ok | Should -BeTrue
    $off.Escaped | Should -BeNullOrEmpty
    Get-KxSnapshot | Should -BeExactly $before
  }

  It 'activating twice leaves the machine as activating once' {
    Set-KxProfile
    $null = Invoke-KxScript -Name optimize -Arguments @{ on = $true }
    $once = Get-KxSnapshot
    $second = Invoke-KxScript -Name optimize -Arguments @{ on = $true }
    Get-KxSnapshot | Should -BeExactly $once
    @($second.Json.backup.values | Where-Object { $_.n -eq 'EnableAeroPeek' })[0].v | Should -BeExactly '0'
  }

  It 'the revert takes its effects from the backup mask <mask>' -TestCases @(
    @{ mask = '9e3e078012000000'; expect = @('bool 1003 1', 'bool 1005 1', 'bool 1007 1', 'bool 1015 1', 'bool 1017 1', 'bool 101b 1', 'bool 1025 1', 'bool 1043 1') }
    @{ mask = '9412038010000000'; expect = @('bool 1003 0', 'bool 1005 1', 'bool 1007 0', 'bool 1015 0', 'bool 1017 0', 'bool 101b 0', 'bool 1025 0', 'bool 1043 0') }
    @{ mask = '9e3e07'; expect = @('bool 1003 1', 'bool 1005 1', 'bool 1007 1', 'bool 1015 1', 'bool 1017 1', 'bool 101b 1', 'bool 1025 1', 'bool 1043 0') }
  ) {
    $values = @(
      @{ p = $Desk; n = 'UserPreferencesMask'; k = 'Binary'; exists = $true; v = $mask }
      @{ p = $Desk; n = 'DragFullWindows'; k = 'String'; exists = $true; v = '0' }
      @{ p = $Desk; n = 'FontSmoothing'; k = 'String'; exists = $true; v = '2' }
      @{ p = $Desk; n = 'FontSmoothingType'; k = 'DWord'; exists = $true; v = '1' }
      @{ p = $Desk; n = 'MenuShowDelay'; k = 'String'; exists = $true; v = '250' }
      @{ p = $Metrics; n = 'MinAnimate'; k = 'String'; exists = $true; v = '0' })
    $r = Invoke-KxScript -Name optimize -Arguments @{ on = $false; backup = @{ values = $values; powerScheme = $null; at = 1 } }
    $r.Json.ok | Should -BeTrue
    @($global:KxSpiLog) | Should -Be (@('bool 103f 1', 'ui 25 0', 'ui 4b 2', 'pv 200b 1') + $expect + @('minanim 0', 'ui 6b 250') + $Broadcasts)
    ConvertTo-Hex (Get-KxFake $Desk 'UserPreferencesMask') | Should -BeExactly $mask
  }

  It 'a backup with font smoothing off turns it off and sets no smoothing type' {
    $values = @(@{ p = $Desk; n = 'FontSmoothing'; k = 'String'; exists = $true; v = '0' })
    $null = Invoke-KxScript -Name optimize -Arguments @{ on = $false; backup = @{ values = $values } }
    @($global:KxSpiLog) -contains 'ui 4b 0' | Should -BeTrue
    @($global:KxSpiLog | Where-Object { $_ -like 'pv 200b*' }) | Should -BeNullOrEmpty
  }

  It 'without a usable backup (<case>) the factory values come back and the rest stays as the mode left it' -TestCases @(
    @{ case = 'backup null'; arguments = @{ on = $false; backup = $null } }
    @{ case = 'no values'; arguments = @{ on = $false; backup = @{ values = @(); powerScheme = 'x' } } }
    @{ case = 'no arguments at all'; arguments = $null }
    @{ case = 'values of the wrong shape'; arguments = @{ on = $false; backup = @{ values = @('x', 3, $null, @{ p = $Desk; n = 'MenuShowDelay'; k = 'String'; exists = 'yes'; v = '9' }) } } }
    @{ case = 'a backup that is text'; arguments = @{ on = $false; backup = '{"values":[' } }
  ) {
    Set-KxProfile
    $null = Invoke-KxScript -Name optimize -Arguments @{ on = $true }
    $global:KxSpiLog.Clear()
    $r = Invoke-KxScript -Name optimize -Arguments $arguments
    $r.Json.ok | Should -BeTrue
    @($global:KxSpiLog) | Should -Be (@('bool 103f 1', 'ui 25 1', 'ui 4b 2', 'pv 200b 2', 'bool 1003 1', 'bool 1005 1', 'bool 1007 1', 'bool 1015 1',
        'bool 1017 1', 'bool 101b 0', 'bool 1025 1', 'bool 1043 1', 'minanim 1', 'ui 6b 400') + $Broadcasts)
    Get-KxFake $Vfx 'VisualFXSetting' | Should -Be 0
    ConvertTo-Hex (Get-KxFake $Desk 'UserPreferencesMask') | Should -BeExactly '9e1e078012000000'
    Get-KxFake $Desk 'MenuShowDelay' | Should -BeExactly '400'
    foreach ($n in 'TaskbarAnimations', 'ListviewAlphaSelect', 'ListviewShadow') { Get-KxFake $Adv $n | Should -Be 1 }
    Get-KxFake $Dwm 'EnableAeroPeek' | Should -Be 1
    Get-KxFake $Pers 'EnableTransparency' | Should -Be 1
    Get-KxFake $Adv 'IconsOnly' | Should -Be 0
    Get-KxFake $Dwm 'AlwaysHibernateThumbnails' | Should -Be 0
    foreach ($n in $Suggestions) { Get-KxFake $Content $n | Should -Be 0 }
  }

  It 'a backup is only ever written to the values the mode touches, and a short one restores what it holds' {
    Set-KxFake $Desk 'MenuShowDelay' '100' 'String'
    Set-KxFake $Dwm 'EnableAeroPeek' 0 'DWord'
    $values = @(
      @{ p = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Run'; n = 'x'; k = 'String'; exists = $true; v = 'calc.exe' }
      @{ p = $Desk; n = 'Wallpaper'; k = 'String'; exists = $false; v = $null }
      @{ p = $Desk; n = 'MenuShowDelay'; k = 'String'; exists = $true; v = '250' }
      @{ p = $Dwm; n = 'EnableAeroPeek'; k = 'DWord'; exists = $false; v = $null })
    Set-KxFake $Desk 'Wallpaper' 'C:\fondo.jpg' 'String'
    $r = Invoke-KxScript -Name optimize -Arguments @{ on = $false; backup = @{ values = $values } }
    $r.Json.ok | Should -BeTrue
    $global:KxReg.ContainsKey((ConvertTo-KxRegKey 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Run')) | Should -BeFalse
    Get-KxFake $Desk 'Wallpaper' | Should -BeExactly 'C:\fondo.jpg'
    Get-KxFake $Desk 'MenuShowDelay' | Should -BeExactly '250'
    $global:KxReg[(ConvertTo-KxRegKey $Dwm)].Contains('EnableAeroPeek') | Should -BeFalse
    Get-KxFake $Vfx 'VisualFXSetting' | Should -BeNullOrEmpty -Because 'a backup with entries is not mixed with the factory list'
  }

  It 'an entry whose data cannot be written is skipped and the others are still restored' {
    $values = @(
      @{ p = $Desk; n = 'UserPreferencesMask'; k = 'Binary'; exists = $true; v = '9e3' }
      @{ p = $Adv; n = 'TaskbarAnimations'; k = 'DWord'; exists = $true; v = 'uno' }
      @{ p = $Adv; n = 'ListviewShadow'; k = 'DWord'; exists = $true; v = '1' })
    $r = Invoke-KxScript -Name optimize -Arguments @{ on = $false; backup = @{ values = $values } }
    $r.Json.ok | Should -BeTrue
    Get-KxFake $Adv 'TaskbarAnimations' | Should -BeNullOrEmpty
    Get-KxFake $Adv 'ListviewShadow' | Should -Be 1
    # The unreadable mask falls back to Windows' default for the effects.
    @($global:KxSpiLog) -contains 'bool 101b 0' | Should -BeTrue
    @($global:KxSpiLog) -contains 'bool 1003 1' | Should -BeTrue
  }

  It 'only a boolean true activates: <on>' -TestCases @(
    @{ on = 'true' }
    @{ on = 1 }
  ) {
    Set-KxProfile
    $r = Invoke-KxScript -Name optimize -Arguments @{ on = $on }
    $r.Json.ok | Should -BeTrue
    $r.Json.ContainsKey('backup') | Should -BeFalse
    Get-KxFake $Vfx 'VisualFXSetting' | Should -Be 0
  }

  It 'power plan from <case>' -TestCases @(
    @{ case = 'English output'; out = @('Power Scheme GUID: 8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C  (High performance)'); expect = '8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C' }
    @{ case = 'a GUID split from its label over lines'; out = @('GUID del plan de energía:', 'a1841308-3541-4fab-bc81-f71556f20b4a (Economizador)'); expect = 'a1841308-3541-4fab-bc81-f71556f20b4a' }
    @{ case = 'no GUID'; out = @('Error: acceso denegado'); expect = $null }
    @{ case = 'no output'; out = @(); expect = $null }
  ) {
    $global:KxScheme = $out
    $b = (Invoke-KxScript -Name optimize -Arguments @{ on = $true }).Json.backup
    $b.ContainsKey('powerScheme') | Should -BeTrue
    $b.powerScheme | Should -Be $expect
  }

  It 'a failing powercfg leaves the plan null' {
    Mock powercfg.exe { throw 'powercfg not found' }
    $r = Invoke-KxScript -Name optimize -Arguments @{ on = $true }
    $r.Json.ok | Should -BeTrue
    $r.Json.backup.powerScheme | Should -BeNullOrEmpty
  }
}

# The prelude's registry readers and the script's Windows calls as they are, without stand-ins.
Describe 'optimize on the real helpers' {
  BeforeEach {
    Mock Set-KxValue {}
    Mock Remove-KxValue {}
  }

  It 'reads binary data the way the prelude hands it on (<case>)' -TestCases @(
    @{ case = 'several bytes'; data = [byte[]](0x9e, 0x3e, 0x07, 0x80, 0x12, 0, 0, 0); expect = '9e3e078012000000' }
    @{ case = 'one byte'; data = [byte[]](0x9e); expect = '9e' }
    @{ case = 'no bytes'; data = [byte[]]@(); expect = '' }
  ) {
    # The prelude's own readers, over a key object like the registry provider's.
    $key = [pscustomobject]@{ Data = $data }
    $key | Add-Member -MemberType ScriptMethod -Name GetValue -Value { param($n) if ($n -eq 'UserPreferencesMask') { $this.Data } }
    $key | Add-Member -MemberType ScriptMethod -Name GetValueNames -Value { [string[]]@('UserPreferencesMask') }
    Mock Get-Item { $key } -ParameterFilter { $LiteralPath -eq $Desk }
    Mock Get-Item { throw 'no key' } -ParameterFilter { $LiteralPath -ne $Desk }
    $b = (Invoke-KxScript -Name optimize -Arguments @{ on = $true }).Json.backup
    $mask = @($b.values | Where-Object { $_.n -eq 'UserPreferencesMask' })[0]
    $mask.exists | Should -BeTrue
    $mask.v | Should -BeExactly $expect
  }

  It 'with the Windows calls unavailable it still answers once and prints nothing else' {
    foreach ($on in $true, $false) {
      $r = Invoke-KxScript -Name optimize -Arguments @{ on = $on }
      $r.Escaped | Should -BeNullOrEmpty
      $r.Json.ok | Should -BeTrue
      $r.Raw | Should -Match '^\{.*\}$'
      ($r.Raw | ConvertFrom-Json -AsHashtable).Count | Should -BeGreaterThan 0
    }
  }
}
