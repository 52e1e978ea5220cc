BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  foreach ($s in 'startup_list', 'startup_set') { . (Get-KxFunctionDefinitions $s) }
  $ap = 'HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved'
  $apm = 'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved'
  $run = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Run'
  $runm = 'HKLM:\Software\Microsoft\Windows\CurrentVersion\Run'
  function New-KxItem($loc, $name, $exe, $enabled = $true, $scope = 'user') {
    [pscustomobject]@{ loc = $loc; scope = $scope; name = $name; command = [string]$exe; exe = $exe; enabled = $enabled }
  }
  # FILETIME read back byte by byte, so the test does not share the script's idea of byte order.
  function ConvertFrom-KxFileTimeBytes([byte[]]$b) {
    [long]$t = 0
    for ($i = 7; $i -ge 0; $i--) { $t = $t * 256 + $b[4 + $i] }
    $t
  }
}

Describe 'startup_list' {
  BeforeEach {
    $apps = Join-Path $TestDrive 'apps'
    New-KxTree $apps @{ 'Discord/Update.exe' = 4; 'WhatsApp/WhatsApp.exe' = 4; 'tools/notes.exe' = 4; 'tools/plain.exe' = 4 }
    $null = New-Item -ItemType Directory -Path (Join-Path $apps 'folder.exe') -Force
    $global:KxVersions = @{
      (Join-Path $apps 'Discord/Update.exe') = [pscustomobject]@{ FileDescription = '  Discord '; CompanyName = ' Discord Inc.  ' }
      (Join-Path $apps 'WhatsApp/WhatsApp.exe') = [pscustomobject]@{ FileDescription = ''; CompanyName = $null }
    }
    Mock Get-KxVersionInfo {
      if ($global:KxVersions.ContainsKey($path)) { return $global:KxVersions[$path] }
      throw 'The file has no version resource'
    }
    Mock Get-IconB64 { 'png:' + (Split-Path $exe -Leaf) }
  }

  It 'lists every item in enumeration order with its label, company, file state and icon' {
    Mock Get-StartupItems {
      New-KxItem 'HKCU_Run' 'Discord' (Join-Path $apps 'Discord/Update.exe')
      New-KxItem 'HKLM_Run32' 'Spotify' 'C:\Program Files\Spotify\Spotify.exe' $false 'machine'
      New-KxItem 'User_Folder' 'WhatsApp.LNK' (Join-Path $apps 'WhatsApp/WhatsApp.exe') $false
      New-KxItem 'HKCU_Run' 'notes' (Join-Path $apps 'tools/notes.exe')
      New-KxItem 'HKCU_Run32' 'odd' (Join-Path $apps 'folder.exe')
      New-KxItem 'Common_Folder' 'nothing.lnk' $null $true 'machine'
      New-KxItem 'User_Folder' 'start.lnk.cmd' $null
    }
    $r = Invoke-KxScript -Name startup_list
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    $it = $r.Json.items
    @($it | ForEach-Object { $_.id }) | Should -Be @('HKCU_Run|Discord', 'HKLM_Run32|Spotify', 'User_Folder|WhatsApp.LNK', 'HKCU_Run|notes', 'HKCU_Run32|odd', 'Common_Folder|nothing.lnk', 'User_Folder|start.lnk.cmd')
    foreach ($i in $it) {
      @($i.Keys | Sort-Object) | Should -Be @('company', 'enabled', 'exe', 'exists', 'icon', 'id', 'impact', 'label', 'loc', 'name', 'scope')
    }
    $d = $it[0]
    $d.loc | Should -BeExactly 'HKCU_Run'; $d.scope | Should -BeExactly 'user'; $d.name | Should -BeExactly 'Discord'
    $d.label | Should -BeExactly 'Discord'
    $d.company | Should -BeExactly 'Discord Inc.'
    $d.exe | Should -BeExactly (Join-Path $apps 'Discord/Update.exe')
    $d.exists | Should -BeTrue
    $d.enabled | Should -BeTrue
    $d.impact | Should -BeExactly 'alto'
    $d.icon | Should -BeExactly 'png:Update.exe'
    # Uninstalled: classified from its name and command, no company, no icon.
    $s = $it[1]
    $s.scope | Should -BeExactly 'machine'
    $s.exists | Should -BeFalse
    $s.company | Should -BeNullOrEmpty
    $s.ContainsKey('company') | Should -BeTrue
    $s.label | Should -BeExactly 'Spotify'
    $s.impact | Should -BeExactly 'alto'
    $s.icon | Should -BeNullOrEmpty
    $s.enabled | Should -BeFalse
    # A shortcut whose target has no description is labelled by its file name without .lnk.
    $w = $it[2]
    $w.label | Should -BeExactly 'WhatsApp'
    $w.company | Should -BeExactly ''
    $w.exists | Should -BeTrue
    $w.impact | Should -BeExactly 'alto'
    $w.enabled | Should -BeFalse
    # A file without version resources exists, with an empty company.
    $n = $it[3]
    $n.exists | Should -BeTrue
    $n.company | Should -BeExactly ''
    $n.label | Should -BeExactly 'notes'
    $n.impact | Should -BeExactly 'normal'
    $n.icon | Should -BeExactly 'png:notes.exe'
    # A folder is not a program file.
    $it[4].exists | Should -BeFalse
    $it[4].company | Should -BeNullOrEmpty
    $it[4].icon | Should -BeNullOrEmpty
    $it[5].exe | Should -BeNullOrEmpty
    $it[5].exists | Should -BeFalse
    $it[5].label | Should -BeExactly 'nothing'
    # Only a final .lnk goes.
    $it[6].label | Should -BeExactly 'start.lnk.cmd'
    Should -Invoke Get-IconB64 -Exactly 3
  }

  It 'weighs <text> as <impact>' -TestCases @(
    @{ text = 'a security tool'; entry = 'SecurityHealth'; exe = 'C:\Windows\System32\SecurityHealthSystray.exe'; impact = 'sistema' }
    @{ text = 'a heavy launcher'; entry = 'Steam'; exe = 'C:\Program Files (x86)\Steam\steam.exe'; impact = 'alto' }
    @{ text = 'a plain tool'; entry = 'Notepad++'; exe = 'C:\Tools\notepad++.exe'; impact = 'normal' }
    @{ text = 'an item matching both'; entry = 'Intel Helper'; exe = 'C:\Program Files\Google\Chrome\Application\chrome.exe'; impact = 'sistema' }
    @{ text = 'a heavy name in capitals'; entry = 'DISCORD'; exe = 'C:\d.exe'; impact = 'alto' }
    @{ text = 'an optional space left out'; entry = 'TrendMicro Client'; exe = 'C:\t.exe'; impact = 'sistema' }
    @{ text = 'an optional space kept'; entry = 'Epic Games Launcher'; exe = 'C:\e.exe'; impact = 'alto' }
    @{ text = 'a short alternative inside a word'; entry = 'ETDCtrl'; exe = 'C:\e.exe'; impact = 'sistema' }
    @{ text = 'a heavy part of the path'; entry = 'Assistant'; exe = 'C:\Program Files\Opera\assistant.exe'; impact = 'alto' }
    @{ text = 'an escaped dot'; entry = 'Battlexnet'; exe = 'C:\b.exe'; impact = 'normal' }
    @{ text = 'a literal dot'; entry = 'Battle.net'; exe = 'C:\b.exe'; impact = 'alto' }
    @{ text = 'a space that is not optional'; entry = 'EAapp'; exe = 'C:\x.exe'; impact = 'normal' }
  ) {
    Mock Get-StartupItems { New-KxItem 'HKCU_Run' $entry $exe }
    (Invoke-KxScript -Name startup_list).Json.items[0].impact | Should -BeExactly $impact
  }

  It 'classifies by company and description as well as name and path' {
    $global:KxVersions[(Join-Path $apps 'tools/notes.exe')] = [pscustomobject]@{ FileDescription = 'Helper'; CompanyName = 'Realtek Semiconductor' }
    $global:KxVersions[(Join-Path $apps 'tools/plain.exe')] = [pscustomobject]@{ FileDescription = 'Microsoft Edge Update'; CompanyName = 'X' }
    Mock Get-StartupItems {
      New-KxItem 'HKCU_Run' 'h1' (Join-Path $apps 'tools/notes.exe')
      New-KxItem 'HKCU_Run' 'h2' (Join-Path $apps 'tools/plain.exe')
    }
    $it = (Invoke-KxScript -Name startup_list).Json.items
    $it[0].impact | Should -BeExactly 'sistema'
    $it[0].company | Should -BeExactly 'Realtek Semiconductor'
    $it[1].label | Should -BeExactly 'Microsoft Edge Update'
    $it[1].impact | Should -BeExactly 'alto'
  }

  It 'answers an empty list as a list when nothing starts with Windows' {
    Mock Get-StartupItems { }
    $r = Invoke-KxScript -Name startup_list
    $r.Json.ok | Should -BeTrue
    , $r.Json.items | Should -BeOfType [object[]]
    $r.Json.items.Count | Should -Be 0
    $r.Raw | Should -Match '"items":\[\]'
  }
}

Describe 'startup_set' {
  BeforeEach {
    Use-KxFakeRegistry
    Set-KxFake $run 'Discord' '"C:\Users\ana\Discord\Update.exe" --processStart Discord.exe'
    Set-KxFake $runm 'Adobe' 'C:\Program Files\Adobe\acro.exe'
  }

  It 'switching off writes the 12-byte mark with the time of now, creating the missing key' {
    $global:KxReg.ContainsKey("$ap\Run") | Should -BeFalse
    $t0 = [DateTime]::UtcNow.ToFileTimeUtc()
    $r = Invoke-KxScript -Name startup_set -Arguments @{ changes = @(@{ loc = 'HKCU_Run'; name = 'Discord'; enable = $false }) }
    $t1 = [DateTime]::UtcNow.ToFileTimeUtc()
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    $r.Json.results.Count | Should -Be 1
    $res = $r.Json.results[0]
    @($res.Keys | Sort-Object) | Should -Be @('enabled', 'id', 'ok')
    $res.id | Should -BeExactly 'HKCU_Run|Discord'
    $res.ok | Should -BeTrue
    $res.enabled | Should -BeFalse
    $v = Get-KxFake "$ap\Run" 'Discord'
    , $v | Should -BeOfType [byte[]]
    $v.Length | Should -Be 12
    ($v[0..3] -join ',') | Should -BeExactly '3,0,0,0'
    $ft = ConvertFrom-KxFileTimeBytes $v
    $ft | Should -BeGreaterOrEqual $t0
    $ft | Should -BeLessOrEqual $t1
    $global:KxRegTypes["$ap\Run|Discord"] | Should -BeExactly 'Binary'
    Test-Approved "Registry::$ap\Run" 'Discord' | Should -BeFalse
  }

  It 'lays the FILETIME out little-endian' {
    Mock Get-KxFileTimeNow { [long]0x01DAB5C123456789 }
    $null = Invoke-KxScript -Name startup_set -Arguments @{ changes = @(@{ loc = 'HKCU_Run'; name = 'Discord'; enable = $false }) }
    (Get-KxFake "$ap\Run" 'Discord') -join ',' | Should -BeExactly '3,0,0,0,137,103,69,35,193,181,218,1'
  }

  It 'switching on again leaves 2 and eleven zeros, and the Run value is never touched' {
    $before = Get-KxFake $run 'Discord'
    $r1 = Invoke-KxScript -Name startup_set -Arguments @{ changes = @(@{ loc = 'HKCU_Run'; name = 'Discord'; enable = $false }) }
    $r1.Json.results[0].ok | Should -BeTrue
    $r2 = Invoke-KxScript -Name startup_set -Arguments @{ changes = @(@{ loc = 'HKCU_Run'; name = 'Discord'; enable = $true }) }
    $r2.Json.results[0].enabled | Should -BeTrue
    $v = Get-KxFake "$ap\Run" 'Discord'
    , $v | Should -BeOfType [byte[]]
    $v -join ',' | Should -BeExactly '2,0,0,0,0,0,0,0,0,0,0,0'
    Test-Approved "Registry::$ap\Run" 'Discord' | Should -BeTrue
    Get-KxFake $run 'Discord' | Should -BeExactly $before
    @($global:KxReg[(ConvertTo-KxRegKey $run)].Keys) | Should -Be @('Discord')
    Should -Invoke Remove-KxValue -Exactly 0
  }

  It 'marks <loc> under <key>' -TestCases @(
    @{ loc = 'HKCU_Run'; key = 'HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run' }
    @{ loc = 'HKCU_Run32'; key = 'HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run32' }
    @{ loc = 'HKLM_Run'; key = 'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run' }
    @{ loc = 'HKLM_Run32'; key = 'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run32' }
    @{ loc = 'User_Folder'; key = 'HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\StartupFolder' }
    @{ loc = 'Common_Folder'; key = 'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\StartupFolder' }
  ) {
    Set-KxFake $key 'Other' ([byte[]](2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)) 'Binary'
    $r = Invoke-KxScript -Name startup_set -Arguments @{ changes = @(@{ loc = $loc; name = 'App.lnk'; enable = $false }) }
    $r.Json.results[0].id | Should -BeExactly "$loc|App.lnk"
    $r.Json.results[0].ok | Should -BeTrue
    (Get-KxFake $key 'App.lnk')[0] | Should -Be 3
    @($global:KxReg[$key].Keys) | Should -Be @('Other', 'App.lnk')
    @($global:KxReg.Keys | Where-Object { $_ -like '*StartupApproved*' }) | Should -Be @($key)
  }

  It 'answers every change on its own: a machine change without elevation fails, the user changes around it succeed' {
    $global:KxRegDenied = @('HKEY_LOCAL_MACHINE')
    $r = Invoke-KxScript -Name startup_set -Arguments @{ changes = @(
        @{ loc = 'HKCU_Run'; name = 'Discord'; enable = $false }
        @{ loc = 'HKLM_Run'; name = 'Adobe'; enable = $false }
        @{ loc = 'User_Folder'; name = 'WhatsApp.lnk'; enable = $false }) }
    $r.Json.ok | Should -BeTrue
    $res = $r.Json.results
    @($res | ForEach-Object { $_.id }) | Should -Be @('HKCU_Run|Discord', 'HKLM_Run|Adobe', 'User_Folder|WhatsApp.lnk')
    @($res | ForEach-Object { $_.ok }) | Should -Be @($true, $false, $true)
    @($res[1].Keys | Sort-Object) | Should -Be @('error', 'id', 'ok')
    $res[1].error | Should -BeExactly 'Requested registry access is not allowed.'
    (Get-KxFake "$ap\Run" 'Discord')[0] | Should -Be 3
    (Get-KxFake "$ap\StartupFolder" 'WhatsApp.lnk')[0] | Should -Be 3
    @($global:KxReg.Keys | Where-Object { $_ -like 'HKEY_LOCAL_MACHINE*StartupApproved*' }) | Should -BeNullOrEmpty
  }

  It 'refuses <case> with "<error>" and still applies the good change after it' -TestCases @(
    @{ case = 'an unknown location'; change = @{ loc = 'HKCU_RunOnce'; name = 'Discord'; enable = $false }; id = 'HKCU_RunOnce|Discord'; error = 'ubicación desconocida' }
    @{ case = 'a registry path as location'; change = @{ loc = 'Registry::HKEY_CURRENT_USER\Software'; name = 'x'; enable = $false }; id = 'Registry::HKEY_CURRENT_USER\Software|x'; error = 'ubicación desconocida' }
    @{ case = 'a missing location'; change = @{ name = 'Discord'; enable = $false }; id = '|Discord'; error = 'ubicación desconocida' }
    @{ case = 'a location that is not text'; change = @{ loc = @('HKCU_Run'); name = 'Discord'; enable = $false }; id = '|Discord'; error = 'ubicación desconocida' }
    @{ case = 'a change that is not an object'; change = 'HKCU_Run|Discord'; id = '|'; error = 'ubicación desconocida' }
    @{ case = 'a missing name'; change = @{ loc = 'HKCU_Run'; enable = $false }; id = 'HKCU_Run|'; error = 'cambio inválido' }
    @{ case = 'an empty name'; change = @{ loc = 'HKCU_Run'; name = ''; enable = $true }; id = 'HKCU_Run|'; error = 'cambio inválido' }
    @{ case = 'a name that is not text'; change = @{ loc = 'HKCU_Run'; name = 5; enable = $true }; id = 'HKCU_Run|'; error = 'cambio inválido' }
    @{ case = 'a text enable'; change = @{ loc = 'HKCU_Run'; name = 'Discord'; enable = 'false' }; id = 'HKCU_Run|Discord'; error = 'cambio inválido' }
    @{ case = 'a numeric enable'; change = @{ loc = 'HKCU_Run'; name = 'Discord'; enable = 0 }; id = 'HKCU_Run|Discord'; error = 'cambio inválido' }
    @{ case = 'a missing enable'; change = @{ loc = 'HKCU_Run'; name = 'Discord' }; id = 'HKCU_Run|Discord'; error = 'cambio inválido' }
  ) {
    $r = Invoke-KxScript -Name startup_set -Arguments @{ changes = @($change, @{ loc = 'HKCU_Run32'; name = 'Good'; enable = $false }) }
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    $r.Json.results.Count | Should -Be 2
    $bad = $r.Json.results[0]
    $bad.id | Should -BeExactly $id
    $bad.ok | Should -BeFalse
    $bad.error | Should -BeExactly $error
    $r.Json.results[1].ok | Should -BeTrue
    Should -Invoke Set-KxValue -Exactly 1
    Should -Invoke Set-KxValue -Exactly 1 -ParameterFilter { $name -eq 'Good' -and $key -like '*StartupApproved\Run32' }
    @($global:KxReg.Keys | Where-Object { $_ -like '*StartupApproved*' }) | Should -Be @("$ap\Run32")
  }

  It 'answers an empty list of results for <case>' -TestCases @(
    @{ case = 'no arguments'; raw = $null }
    @{ case = 'no changes'; raw = '{}' }
    @{ case = 'an empty list'; raw = '{"changes":[]}' }
    @{ case = 'arguments that are not JSON'; raw = '{"changes":' }
  ) {
    $r = Invoke-KxScript -Name startup_set -RawArgs $raw
    $r.Json.ok | Should -BeTrue
    , $r.Json.results | Should -BeOfType [object[]]
    $r.Json.results.Count | Should -Be 0
    Should -Invoke Set-KxValue -Exactly 0
  }

  It 'takes a single change object as a list of one' {
    $r = Invoke-KxScript -Name startup_set -RawArgs '{"changes":{"loc":"HKCU_Run","name":"Discord","enable":false}}'
    $r.Json.results.Count | Should -Be 1
    $r.Json.results[0].ok | Should -BeTrue
  }
}

Describe 'startup_set and startup_list together' {
  BeforeEach {
    Use-KxFakeRegistry
    Mock Get-KxSpecialFolder { '' }
    Set-KxFake $run 'Discord' '"C:\Users\ana\Discord\Update.exe" --processStart Discord.exe'
    Set-KxFake $runm 'Adobe' 'C:\Program Files\Adobe\acro.exe'
  }

  It 'a switched-off entry lists as disabled, and on again as enabled, with both entries still listed' {
    $list = { @((Invoke-KxScript -Name startup_list).Json.items | ForEach-Object { "$($_.id)=$($_.enabled)" }) }
    & $list | Should -Be @('HKCU_Run|Discord=True', 'HKLM_Run|Adobe=True')
    $null = Invoke-KxScript -Name startup_set -Arguments @{ changes = @(@{ loc = 'HKCU_Run'; name = 'Discord'; enable = $false }, @{ loc = 'HKLM_Run'; name = 'Adobe'; enable = $false }) }
    & $list | Should -Be @('HKCU_Run|Discord=False', 'HKLM_Run|Adobe=False')
    $null = Invoke-KxScript -Name startup_set -Arguments @{ changes = @(@{ loc = 'HKLM_Run'; name = 'Adobe'; enable = $true }) }
    & $list | Should -Be @('HKCU_Run|Discord=False', 'HKLM_Run|Adobe=True')
  }
}
