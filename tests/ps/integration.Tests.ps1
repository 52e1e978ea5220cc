BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  foreach ($s in 'notify', 'clipboard', 'shop_icon') { . (Get-KxFunctionDefinitions $s) }
  $run = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Run'
  $proto = 'HKCU:\Software\Classes\vorquel-mantenimiento'
}

Describe 'register' {
  BeforeEach { Use-KxFakeRegistry }

  It 'writes start with Windows, the notification identity and the link protocol' {
    $r = Invoke-KxScript -Name register -Arguments @{ exe = 'C:\Users\ana\AppData\Local\Vorquel\vorquel.exe'; icon = 'C:\data\vardelo.png'; aumid = 'Vorquel.Mantenimiento'; autostart = $true }
    $r.Json.ok | Should -BeTrue
    Get-KxFake $run 'Vorquel Mantenimiento' | Should -BeExactly '"C:\Users\ana\AppData\Local\Vorquel\vorquel.exe" --tray'
    Get-KxFake 'HKCU:\Software\Classes\AppUserModelId\Vorquel.Mantenimiento' 'DisplayName' | Should -BeExactly 'Vorquel Vardelo'
    Get-KxFake 'HKCU:\Software\Classes\AppUserModelId\Vorquel.Mantenimiento' 'IconUri' | Should -BeExactly 'C:\data\vardelo.png'
    Get-KxFake $proto '' | Should -BeExactly 'URL:Vorquel Vardelo'
    Get-KxFake $proto 'URL Protocol' | Should -BeExactly ''
    Get-KxFake "$proto\shell\open\command" '' | Should -BeExactly '"C:\Users\ana\AppData\Local\Vorquel\vorquel.exe" "%1"'
    # Every named value is a plain string: an expandable one would let Windows rewrite %...% in the
    # path, and a number would not be read at all. Default values go through Set-Item, which has no kind.
    $kinds = @{}
    foreach ($k in $global:KxRegTypes.Keys) { if ($k -notlike '*|') { $kinds[$k] = $global:KxRegTypes[$k] } }
    $kinds.Keys | Sort-Object | Should -Be @(
      'HKEY_CURRENT_USER\Software\Classes\AppUserModelId\Vorquel.Mantenimiento|DisplayName'
      'HKEY_CURRENT_USER\Software\Classes\AppUserModelId\Vorquel.Mantenimiento|IconUri'
      'HKEY_CURRENT_USER\Software\Classes\vorquel-mantenimiento|URL Protocol'
      'HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run|Vorquel Mantenimiento')
    @($kinds.Values | Select-Object -Unique) | Should -BeExactly @('String')
  }

  It 'with an exe that is <case> writes no command line and still registers the rest' -TestCases @(
    @{ case = 'empty'; exe = '' }
    @{ case = 'blank'; exe = '   ' }
    @{ case = 'missing'; exe = $null }
  ) {
    Set-KxFake $run 'Vorquel Mantenimiento' '"C:\old\vorquel.exe" --tray'
    $r = Invoke-KxScript -Name register -Arguments @{ exe = $exe; icon = 'C:\i.png'; aumid = 'Vorquel.Mantenimiento'; autostart = $true }
    $r.Json.ok | Should -BeTrue
    # The earlier entry still starts a real program; a '"" --tray' entry would start nothing.
    Get-KxFake $run 'Vorquel Mantenimiento' | Should -BeExactly '"C:\old\vorquel.exe" --tray'
    $global:KxReg.ContainsKey((ConvertTo-KxRegKey "$proto\shell\open\command")) -and
      $global:KxReg[(ConvertTo-KxRegKey "$proto\shell\open\command")].Contains('') | Should -BeFalse
    Get-KxFake $proto '' | Should -BeExactly 'URL:Vorquel Vardelo'
    Get-KxFake $proto 'URL Protocol' | Should -BeExactly ''
    Get-KxFake 'HKCU:\Software\Classes\AppUserModelId\Vorquel.Mantenimiento' 'DisplayName' | Should -BeExactly 'Vorquel Vardelo'
    Get-KxFake 'HKCU:\Software\Classes\AppUserModelId\Vorquel.Mantenimiento' 'IconUri' | Should -BeExactly 'C:\i.png'
  }

  It 'with an empty exe and autostart false still removes the start entry' {
    Set-KxFake $run 'Vorquel Mantenimiento' '"C:\old\vorquel.exe" --tray'
    $r = Invoke-KxScript -Name register -Arguments @{ exe = ''; aumid = 'Vorquel.Mantenimiento'; autostart = $false }
    $r.Json.ok | Should -BeTrue
    $global:KxReg[(ConvertTo-KxRegKey $run)].Contains('Vorquel Mantenimiento') | Should -BeFalse
  }

  It 'with autostart <case> leaves no Run value and still registers the rest' -TestCases @(
    @{ case = 'false and no earlier value'; before = $false; autostart = $false }
    @{ case = 'false and an earlier value'; before = $true; autostart = $false }
    @{ case = 'missing'; before = $true; autostart = $null }
  ) {
    if ($before) { Set-KxFake $run 'Vorquel Mantenimiento' '"C:\old.exe" --tray' }
    Set-KxFake $run 'Other' 'C:\other.exe'
    $r = Invoke-KxScript -Name register -Arguments @{ exe = 'C:\v.exe'; icon = ''; aumid = 'Vorquel.Mantenimiento'; autostart = $autostart }
    $r.Json.ok | Should -BeTrue
    $global:KxReg[(ConvertTo-KxRegKey $run)].Contains('Vorquel Mantenimiento') | Should -BeFalse
    Get-KxFake $run 'Other' | Should -Be 'C:\other.exe'
    Get-KxFake 'HKCU:\Software\Classes\AppUserModelId\Vorquel.Mantenimiento' 'DisplayName' | Should -Be 'Vorquel Vardelo'
    $global:KxReg[(ConvertTo-KxRegKey 'HKCU:\Software\Classes\AppUserModelId\Vorquel.Mantenimiento')].Contains('IconUri') | Should -BeFalse
    Get-KxFake "$proto\shell\open\command" '' | Should -Be '"C:\v.exe" "%1"'
  }

  It 'never writes outside its own identity key for the identifier <aumid>' -TestCases @(
    @{ aumid = '' }
    @{ aumid = '..\..\Microsoft\Windows\CurrentVersion\Run' }
    @{ aumid = 'a/b' }
  ) {
    $r = Invoke-KxScript -Name register -Arguments @{ exe = 'C:\v.exe'; icon = 'C:\i.png'; aumid = $aumid; autostart = $false }
    $r.Json.ok | Should -BeTrue
    @($global:KxReg.Keys | Where-Object { $_ -like '*AppUserModelId*' }) | Should -BeNullOrEmpty
    Get-KxFake "$proto\shell\open\command" '' | Should -Be '"C:\v.exe" "%1"'
  }

  It 'answers ok even when the registry refuses every write' {
    $global:KxRegDenied = @('HKEY_CURRENT_USER')
    $r = Invoke-KxScript -Name register -Arguments @{ exe = 'C:\v.exe'; aumid = 'Vorquel.Mantenimiento'; autostart = $true }
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeTrue
    $global:KxReg.Count | Should -Be 0
  }
}

Describe 'notify' {
  BeforeEach {
    $global:KxToast = $null
    Mock Show-KxToast { $global:KxToast = @{ xml = $xml; aumid = $aumid } }
  }

  It 'builds the exact notification text for a plain message' {
    $r = Invoke-KxScript -Name notify -Arguments @{ title = 'Hora del mantenimiento'; body = 'Pasaron 30 días'; page = 'inicio'; button = $null; aumid = 'Vorquel.Mantenimiento' }
    $r.Json.ok | Should -BeTrue
    $global:KxToast.aumid | Should -BeExactly 'Vorquel.Mantenimiento'
    $global:KxToast.xml | Should -BeExactly ("<toast activationType='protocol' launch='vorquel-mantenimiento:open?page=inicio'><visual>" +
      "<binding template='ToastGeneric'><text>Hora del mantenimiento</text><text>Pasaron 30 días</text></binding></visual></toast>")
  }

  It 'escapes every field and still loads as XML, with the button <case>' -TestCases @(
    @{ case = 'given'; button = 'Ver "ahora" & <ya>'; actions = 1 }
    @{ case = 'empty'; button = ''; actions = 0 }
    @{ case = 'missing'; button = $null; actions = 0 }
  ) {
    $title = "Tom & Jerry's <b>"
    $page = "salud' onload='x"
    $r = Invoke-KxScript -Name notify -Arguments @{ title = $title; body = '1 < 2 > 0'; page = $page; button = $button; aumid = 'A' }
    $r.Json.ok | Should -BeTrue
    $x = [xml]$global:KxToast.xml
    $x.toast.activationType | Should -Be 'protocol'
    $x.toast.launch | Should -BeExactly "vorquel-mantenimiento:open?page=$page"
    $x.toast.visual.binding.template | Should -Be 'ToastGeneric'
    $x.toast.visual.binding.text[0] | Should -BeExactly $title
    $x.toast.visual.binding.text[1] | Should -BeExactly '1 < 2 > 0'
    @($x.SelectNodes('/toast/actions')).Count | Should -Be $actions
    if ($actions) {
      $a = $x.toast.actions.action
      $a.content | Should -BeExactly $button
      $a.activationType | Should -Be 'protocol'
      $a.arguments | Should -BeExactly $x.toast.launch
      @($a.Attributes | ForEach-Object { $_.Name }) | Should -Be @('content', 'activationType', 'arguments')
    }
  }

  It 'links to an empty page when none is given' {
    $null = Invoke-KxScript -Name notify -Arguments @{ title = 't'; body = 'b'; aumid = 'A' }
    ([xml]$global:KxToast.xml).toast.launch | Should -BeExactly 'vorquel-mantenimiento:open?page='
  }

  It 'answers the exception message when Windows cannot show it' {
    Mock Show-KxToast { throw 'Element not found. (0x80070490)' }
    $r = Invoke-KxScript -Name notify -Arguments @{ title = 't'; body = 'b'; page = 'inicio'; aumid = 'A' }
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -Be 'Element not found. (0x80070490)'
  }

  It 'fails as data where the Windows Runtime types do not exist (the real call, here)' {
    $r = Invoke-KxScript -Body ((Get-Content -Raw (Join-Path $KxPsDir 'notify.ps1')) -replace 'Show-KxToast \(', 'Show-KxToastReal (' -replace 'function Show-KxToast', 'function Show-KxToastReal') -Arguments @{ title = 't'; body = 'b'; page = 'x'; aumid = 'A' }
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -Match 'Windows.UI.Notifications'
  }
}

Describe 'clipboard' {
  It 'puts the image of the given path on the clipboard' {
    Mock Set-KxClipboardImage {}
    $r = Invoke-KxScript -Name clipboard -Arguments @{ path = 'C:\Users\ana\Pictures\vardelo.png' }
    $r.Json.ok | Should -BeTrue
    Should -Invoke Set-KxClipboardImage -Exactly 1 -ParameterFilter { $path -eq 'C:\Users\ana\Pictures\vardelo.png' }
  }

  It 'answers the exception message on failure (<case>)' -TestCases @(
    @{ case = 'a missing file'; mock = { throw 'No se encontró el archivo.' }; expect = 'No se encontró el archivo.' }
    @{ case = 'no Windows Forms here'; mock = $null; expect = '.' }
  ) {
    if ($mock) { Mock Set-KxClipboardImage $mock }
    $r = Invoke-KxScript -Name clipboard -Arguments @{ path = (Join-Path $TestDrive 'x.png') }
    $r.Escaped | Should -BeNullOrEmpty
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -Match ([regex]::Escape($expect))
  }
}

Describe 'shop_icon' {
  BeforeEach {
    $desk = Join-Path $TestDrive ([guid]::NewGuid().ToString('N'))
    $null = New-Item -ItemType Directory -Path $desk
    $file = Join-Path $desk 'Tienda Vorquel.url'
    $icon = Join-Path $TestDrive 'tienda-icono.ico'
    [IO.File]::WriteAllBytes($icon, [byte[]](0, 0, 1, 0))
    Mock Get-KxDesktop { $desk }
    Mock Send-KxShellChange {}
  }

  It 'writes the Internet shortcut with its icon and tells the shell' {
    $url = 'HTTPS://tienda.example/?utm_source=vorquel-vardelo'
    $r = Invoke-KxScript -Name shop_icon -Arguments @{ url = $url; icon = $icon }
    $r.Json.ok | Should -BeTrue
    $r.Json.path | Should -Be $file
    [IO.File]::ReadAllText($file) | Should -BeExactly "[InternetShortcut]`r`nURL=$url`r`nIconFile=$icon`r`nIconIndex=0`r`n"
    Should -Invoke Send-KxShellChange -Exactly 1 -ParameterFilter { $eventId -eq 2 -and $path -eq $file }
    Should -Invoke Send-KxShellChange -Exactly 1 -ParameterFilter { $eventId -eq 0x1000 -and $path -eq $desk }
  }

  It 'writes two lines when the icon is <case>, replacing an earlier shortcut' -TestCases @(
    @{ case = 'missing'; iconArg = 'C:\nope\tienda.ico' }
    @{ case = 'not given'; iconArg = $null }
  ) {
    [IO.File]::WriteAllText($file, 'old content that is longer than the new one, with more lines')
    $r = Invoke-KxScript -Name shop_icon -Arguments @{ url = 'https://tienda.example/'; icon = $iconArg }
    $r.Json.ok | Should -BeTrue
    [IO.File]::ReadAllText($file) | Should -BeExactly "[InternetShortcut]`r`nURL=https://tienda.example/`r`n"
  }

  It 'leaves out an icon whose path holds a line break, even when such a file exists' {
    $odd = Join-Path $TestDrive "tienda`nIconIndex=9.ico"
    [IO.File]::WriteAllBytes($odd, [byte[]](0, 0, 1, 0))
    $r = Invoke-KxScript -Name shop_icon -Arguments @{ url = 'https://tienda.example/'; icon = $odd }
    $r.Json.ok | Should -BeTrue
    [IO.File]::ReadAllText($file) | Should -BeExactly "[InternetShortcut]`r`nURL=https://tienda.example/`r`n"
  }

  It 'writes ASCII only: other characters become ?' {
    $null = Invoke-KxScript -Name shop_icon -Arguments @{ url = 'https://tienda.example/ñandú' }
    [IO.File]::ReadAllBytes($file) | Where-Object { $_ -gt 127 } | Should -BeNullOrEmpty
    [IO.File]::ReadAllText($file) | Should -Match 'URL=https://tienda.example/\?and\?'
  }

  It 'refuses <case> with "dirección no segura" and writes nothing' -TestCases @(
    @{ case = 'http'; url = 'http://tienda.example/' }
    @{ case = 'a leading blank'; url = ' https://tienda.example/' }
    @{ case = 'a file address'; url = 'file:///C:/x.exe' }
    @{ case = 'no address'; url = $null }
    # Line breaks would add lines of their own to the shortcut file: another target, another icon.
    @{ case = 'CR LF and a line of its own'; url = "https://tienda.example/`r`nIconFile=\\evil\share\x.ico" }
    @{ case = 'a bare LF'; url = "https://tienda.example/`n[InternetShortcut]`nURL=file:///C:/Windows/System32/cmd.exe" }
    @{ case = 'a bare CR'; url = "https://tienda.example/`rHotKey=1601" }
    @{ case = 'a trailing line end'; url = "https://tienda.example/`r`n" }
    @{ case = 'a NUL'; url = "https://tienda.example/`0x" }
    @{ case = 'a tab'; url = "https://tienda.example/`tx" }
  ) {
    $r = Invoke-KxScript -Name shop_icon -Arguments @{ url = $url; icon = $icon }
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -BeExactly 'dirección no segura'
    Test-Path $file | Should -BeFalse
    Should -Invoke Send-KxShellChange -Exactly 0
  }

  It 'removes the shortcut when asked, also when there is none' {
    [IO.File]::WriteAllText($file, 'x')
    foreach ($i in 1, 2) {
      $r = Invoke-KxScript -Name shop_icon -Arguments @{ remove = $true; url = 'http://ignored' }
      $r.Json.ok | Should -BeTrue
      $r.Json.removed | Should -BeTrue
      Test-Path $file | Should -BeFalse
    }
  }

  It 'answers "sin escritorio" when the desktop is <case>' -TestCases @(
    @{ case = 'unknown'; d = '' }
    @{ case = 'missing'; d = '/nonexistent/Desktop' }
  ) {
    Mock Get-KxDesktop { $d }
    $r = Invoke-KxScript -Name shop_icon -Arguments @{ url = 'https://tienda.example/' }
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -BeExactly 'sin escritorio'
  }

  It 'still succeeds when the shell cannot be told' {
    Mock Send-KxShellChange { throw 'Unable to load DLL shell32.dll' }
    $r = Invoke-KxScript -Name shop_icon -Arguments @{ url = 'https://tienda.example/' }
    $r.Json.ok | Should -BeTrue
    Test-Path $file | Should -BeTrue
  }

  It 'answers the exception message when the file cannot be written' {
    $null = New-Item -ItemType Directory -Path $file
    $r = Invoke-KxScript -Name shop_icon -Arguments @{ url = 'https://tienda.example/' }
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -Not -BeNullOrEmpty
  }
}

Describe 'reboot' {
  It 'starts a hidden restart without forcing' {
    Mock Start-Process {}
    $r = Invoke-KxScript -Name reboot
    $r.Json.ok | Should -BeTrue
    Should -Invoke Start-Process -Exactly 1 -ParameterFilter {
      $FilePath -eq 'shutdown.exe' -and (@($ArgumentList) -join ' ') -eq '/r /t 0' -and $WindowStyle -eq 'Hidden'
    }
  }

  It 'answers the exception message when it cannot start' {
    Mock Start-Process { throw 'The system cannot find the file specified' }
    $r = Invoke-KxScript -Name reboot
    $r.Json.ok | Should -BeFalse
    $r.Json.error | Should -Be 'The system cannot find the file specified'
  }
}
