BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  foreach ($s in 'procs', 'proc_close') { . (Get-KxFunctionDefinitions $s) }

  # A process as Get-Process gives it. Cpu1/Cpu2 are its processor milliseconds at the first and the
  # second snapshot (null: unreadable); Phases says in which snapshots it is listed; a null path is
  # unreadable.
  function New-KxProc {
    param([int]$Id, [string]$Name, $Cpu1 = 0, $Cpu2 = 0, [long]$Mem = 0, $Session = 1, $Path = '', [int[]]$Phases = @(1, 2))
    $p = [pscustomobject]@{ Id = $Id; ProcessName = $Name; WorkingSet64 = $Mem; SessionId = $Session; Cpu1 = $Cpu1; Cpu2 = $Cpu2
      PathValue = $Path; Phases = $Phases }
    $p | Add-Member -MemberType ScriptProperty -Name TotalProcessorTime -Value {
      $ms = if ($global:KxPhase -eq 1) { $this.Cpu1 } else { $this.Cpu2 }
      if ($null -eq $ms) { throw 'Access is denied' }
      [TimeSpan]::FromMilliseconds($ms)
    }
    $p | Add-Member -MemberType ScriptProperty -Name Path -Value { if ($null -eq $this.PathValue) { throw 'Access is denied' }; $this.PathValue }
    $p
  }
  $MB = 1048576
}

Describe 'procs' {
  BeforeEach {
    $global:KxPhase = 1
    $global:KxElapsed = 1000.0
    $global:KxProcs = @()
    $global:KxDesc = @{}
    $savedRoot = $env:SystemRoot
    $env:SystemRoot = 'C:\WINDOWS'
    Mock Get-Process { @($global:KxProcs | Where-Object { $_.Phases -contains $global:KxPhase }) }
    # The sampling second passes at once, and the second snapshot sees the later times.
    Mock Wait-KxSample { $global:KxPhase = 2; $global:KxElapsed }
    Mock Get-KxCpuCount { 4 }
    Mock Get-KxOwnSession { 1 }
    Mock Get-KxFileDescription { $global:KxDesc[$path] }
    Mock Get-IconB64 { 'png:' + $exe }
    Mock Get-CimInstance { [pscustomobject]@{ TotalVisibleMemorySize = [uint64]16000000; FreePhysicalMemory = [uint64]6000000 } } -ParameterFilter { $ClassName -eq 'Win32_OperatingSystem' }
  }
  AfterEach { $env:SystemRoot = $savedRoot }

  It 'groups 23 chrome processes into one item with summed memory and processor share' {
    # 40 ms each over one second on four processors: 1 % of the machine per process.
    $global:KxProcs = @(1..23 | ForEach-Object {
        $path = if ($_ -eq 1) { $null } else { 'C:\Program Files\Google\Chrome\Application\chrome.exe' }
        New-KxProc -Id (100 + $_) -Name 'chrome' -Cpu1 (1000 * $_) -Cpu2 (1000 * $_ + 40) -Mem (100 * $MB) -Path $path })
    $global:KxDesc['C:\Program Files\Google\Chrome\Application\chrome.exe'] = ' Google Chrome '
    $r = Invoke-KxScript -Name procs
    $r.Json.ok | Should -BeTrue
    $r.Json.items.Count | Should -Be 1
    $c = $r.Json.items[0]
    @($c.Keys | Sort-Object) | Should -Be @('count', 'cpu', 'icon', 'label', 'mem', 'name', 'system')
    $c.name | Should -BeExactly 'chrome'
    $c.label | Should -BeExactly 'Google Chrome'
    $c.count | Should -Be 23
    $c.mem | Should -Be (2300 * $MB)
    $c.cpu | Should -Be 23.0
    $c.system | Should -BeFalse
    $c.icon | Should -BeExactly 'png:C:\Program Files\Google\Chrome\Application\chrome.exe'
    $r.Json.cpuTotal | Should -Be 23
    $r.Json.ramTotal | Should -Be 16384000000
    $r.Json.ramUsed | Should -Be 10240000000
  }

  It 'divides by the time really measured, not the nominal second' {
    $global:KxElapsed = 1250.0
    $global:KxProcs = @(New-KxProc -Id 1 -Name 'app' -Cpu1 0 -Cpu2 250 -Mem 1)
    $r = Invoke-KxScript -Name procs
    $r.Json.items[0].cpu | Should -Be 5.0
    $r.Json.cpuTotal | Should -Be 5
  }

  It 'keeps the ten largest by memory, largest first, and counts all but Idle in cpuTotal' {
    # Twelve programs of 1..12 MB, each at 2 %; Idle at 50 % and tiny.
    $global:KxProcs = @(1..12 | ForEach-Object { New-KxProc -Id $_ -Name "p$_" -Cpu1 0 -Cpu2 80 -Mem ($_ * $MB) })
    $global:KxProcs += New-KxProc -Id 0 -Name 'Idle' -Cpu1 0 -Cpu2 2000 -Mem 8192
    $r = Invoke-KxScript -Name procs
    @($r.Json.items | ForEach-Object { $_.name }) | Should -Be @('p12', 'p11', 'p10', 'p9', 'p8', 'p7', 'p6', 'p5', 'p4', 'p3')
    $r.Json.cpuTotal | Should -Be 24
  }

  It 'caps cpuTotal at 100 when the shares add up to <sum>' -TestCases @(
    @{ sum = '100.6 %'; ms = 4024; expect = 100 }
    @{ sum = '130 %'; ms = 5200; expect = 100 }
    @{ sum = '99.6 %'; ms = 3984; expect = 100 }
    @{ sum = '12.5 %, halves to even'; ms = 500; expect = 12 }
    @{ sum = '13.5 %, halves to even'; ms = 540; expect = 14 }
  ) {
    $global:KxProcs = @((New-KxProc -Id 1 -Name 'a' -Cpu1 0 -Cpu2 ($ms / 2) -Mem 2), (New-KxProc -Id 2 -Name 'b' -Cpu1 0 -Cpu2 ($ms / 2) -Mem 1))
    $r = Invoke-KxScript -Name procs
    $r.Json.cpuTotal | Should -Be $expect
    $r.Json.cpuTotal | Should -BeOfType [long]
  }

  It 'rounds each share to one decimal, halves to even: <ms> ms -> <expect>' -TestCases @(
    @{ ms = 10; expect = 0.2 }
    @{ ms = 30; expect = 0.8 }
    @{ ms = 0; expect = 0.0 }
  ) {
    $global:KxProcs = @(New-KxProc -Id 1 -Name 'a' -Cpu1 100 -Cpu2 (100 + $ms) -Mem 1)
    (Invoke-KxScript -Name procs).Json.items[0].cpu | Should -Be $expect
  }

  It 'gives no share to a process that started in the second, is unreadable or reuses an id' {
    $global:KxProcs = @(
      New-KxProc -Id 1 -Name 'new' -Cpu1 0 -Cpu2 900 -Mem (5 * $MB) -Phases 2
      New-KxProc -Id 2 -Name 'locked' -Cpu1 $null -Cpu2 $null -Mem (4 * $MB) -Path $null
      New-KxProc -Id 3 -Name 'half' -Cpu1 100 -Cpu2 $null -Mem (3 * $MB)
      New-KxProc -Id 4 -Name 'reused' -Cpu1 5000 -Cpu2 10 -Mem (2 * $MB))
    $r = Invoke-KxScript -Name procs
    $by = @{}; foreach ($i in $r.Json.items) { $by[$i.name] = $i }
    $by['new'].mem | Should -Be (5 * $MB)
    foreach ($n in 'new', 'locked', 'half', 'reused') { $by[$n].cpu | Should -Be 0 -Because $n }
    $by['locked'].label | Should -BeExactly 'locked'
    $by['locked'].icon | Should -BeNullOrEmpty
    $r.Json.cpuTotal | Should -Be 0
  }

  It 'marks <case> as system, without icon' -TestCases @(
    @{ case = 'a program in the Windows folder'; name = 'oemhelper'; path = 'C:\Windows\System32\oemhelper.exe'; session = 1; system = $true }
    @{ case = 'a program in a lookalike folder'; name = 'tool'; path = 'C:\WindowsApps\tool.exe'; session = 1; system = $false }
    @{ case = 'a program of another session'; name = 'Teams'; path = 'C:\Apps\Teams.exe'; session = 2; system = $true }
    @{ case = 'svchost'; name = 'svchost'; path = 'C:\x\svchost.exe'; session = 1; system = $true }
    @{ case = 'explorer in capitals'; name = 'EXPLORER'; path = 'C:\x\e.exe'; session = 1; system = $true }
    @{ case = 'a name with a protected beginning'; name = 'SecurityHealthService'; path = 'C:\x\s.exe'; session = 1; system = $true }
    @{ case = 'an nv name'; name = 'NVIDIA Share'; path = 'C:\x\n.exe'; session = 1; system = $true }
    @{ case = 'a name with a space'; name = 'Memory Compression'; path = ''; session = 1; system = $true }
    @{ case = 'our own browser view'; name = 'msedgewebview2'; path = 'C:\x\m.exe'; session = 1; system = $true }
    @{ case = 'RuntimeBroker'; name = 'RuntimeBroker'; path = 'C:\x\r.exe'; session = 1; system = $true }
    @{ case = 'a protected name inside a longer one'; name = 'svchost2'; path = 'C:\x\s.exe'; session = 1; system = $false }
    @{ case = 'a protected name at the end of a longer one'; name = 'myexplorer'; path = 'C:\x\e.exe'; session = 1; system = $false }
  ) {
    $global:KxProcs = @(New-KxProc -Id 1 -Name $name -Mem 1 -Session $session -Path $path)
    $i = (Invoke-KxScript -Name procs).Json.items[0]
    $i.system | Should -Be $system
    if ($system) { $i.icon | Should -BeNullOrEmpty } else { $i.icon | Should -BeExactly "png:$path" }
  }

  It 'takes the session of the first process seen with a name' {
    $global:KxProcs = @(
      New-KxProc -Id 1 -Name 'Teams' -Session 0 -Mem 1 -Path 'C:\Apps\Teams.exe'
      New-KxProc -Id 2 -Name 'Teams' -Session 1 -Mem 1 -Path 'C:\Apps\Teams.exe'
      New-KxProc -Id 3 -Name 'Zoom' -Session 1 -Mem 1 -Path 'C:\Apps\Zoom.exe'
      New-KxProc -Id 4 -Name 'Zoom' -Session 0 -Mem 1 -Path 'C:\Apps\Zoom.exe')
    $r = Invoke-KxScript -Name procs
    $by = @{}; foreach ($i in $r.Json.items) { $by[$i.name] = $i }
    $by['Teams'].system | Should -BeTrue
    $by['Zoom'].system | Should -BeFalse
  }

  It 'answers the whole shape when memory figures cannot be read and nothing runs' {
    Mock Get-CimInstance { throw 'RPC server unavailable' } -ParameterFilter { $ClassName -eq 'Win32_OperatingSystem' }
    $r = Invoke-KxScript -Name procs
    $r.Json.ok | Should -BeTrue
    , $r.Json.items | Should -BeOfType [object[]]
    $r.Json.items.Count | Should -Be 0
    $r.Json.ramTotal | Should -Be 0
    $r.Json.ramUsed | Should -Be 0
    $r.Json.cpuTotal | Should -Be 0
  }
}

Describe 'procs on this machine' {
  It 'samples the real processes for about one second' {
    $sw = [Diagnostics.Stopwatch]::StartNew()
    $r = Invoke-KxScript -Name procs
    $sw.Elapsed.TotalMilliseconds | Should -BeGreaterOrEqual 1000
    $r.Json.ok | Should -BeTrue
    $r.Json.items.Count | Should -BeGreaterThan 0
    $r.Json.items.Count | Should -BeLessOrEqual 10
    $mems = @($r.Json.items | ForEach-Object { [long]$_.mem })
    $mems | Should -Be @($mems | Sort-Object -Descending)
    # This test's own pwsh is a protected script host.
    ($r.Json.items | Where-Object { $_.name -eq 'pwsh' }).system | Should -BeTrue
    $r.Json.cpuTotal | Should -BeLessOrEqual 100
  }
}

Describe 'proc_close' {
  BeforeEach {
    $global:KxPhase = 1
    $global:KxProcs = @()
    Mock Get-KxOwnSession { 1 }
    Mock Get-Process { @($global:KxProcs | Where-Object { $_.Phases -contains $global:KxPhase }) }
    Mock Close-KxMainWindow { }
    Mock Wait-KxExit { }
    Mock Stop-Process { }
    # The polite wait is where programs close: the next count sees the second phase.
    Mock Start-Sleep { $global:KxPhase = 2 }
  }

  It 'refuses <case> and touches nothing' -TestCases @(
    @{ case = 'explorer'; arguments = @{ name = 'explorer' } }
    @{ case = 'svchost, forced'; arguments = @{ name = 'svchost'; force = $true } }
    @{ case = 'a protected name in capitals'; arguments = @{ name = 'MSEDGEWEBVIEW2' } }
    @{ case = 'our own program'; arguments = @{ name = 'vorquel-mantenimiento'; force = $true } }
    @{ case = 'the script host'; arguments = @{ name = 'powershell' } }
    @{ case = 'an empty name'; arguments = @{ name = '' } }
    @{ case = 'a blank name'; arguments = @{ name = '   ' } }
    @{ case = 'a missing name'; arguments = @{ force = $true } }
    @{ case = 'a name that is not text'; arguments = @{ name = @('chrome') } }
    @{ case = 'no arguments'; arguments = $null }
  ) {
    $global:KxProcs = @(New-KxProc -Id 7 -Name 'explorer')
    $r = Invoke-KxScript -Name proc_close -Arguments $arguments
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -BeExactly 'No se puede cerrar este proceso.'
    @($r.Json.Keys | Sort-Object) | Should -Be @('error', 'ok')
    Should -Invoke Get-Process -Exactly 0
    Should -Invoke Close-KxMainWindow -Exactly 0
    Should -Invoke Stop-Process -Exactly 0
    Should -Invoke Start-Sleep -Exactly 0
  }

  It 'asks RuntimeBroker, protected only for the list, to close; waits 3 seconds once; counts what stayed' {
    $global:KxProcs = @(
      New-KxProc -Id 10 -Name 'RuntimeBroker' -Session 1
      New-KxProc -Id 11 -Name 'runtimebroker' -Session 1 -Phases 1
      New-KxProc -Id 12 -Name 'RuntimeBroker' -Session 0
      New-KxProc -Id 13 -Name 'chrome' -Session 1)
    $r = Invoke-KxScript -Name proc_close -Arguments @{ name = 'RuntimeBroker' }
    $r.Json.ok | Should -BeTrue
    @($r.Json.Keys | Sort-Object) | Should -Be @('ok', 'remaining')
    $r.Json.remaining | Should -Be 1
    Should -Invoke Close-KxMainWindow -Exactly 2
    Should -Invoke Close-KxMainWindow -Exactly 1 -ParameterFilter { $p.Id -eq 10 }
    Should -Invoke Close-KxMainWindow -Exactly 1 -ParameterFilter { $p.Id -eq 11 }
    Should -Invoke Start-Sleep -Exactly 1 -ParameterFilter { $Seconds -eq 3 }
    Should -Invoke Stop-Process -Exactly 0
  }

  It 'forces only the caller''s session at once, without the polite wait' {
    $global:KxProcs = @(
      New-KxProc -Id 20 -Name 'Spotify' -Session 1 -Phases 1
      New-KxProc -Id 21 -Name 'Spotify' -Session 1 -Phases 1
      New-KxProc -Id 22 -Name 'Spotify' -Session 3)
    Mock Stop-Process { $global:KxPhase = 2 }
    $r = Invoke-KxScript -Name proc_close -Arguments @{ name = 'spotify'; force = $true }
    $r.Json.ok | Should -BeTrue
    $r.Json.remaining | Should -Be 0
    Should -Invoke Stop-Process -Exactly 1 -ParameterFilter { (@($Id) -join ',') -eq '20,21' -and $Force }
    Should -Invoke Start-Sleep -Exactly 0
    Should -Invoke Close-KxMainWindow -Exactly 0
  }

  It 'still counts a forced program that did not end' {
    $global:KxProcs = @(New-KxProc -Id 30 -Name 'Stubborn' -Session 1)
    $r = Invoke-KxScript -Name proc_close -Arguments @{ name = 'Stubborn'; force = $true }
    $r.Json.remaining | Should -Be 1
    Should -Invoke Wait-KxExit -Exactly 1 -ParameterFilter { $p.Id -eq 30 -and $ms -gt 0 -and $ms -le 1000 }
  }

  It 'takes a force that is not a boolean as a polite close: <force>' -TestCases @(
    @{ force = 'true' }
    @{ force = 1 }
  ) {
    $global:KxProcs = @(New-KxProc -Id 40 -Name 'Discord' -Session 1)
    $r = Invoke-KxScript -Name proc_close -Arguments @{ name = 'Discord'; force = $force }
    $r.Json.ok | Should -BeTrue
    Should -Invoke Stop-Process -Exactly 0
    Should -Invoke Close-KxMainWindow -Exactly 1
  }

  It 'matches <name> as a whole name, never as a pattern' -TestCases @(
    @{ name = '*' }
    @{ name = 'chrom*' }
    @{ name = 'ch?ome' }
    @{ name = '[c]hrome' }
    @{ name = 'chrome.exe' }
  ) {
    $global:KxProcs = @(New-KxProc -Id 50 -Name 'chrome' -Session 1)
    $r = Invoke-KxScript -Name proc_close -Arguments @{ name = $name; force = $true }
    $r.Json.ok | Should -BeTrue
    $r.Json.remaining | Should -Be 0
    Should -Invoke Stop-Process -Exactly 0
    Should -Invoke Close-KxMainWindow -Exactly 0
  }

  It 'answers remaining 0 after the same wait for a program that is not running' {
    $r = Invoke-KxScript -Name proc_close -Arguments @{ name = 'NotRunning' }
    $r.Json.ok | Should -BeTrue
    $r.Json.remaining | Should -Be 0
    Should -Invoke Start-Sleep -Exactly 1
  }
}
