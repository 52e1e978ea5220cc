BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  . (Get-KxFunctionDefinitions junk_clean)

  # Windows-only commands the cleaning scripts call, with the real commands' parameters.
  function Clear-RecycleBin {
    [CmdletBinding(SupportsShouldProcess = $true)]
    param([Parameter(Position = 0)][string[]]$DriveLetter, [switch]$Force)
    throw 'Clear-RecycleBin is Windows-only'
  }
  function Stop-Service {
    [CmdletBinding(SupportsShouldProcess = $true)]
    param([Parameter(Position = 0)][string[]]$Name, $InputObject, [string[]]$DisplayName, [string[]]$Include, [string[]]$Exclude,
      [switch]$Force, [switch]$NoWait, [switch]$PassThru)
    throw 'Stop-Service is Windows-only'
  }
  function Start-Service {
    [CmdletBinding(SupportsShouldProcess = $true)]
    param([Parameter(Position = 0)][string[]]$Name, $InputObject, [string[]]$DisplayName, [string[]]$Include, [string[]]$Exclude, [switch]$PassThru)
    throw 'Start-Service is Windows-only'
  }
  function Delete-DeliveryOptimizationCache {
    [CmdletBinding(SupportsShouldProcess = $true)]
    param([switch]$SkipFilesInUse, [switch]$IncludePinnedFiles, [switch]$Force)
    throw 'Delete-DeliveryOptimizationCache is Windows-only'
  }

  $envNames = 'LOCALAPPDATA', 'TEMP', 'SystemRoot', 'ProgramData', 'USERPROFILE', 'APPDATA', 'ProgramFiles', 'ProgramFiles(x86)'
  $savedEnv = @{}
  foreach ($n in $envNames) { $savedEnv[$n] = [Environment]::GetEnvironmentVariable($n) }

  # A machine in a temporary folder: one file or more in every category, files that must survive
  # beside them, and a link inside a browser cache that points at the user's documents.
  function New-KxMachine {
    $m = Join-Path $TestDrive ([guid]::NewGuid().ToString('N'))
    $L = 'Users/ana/AppData/Local'
    $files = [ordered]@{
      'Users/ana/Documents/thesis.docx' = 500
      'Users/ana/Downloads/setup.exe' = 300
      "$L/Temp/old30h.tmp" = 100
      "$L/Temp/recent2h.tmp" = 10
      "$L/Temp/three-days.tmp" = 300
      "$L/Temp/ten-days.tmp" = 1000
      "$L/Temp/sub/deep.tmp" = 40
      "$L/Google/Chrome/User Data/Default/Cache/Cache_Data/c1" = 11
      "$L/Google/Chrome/User Data/Default/Code Cache/js/c2" = 12
      "$L/Google/Chrome/User Data/Default/GPUCache/c3" = 13
      "$L/Google/Chrome/User Data/Default/Bookmarks" = 99
      "$L/Google/Chrome/User Data/Default/Network/Cookies" = 98
      "$L/Google/Chrome/User Data/Profile 1/Cache/Cache_Data/p1" = 21
      "$L/Google/Chrome/User Data/Profile 1/GPUCache/p2" = 22
      "$L/Microsoft/Edge/User Data/Default/Cache/Cache_Data/e1" = 31
      "$L/Opera Software/Opera Stable/Code Cache/o1" = 41
      "$L/Mozilla/Firefox/Profiles/ab.default/cache2/entries/f1" = 51
      "$L/Mozilla/Firefox/Profiles/ab.default/places.sqlite" = 97
      "$L/CrashDumps/app.dmp" = 61
      "$L/Microsoft/Windows/WER/ReportArchive/r/Report.wer" = 62
      "$L/Microsoft/Windows/WER/ReportQueue/q/Report.wer" = 63
      "$L/Microsoft/Windows/WER/Other/keep.txt" = 96
      "$L/D3DSCache/d1" = 71
      'Windows/Temp/w-old' = 200
      'Windows/Temp/w-new' = 20
      'Windows/SoftwareDistribution/Download/pkg.cab' = 400
      'Windows/SoftwareDistribution/DataStore/DataStore.edb' = 95
      'Windows/ServiceProfiles/NetworkService/AppData/Local/Microsoft/Windows/DeliveryOptimization/Cache/do1' = 600
      'ProgramData/Microsoft/Windows/WER/ReportQueue/s1' = 81
      'ProgramData/Microsoft/Windows/WER/ReportArchive/s2' = 82
    }
    New-KxTree $m $files
    $ages = @{ "$L/Temp/old30h.tmp" = 30; "$L/Temp/recent2h.tmp" = 2; "$L/Temp/three-days.tmp" = 72; "$L/Temp/ten-days.tmp" = 240
      "$L/Temp/sub/deep.tmp" = 30; 'Windows/Temp/w-old' = 30; 'Windows/Temp/w-new' = 2 }
    foreach ($k in $ages.Keys) { Set-KxAge (Join-Path $m $k) $ages[$k] }
    $null = New-Item -ItemType SymbolicLink -Path (Join-Path $m "$L/Google/Chrome/User Data/Default/Cache/Cache_Data/link") -Target (Join-Path $m 'Users/ana/Documents')
    $env:LOCALAPPDATA = Join-Path $m $L
    $env:TEMP = Join-Path $m "$L/Temp"
    $env:SystemRoot = Join-Path $m 'Windows'
    $env:ProgramData = Join-Path $m 'ProgramData'
    $env:USERPROFILE = Join-Path $m 'Users/ana'
    $env:APPDATA = Join-Path $m 'Users/ana/AppData/Roaming'
    $env:ProgramFiles = Join-Path $m 'Program Files'
    [Environment]::SetEnvironmentVariable('ProgramFiles(x86)', (Join-Path $m 'Program Files (x86)'))
    $m
  }
  # Every file under the machine, links included, by its path below the machine folder.
  function Get-KxFiles([string]$m) {
    @(Get-ChildItem -LiteralPath $m -Recurse -Force -File -FollowSymlink:$false | ForEach-Object { $_.FullName.Substring($m.Length + 1) } | Sort-Object)
  }
  function Get-KxGone([string[]]$before, [string]$m) {
    $after = Get-KxFiles $m
    @($before | Where-Object { $after -notcontains $_ })
  }

  # The shell's Recycle Bin: items read through the 64-bit size property, or the 32-bit one when that
  # property is missing, or not at all.
  function New-KxBinItem($size, [switch]$NoExtended, [switch]$Unreadable) {
    $i = [pscustomobject]@{ Kind = 'item' }
    if ($Unreadable) {
      $i | Add-Member ScriptMethod ExtendedProperty { param($n) throw 'no property' }
      $i | Add-Member ScriptProperty Size { throw 'no size' }
    } elseif ($NoExtended) {
      $i | Add-Member ScriptMethod ExtendedProperty { param($n) $null }
      $i | Add-Member NoteProperty Size ([int]$size)
    } else {
      $s = [uint64]$size
      $i | Add-Member ScriptMethod ExtendedProperty ([scriptblock]::Create("param(`$n) if (`$n -eq 'System.Size') { [uint64]$s }"))
      # What FolderItem.Size gives for a file over 2 GB: the low 32 bits.
      $i | Add-Member NoteProperty Size ([int]($s % 2147483648))
    }
    $i
  }
  # The key that holds pending renames exists on every Windows; only its value says something.
  function Use-KxMachineRegistry {
    Use-KxFakeRegistry
    Set-KxFake 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager' $null $null
  }
  function Use-KxFakeBin {
    $global:KxBin = @()
    $global:KxBinNamespaces = @()
    Mock New-KxCom {
      $shell = [pscustomobject]@{ ProgId = $progId }
      $shell | Add-Member ScriptMethod Namespace {
        param($n)
        $global:KxBinNamespaces += $n
        if ($n -ne 10) { throw "unexpected namespace $n" }
        $f = [pscustomobject]@{ Id = $n }
        $f | Add-Member ScriptMethod Items { $global:KxBin }
        $f
      }
      $shell
    } -ParameterFilter { $progId -eq 'Shell.Application' }
    Mock Clear-RecycleBin { $global:KxBin = @() }
  }
}

AfterAll {
  foreach ($n in $savedEnv.Keys) { [Environment]::SetEnvironmentVariable($n, $savedEnv[$n]) }
}

Describe 'junk_scan' {
  BeforeEach {
    Use-KxMachineRegistry
    Use-KxFakeBin
    Mock Get-Process { }
    $m = New-KxMachine
  }

  It 'measures the nine categories in table order and changes nothing' {
    $before = Get-KxFiles $m
    $global:KxBin = @((New-KxBinItem 1000), (New-KxBinItem 3221225472), (New-KxBinItem 500 -NoExtended), (New-KxBinItem 0 -Unreadable))
    $r = Invoke-KxScript -Name junk_scan
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    $r.Json.rebootPending | Should -BeFalse
    $rows = @($r.Json.cats | ForEach-Object { '{0}|{1}|{2}|{3}|{4}|{5}' -f $_.id, $_.label, $_.admin, $_.bytes, $_.files, $_.partial })
    $rows | Should -Be @(
      'temp|Archivos temporales|False|1440|4|False'
      'browsers|Caché de navegadores|False|202|8|False'
      'crash|Informes de errores|False|186|3|False'
      'dx|Caché de gráficos|False|71|1|False'
      'wintemp|Temporales de Windows|True|200|1|False'
      'wu|Descargas de Windows Update|True|400|1|False'
      'deliv|Optimización de distribución|True|600|1|False'
      'syswer|Informes de errores de Windows|True|163|2|False'
      'recycle|Papelera de reciclaje|False|3221226972|4|False')
    foreach ($c in $r.Json.cats) {
      $c.bytes | Should -BeOfType [long]
      $c.Keys.Count | Should -Be 6
    }
    $global:KxBinNamespaces | Should -Be @(10)
    Get-KxFiles $m | Should -Be $before
  }

  It 'with a restart pending counts only files older than a week in the aged categories' {
    Set-KxFake 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Component Based Servicing\RebootPending' $null $null
    $r = Invoke-KxScript -Name junk_scan
    $r.Json.rebootPending | Should -BeTrue
    $by = @{}; foreach ($c in $r.Json.cats) { $by[$c.id] = $c }
    $by.temp.bytes | Should -Be 1000
    $by.temp.files | Should -Be 1
    $by.wintemp.bytes | Should -Be 0
    # Categories without an age limit are measured as always.
    $by.browsers.bytes | Should -Be 202
    $by.wu.bytes | Should -Be 400
  }

  It 'lists the running browsers in their fixed order' {
    # Two Firefox processes, Chrome and Edge, and a program whose name only contains a browser's.
    Mock Get-Process {
      $all = @('firefox', 'chrome', 'firefox', 'msedge', 'chromedriver')
      $i = 0
      foreach ($p in $all) { $i++; if (@($Name) -contains $p) { [pscustomobject]@{ Name = $p; Id = $i } } }
    }
    $r = Invoke-KxScript -Name junk_scan
    , $r.Json.browsersOpen | Should -BeOfType [object[]]
    $r.Json.browsersOpen | Should -Be @('chrome', 'msedge', 'firefox')
    Should -Invoke Get-Process -Exactly 1
    $one = Invoke-KxScript -Name junk_scan -Arguments @{}
    , $one.Json.browsersOpen | Should -BeOfType [object[]]
  }

  It 'keeps every entry when the Recycle Bin cannot be opened and nothing is installed' {
    Mock New-KxCom { throw 'Class not registered' } -ParameterFilter { $progId -eq 'Shell.Application' }
    Remove-Item -LiteralPath (Join-Path $env:LOCALAPPDATA 'Google') -Recurse -Force
    $r = Invoke-KxScript -Name junk_scan
    $r.Json.ok | Should -BeTrue
    @($r.Json.cats).Count | Should -Be 9
    $bin = $r.Json.cats[8]
    "$($bin.id)|$($bin.bytes)|$($bin.files)" | Should -Be 'recycle|0|0'
    $r.Json.cats[1].bytes | Should -Be 123
  }
}

Describe 'junk_clean' {
  BeforeEach {
    Use-KxMachineRegistry
    Use-KxFakeBin
    $m = New-KxMachine
    $before = Get-KxFiles $m
    $L = 'Users/ana/AppData/Local'
  }

  It 'empties the four user categories and nothing else; links inside a cache are not followed' {
    $r = Invoke-KxScript -Name junk_clean -Arguments @{ cats = @('temp', 'browsers', 'crash', 'dx') }
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    @($r.Json.freed.Keys) | Should -Be @('temp', 'browsers', 'crash', 'dx')
    $r.Json.freed.temp | Should -Be 1440
    $r.Json.freed.browsers | Should -Be 202
    $r.Json.freed.crash | Should -Be 186
    $r.Json.freed.dx | Should -Be 71
    $r.Json.total | Should -Be 1899
    $gone = Get-KxGone $before $m
    $gone | Should -Be @(
      "$L/CrashDumps/app.dmp"
      "$L/D3DSCache/d1"
      "$L/Google/Chrome/User Data/Default/Cache/Cache_Data/c1"
      "$L/Google/Chrome/User Data/Default/Code Cache/js/c2"
      "$L/Google/Chrome/User Data/Default/GPUCache/c3"
      "$L/Google/Chrome/User Data/Profile 1/Cache/Cache_Data/p1"
      "$L/Google/Chrome/User Data/Profile 1/GPUCache/p2"
      "$L/Microsoft/Edge/User Data/Default/Cache/Cache_Data/e1"
      "$L/Microsoft/Windows/WER/ReportArchive/r/Report.wer"
      "$L/Microsoft/Windows/WER/ReportQueue/q/Report.wer"
      "$L/Mozilla/Firefox/Profiles/ab.default/cache2/entries/f1"
      "$L/Opera Software/Opera Stable/Code Cache/o1"
      "$L/Temp/old30h.tmp"
      "$L/Temp/sub/deep.tmp"
      "$L/Temp/ten-days.tmp"
      "$L/Temp/three-days.tmp")
    Test-Path -LiteralPath (Join-Path $m 'Users/ana/Documents/thesis.docx') | Should -BeTrue
    Test-Path -LiteralPath (Join-Path $m "$L/Temp") | Should -BeTrue
  }

  It 'while a restart is pending keeps a 3-day-old temporary file and removes a 10-day-old one' {
    Set-KxFake 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired' $null $null
    $r = Invoke-KxScript -Name junk_clean -Arguments @{ cats = @('temp') }
    $r.Json.freed.temp | Should -Be 1000
    Get-KxGone $before $m | Should -Be @("$L/Temp/ten-days.tmp")
  }

  It 'without a pending restart removes a 30-hour-old temporary file and keeps a 2-hour-old one' {
    $null = Invoke-KxScript -Name junk_clean -Arguments @{ cats = @('temp') }
    $gone = Get-KxGone $before $m
    $gone | Should -Contain "$L/Temp/old30h.tmp"
    $gone | Should -Not -Contain "$L/Temp/recent2h.tmp"
  }

  It 'answers only for user categories it knows, each once: <case>' -TestCases @(
    @{ case = 'Windows categories are left to the elevated script'; cats = @('wu', 'wintemp', 'dx'); keys = @('dx') }
    @{ case = 'unknown and wrongly typed ids are ignored'; cats = @('nope', 5, $null, $true, @('dx'), @{ id = 'dx' }, '', 'crash'); keys = @('crash') }
    @{ case = 'a repeated id keeps its first amount'; cats = @('dx', 'crash', 'dx'); keys = @('dx', 'crash') }
    @{ case = 'ids in other letter case take the table spelling'; cats = @('DX', 'Recycle'); keys = @('dx', 'recycle') }
    @{ case = 'a single id given as text'; cats = 'dx'; keys = @('dx') }
    @{ case = 'no list at all'; cats = $null; keys = @() }
  ) {
    $r = Invoke-KxScript -Name junk_clean -Arguments @{ cats = $cats }
    $r.Json.ok | Should -BeTrue
    ($r.Json.freed.Keys -join ',') | Should -Be ($keys -join ',')
    if ($keys -contains 'dx') { $r.Json.freed.dx | Should -Be 71 }
    $sum = [long]0; foreach ($k in $r.Json.freed.Keys) { $sum += $r.Json.freed[$k] }
    $r.Json.total | Should -Be $sum
    # Nothing of Windows' own folders is ever touched here.
    foreach ($g in (Get-KxGone $before $m)) { $g | Should -Match '^Users/ana/AppData/Local/(D3DSCache|CrashDumps|Microsoft/Windows/WER/Report)' }
  }

  It 'answers an empty result for arguments that are not an object: <raw>' -TestCases @(
    @{ raw = '["dx"]' }, @{ raw = '{"cats":{"dx":true}}' }, @{ raw = '"dx"' }, @{ raw = 'not json' }, @{ raw = '' }
  ) {
    $r = Invoke-KxScript -Name junk_clean -RawArgs $raw
    $r.Json.ok | Should -BeTrue
    $r.Json.freed.Count | Should -Be 0
    $r.Json.total | Should -Be 0
    Get-KxFiles $m | Should -Be $before
  }

  It 'empties the Recycle Bin and counts what left it: <case>' -TestCases @(
    @{ case = 'a full bin'; items = { @((New-KxBinItem 700), (New-KxBinItem 3221225472), (New-KxBinItem 0 -Unreadable)) }; clear = { $global:KxBin = @() }; freed = 3221226172 }
    @{ case = 'an empty bin'; items = { @() }; clear = { $global:KxBin = @() }; freed = 0 }
    @{ case = 'an emptying that fails'; items = { @((New-KxBinItem 700)) }; clear = { throw 'The system cannot find the path specified' }; freed = 0 }
    @{ case = 'an emptying that leaves an item'; items = { @((New-KxBinItem 700), (New-KxBinItem 50)) }; clear = { $global:KxBin = @($global:KxBin[1]) }; freed = 700 }
    @{ case = 'a bin that grew meanwhile'; items = { @((New-KxBinItem 700)) }; clear = { $global:KxBin = @((New-KxBinItem 900)) }; freed = 0 }
  ) {
    $global:KxBin = & $items
    Mock Clear-RecycleBin $clear
    $r = Invoke-KxScript -Name junk_clean -Arguments @{ cats = @('recycle') }
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.freed.recycle | Should -Be $freed
    $r.Json.total | Should -Be $freed
    Should -Invoke Clear-RecycleBin -Exactly 1 -ParameterFilter { $Force -and -not $DriveLetter }
    Get-KxFiles $m | Should -Be $before
  }
}

Describe 'junk_clean_admin' {
  BeforeEach {
    Use-KxMachineRegistry
    Use-KxFakeBin
    $m = New-KxMachine
    $before = Get-KxFiles $m
    $global:KxServiceLog = @()
    Mock Stop-Service { $global:KxServiceLog += "stop $Name $([bool]$Force)" }
    Mock Start-Service { $global:KxServiceLog += "start $Name" }
    $do = Join-Path $m 'Windows/ServiceProfiles/NetworkService/AppData/Local/Microsoft/Windows/DeliveryOptimization/Cache'
    Mock Delete-DeliveryOptimizationCache { Remove-Item -LiteralPath (Join-Path $do 'do1') -Force }
  }

  It 'cleans the four Windows categories, each measured before and after, and nothing else' {
    $r = Invoke-KxScript -Name junk_clean_admin -Arguments @{ cats = @('wintemp', 'wu', 'deliv', 'syswer') }
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    @($r.Json.freed.Keys) | Should -Be @('wintemp', 'wu', 'deliv', 'syswer')
    $r.Json.freed.wintemp | Should -Be 200
    $r.Json.freed.wu | Should -Be 400
    $r.Json.freed.deliv | Should -Be 600
    $r.Json.freed.syswer | Should -Be 163
    $r.Json.total | Should -Be 1363
    Get-KxGone $before $m | Should -Be @(
      'ProgramData/Microsoft/Windows/WER/ReportArchive/s2'
      'ProgramData/Microsoft/Windows/WER/ReportQueue/s1'
      'Windows/ServiceProfiles/NetworkService/AppData/Local/Microsoft/Windows/DeliveryOptimization/Cache/do1'
      'Windows/SoftwareDistribution/Download/pkg.cab'
      'Windows/Temp/w-old')
    $global:KxServiceLog | Should -Be @('stop wuauserv True', 'stop bits True', 'start wuauserv', 'start bits')
    Should -Invoke Delete-DeliveryOptimizationCache -Exactly 1 -ParameterFilter { $Force }
  }

  It 'while a restart is pending leaves the update downloads and their services alone' {
    Set-KxFake 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager' 'PendingFileRenameOperations' ([string[]]@('\??\C:\x', '')) 'MultiString'
    # Measures that shrink at every call, as if something else were emptying the folders: only what
    # was really cleaned may count, and the downloads were not.
    $global:KxMeasure = [long]10000
    Mock Get-Size { $global:KxMeasure -= 100; @{ bytes = $global:KxMeasure; files = 1; denied = $false } }
    $r = Invoke-KxScript -Name junk_clean_admin -Arguments @{ cats = @('wu', 'wintemp') }
    ($r.Json.freed.Keys -join ',') | Should -Be 'wu,wintemp'
    $r.Json.freed.wu | Should -Be 0
    Should -Invoke Get-Size -Exactly 0 -ParameterFilter { $path -like '*SoftwareDistribution*' }
    $global:KxServiceLog | Should -BeNullOrEmpty
    Test-Path -LiteralPath (Join-Path $m 'Windows/SoftwareDistribution/Download/pkg.cab') | Should -BeTrue
    # The 30-hour-old file is younger than a week.
    Test-Path -LiteralPath (Join-Path $m 'Windows/Temp/w-old') | Should -BeTrue
  }

  It 'starts the update services again when the cleaning fails' {
    Mock Clear-Folder { throw 'disk error' }
    $r = Invoke-KxScript -Name junk_clean_admin -Arguments @{ cats = @('wu') }
    $r.Json.ok | Should -BeTrue
    $r.Json.freed.wu | Should -Be 0
    $global:KxServiceLog | Should -Be @('stop wuauserv True', 'stop bits True', 'start wuauserv', 'start bits')
  }

  It 'falls back to emptying the Delivery Optimization folder only when the Windows command fails' {
    Mock Delete-DeliveryOptimizationCache { throw 'The term is not recognized' }
    $r = Invoke-KxScript -Name junk_clean_admin -Arguments @{ cats = @('deliv') }
    $r.Json.freed.deliv | Should -Be 600
    Get-KxGone $before $m | Should -Be @('Windows/ServiceProfiles/NetworkService/AppData/Local/Microsoft/Windows/DeliveryOptimization/Cache/do1')
  }

  It 'answers only for Windows categories it knows, each once: <case>' -TestCases @(
    @{ case = 'user categories and the bin belong to the other script'; cats = @('temp', 'recycle', 'browsers', 'syswer'); keys = @('syswer') }
    @{ case = 'unknown and wrongly typed ids are ignored'; cats = @('nope', 7, $null, @('syswer'), 'syswer'); keys = @('syswer') }
    @{ case = 'a repeated id keeps its first amount'; cats = @('syswer', 'SYSWER'); keys = @('syswer') }
    @{ case = 'an empty list'; cats = @(); keys = @() }
  ) {
    $r = Invoke-KxScript -Name junk_clean_admin -Arguments @{ cats = $cats }
    $r.Json.ok | Should -BeTrue
    ($r.Json.freed.Keys -join ',') | Should -Be ($keys -join ',')
    if ($keys.Count) { $r.Json.freed.syswer | Should -Be 163 }
    $r.Json.total | Should -Be $(if ($keys.Count) { 163 } else { 0 })
    foreach ($g in (Get-KxGone $before $m)) { $g | Should -Match '^ProgramData/Microsoft/Windows/WER/' }
    Should -Invoke Clear-RecycleBin -Exactly 0
  }
}

Describe 'Cleaning where files cannot be deleted or folders cannot be listed (child process without permission override)' -Skip:(-not (Get-Command setpriv -ErrorAction SilentlyContinue)) {
  BeforeAll {
    # The shipped text run in a child pwsh that the permission bits bind.
    function Invoke-KxShippedUnprivileged([string]$Name, [hashtable]$Arguments, [string]$m) {
      $file = Join-Path $TestDrive "$Name-$([guid]::NewGuid().ToString('N')).ps1"
      [IO.File]::WriteAllText($file, (Get-KxShippedText -Name $Name))
      $set = ($envNames | ForEach-Object { "[Environment]::SetEnvironmentVariable('$_', '$([Environment]::GetEnvironmentVariable($_))')" }) -join "`n"
      $argsJson = (ConvertTo-Json -InputObject $Arguments -Depth 5 -Compress).Replace("'", "''")
      $out = Invoke-KxUnprivileged "$set`n`$env:KX_ARGS = '$argsJson'`n& ([scriptblock]::Create([IO.File]::ReadAllText('$file', [Text.Encoding]::UTF8)))"
      ($out -join "`n") | ConvertFrom-Json -AsHashtable
    }
  }

  It 'skips files it cannot delete, never counting them, and marks a category it cannot list as partial' {
    $m = New-KxMachine
    $L = Join-Path $m 'Users/ana/AppData/Local'
    New-KxTree $L @{ 'Temp/stuck/held.tmp' = 5000 }
    Set-KxAge (Join-Path $L 'Temp/stuck/held.tmp') 30
    chmod 555 (Join-Path $L 'Temp/stuck')
    chmod 000 (Join-Path $L 'Microsoft/Windows/WER/ReportQueue')
    try {
      $scan = Invoke-KxShippedUnprivileged junk_scan @{} $m
      $clean = Invoke-KxShippedUnprivileged junk_clean @{ cats = @('temp', 'crash') } $m
    } finally { chmod -R 755 $m }
    $by = @{}; foreach ($c in $scan.cats) { $by[$c.id] = $c }
    $by.temp.bytes | Should -Be 6440
    $by.temp.partial | Should -BeFalse
    $by.crash.bytes | Should -Be 123
    $by.crash.partial | Should -BeTrue
    @($scan.cats).Count | Should -Be 9
    $clean.freed.temp | Should -Be 1440
    $clean.freed.crash | Should -Be 123
    $clean.total | Should -Be 1563
    Test-Path -LiteralPath (Join-Path $L 'Temp/stuck/held.tmp') | Should -BeTrue
    Test-Path -LiteralPath (Join-Path $L 'Microsoft/Windows/WER/ReportQueue/q/Report.wer') | Should -BeTrue
  }
}
