BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  . (Get-KxPrelude)
}

Describe 'Result protocol' {
  It 'reads KX_ARGS into $A: <case>' -TestCases @(
    @{ case = 'absent'; raw = $null; expect = 'null' }
    @{ case = 'empty'; raw = ''; expect = 'null' }
    @{ case = 'not JSON'; raw = '{"a":'; expect = 'null' }
    @{ case = 'empty object'; raw = '{}'; expect = 'object:' }
    @{ case = 'object'; raw = '{"cats":["temp","dx"],"n":3}'; expect = 'object:temp,dx|3' }
  ) {
    $body = 'if ($null -eq $A) { Out-Json ''null'' } else { Out-Json (''object:'' + ((@($A.cats) -join '','')) + $(if ($null -ne $A.n) { ''|'' + $A.n } else { '''' })) }'
    $r = Invoke-KxScript -Body $body -RawArgs $raw
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json | Should -Be $expect
  }

  It 'keeps types and array shapes, and writes ASCII only without a line end' {
    $body = @'
Out-Json @{ ok = $true; one = @('x'); none = @(); n = $null; big = [long]9007199254740993; f = 0.5
  text = "año ✓ 😀 <a href='x'>&</a>"; nested = @{ a = @(@{ b = 1 }) } }
'@
    $r = Invoke-KxScript -Body $body
    $r.Raw | Should -Match '^[\x00-\x7F]*$'
    $r.Raw | Should -Not -Match '[\r\n]'
    $j = $r.Json
    $j.ok | Should -BeTrue
    , $j.one | Should -BeOfType [object[]]
    $j.one | Should -Be @('x')
    $j.none.Count | Should -Be 0
    , $j.none | Should -BeOfType [object[]]
    $j.ContainsKey('n') | Should -BeTrue
    $j.n | Should -BeNullOrEmpty
    $j.big | Should -Be 9007199254740993
    $j.f | Should -Be 0.5
    $j.text | Should -BeExactly "año ✓ 😀 <a href='x'>&</a>"
    $j.nested.a[0].b | Should -Be 1
  }

  It 'runs from the script file with the product''s command line; with KX_OUT the file gets the result and stdout stays empty' {
    $dir = Join-Path $TestDrive "it's here"
    $null = New-Item -ItemType Directory -Path $dir
    $file = Join-Path $dir 'probe.ps1'
    $bytes = [Text.Encoding]::UTF8.GetBytes((Get-KxShippedText -Body 'Out-Json ([ordered]@{ ok = $true; got = $A.v })'))
    [IO.File]::WriteAllBytes($file, [byte[]](0xEF, 0xBB, 0xBF) + $bytes)
    $cmd = "& ([scriptblock]::Create([IO.File]::ReadAllText('" + $file.Replace("'", "''") + "', [Text.Encoding]::UTF8)))"
    $pwsh = Get-KxPwsh
    $outFile = Join-Path $TestDrive 'r.out.json'
    Set-Content -LiteralPath $outFile -Value 'previous content that must go'
    $env:KX_ARGS = '{"v":"ñandú"}'
    try {
      $plain = & $pwsh -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command $cmd
      $env:KX_OUT = $outFile
      $viaFile = & $pwsh -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command $cmd
    } finally { $env:KX_ARGS = $null; $env:KX_OUT = $null }
    ($plain -join "`n") | Should -BeExactly '{"ok":true,"got":"\u00f1and\u00fa"}'
    $viaFile | Should -BeNullOrEmpty
    $b = [IO.File]::ReadAllBytes($outFile)
    $b[0] | Should -Be ([byte][char]'{')
    $t = [Text.Encoding]::UTF8.GetString($b)
    $t | Should -Not -Match '[\r\n]'
    (ConvertFrom-Json $t).got | Should -BeExactly 'ñandú'
  }
}

Describe 'To-Ms' {
  It 'converts <case>' -TestCases @(
    @{ case = 'a UTC time'; v = [datetime]::new(2024, 1, 1, 0, 0, 0, 123, [DateTimeKind]::Utc); ms = 1704067200123 }
    @{ case = 'the epoch'; v = [datetime]::new(1970, 1, 1, 0, 0, 0, [DateTimeKind]::Utc); ms = 0 }
    @{ case = 'a time before the epoch'; v = [datetime]::new(1969, 12, 31, 23, 59, 59, 999, [DateTimeKind]::Utc); ms = -1 }
    @{ case = 'an offset time'; v = [DateTimeOffset]::new(2024, 1, 1, 3, 0, 0, [TimeSpan]::FromHours(3)); ms = 1704067200000 }
    @{ case = 'an ISO text with zone'; v = '2024-01-01T00:00:00.5Z'; ms = 1704067200500 }
    @{ case = 'null'; v = $null; ms = $null }
    @{ case = 'an empty text'; v = ''; ms = $null }
    @{ case = 'garbage'; v = 'not a date'; ms = $null }
  ) {
    $r = To-Ms $v
    if ($null -eq $ms) { $r | Should -BeNullOrEmpty } else { $r | Should -BeExactly ([long]$ms); $r | Should -BeOfType [long] }
  }

  It 'reads a local time with the machine offset' {
    $local = [datetime]::new(2024, 6, 15, 12, 0, 0, [DateTimeKind]::Local)
    $unspecified = [datetime]::new(2024, 6, 15, 12, 0, 0, [DateTimeKind]::Unspecified)
    $expected = [DateTimeOffset]::new($local).ToUnixTimeMilliseconds()
    To-Ms $local | Should -Be $expected
    To-Ms $unspecified | Should -Be $expected
  }
}

Describe 'Get-TreeSafe' {
  BeforeAll {
    $outside = Join-Path $TestDrive 'outside'
    New-KxTree $outside @{ 'secret.txt' = 7; 'deep/more.txt' = 9 }
    $root = Join-Path $TestDrive 'root'
    New-KxTree $root @{ 'a.txt' = 1; '.hidden' = 2; 'sub/b.txt' = 3; 'sub/deeper/c.txt' = 4; 'empty/.keep' = 0 }
    $null = New-Item -ItemType SymbolicLink -Path (Join-Path $root 'sub/junction') -Target $outside
    $null = New-Item -ItemType SymbolicLink -Path (Join-Path $root 'filelink.txt') -Target (Join-Path $outside 'secret.txt')
    $linkRoot = Join-Path $TestDrive 'linkroot'
    $null = New-Item -ItemType SymbolicLink -Path $linkRoot -Target $root
  }

  It 'lists every file at every depth, hidden ones too, and never what lies behind a link' {
    $r = Get-TreeSafe $root
    $r.GetType().Name | Should -Be 'List`1'
    @($r | ForEach-Object { $_.FullName.Substring($root.Length + 1) } | Sort-Object) |
      Should -Be @('.hidden', 'a.txt', 'empty/.keep', 'sub/b.txt', 'sub/deeper/c.txt')
  }

  It 'lists folders only with -Dirs, never the root nor a linked folder' {
    $r = Get-TreeSafe $root -Dirs
    @($r | ForEach-Object { $_.FullName.Substring($root.Length + 1) } | Sort-Object) | Should -Be @('empty', 'sub', 'sub/deeper')
  }

  It 'yields nothing for <case>' -TestCases @(
    @{ case = 'a root that is itself a link'; p = { $linkRoot } }
    @{ case = 'a missing root'; p = { Join-Path $TestDrive 'nope' } }
    @{ case = 'a file'; p = { Join-Path $root 'a.txt' } }
    @{ case = 'an empty path'; p = { '' } }
  ) {
    $r = Get-TreeSafe (& $p)
    $r.Count | Should -Be 0
    (Get-TreeSafe (& $p) -Dirs).Count | Should -Be 0
  }
}

Describe 'Select-KxOlder' {
  It 'judges each item by the later of its two dates' {
    $now = [DateTime]::UtcNow
    $item = { param($n, $c, $w) [pscustomobject]@{ Name = $n; CreationTimeUtc = $now.AddHours($c); LastWriteTimeUtc = $now.AddHours($w) } }
    $items = @(
      (& $item 'both-old' -48 -72)
      (& $item 'arrived-recently' -1 -8760)
      (& $item 'written-recently' -8760 -2)
      (& $item 'both-new' -1 -1)
      (& $item 'just-past' -24.01 -30)
    )
    $r = Select-KxOlder $items $now.AddHours(-24)
    @($r | ForEach-Object { $_.Name }) | Should -Be @('both-old', 'just-past')
    (Select-KxOlder @() $now).Count | Should -Be 0
  }
}

Describe 'Test-SafeToClean' {
  BeforeAll {
    $names = 'USERPROFILE', 'SystemRoot', 'ProgramFiles', 'ProgramFiles(x86)', 'ProgramData', 'APPDATA', 'LOCALAPPDATA'
    $saved = @{}
    foreach ($n in $names) { $saved[$n] = [Environment]::GetEnvironmentVariable($n) }
    $values = @{ USERPROFILE = 'C:\Users\ana'; SystemRoot = 'C:\Windows'; ProgramFiles = 'C:\Program Files'
      'ProgramFiles(x86)' = 'C:\Program Files (x86)'; ProgramData = 'C:\ProgramData\'; APPDATA = 'C:\Users\ana\AppData\Roaming'
      LOCALAPPDATA = 'C:\Users\ana\AppData\Local' }
    foreach ($n in $names) { [Environment]::SetEnvironmentVariable($n, $values[$n]) }
  }
  AfterAll { foreach ($n in $saved.Keys) { [Environment]::SetEnvironmentVariable($n, $saved[$n]) } }

  It '<p> -> <ok>' -TestCases @(
    @{ p = 'C:\'; ok = $false }
    @{ p = 'C:\Temp'; ok = $false }
    @{ p = 'C:\Users\ana'; ok = $false }
    @{ p = 'C:\Windows'; ok = $false }
    @{ p = 'C:\Program Files'; ok = $false }
    @{ p = 'C:\Program Files (x86)\'; ok = $false }
    @{ p = 'C:\ProgramData'; ok = $false }
    @{ p = 'C:\Users\ana\AppData\Roaming'; ok = $false }
    @{ p = 'c:\users\ana\appdata\local\'; ok = $false }
    @{ p = 'C:\Users\ana\Documents'; ok = $false }
    @{ p = 'C:\Users\ana\Downloads\Cachet'; ok = $true }
    @{ p = 'C:\Users\ana\AppData\Local\Temp'; ok = $true }
    @{ p = 'C:\Users\ana\AppData\Local\Temp\'; ok = $true }
    @{ p = 'C:\Users\ana\AppData\Local\Temp\sub\deeper'; ok = $true }
    @{ p = 'C:\Windows\Temp'; ok = $true }
    @{ p = 'c:\windows\temp'; ok = $true }
    @{ p = 'C:\Users\ana\AppData\Local\Temporary'; ok = $false }
    @{ p = 'C:\Windows\Temp\..\..'; ok = $false }
    @{ p = 'C:\Users\ana\AppData\Local\Google\Chrome\User Data\Default\Code Cache'; ok = $true }
    @{ p = 'C:\Users\ana\AppData\Local\Mozilla\Firefox\Profiles\x.default\cache2'; ok = $true }
    @{ p = 'C:\Users\ana\AppData\Local\CrashDumps'; ok = $true }
    @{ p = 'C:\Users\ana\AppData\Local\Microsoft\Windows\WER\ReportQueue'; ok = $true }
    @{ p = 'C:\Users\ana\AppData\Local\Microsoft\Windows\WER'; ok = $false }
    @{ p = 'C:\Windows\SoftwareDistribution\Download'; ok = $true }
    @{ p = 'C:\Windows\SoftwareDistribution'; ok = $false }
    @{ p = 'C:\Windows\ServiceProfiles\NetworkService\AppData\Local\Microsoft\Windows\DeliveryOptimization\Cache'; ok = $true }
    @{ p = '/var/kx/Temp'; ok = $true }
    @{ p = '/Temp'; ok = $false }
    @{ p = ''; ok = $false }
    @{ p = $null; ok = $false }
  ) {
    Test-SafeToClean $p | Should -Be $ok
  }

  # Each of these folders could pass the other two conditions under an unlucky name (Windows' own
  # temporary profile is C:\Users\TEMP); only the list of environment folders keeps it whole.
  It 'refuses the folder that <name> names, and accepts a Temp inside it' -TestCases @(
    @{ name = 'USERPROFILE'; v = 'C:\Users\TEMP' }
    @{ name = 'SystemRoot'; v = 'D:\Images\Cache\Windows' }
    @{ name = 'ProgramFiles'; v = 'D:\Temp\Program Files' }
    @{ name = 'ProgramFiles(x86)'; v = 'D:\Temp\Program Files (x86)' }
    @{ name = 'ProgramData'; v = 'D:\Temp\ProgramData' }
    @{ name = 'APPDATA'; v = 'C:\Users\Cacheman\AppData\Roaming' }
    @{ name = 'LOCALAPPDATA'; v = 'C:\Users\Cacheman\AppData\Local\' }
  ) {
    $before = [Environment]::GetEnvironmentVariable($name)
    [Environment]::SetEnvironmentVariable($name, $v)
    try {
      $bare = $v.TrimEnd('\')
      Test-SafeToClean $bare | Should -BeFalse
      Test-SafeToClean ($bare.ToLowerInvariant() + '\') | Should -BeFalse
      Test-SafeToClean ($bare + '\Temp') | Should -BeTrue
    } finally { [Environment]::SetEnvironmentVariable($name, $before) }
    Test-SafeToClean $bare | Should -BeTrue -Because 'the folder is refused only while the variable names it'
  }
}

Describe 'Test-RebootPending' {
  BeforeEach { Use-KxFakeRegistry }
  It '<case> -> <expect>' -TestCases @(
    @{ case = 'nothing pending'; setup = {}; expect = $false }
    @{ case = 'Windows Update asks for a restart'; setup = { Set-KxFake 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired' $null $null }; expect = $true }
    @{ case = 'servicing asks for a restart'; setup = { Set-KxFake 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Component Based Servicing\RebootPending' $null $null }; expect = $true }
    @{ case = 'pending file renames'; setup = { Set-KxFake 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager' 'PendingFileRenameOperations' ([string[]]@('\??\C:\a', '')) 'MultiString' }; expect = $true }
    @{ case = 'an empty rename list'; setup = { Set-KxFake 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager' 'PendingFileRenameOperations' ([string[]]@()) 'MultiString' }; expect = $false }
    @{ case = 'a registry that cannot be read'; setup = { Mock Test-KxKey { throw 'denied' } }; expect = $false }
  ) {
    & $setup
    Test-RebootPending | Should -Be $expect
  }
}

Describe 'Get-Size and Clear-Folder on real folders' {
  BeforeEach {
    $base = Join-Path $TestDrive ([guid]::NewGuid().ToString('N'))
    $outside = Join-Path $base 'elsewhere'
    New-KxTree $outside @{ 'keep.doc' = 500 }
    $temp = Join-Path $base 'Local/Temp'
    New-KxTree $temp @{ 'old.tmp' = 100; 'recent.tmp' = 10; 'sub/old2.tmp' = 40; 'sub/deeper/old3.tmp' = 5; '.hid' = 1 }
    foreach ($f in 'old.tmp', 'sub/old2.tmp', 'sub/deeper/old3.tmp', '.hid') { Set-KxAge (Join-Path $temp $f) 30 }
    Set-KxAge (Join-Path $temp 'recent.tmp') 2
    $null = New-Item -ItemType SymbolicLink -Path (Join-Path $temp 'sub/link') -Target $outside
  }

  It 'measures everything, then only what is older than the limit, never behind a link' {
    $all = Get-Size $temp
    $all.bytes | Should -Be 156
    $all.files | Should -Be 5
    $all.denied | Should -BeFalse
    $aged = Get-Size $temp 24
    $aged.bytes | Should -Be 146
    $aged.files | Should -Be 4
  }

  It 'counts by the real date: a file that arrived an hour ago with an old write date is kept' {
    # Linux cannot give a file a creation time later than its write time, so the listing is the
    # real one with that one date moved, as Windows reports it for an unpacked installer.
    $walk = ${function:Get-TreeSafe}
    Mock Get-TreeSafe {
      $l = & $walk $root
      foreach ($f in $l) {
        if ($f.Name -eq 'old.tmp') { $f | Add-Member -NotePropertyName CreationTimeUtc -NotePropertyValue ([DateTime]::UtcNow.AddHours(-1)) -Force }
      }
      , $l
    } -ParameterFilter { -not $Dirs }
    $s = Get-Size $temp 24
    $s.bytes | Should -Be 46
    $s.files | Should -Be 3
    (Clear-Folder $temp 24) | Should -Be 46
    Test-Path (Join-Path $temp 'old.tmp') | Should -BeTrue
    Test-Path (Join-Path $temp 'sub/old2.tmp') | Should -BeFalse
  }

  It 'empties with the same rule, keeps the folder itself and the files behind a link' {
    $freed = Clear-Folder $temp
    $freed | Should -Be 156
    $freed | Should -BeOfType [long]
    Test-Path $temp | Should -BeTrue
    Test-Path (Join-Path $outside 'keep.doc') | Should -BeTrue
    # The subfolder holding the link cannot empty; the one below it can.
    Test-Path (Join-Path $temp 'sub/link') | Should -BeTrue
    Test-Path (Join-Path $temp 'sub/deeper') | Should -BeFalse
    (Get-Size $temp).bytes | Should -Be 0
  }

  It 'removes emptied folders from the deepest up, so whole chains go' {
    $other = Join-Path $base 'Other/Temp'
    New-KxTree $other @{ 'a/b/c/d/x.tmp' = 1; 'a/b/y.tmp' = 2; 'a/e/f/z.tmp' = 3; 'g/h/i/j/k/w.tmp' = 4 }
    Clear-Folder $other | Should -Be 10
    Test-Path $other | Should -BeTrue
    @(Get-ChildItem -LiteralPath $other -Force -Recurse) | Should -BeNullOrEmpty
  }

  It 'with an age limit keeps young files and young folders, and removes old empty folders' {
    $oldDir = Join-Path $temp 'old-empty'; $newDir = Join-Path $temp 'new-empty'
    $null = New-Item -ItemType Directory -Path $oldDir, $newDir
    [IO.Directory]::SetLastWriteTime($oldDir, (Get-Date).AddDays(-5))
    $freed = Clear-Folder $temp 24
    $freed | Should -Be 146
    Test-Path (Join-Path $temp 'recent.tmp') | Should -BeTrue
    Test-Path $oldDir | Should -BeFalse
    Test-Path $newDir | Should -BeTrue
  }

  It 'refuses a folder the safety rule refuses, unless measuring with -NoSafety' {
    $docs = Join-Path $base 'Documents'
    New-KxTree $docs @{ 'thesis.docx' = 300 }
    (Get-Size $docs).bytes | Should -Be 0
    (Get-Size $docs -NoSafety).bytes | Should -Be 300
    Clear-Folder $docs | Should -Be 0
    Test-Path (Join-Path $docs 'thesis.docx') | Should -BeTrue
  }

  It 'expands * to every matching profile and ignores patterns that match nothing' {
    $ud = Join-Path $base 'Google/Chrome/User Data'
    New-KxTree $ud @{ 'Default/Cache/Cache_Data/f_1' = 11; 'Profile 1/Cache/Cache_Data/f_2' = 22; 'Default/Bookmarks' = 99 }
    $pattern = ($ud + '\*\Cache\Cache_Data')
    $r = Get-Size $pattern
    $r.bytes | Should -Be 33
    $r.files | Should -Be 2
    (Get-Size (Join-Path $base 'nothing/*/Cache')).bytes | Should -Be 0
    Clear-Folder $pattern | Should -Be 33
    Test-Path (Join-Path $ud 'Default/Bookmarks') | Should -BeTrue
  }

  It 'treats [ and ] in a folder name literally' {
    $odd = Join-Path $base 'user[1]/Temp'
    New-KxTree $odd @{ 'x.tmp' = 8 }
    (Get-Size $odd).bytes | Should -Be 8
    (Get-Size ((Split-Path $odd) + '/T*')).bytes | Should -Be 8
  }

  It 'reports a missing folder as zero without denied' {
    $r = Get-Size (Join-Path $base 'Missing/Temp')
    $r.bytes | Should -Be 0
    $r.denied | Should -BeFalse
    Clear-Folder (Join-Path $base 'Missing/Temp') | Should -Be 0
  }
}

Describe 'Folders that cannot be listed or emptied (child process without permission override)' {
  It 'counts an unlistable folder as zero with denied, skips it in walks, and keeps undeletable files' -Skip:(-not (Get-Command setpriv -ErrorAction SilentlyContinue)) {
    $base = Join-Path $TestDrive 'perm'
    New-KxTree $base @{ 'Locked/Temp/a.tmp' = 5; 'Open/Temp/b.tmp' = 6; 'Open/Temp/stuck/c.tmp' = 7; 'Open/Temp/closed/d.tmp' = 8 }
    chmod 000 (Join-Path $base 'Locked/Temp')
    chmod 555 (Join-Path $base 'Open/Temp/stuck')
    chmod 000 (Join-Path $base 'Open/Temp/closed')
    try {
      $prelude = Join-Path $KxPsDir 'prelude.ps1'
      $json = Invoke-KxUnprivileged @"
. '$prelude'
`$locked = Get-Size '$base/Locked/Temp'
`$open = Get-Size '$base/Open/Temp'
`$walk = @((Get-TreeSafe '$base/Open/Temp') | ForEach-Object { `$_.Name } | Sort-Object)
`$freed = Clear-Folder '$base/Open/Temp'
Out-Json @{ locked = `$locked; open = `$open; walk = `$walk; freed = `$freed }
"@
    } finally {
      chmod -R 755 $base
    }
    $r = ($json -join '') | ConvertFrom-Json
    $r.locked.bytes | Should -Be 0
    $r.locked.denied | Should -BeTrue
    $r.open.denied | Should -BeFalse
    $r.open.bytes | Should -Be 13
    $r.walk | Should -Be @('b.tmp', 'c.tmp')
    $r.freed | Should -Be 6
    Test-Path (Join-Path $base 'Open/Temp/stuck/c.tmp') | Should -BeTrue
    Test-Path (Join-Path $base 'Open/Temp/b.tmp') | Should -BeFalse
    Test-Path (Join-Path $base 'Locked/Temp/a.tmp') | Should -BeTrue
  }
}

Describe 'Get-ExeFromCommand' {
  BeforeAll { $env:KX_TEST_ROOT = 'C:\Windows' }
  AfterAll { $env:KX_TEST_ROOT = $null }
  It '<cmd> -> <exe>' -TestCases @(
    @{ cmd = '"C:\Program Files\App\app.exe" --flag'; exe = 'C:\Program Files\App\app.exe' }
    @{ cmd = '  "C:\a b\x.exe"'; exe = 'C:\a b\x.exe' }
    @{ cmd = 'C:\Program Files\App\app.exe -x'; exe = 'C:\Program Files\App\app.exe' }
    @{ cmd = 'C:\Program Files\A.EXE dir\b.exe /s'; exe = 'C:\Program Files\A.EXE' }
    @{ cmd = 'C:\tools\run.CMD'; exe = 'C:\tools\run.CMD' }
    @{ cmd = '%KX_TEST_ROOT%\system32\rundll32.exe shell32.dll,Control_RunDLL'; exe = 'C:\Windows\system32\rundll32.exe' }
    @{ cmd = 'C:\Tools\thing.exec --x'; exe = 'C:\Tools\thing.exec' }
    @{ cmd = 'mshta vbscript:Close'; exe = 'mshta' }
    @{ cmd = '""'; exe = '""' }
    @{ cmd = '   '; exe = $null }
    @{ cmd = ''; exe = $null }
    @{ cmd = $null; exe = $null }
  ) {
    Get-ExeFromCommand $cmd | Should -BeExactly $exe
  }
}

Describe 'Registry reads' {
  It 'hands a binary value back whole from the real registry read: <case>' -TestCases @(
    @{ case = 'twelve bytes, odd first'; v = [byte[]](3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8); on = $false }
    @{ case = 'a single odd byte'; v = [byte[]](1); on = $false }
    @{ case = 'an empty value'; v = [byte[]]@(); on = $true }
  ) {
    # Only the provider is faked here, so the function's own output travels as it does on
    # Windows, where a bare byte[] would reach the caller unrolled into loose objects.
    $key = New-Object psobject
    $key | Add-Member -MemberType NoteProperty -Name Bytes -Value $v
    $key | Add-Member -MemberType ScriptMethod -Name GetValue -Value { param($n) , $this.Bytes }
    Mock Get-Item { $key }
    $got = Get-KxValue 'HKCU:\X' 'App'
    , $got | Should -BeOfType [byte[]]
    $got.Length | Should -Be $v.Length
    Test-Approved 'HKCU:\X' 'App' | Should -Be $on
  }
}

Describe 'Startup enumeration' {
  BeforeEach {
    Use-KxFakeRegistry
    $ap = 'Registry::HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved'
    $apm = 'Registry::HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved'
  }

  It 'reads the approval mark: <case>' -TestCases @(
    @{ case = 'odd first byte'; v = [byte[]](3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8); on = $false }
    @{ case = 'even first byte'; v = [byte[]](2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); on = $true }
    @{ case = 'a single odd byte'; v = [byte[]](1); on = $false }
    @{ case = 'an empty value'; v = [byte[]]@(); on = $true }
    @{ case = 'a text value'; v = '3'; on = $true }
    @{ case = 'no value'; v = $null; on = $true }
  ) {
    if ($null -ne $v) { Set-KxFake "$ap\Run" 'App' $v 'Binary' } else { Set-KxFake "$ap\Run" $null $null }
    Test-Approved "$ap\Run" 'App' | Should -Be $on
    Test-Approved "$ap\Missing" 'App' | Should -BeTrue
  }

  It 'lists registry entries in location order, then the user and common folders, without our own entry' {
    $dirU = Join-Path $TestDrive 'StartupU'; $dirC = Join-Path $TestDrive 'StartupC'
    New-KxTree $dirU @{ 'desktop.ini' = 1; 'Vorquel Mantenimiento.lnk' = 1; 'WhatsApp.lnk' = 1; 'Broken.LNK' = 1; 'tool.bat' = 1; 'sub/inner.exe' = 1 }
    New-KxTree $dirC @{ 'DESKTOP.INI' = 1; 'Common.lnk' = 1 }
    Mock Get-KxSpecialFolder { if ($name -eq 'Startup') { $dirU } elseif ($name -eq 'CommonStartup') { $dirC } else { '' } }
    Mock New-KxCom { [pscustomobject]@{ Kind = 'shell' } }
    Mock Get-KxShortcutTarget {
      switch -Wildcard ($lnk) { '*WhatsApp.lnk' { 'C:\Apps\WhatsApp.exe' } '*Common.lnk' { 'C:\Common\c.exe' } default { throw 'bad shortcut' } }
    }
    $hkcu = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Run'
    Set-KxFake $hkcu '' 'default value'
    Set-KxFake $hkcu 'Discord' '"C:\Users\ana\Discord\Update.exe" --processStart Discord.exe'
    Set-KxFake $hkcu 'vorquel mantenimiento' '"C:\x\vorquel.exe" --tray'
    Set-KxFake $hkcu 'Spotify' 'C:\Users\ana\Spotify\Spotify.exe /minimized'
    Set-KxFake 'HKLM:\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Run' 'RtkAudUService' 'C:\Windows\System32\RtkAudUService64.exe -background'
    Set-KxFake "$ap\Run" 'Spotify' ([byte[]](3, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9)) 'Binary'
    Set-KxFake "$apm\Run32" 'RtkAudUService' ([byte[]](2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)) 'Binary'
    Set-KxFake "$ap\StartupFolder" 'WhatsApp.lnk' ([byte[]](3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)) 'Binary'
    Set-KxFake "$apm\StartupFolder" 'Common.lnk' ([byte[]](3)) 'Binary'

    $items = @(Get-StartupItems)
    ($items | ForEach-Object { "$($_.loc)|$($_.name)" }) | Should -Be @(
      'HKCU_Run|Discord', 'HKCU_Run|Spotify', 'HKLM_Run32|RtkAudUService',
      'User_Folder|Broken.LNK', 'User_Folder|tool.bat', 'User_Folder|WhatsApp.lnk', 'Common_Folder|Common.lnk')
    $by = @{}; foreach ($i in $items) { $by["$($i.loc)|$($i.name)"] = $i }
    $by['HKCU_Run|Discord'].exe | Should -Be 'C:\Users\ana\Discord\Update.exe'
    $by['HKCU_Run|Discord'].enabled | Should -BeTrue
    $by['HKCU_Run|Discord'].scope | Should -Be 'user'
    $by['HKCU_Run|Spotify'].enabled | Should -BeFalse
    $by['HKCU_Run|Spotify'].command | Should -Be 'C:\Users\ana\Spotify\Spotify.exe /minimized'
    $by['HKLM_Run32|RtkAudUService'].scope | Should -Be 'machine'
    $by['HKLM_Run32|RtkAudUService'].enabled | Should -BeTrue
    $by['User_Folder|WhatsApp.lnk'].exe | Should -Be 'C:\Apps\WhatsApp.exe'
    $by['User_Folder|WhatsApp.lnk'].command | Should -Be (Join-Path $dirU 'WhatsApp.lnk')
    $by['User_Folder|WhatsApp.lnk'].enabled | Should -BeFalse
    $by['User_Folder|Broken.LNK'].exe | Should -Be (Join-Path $dirU 'Broken.LNK')
    $by['User_Folder|tool.bat'].exe | Should -Be (Join-Path $dirU 'tool.bat')
    $by['Common_Folder|Common.lnk'].scope | Should -Be 'machine'
    $by['Common_Folder|Common.lnk'].enabled | Should -BeFalse
    Should -Invoke New-KxCom -Exactly 1
  }

  It 'gives an empty list when nothing is registered and no folder exists' {
    Mock Get-KxSpecialFolder { '' }
    @(Get-StartupItems).Count | Should -Be 0
  }
}

Describe 'Tables' {
  It 'lists the browser cache patterns per profile root, then Firefox' {
    $p = @(Get-BrowserCachePaths)
    $p.Count | Should -Be 19
    $p[0] | Should -BeLike '*\Google\Chrome\User Data\*\Cache\Cache_Data'
    $p[2] | Should -BeLike '*\Google\Chrome\User Data\*\GPUCache'
    $p[15] | Should -BeLike '*\Opera Software\Opera GX Stable\Cache\Cache_Data'
    $p[18] | Should -BeLike '*\Mozilla\Firefox\Profiles\*\cache2'
  }

  It 'keeps the junk categories in scan order and every folder passes the safety rule' {
    $envs = @{ TEMP = 'C:\Users\ana\AppData\Local\Temp'; LOCALAPPDATA = 'C:\Users\ana\AppData\Local'; SystemRoot = 'C:\Windows'
      ProgramData = 'C:\ProgramData'; USERPROFILE = 'C:\Users\ana'; APPDATA = 'C:\Users\ana\AppData\Roaming' }
    $saved = @{}; foreach ($n in $envs.Keys) { $saved[$n] = [Environment]::GetEnvironmentVariable($n); [Environment]::SetEnvironmentVariable($n, $envs[$n]) }
    try {
    $t = Invoke-KxScript -Body @'
$rows = foreach ($k in $KX_JUNK.Keys) { $c = $KX_JUNK[$k]; @{ id = $k; label = $c.label; admin = $c.admin; hours = $c.hours; n = @($c.paths).Count
  safe = @($c.paths | Where-Object { -not (Test-SafeToClean ($_ -replace '\*', 'Default')) }).Count -eq 0 } }
Out-Json @{ rows = @($rows) }
'@
    } finally { foreach ($n in $saved.Keys) { [Environment]::SetEnvironmentVariable($n, $saved[$n]) } }
    $rows = $t.Json.rows
    ($rows | ForEach-Object { $_.id }) | Should -Be @('temp', 'browsers', 'crash', 'dx', 'wintemp', 'wu', 'deliv', 'syswer')
    ($rows | Where-Object { $_.admin } | ForEach-Object { $_.id }) | Should -Be @('wintemp', 'wu', 'deliv', 'syswer')
    ($rows | Where-Object { $_.hours -eq 24 } | ForEach-Object { $_.id }) | Should -Be @('temp', 'wintemp')
    $rows[1].n | Should -Be 19
    $rows[1].label | Should -BeExactly 'Caché de navegadores'
    @($rows | Where-Object { -not $_.safe } | ForEach-Object { $_.id }) | Should -Be @()
    $rows[0].n | Should -Be 1
    $rows[2].n | Should -Be 3
    $rows[7].n | Should -Be 2
  }
}

Describe 'Get-IconB64' {
  It 'gives null for <case>' -TestCases @(
    @{ case = 'an empty path'; p = { '' } }
    @{ case = 'a missing file'; p = { Join-Path $TestDrive 'missing.exe' } }
    @{ case = 'a folder'; p = { $TestDrive } }
  ) {
    Get-IconB64 (& $p) | Should -BeNullOrEmpty
  }
}
