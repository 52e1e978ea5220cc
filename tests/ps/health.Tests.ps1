BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  . (Get-KxFunctionDefinitions 'health')
  $utc = { param($y, $mo, $d) [datetime]::new($y, $mo, $d, 0, 0, 0, [DateTimeKind]::Utc) }
  $ms = { param($dt) [DateTimeOffset]::new($dt).ToUnixTimeMilliseconds() }

  # A laptop as CIM describes it; each test changes what it needs.
  function New-KxMachine {
    @{
      Win32_ComputerSystem      = @([pscustomobject]@{ Manufacturer = ' LENOVO '; Model = ' 82XM  ' })
      Win32_Processor           = @([pscustomobject]@{ Name = ' 12th Gen Intel(R) Core(TM) i5-1235U '; NumberOfCores = 10; NumberOfLogicalProcessors = 12 },
        [pscustomobject]@{ Name = 'second socket'; NumberOfCores = 2; NumberOfLogicalProcessors = 2 })
      Win32_VideoController     = @([pscustomobject]@{ Name = 'Microsoft Remote Display Adapter' }, [pscustomobject]@{ Name = 'Parsec Virtual Display Adapter' },
        [pscustomobject]@{ Name = 'Intel(R) Iris(R) Xe Graphics' }, [pscustomobject]@{ Name = 'NVIDIA GeForce MX550' })
      Win32_OperatingSystem     = @([pscustomobject]@{ TotalVisibleMemorySize = [uint64]16000000; FreePhysicalMemory = [uint64]6000000; BuildNumber = '22631'
          Version = '10.0.22631'; Caption = 'Microsoft Windows 10 Pro'; InstallDate = (& $utc 2023 3 4); LastBootUpTime = (& $utc 2024 6 1) })
      Win32_PhysicalMemory      = @([pscustomobject]@{ Speed = 2666 }, [pscustomobject]@{ Speed = 3200 })
      Win32_PhysicalMemoryArray = @([pscustomobject]@{ MemoryDevices = 2 }, [pscustomobject]@{ MemoryDevices = 2 })
      Win32_BIOS                = @([pscustomobject]@{ ReleaseDate = (& $utc 2022 11 20) })
      Win32_Battery             = @([pscustomobject]@{ EstimatedChargeRemaining = 87; BatteryStatus = 2 })
      Win32_SystemEnclosure     = @([pscustomobject]@{ ChassisTypes = @([uint16]3) })
      Win32_LogicalDisk         = @([pscustomobject]@{ DeviceID = 'D:'; DriveType = 3; Size = [uint64]500; FreeSpace = [uint64]100 },
        [pscustomobject]@{ DeviceID = 'C:'; DriveType = 3; Size = [uint64]256000000000; FreeSpace = [uint64]64000000000 },
        [pscustomobject]@{ DeviceID = 'E:'; DriveType = 2; Size = [uint64]32; FreeSpace = [uint64]16 },
        [pscustomobject]@{ DeviceID = 'F:'; DriveType = 3; Size = [uint64]900; FreeSpace = [uint64]0 })
      Win32_DiskDrive           = @([pscustomobject]@{ Model = 'Samsung SSD 860 EVO'; InterfaceType = 'IDE'; Status = 'OK'; Size = [uint64]250000000000 })
      AntiVirusProduct          = @([pscustomobject]@{ displayName = 'Windows Defender'; productState = 0x061100 },
        [pscustomobject]@{ displayName = 'Old AV'; productState = 0x060110 })
    }
  }
  function New-KxSearcher($total, $entries) {
    $s = [pscustomobject]@{ Total = $total; Entries = $entries; Asked = $null }
    $s | Add-Member -MemberType ScriptMethod -Name GetTotalHistoryCount -Value { $this.Total }
    $s | Add-Member -MemberType ScriptMethod -Name QueryHistory -Value { param($start, $count) $this.Asked = "$start,$count"; , @($this.Entries) }
    $session = [pscustomobject]@{ Searcher = $s }
    $session | Add-Member -MemberType ScriptMethod -Name CreateUpdateSearcher -Value { $this.Searcher }
    $session
  }
}

Describe 'health' {
  BeforeEach {
    Use-KxFakeRegistry
    $global:KxCim = New-KxMachine
    $global:KxBatteryXml = '<?xml version="1.0" encoding="utf-8"?><BatteryReport xmlns="http://schemas.microsoft.com/battery/2012"><Batteries><Battery><Id>X</Id><DesignCapacity>50000</DesignCapacity><FullChargeCapacity>41234</FullChargeCapacity><CycleCount>312</CycleCount></Battery></Batteries></BatteryReport>'
    $global:KxReportPath = $null
    $global:KxScheme = @('', 'GUID del plan de energía: 381b4222-f694-41f0-9685-ff5bb260df2e  (Equilibrado)')
    $savedEnv = @{ SystemDrive = $env:SystemDrive; USERNAME = $env:USERNAME; COMPUTERNAME = $env:COMPUTERNAME }
    $env:SystemDrive = 'C:'; $env:USERNAME = 'ana'; $env:COMPUTERNAME = 'ANA-PC'
    Mock Get-CimInstance {
      $c = $global:KxCim[$ClassName]
      if ($c -is [scriptblock]) { & $c } elseif ($global:KxCim.ContainsKey($ClassName)) { $c } else { throw "Invalid class $ClassName" }
    }
    Mock Get-Partition { [pscustomobject]@{ DriveLetter = 'C'; DiskNumber = 1 } }
    Mock Get-PhysicalDisk {
      [pscustomobject]@{ DeviceId = '0'; FriendlyName = 'USB stick'; MediaType = 'Unspecified'; BusType = 'USB'; HealthStatus = 'Healthy'; Size = [uint64]16 }
      [pscustomobject]@{ DeviceId = '1'; FriendlyName = 'WD PC SN740'; MediaType = 'Unspecified'; BusType = 'NVMe'; HealthStatus = 'Healthy'; Size = [uint64]512110190592 }
    }
    Mock Get-MpComputerStatus { [pscustomobject]@{ RealTimeProtectionEnabled = $true; AntivirusSignatureAge = 2 } }
    Mock New-KxCom { New-KxSearcher 3 @(
        [pscustomobject]@{ ResultCode = 2; Title = 'Actualización acumulativa 2024-05 (KB5037771)'; Date = [datetime]::new(2024, 5, 20, 10, 0, 0) }
        [pscustomobject]@{ ResultCode = 2; Title = 'Actualización de inteligencia de seguridad para Microsoft Defender Antivirus'; Date = [datetime]::new(2024, 6, 2) }
        [pscustomobject]@{ ResultCode = 4; Title = 'Actualización que falló'; Date = [datetime]::new(2024, 6, 1) }) } -ParameterFilter { $progId -eq 'Microsoft.Update.Session' }
    Mock Get-HotFix { [pscustomobject]@{ HotFixID = 'KB1'; InstalledOn = [datetime]::new(2024, 1, 9) } }
    Mock powercfg.exe {
      if ($args -contains '/batteryreport') {
        $global:KxReportPath = $args[[array]::IndexOf($args, '/output') + 1]
        if ($null -ne $global:KxBatteryXml) { [IO.File]::WriteAllText($global:KxReportPath, $global:KxBatteryXml) }
        'Battery life report saved to file path ...'
      } elseif ($args -contains '/getactivescheme') { $global:KxScheme }
    }
    Mock Get-StartupItems { }
  }
  AfterEach { foreach ($k in $savedEnv.Keys) { [Environment]::SetEnvironmentVariable($k, $savedEnv[$k]) } }

  It 'takes the whole inventory of a laptop' {
    Set-KxFake 'HKCU:\Software\Microsoft\Windows\CurrentVersion\StorageSense\Parameters\StoragePolicy' '01' 1 'DWord'
    Set-KxFake 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Power' 'HiberbootEnabled' 0 'DWord'
    $before = [DateTimeOffset]::UtcNow.ToUnixTimeMilliseconds()
    $r = Invoke-KxScript -Name health
    $r.Escaped | Should -BeNullOrEmpty
    $j = $r.Json
    $j.ok | Should -BeTrue
    $j.at | Should -BeGreaterOrEqual $before
    $pc = $j.pc
    $pc.maker | Should -BeExactly 'LENOVO'
    $pc.model | Should -BeExactly '82XM'
    $pc.isLaptop | Should -BeTrue
    $pc.cpu | Should -BeExactly '12th Gen Intel(R) Core(TM) i5-1235U'
    $pc.cores | Should -Be 10
    $pc.threads | Should -Be 12
    $pc.gpu | Should -BeExactly 'Intel(R) Iris(R) Xe Graphics'
    $pc.ramBytes | Should -Be 16384000000
    $pc.ramUsedPct | Should -Be 62
    $pc.ramModules | Should -Be 2
    $pc.ramSlots | Should -Be 4
    $pc.ramSpeed | Should -Be 3200
    $pc.os | Should -BeExactly 'Windows 11 Pro'
    $pc.build | Should -Be 22631
    $pc.version | Should -BeExactly '10.0.22631'
    $pc.osInstalled | Should -Be (& $ms (& $utc 2023 3 4))
    $pc.biosDate | Should -Be (& $ms (& $utc 2022 11 20))
    $pc.user | Should -BeExactly 'ana'
    $pc.name | Should -BeExactly 'ANA-PC'
    $j.lastBoot | Should -Be (& $ms (& $utc 2024 6 1))
    $j.disk.name | Should -BeExactly 'WD PC SN740'
    $j.disk.media | Should -BeExactly 'SSD'
    $j.disk.bus | Should -BeExactly 'NVMe'
    $j.disk.health | Should -BeExactly 'Healthy'
    $j.disk.sizeBytes | Should -Be 512110190592
    $j.sysDrive.letter | Should -BeExactly 'C:'
    $j.sysDrive.size | Should -Be 256000000000
    $j.sysDrive.free | Should -Be 64000000000
    @($j.otherDrives | ForEach-Object { $_.letter }) | Should -Be @('D:', 'F:')
    $j.otherDrives[0].size | Should -Be 500
    $j.otherDrives[1].free | Should -Be 0
    $j.battery.percent | Should -Be 87
    $j.battery.charging | Should -BeTrue
    $j.battery.design | Should -Be 50000
    $j.battery.full | Should -Be 41234
    $j.battery.cycles | Should -Be 312
    $j.battery.healthPct | Should -Be 82
    Test-Path $global:KxReportPath | Should -BeFalse
    (Split-Path $global:KxReportPath -Leaf) | Should -Match '^kx-battery-[0-9a-f]{32}\.xml$'
    $j.av.Count | Should -Be 2
    $j.av[0].name | Should -BeExactly 'Windows Defender'
    $j.av[0].enabled | Should -BeTrue
    $j.av[0].upToDate | Should -BeTrue
    $j.av[1].enabled | Should -BeFalse
    $j.av[1].upToDate | Should -BeFalse
    $j.defender.realtime | Should -BeTrue
    $j.defender.sigAgeDays | Should -Be 2
    $j.lastUpdate | Should -Be (& $ms ([datetime]::new(2024, 5, 20, 10, 0, 0)))
    $j.rebootPending | Should -BeFalse
    $j.storageSense | Should -BeTrue
    $j.fastStartup | Should -BeFalse
    $j.startupOn | Should -Be 0
    $j.startupTotal | Should -Be 0
    $j.powerScheme | Should -BeExactly 'Equilibrado'
  }

  It 'graphics: <names> -> <gpu>' -TestCases @(
    @{ names = @('Citrix Indirect Display Remote', 'AMD Radeon(TM) Graphics'); gpu = 'AMD Radeon(TM) Graphics' }
    @{ names = @('Hyper-V VIRTUAL Video', 'Microsoft Basic Display Adapter', 'Meta Virtual Monitor', 'Intel UHD'); gpu = 'Intel UHD' }
    @{ names = @('Parsec Display', 'Microsoft Basic Display Adapter'); gpu = '' }
  ) {
    $global:KxCim.Win32_VideoController = @($names | ForEach-Object { [pscustomobject]@{ Name = $_ } })
    (Invoke-KxScript -Name health).Json.pc.gpu | Should -BeExactly $gpu
  }

  It 'laptop test without a battery: chassis <types> -> <laptop>' -TestCases @(
    @{ types = @(3); laptop = $false }
    @{ types = @(10); laptop = $true }
    @{ types = @(1, 31); laptop = $true }
    @{ types = @(13, 35); laptop = $false }
  ) {
    $global:KxCim.Win32_Battery = @()
    $global:KxCim.Win32_SystemEnclosure = @([pscustomobject]@{ ChassisTypes = [uint16[]]$types })
    $j = (Invoke-KxScript -Name health).Json
    $j.ContainsKey('battery') | Should -BeTrue
    $j.battery | Should -BeNullOrEmpty
    $j.pc.isLaptop | Should -Be $laptop
    $global:KxReportPath | Should -BeNullOrEmpty -Because 'no battery report is made without a battery'
  }

  It 'battery wear: <case>' -TestCases @(
    @{ case = 'full above design caps at 100'; d = '40000'; f = '45000'; c = '10'; health = 100; design = 40000; full = 45000; cycles = 10 }
    @{ case = 'design 0 gives no percentage but keeps the figures'; d = '0'; f = '30000'; c = '700'; health = $null; design = 0; full = 30000; cycles = 700 }
    @{ case = 'a half rounds to even'; d = '1000'; f = '825'; c = ''; health = 82; design = 1000; full = 825; cycles = $null }
  ) {
    $global:KxBatteryXml = "<BatteryReport xmlns='http://schemas.microsoft.com/battery/2012'><Batteries><Battery><DesignCapacity>$d</DesignCapacity><FullChargeCapacity>$f</FullChargeCapacity><CycleCount>$c</CycleCount></Battery><Battery><DesignCapacity>1</DesignCapacity></Battery></Batteries></BatteryReport>"
    $b = (Invoke-KxScript -Name health).Json.battery
    $b.design | Should -Be $design
    $b.full | Should -Be $full
    if ($null -eq $cycles) { $b.cycles | Should -BeNullOrEmpty } else { $b.cycles | Should -Be $cycles }
    if ($null -eq $health) { $b.healthPct | Should -BeNullOrEmpty } else { $b.healthPct | Should -Be $health }
  }

  It 'keeps charge and state when the battery report is <case>, and deletes the file' -TestCases @(
    @{ case = 'not written'; xml = $null }
    @{ case = 'not XML'; xml = 'garbage <<' }
  ) {
    $global:KxBatteryXml = $xml
    $global:KxCim.Win32_Battery = @([pscustomobject]@{ EstimatedChargeRemaining = 40; BatteryStatus = 1 })
    $b = (Invoke-KxScript -Name health).Json.battery
    $b.percent | Should -Be 40
    $b.charging | Should -BeFalse
    $b.design | Should -BeNullOrEmpty
    $b.healthPct | Should -BeNullOrEmpty
    Test-Path $global:KxReportPath | Should -BeFalse
  }

  It 'system disk: <case>' -TestCases @(
    @{ case = 'SATA with unspecified media stays unspecified'; pd = { [pscustomobject]@{ DeviceId = '1'; FriendlyName = 'ST1000'; MediaType = 'Unspecified'; BusType = 'SATA'; HealthStatus = 'Warning'; Size = [uint64]1000 } }
      expect = @{ name = 'ST1000'; media = 'Unspecified'; bus = 'SATA'; health = 'Warning'; sizeBytes = 1000 } }
    @{ case = 'an HDD keeps its media'; pd = { [pscustomobject]@{ DeviceId = '1'; FriendlyName = 'WDC'; MediaType = 'HDD'; BusType = 'SATA'; HealthStatus = 'Healthy'; Size = [uint64]2000 } }
      expect = @{ name = 'WDC'; media = 'HDD'; bus = 'SATA'; health = 'Healthy'; sizeBytes = 2000 } }
    @{ case = 'no disk with that number falls back to the first disk drive'; pd = { [pscustomobject]@{ DeviceId = '7'; FriendlyName = 'x'; MediaType = 'SSD'; BusType = 'NVMe'; HealthStatus = 'Healthy'; Size = [uint64]1 } }
      expect = @{ name = 'Samsung SSD 860 EVO'; media = 'SSD'; bus = 'IDE'; health = 'Healthy'; sizeBytes = 250000000000 } }
    @{ case = 'failing storage commands fall back too'; pd = { throw 'Access denied' }
      expect = @{ name = 'Samsung SSD 860 EVO'; media = 'SSD'; bus = 'IDE'; health = 'Healthy'; sizeBytes = 250000000000 } }
  ) {
    Mock Get-PhysicalDisk $pd
    $j = (Invoke-KxScript -Name health).Json
    foreach ($k in $expect.Keys) { $j.disk[$k] | Should -Be $expect[$k] -Because $k }
  }

  It 'fallback disk drive: model <model>, status <status> -> <media>, <health>' -TestCases @(
    @{ model = 'KINGSTON SA400 NVMe'; status = 'OK'; media = 'SSD'; health = 'Healthy' }
    @{ model = 'WDC WD10EZEX'; status = 'Pred Fail'; media = 'Unspecified'; health = 'Pred Fail' }
  ) {
    Mock Get-Partition { throw 'no storage module' }
    $global:KxCim.Win32_DiskDrive = @([pscustomobject]@{ Model = $model; InterfaceType = 'SCSI'; Status = $status; Size = [uint64]5 })
    $d = (Invoke-KxScript -Name health).Json.disk
    $d.media | Should -BeExactly $media
    $d.health | Should -BeExactly $health
    $d.bus | Should -BeExactly 'SCSI'
  }

  It 'Windows name: <caption> at build <build> -> <os>' -TestCases @(
    @{ caption = 'Microsoft Windows 10 Pro'; build = '22631'; os = 'Windows 11 Pro' }
    @{ caption = 'Microsoft Windows 10 Home'; build = '19045'; os = 'Windows 10 Home' }
    @{ caption = 'Microsoft Windows 11 Home Single Language'; build = '22000'; os = 'Windows 11 Home Single Language' }
  ) {
    $global:KxCim.Win32_OperatingSystem[0].Caption = $caption
    $global:KxCim.Win32_OperatingSystem[0].BuildNumber = $build
    $j = (Invoke-KxScript -Name health).Json
    $j.pc.os | Should -BeExactly $os
    $j.pc.build | Should -Be ([int]$build)
  }

  It 'last update: <case>' -TestCases @(
    @{ case = 'only signature updates fall back to the newest hot fix'; com = { New-KxSearcher 2 @(
          [pscustomobject]@{ ResultCode = 2; Title = 'Security Intelligence Update for Microsoft Defender Antivirus - KB2267602'; Date = [datetime]::new(2024, 6, 3) }
          [pscustomobject]@{ ResultCode = 2; Title = 'Windows Malicious Software Removal Tool ANTIMALWARE'; Date = [datetime]::new(2024, 6, 2) }) }
      hotfix = @([datetime]::new(2023, 2, 1), $null, [datetime]::new(2024, 2, 14)); expect = [datetime]::new(2024, 2, 14) }
    @{ case = 'a failing update agent falls back to hot fixes'; com = { throw 'COM failure' }; hotfix = @([datetime]::new(2024, 3, 1)); expect = [datetime]::new(2024, 3, 1) }
    @{ case = 'an empty history falls back to hot fixes'; com = { New-KxSearcher 0 @() }; hotfix = @([datetime]::new(2024, 4, 1)); expect = [datetime]::new(2024, 4, 1) }
    @{ case = 'the newest successful update wins'; com = { New-KxSearcher 3 @(
          [pscustomobject]@{ ResultCode = 2; Title = 'A'; Date = [datetime]::new(2024, 1, 1) }
          [pscustomobject]@{ ResultCode = 2; Title = 'B'; Date = [datetime]::new(2024, 7, 1) }
          [pscustomobject]@{ ResultCode = 3; Title = 'C'; Date = [datetime]::new(2024, 8, 1) }) }
      hotfix = @([datetime]::new(2025, 1, 1)); expect = [datetime]::new(2024, 7, 1) }
    @{ case = 'nothing anywhere'; com = { throw 'COM failure' }; hotfix = @($null); expect = $null }
  ) {
    Mock New-KxCom $com -ParameterFilter { $progId -eq 'Microsoft.Update.Session' }
    $global:KxHotfix = $hotfix
    Mock Get-HotFix { foreach ($d in $global:KxHotfix) { [pscustomobject]@{ HotFixID = 'KB'; InstalledOn = $d } } }
    $j = (Invoke-KxScript -Name health).Json
    if ($null -eq $expect) { $j.lastUpdate | Should -BeNullOrEmpty } else { $j.lastUpdate | Should -Be (& $ms $expect) }
  }

  It 'a signature update titled "<title>" never counts as a Windows update' -TestCases @(
    @{ title = 'Security Intelligence Update - KB2267602 (Version 1.411.372.0) - Current Channel (Broad)' }
    @{ title = 'security intelligence update for Windows Security' }
    @{ title = 'Update for Windows DEFENDER platform - KB4052623 (Version 4.18.24050.7)' }
    @{ title = 'Update for Microsoft Antimalware Platform - KB4052623' }
  ) {
    Mock New-KxCom { New-KxSearcher 2 @(
        [pscustomobject]@{ ResultCode = 2; Title = $title; Date = [datetime]::new(2024, 6, 9) }
        [pscustomobject]@{ ResultCode = 2; Title = '2024-05 Cumulative Update for Windows 11 (KB5037771)'; Date = [datetime]::new(2024, 5, 20) }) } -ParameterFilter { $progId -eq 'Microsoft.Update.Session' }
    (Invoke-KxScript -Name health).Json.lastUpdate | Should -Be (& $ms ([datetime]::new(2024, 5, 20)))
  }

  It 'asks the update history for at most the 60 newest entries' {
    $session = New-KxSearcher 250 @([pscustomobject]@{ ResultCode = 2; Title = 'A'; Date = [datetime]::new(2024, 1, 1) })
    Mock New-KxCom { $session } -ParameterFilter { $progId -eq 'Microsoft.Update.Session' }
    $null = Invoke-KxScript -Name health
    $session.Searcher.Asked | Should -Be '0,60'
  }

  It 'restart pending: <case> -> <expect>' -TestCases @(
    @{ case = 'a pending file rename alone'; key = $null; rename = $true; expect = $false }
    @{ case = 'Windows Update'; key = 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired'; rename = $false; expect = $true }
    @{ case = 'servicing'; key = 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Component Based Servicing\RebootPending'; rename = $false; expect = $true }
  ) {
    if ($key) { Set-KxFake $key $null $null }
    if ($rename) { Set-KxFake 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager' 'PendingFileRenameOperations' ([string[]]@('\??\C:\x', '')) 'MultiString' }
    (Invoke-KxScript -Name health).Json.rebootPending | Should -Be $expect
  }

  It 'antivirus state <hex> -> enabled <on>, up to date <fresh>' -TestCases @(
    @{ hex = 0x061100; on = $true; fresh = $true }
    @{ hex = 0x060100; on = $false; fresh = $true }
    @{ hex = 0x041010; on = $true; fresh = $false }
    @{ hex = 0x000000; on = $false; fresh = $true }
  ) {
    $global:KxCim.AntiVirusProduct = @([pscustomobject]@{ displayName = 'AV'; productState = $hex })
    $a = (Invoke-KxScript -Name health).Json.av
    $a.Count | Should -Be 1
    $a[0].enabled | Should -Be $on
    $a[0].upToDate | Should -Be $fresh
  }

  It 'Fast Startup with HiberbootEnabled <value> -> <expect>' -TestCases @(
    @{ value = 1; expect = $true }
    @{ value = 0; expect = $false }
    @{ value = 2; expect = $false }
    @{ value = $null; expect = $false }
  ) {
    if ($null -ne $value) { Set-KxFake 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Power' 'HiberbootEnabled' $value 'DWord' }
    $f = (Invoke-KxScript -Name health).Json.fastStartup
    $f | Should -BeOfType [bool]
    $f | Should -Be $expect
  }

  It 'counts startup items: 6 of 30 enabled' {
    Mock Get-StartupItems { 1..30 | ForEach-Object { [pscustomobject]@{ loc = 'HKCU_Run'; name = "p$_"; enabled = ($_ -le 6) } } }
    $j = (Invoke-KxScript -Name health).Json
    $j.startupOn | Should -Be 6
    $j.startupTotal | Should -Be 30
  }

  It 'power plan from <case>' -TestCases @(
    @{ case = 'nested parentheses'; out = @('Power Scheme GUID: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (Alto (mi) rendimiento)'); expect = 'Alto (mi) rendimiento' }
    @{ case = 'a name split over lines'; out = @('GUID: x  (Máximo', 'rendimiento)'); expect = 'Máximo rendimiento' }
    @{ case = 'no parentheses'; out = @('error'); expect = '' }
    @{ case = 'no output'; out = @(); expect = '' }
  ) {
    $global:KxScheme = $out
    (Invoke-KxScript -Name health).Json.powerScheme | Should -BeExactly $expect
  }

  It 'answers ok with every fallback when every source fails' {
    Mock Get-CimInstance { throw 'WMI is broken' }
    Mock Get-Partition { throw 'x' }
    Mock Get-PhysicalDisk { throw 'x' }
    Mock Get-MpComputerStatus { throw 'x' }
    Mock New-KxCom { throw 'x' } -ParameterFilter { $progId -eq 'Microsoft.Update.Session' }
    Mock Get-HotFix { throw 'x' }
    Mock powercfg.exe { throw 'x' }
    Mock Test-KxKey { throw 'x' }
    Mock Get-KxValue { throw 'x' }
    $env:SystemDrive = $null; $env:USERNAME = $null; $env:COMPUTERNAME = $null
    $r = Invoke-KxScript -Name health
    $r.Escaped | Should -BeNullOrEmpty
    $j = $r.Json
    $j.ok | Should -BeTrue
    $j.pc.maker | Should -BeExactly ''
    $j.pc.cores | Should -Be 0
    $j.pc.ramBytes | Should -Be 0
    $j.pc.ramUsedPct | Should -BeNullOrEmpty
    $j.pc.isLaptop | Should -BeFalse
    $j.pc.osInstalled | Should -BeNullOrEmpty
    $j.pc.user | Should -BeExactly ''
    $j.disk.Keys | Sort-Object | Should -Be @('bus', 'health', 'media', 'name', 'sizeBytes')
    $j.disk.sizeBytes | Should -Be 0
    $j.sysDrive.letter | Should -BeExactly ''
    , $j.otherDrives | Should -BeOfType [object[]]
    $j.otherDrives.Count | Should -Be 0
    , $j.av | Should -BeOfType [object[]]
    $j.battery | Should -BeNullOrEmpty
    $j.defender | Should -BeNullOrEmpty
    $j.lastUpdate | Should -BeNullOrEmpty
    $j.lastBoot | Should -BeNullOrEmpty
    $j.rebootPending | Should -BeFalse
    $j.storageSense | Should -BeFalse
    $j.fastStartup | Should -BeFalse
    $j.powerScheme | Should -BeExactly ''
  }
}
