BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  . (Get-KxFunctionDefinitions bigfiles)
  . (Get-KxFunctionDefinitions recycle)

  $MiB = [long]1048576
  # Sparse files: a 600 MB file costs nothing on disk and lists with its full length.
  function New-KxSparse([string]$Path, [long]$Length, [double]$Days = 0) {
    $null = New-Item -ItemType Directory -Path (Split-Path $Path) -Force
    $fs = [IO.File]::Create($Path); $fs.SetLength($Length); $fs.Dispose()
    if ($Days -gt 0) { [IO.File]::SetLastWriteTime($Path, (Get-Date).AddDays(-$Days)) }
  }
  # The user's folders in a temporary tree; Downloads lives elsewhere, as when the user moved it.
  function New-KxUser {
    $m = Join-Path $TestDrive ([guid]::NewGuid().ToString('N'))
    $u = @{ root = $m; profile = (Join-Path $m 'Users/ana'); downloads = (Join-Path $m 'D/Descargas') }
    foreach ($k in 'Desktop', 'Documents', 'Videos', 'Pictures') { $u[$k] = Join-Path $u.profile $k; $null = New-Item -ItemType Directory -Path $u[$k] -Force }
    $null = New-Item -ItemType Directory -Path $u.downloads -Force
    $u.Music = ''
    $u
  }
  function Use-KxUserFolders($u) {
    $global:KxUser = $u
    Mock New-KxCom {
      $shell = [pscustomobject]@{ ProgId = $progId }
      $shell | Add-Member ScriptMethod Namespace {
        param($n)
        if ($n -ne 'shell:Downloads') { throw "unexpected namespace $n" }
        [pscustomobject]@{ Self = [pscustomobject]@{ Path = $global:KxUser.downloads } }
      }
      $shell
    } -ParameterFilter { $progId -eq 'Shell.Application' }
    Mock Get-KxSpecialFolder {
      switch ($name) {
        'Desktop' { $global:KxUser.Desktop } 'MyDocuments' { $global:KxUser.Documents } 'MyVideos' { $global:KxUser.Videos }
        'MyPictures' { $global:KxUser.Pictures } 'MyMusic' { $global:KxUser.Music } default { throw "unexpected folder $name" }
      }
    }
  }
  function Get-KxRows($list) { @($list | ForEach-Object { '{0}|{1}|{2}' -f $_.folder, $_.name, $_.bytes }) }
}

Describe 'bigfiles' {
  BeforeEach {
    $u = New-KxUser
    Use-KxUserFolders $u
  }

  It 'finds large files and old downloads by the limits, largest first, each with its fields' {
    New-KxSparse (Join-Path $u.Desktop 'video.MP4') (600 * $MiB)
    New-KxSparse (Join-Path $u.downloads 'setup.exe') (600 * $MiB) 120
    New-KxSparse (Join-Path $u.downloads 'recent.bin') (700 * $MiB)
    New-KxSparse (Join-Path $u.downloads 'old-small.zip') (4 * $MiB) 365
    New-KxSparse (Join-Path $u.downloads 'd89.iso') (6 * $MiB) 89
    New-KxSparse (Join-Path $u.downloads 'd90.iso') (6 * $MiB) 90
    New-KxSparse (Join-Path $u.downloads '5mb.old') (5 * $MiB) 200
    New-KxSparse (Join-Path $u.downloads 'under5.old') (5 * $MiB - 1) 200
    New-KxSparse (Join-Path $u.Documents 'exact') (500 * $MiB)
    New-KxSparse (Join-Path $u.Documents 'one-less.bin') (500 * $MiB - 1)
    New-KxSparse (Join-Path $u.Documents '.hidden/deep/disk.VHD') (800 * $MiB) 400
    New-KxSparse (Join-Path $u.Pictures 'old-in-pictures.zip') (6 * $MiB) 400
    $r = Invoke-KxScript -Name bigfiles
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    $r.Json.oldDays | Should -Be 90
    Get-KxRows $r.Json.big | Should -Be @(
      "Documentos|disk.VHD|$(800 * $MiB)", "Descargas|recent.bin|$(700 * $MiB)", "Escritorio|video.MP4|$(600 * $MiB)", "Documentos|exact|$(500 * $MiB)")
    Get-KxRows $r.Json.oldDownloads | Should -Be @("Descargas|setup.exe|$(600 * $MiB)", "Descargas|d90.iso|$(6 * $MiB)", "Descargas|5mb.old|$(5 * $MiB)")
    $v = $r.Json.big[2]
    $v.path | Should -Be (Join-Path $u.Desktop 'video.MP4')
    $v.ext | Should -BeExactly '.mp4'
    $v.modified | Should -Be (To-Ms (Get-Item -LiteralPath $v.path).LastWriteTimeUtc)
    $v.modified | Should -BeOfType [long]
    $v.Keys.Count | Should -Be 6
    $r.Json.big[3].ext | Should -BeExactly ''
    $r.Json.big[0].ext | Should -BeExactly '.vhd'
  }

  It 'answers empty lists as lists when nothing is found' {
    $r = Invoke-KxScript -Name bigfiles
    , $r.Json.big | Should -BeOfType [object[]]
    , $r.Json.oldDownloads | Should -BeOfType [object[]]
    $r.Json.big.Count | Should -Be 0
  }

  It 'does not follow a junction inside Documents, but enters a cloud folder that is not a link' {
    $other = Join-Path $u.root 'E/other-drive'
    New-KxSparse (Join-Path $other 'huge.bin') (900 * $MiB)
    $null = New-Item -ItemType SymbolicLink -Path (Join-Path $u.Documents 'elsewhere') -Target $other
    $cloud = Join-Path $u.root 'cloud-store'
    New-KxSparse (Join-Path $cloud 'photos.zip') (550 * $MiB)
    $null = New-Item -ItemType SymbolicLink -Path (Join-Path $u.Pictures 'OneDrive') -Target $cloud
    $r = Invoke-KxScript -Name bigfiles
    $r.Json.big.Count | Should -Be 0
    # A cloud folder carries the reparse-point attribute without being a junction or a link.
    Mock Test-KxLink { $d.Name -ne 'OneDrive' }
    $r = Invoke-KxScript -Name bigfiles
    Get-KxRows $r.Json.big | Should -Be @("Imágenes|photos.zip|$(550 * $MiB)")
    Should -Invoke Test-KxLink -ParameterFilter { $d.Name -eq 'elsewhere' }
  }

  It 'never reports a file with attributes <attr>' -TestCases @(
    @{ attr = 'Offline'; value = 0x1000 }
    @{ attr = 'System'; value = 0x4 }
    @{ attr = 'RecallOnDataAccess'; value = 0x400000 }
    @{ attr = 'RecallOnOpen'; value = 0x40000 }
    @{ attr = 'Archive, ReparsePoint, Offline'; value = (0x20 -bor 0x400 -bor 0x1000) }
  ) {
    New-KxSparse (Join-Path $u.Videos 'cloud.mkv') (900 * $MiB)
    New-KxSparse (Join-Path $u.Videos 'local.mkv') (600 * $MiB)
    $global:KxAttr = $value
    Mock Get-KxListing {
      if ($Dirs) { return , $di.GetDirectories() }
      , @($di.GetFiles() | ForEach-Object {
          $o = [psobject]$_
          # As an integer: .NET's enumeration does not name the two recall bits.
          if ($_.Name -eq 'cloud.mkv') { $o | Add-Member -Force NoteProperty Attributes ([int]$global:KxAttr) }
          $o
        })
    }
    $r = Invoke-KxScript -Name bigfiles
    Get-KxRows $r.Json.big | Should -Be @("Videos|local.mkv|$(600 * $MiB)")
  }

  It 'reports hidden, read-only and archived files' {
    New-KxSparse (Join-Path $u.Videos 'plain.mkv') (600 * $MiB)
    Mock Get-KxListing {
      if ($Dirs) { return , $di.GetDirectories() }
      , @($di.GetFiles() | ForEach-Object { $o = [psobject]$_; $o | Add-Member -Force NoteProperty Attributes ([IO.FileAttributes](0x2 -bor 0x1 -bor 0x20)); $o })
    }
    (Invoke-KxScript -Name bigfiles).Json.big.Count | Should -Be 1
  }

  It 'does not enter a system folder' {
    New-KxSparse (Join-Path $u.Documents 'sysdir/kept.bin') (600 * $MiB)
    New-KxSparse (Join-Path $u.Documents 'userdir/found.bin') (600 * $MiB)
    Mock Get-KxListing {
      if (-not $Dirs) { return , $di.GetFiles() }
      , @($di.GetDirectories() | ForEach-Object {
          $o = [psobject]$_
          if ($_.Name -eq 'sysdir') { $o | Add-Member -Force NoteProperty Attributes ([IO.FileAttributes]'Directory, System') }
          $o
        })
    }
    Get-KxRows (Invoke-KxScript -Name bigfiles).Json.big | Should -Be @("Documentos|found.bin|$(600 * $MiB)")
  }

  It 'examines at most 200,000 files per searched folder: <case>' -TestCases @(
    @{ case = 'below the limit the walk goes on into subfolders'; small = 199998; expect = @('Documentos|at-root.bin', 'Documentos|below.bin', 'Videos|next-folder.bin') }
    @{ case = 'the 200,000th file is examined, the 200,001st in a subfolder is not'; small = 199999; expect = @('Documentos|at-root.bin', 'Videos|next-folder.bin') }
    @{ case = 'the 200,001st ends the walk of that folder only'; small = 200000; expect = @('Videos|next-folder.bin') }
  ) {
    New-KxSparse (Join-Path $u.Documents 'at-root.bin') (700 * $MiB)
    New-KxSparse (Join-Path $u.Documents 'sub/below.bin') (600 * $MiB)
    New-KxSparse (Join-Path $u.Documents 'tiny.txt') 10
    New-KxSparse (Join-Path $u.Videos 'next-folder.bin') (500 * $MiB)
    $tiny = New-Object IO.FileInfo (Join-Path $u.Documents 'tiny.txt')
    $list = New-Object 'System.Collections.Generic.List[IO.FileInfo]'
    for ($i = 0; $i -lt $small; $i++) { $list.Add($tiny) }
    $list.Add((New-Object IO.FileInfo (Join-Path $u.Documents 'at-root.bin')))
    $global:KxBigListing = $list.ToArray()
    $global:KxDocs = $u.Documents
    Mock Get-KxListing {
      if ($Dirs) { return , $di.GetDirectories() }
      if ($di.FullName -eq $global:KxDocs) { return , $global:KxBigListing }
      , $di.GetFiles()
    }
    $r = Invoke-KxScript -Name bigfiles
    @($r.Json.big | ForEach-Object { '{0}|{1}' -f $_.folder, $_.name }) | Should -Be $expect
  }

  It 'reports a file once when searched folders overlap, and walks a repeated folder once' {
    $u.Videos = $u.Documents
    $u.Pictures = Join-Path $u.Documents 'Pictures'
    New-KxSparse (Join-Path $u.Pictures 'pic-archive.zip') (600 * $MiB)
    New-KxSparse (Join-Path $u.Documents 'doc.iso') (700 * $MiB)
    Mock Get-KxListing { if ($Dirs) { , $di.GetDirectories() } else { , $di.GetFiles() } }
    $r = Invoke-KxScript -Name bigfiles
    Get-KxRows $r.Json.big | Should -Be @("Documentos|doc.iso|$(700 * $MiB)", "Documentos|pic-archive.zip|$(600 * $MiB)")
    Should -Invoke Get-KxListing -Exactly 1 -ParameterFilter { $di.FullName -eq $u.Documents -and -not $Dirs }
  }

  It 'keeps the 40 largest files and the 60 largest old downloads, ties in path order' {
    for ($i = 0; $i -lt 41; $i++) { New-KxSparse (Join-Path $u.Videos ('v{0:d2}.mkv' -f $i)) ((500 * $MiB) + $i) }
    New-KxSparse (Join-Path $u.Videos 'tie-b.mkv') ((500 * $MiB) + 40)
    New-KxSparse (Join-Path $u.Videos 'tie-a.mkv') ((500 * $MiB) + 40)
    for ($i = 0; $i -lt 61; $i++) { New-KxSparse (Join-Path $u.downloads ('o{0:d2}.zip' -f $i)) ((6 * $MiB) + $i) 100 }
    $r = Invoke-KxScript -Name bigfiles
    $names = @($r.Json.big | ForEach-Object { $_.name })
    $names.Count | Should -Be 40
    $names[0..2] | Should -Be @('tie-a.mkv', 'tie-b.mkv', 'v40.mkv')
    $names[39] | Should -Be 'v03.mkv'
    $old = @($r.Json.oldDownloads | ForEach-Object { $_.name })
    $old.Count | Should -Be 60
    $old[0] | Should -Be 'o60.zip'
    $old[59] | Should -Be 'o01.zip'
  }

  It 'goes on when <case>' -TestCases @(
    @{ case = 'the shell cannot name the Downloads folder'; setup = { Mock New-KxCom { throw 'Class not registered' } -ParameterFilter { $progId -eq 'Shell.Application' } }; expect = @('Escritorio|a.bin') }
    @{ case = 'a special folder is missing'; setup = { Remove-Item -LiteralPath $u.Desktop -Recurse -Force }; expect = @('Descargas|d.bin') }
    @{ case = 'a folder cannot be listed half-way'; setup = {
        $global:KxBad = $u.downloads
        Mock Get-KxListing { if ($di.FullName -eq $global:KxBad) { throw 'Access to the path is denied.' } if ($Dirs) { , $di.GetDirectories() } else { , $di.GetFiles() } }
      }; expect = @('Escritorio|a.bin')
    }
  ) {
    New-KxSparse (Join-Path $u.Desktop 'a.bin') (600 * $MiB)
    New-KxSparse (Join-Path $u.downloads 'd.bin') (650 * $MiB)
    & $setup
    $r = Invoke-KxScript -Name bigfiles
    $r.Json.ok | Should -BeTrue
    @($r.Json.big | ForEach-Object { '{0}|{1}' -f $_.folder, $_.name }) | Should -Be $expect
  }
}

Describe 'recycle' {
  BeforeAll { $savedProfile = $env:USERPROFILE }
  AfterAll { $env:USERPROFILE = $savedProfile }
  BeforeEach {
    $u = New-KxUser
    Use-KxUserFolders $u
    $env:USERPROFILE = $u.profile
    $doc = Join-Path $u.Documents 'report.pdf'
    New-KxSparse $doc 1234
    New-KxSparse (Join-Path $u.downloads 'movie.mkv') 5000
    New-KxSparse (Join-Path $u.profile 'AppData/notes.txt') 77
    New-KxSparse (Join-Path $u.root 'Windows/system.ini') 99
    $global:KxShellCalls = @()
    Mock Send-KxToBin { $global:KxShellCalls += $full; Remove-Item -LiteralPath $full -Force; $true }
  }

  It 'sends files inside the allowed folders to the bin and answers paths exactly as given' {
    $moved = Join-Path $u.downloads 'movie.mkv'
    $dotted = Join-Path $u.Documents 'sub/../report.pdf'
    $notes = Join-Path $u.profile 'AppData/notes.txt'
    $r = Invoke-KxScript -Name recycle -Arguments @{ paths = @($dotted, $moved, $notes) }
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    $r.Json.done | Should -Be @($dotted, $moved, $notes)
    , $r.Json.failed | Should -BeOfType [object[]]
    $r.Json.failed.Count | Should -Be 0
    $r.Json.bytes | Should -Be (1234 + 5000 + 77)
    # The shell gets the full path, the same text that was checked.
    $global:KxShellCalls | Should -Be @($doc, $moved, $notes)
  }

  It 'refuses <case> without calling the shell' -TestCases @(
    @{ case = 'a path outside the user''s folders'; p = { Join-Path $u.root 'Windows/system.ini' } }
    @{ case = '.. climbing out of the profile'; p = { Join-Path $u.Documents '../../../Windows/system.ini' } }
    @{ case = 'a relative path'; p = { 'Windows/system.ini' } }
    @{ case = 'a folder'; p = { $u.Documents } }
    @{ case = 'a root itself'; p = { $u.profile + '/' } }
    @{ case = 'a file that no longer exists'; p = { Join-Path $u.Documents 'gone.pdf' } }
    @{ case = 'a wildcard'; p = { Join-Path $u.Documents '*.pdf' } }
    @{ case = 'a one-character wildcard'; p = { Join-Path $u.Documents 'report.pd?' } }
    @{ case = 'a device name'; p = { Join-Path $u.Documents 'CON' } }
    @{ case = 'a name that only starts like the profile'; p = { $u.profile + '-evil/x.txt' } }
    @{ case = 'an empty text'; p = { '' } }
    @{ case = 'a number'; p = { 5 } }
    @{ case = 'nothing'; p = { $null } }
  ) {
    New-KxSparse ($u.profile + '-evil/x.txt') 10
    # Linux allows these characters in names; the shell call on Windows would read them as a pattern.
    New-KxSparse (Join-Path $u.Documents '*.pdf') 10
    New-KxSparse (Join-Path $u.Documents 'report.pd?') 10
    $given = & $p
    $r = Invoke-KxScript -Name recycle -Arguments @{ paths = @($given) }
    $r.Json.ok | Should -BeTrue
    $r.Json.done.Count | Should -Be 0
    @($r.Json.failed).Count | Should -Be 1
    $r.Json.failed[0] | Should -Be $given
    $r.Json.bytes | Should -Be 0
    $global:KxShellCalls | Should -BeNullOrEmpty
    Test-Path -LiteralPath (Join-Path $u.root 'Windows/system.ini') | Should -BeTrue
    Test-Path -LiteralPath $doc | Should -BeTrue
  }

  It 'refuses a file reached through a link below the user''s folders, and allows a root that is itself a link' {
    $outside = Join-Path $u.root 'Windows'
    $null = New-Item -ItemType SymbolicLink -Path (Join-Path $u.Documents 'shortcut-dir') -Target $outside
    $through = Join-Path $u.Documents 'shortcut-dir/system.ini'
    # Music moved to another drive by a link at the root itself.
    $store = Join-Path $u.root 'M/music-store'
    New-KxSparse (Join-Path $store 'song.flac') 321
    $u.Music = Join-Path $u.root 'Music-link'
    $null = New-Item -ItemType SymbolicLink -Path $u.Music -Target $store
    $song = Join-Path $u.Music 'song.flac'
    $r = Invoke-KxScript -Name recycle -Arguments @{ paths = @($through, $song) }
    $r.Json.failed | Should -Be @($through)
    $r.Json.done | Should -Be @($song)
    $global:KxShellCalls | Should -Be @($song)
    Test-Path -LiteralPath (Join-Path $outside 'system.ini') | Should -BeTrue
  }

  It 'the same path twice: the first is done, the second fails because the file is gone' {
    $r = Invoke-KxScript -Name recycle -Arguments @{ paths = @($doc, $doc) }
    $r.Json.done | Should -Be @($doc)
    $r.Json.failed | Should -Be @($doc)
    $r.Json.bytes | Should -Be 1234
    $global:KxShellCalls.Count | Should -Be 1
  }

  It 'lists a path in failed when <case>, and goes on with the next' -TestCases @(
    @{ case = 'the user declines the warning'; shell = { $false } }
    @{ case = 'the shell says yes but the file is still there'; shell = { $true } }
    @{ case = 'the call throws'; shell = { throw 'DllNotFoundException' } }
  ) {
    $global:KxShellBehaviour = $shell
    Mock Send-KxToBin { $global:KxShellCalls += $full; if ($full -eq $doc) { return & $global:KxShellBehaviour } Remove-Item -LiteralPath $full -Force; $true }
    $moved = Join-Path $u.downloads 'movie.mkv'
    $r = Invoke-KxScript -Name recycle -Arguments @{ paths = @($doc, $moved) }
    $r.Json.failed | Should -Be @($doc)
    $r.Json.done | Should -Be @($moved)
    $r.Json.bytes | Should -Be 5000
    Test-Path -LiteralPath $doc | Should -BeTrue
  }

  It 'answers empty lists for arguments without paths: <raw>' -TestCases @(
    @{ raw = '{}' }, @{ raw = '{"paths":[]}' }, @{ raw = '{"paths":null}' }, @{ raw = '"x"' }, @{ raw = '' }
  ) {
    $r = Invoke-KxScript -Name recycle -RawArgs $raw
    $r.Json.ok | Should -BeTrue
    , $r.Json.done | Should -BeOfType [object[]]
    $r.Json.done.Count | Should -Be 0
    $r.Json.bytes | Should -Be 0
    $global:KxShellCalls | Should -BeNullOrEmpty
  }

  It 'with the real shell call, which Linux cannot make, the file stays and is listed as failed' {
    # The script under another name for its shell call, so the mock does not stand in for it.
    $body = [IO.File]::ReadAllText((Join-Path $KxPsDir 'recycle.ps1')).Replace('function Send-KxToBin', 'function Send-KxToBinReal').Replace('(Send-KxToBin $full)', '(Send-KxToBinReal $full)')
    $r = Invoke-KxScript -Body $body -Arguments @{ paths = @($doc) }
    $r.Json.failed | Should -Be @($doc)
    Test-Path -LiteralPath $doc | Should -BeTrue
    'KxRecycle' -as [type] | Should -Not -BeNullOrEmpty
  }
}
