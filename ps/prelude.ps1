# Common prelude of every script: quiet errors, arguments from KX_ARGS, one JSON result through Out-Json, shared helpers.
$ErrorActionPreference = 'SilentlyContinue'
$ProgressPreference = 'SilentlyContinue'
# A hidden process may have no console to set; the result stays exact anyway because Out-Json
# writes only ASCII.
try { [Console]::OutputEncoding = New-Object Text.UTF8Encoding $false } catch {}
$A = $null
if ($env:KX_ARGS) { try { $A = ConvertFrom-Json -InputObject $env:KX_ARGS -ErrorAction Stop } catch { $A = $null } }
# Windows PowerShell 5.1 serialises arrays as {"value":[...],"Count":n} while this type data is loaded.
if ($PSVersionTable.PSEdition -eq 'Desktop') { try { Remove-TypeData System.Array -ErrorAction Stop } catch {} }

function Out-Json($o) {
  $t = ConvertTo-Json -InputObject $o -Depth 8 -Compress
  if ($null -eq $t) { $t = 'null' }
  # \uXXXX for everything outside ASCII: stdout's code page can then never alter the text.
  $t = [regex]::Replace([string]$t, '[^\x00-\x7F]', [Text.RegularExpressions.MatchEvaluator]{ param($m) '\u{0:x4}' -f [int][char]$m.Value })
  if ($env:KX_OUT) {
    try { [IO.File]::WriteAllText($env:KX_OUT, $t, (New-Object Text.UTF8Encoding $false)) } catch {}
  } else {
    try { [Console]::Out.Write($t); [Console]::Out.Flush() } catch {}
  }
}

function To-Ms($dt) {
  try {
    if ($null -eq $dt) { return $null }
    if ($dt -is [DateTimeOffset]) { $d = $dt.UtcDateTime }
    elseif ($dt -is [datetime]) { $d = $dt.ToUniversalTime() }
    else {
      if ([string]::IsNullOrEmpty([string]$dt)) { return $null }
      $d = ([datetime]$dt).ToUniversalTime()
    }
    # Ticks exceed a double's exact range; decimal keeps the millisecond exact.
    return [long][math]::Floor(([decimal]($d.Ticks - 621355968000000000)) / 10000)
  } catch { return $null }
}

# Registry, shell and COM go through these one-liners so that tests can stand in for Windows.
function Test-KxKey($path) { Test-Path -LiteralPath $path }
function Get-KxValueNames($path) { (Get-Item -LiteralPath $path -ErrorAction Stop).GetValueNames() }
# The comma keeps a binary or multi-string value whole: a bare array would be unrolled on output.
function Get-KxValue($path, $name) { , (Get-Item -LiteralPath $path -ErrorAction Stop).GetValue($name) }
function Get-KxSpecialFolder($name) { [Environment]::GetFolderPath($name) }
function New-KxCom($progId) { New-Object -ComObject $progId }
function New-KxKey($key) { if (-not (Test-Path -LiteralPath $key)) { $null = New-Item -Path $key -Force -ErrorAction Stop } }
# An empty name is the key's default value.
function Set-KxValue($key, $name, $value, $type) {
  New-KxKey $key
  if ([string]::IsNullOrEmpty($name)) { Set-Item -LiteralPath $key -Value $value -ErrorAction Stop }
  else { $null = New-ItemProperty -LiteralPath $key -Name $name -Value $value -PropertyType $type -Force -ErrorAction Stop }
}
function Remove-KxValue($key, $name) { Remove-ItemProperty -LiteralPath $key -Name $name -ErrorAction Stop }
function Get-KxShortcutTarget($shell, $lnk) { $shell.CreateShortcut($lnk).TargetPath }

$KX_APPROVED = 'Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved'
$KX_LOCATIONS = @(
  @{ loc = 'HKCU_Run'; scope = 'user'; key = 'Registry::HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run'; approved = "Registry::HKEY_CURRENT_USER\$KX_APPROVED\Run" },
  @{ loc = 'HKCU_Run32'; scope = 'user'; key = 'Registry::HKEY_CURRENT_USER\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Run'; approved = "Registry::HKEY_CURRENT_USER\$KX_APPROVED\Run32" },
  @{ loc = 'HKLM_Run'; scope = 'machine'; key = 'Registry::HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run'; approved = "Registry::HKEY_LOCAL_MACHINE\$KX_APPROVED\Run" },
  @{ loc = 'HKLM_Run32'; scope = 'machine'; key = 'Registry::HKEY_LOCAL_MACHINE\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Run'; approved = "Registry::HKEY_LOCAL_MACHINE\$KX_APPROVED\Run32" }
)

$KX_KEEP = 'SecurityHealth|Avast|AVG|Avira|Kaspersky|McAfee|Norton|ESET|egui|Bitdefender|Malwarebytes|Sophos|Panda|Trend ?Micro|Armoury|ASUS|MSI ?Center|Dragon ?Center|Alienware|Omen|Legion|Predator|Windows ?Defender|MsMpEng|RtkAud|Realtek|Waves|MaxxAudio|IAStor|igfx|Intel|SynTP|Synaptics|ETD|Elan|Touchpad|AMD ?Noise|RadeonSoftware|NvBackend|Bluetooth|Dolby|Nahimic|Conexant|SmartAudio|ThinkPad|Lenovo ?Vantage|HP ?Hotkey|Asus ?Hotkey|ATKOSD|Fn|Logitech ?Options|Vorquel'
$KX_HEAVY = 'Teams|OneDrive|Spotify|Discord|Steam|Epic ?Games|EpicGamesLauncher|Adobe|Creative ?Cloud|CCXProcess|Skype|Zoom|Dropbox|Google ?Drive|GoogleDrive|uTorrent|BitTorrent|qBittorrent|Battle\.net|EADesktop|EA app|Origin|Ubisoft|Riot|Opera|AutoLaunch|Chrome|CCleaner|Wallpaper|iCloud|GeForce ?Experience|NVIDIA App|Razer|iCUE|Corsair|SignalRgb|Logi|Overwolf|WhatsApp|Telegram|Messenger|AnyDesk|TeamViewer|Slack|Notion|Docker|VMware|VirtualBox|Ashampoo|Click ?Optimizer|Driver ?Booster|IObit|Lightshot|Copilot|Cortana|Edge'

$KX_L = $env:LOCALAPPDATA
$KX_BROWSER_ROOTS = @(
  @{ name = 'Chrome'; base = "$KX_L\Google\Chrome\User Data\*" },
  @{ name = 'Edge'; base = "$KX_L\Microsoft\Edge\User Data\*" },
  @{ name = 'Brave'; base = "$KX_L\BraveSoftware\Brave-Browser\User Data\*" },
  @{ name = 'Vivaldi'; base = "$KX_L\Vivaldi\User Data\*" },
  @{ name = 'Opera'; base = "$KX_L\Opera Software\Opera Stable" },
  @{ name = 'Opera GX'; base = "$KX_L\Opera Software\Opera GX Stable" }
)
function Get-BrowserCachePaths {
  $r = New-Object System.Collections.Generic.List[string]
  foreach ($b in $KX_BROWSER_ROOTS) { foreach ($s in @('Cache\Cache_Data', 'Code Cache', 'GPUCache')) { $r.Add("$($b.base)\$s") } }
  $r.Add("$KX_L\Mozilla\Firefox\Profiles\*\cache2")
  $r
}
$KX_JUNK = [ordered]@{
  temp = @{ label = 'Archivos temporales'; admin = $false; hours = 24; paths = @($env:TEMP) }
  browsers = @{ label = 'Caché de navegadores'; admin = $false; hours = 0; paths = @(Get-BrowserCachePaths) }
  crash = @{ label = 'Informes de errores'; admin = $false; hours = 0; paths = @("$KX_L\CrashDumps", "$KX_L\Microsoft\Windows\WER\ReportArchive", "$KX_L\Microsoft\Windows\WER\ReportQueue") }
  dx = @{ label = 'Caché de gráficos'; admin = $false; hours = 0; paths = @("$KX_L\D3DSCache") }
  wintemp = @{ label = 'Temporales de Windows'; admin = $true; hours = 24; paths = @("$env:SystemRoot\Temp") }
  wu = @{ label = 'Descargas de Windows Update'; admin = $true; hours = 0; paths = @("$env:SystemRoot\SoftwareDistribution\Download") }
  deliv = @{ label = 'Optimización de distribución'; admin = $true; hours = 0; paths = @("$env:SystemRoot\ServiceProfiles\NetworkService\AppData\Local\Microsoft\Windows\DeliveryOptimization\Cache") }
  syswer = @{ label = 'Informes de errores de Windows'; admin = $true; hours = 0; paths = @("$env:ProgramData\Microsoft\Windows\WER\ReportArchive", "$env:ProgramData\Microsoft\Windows\WER\ReportQueue") }
}

# Never enters a reparse point: Windows PowerShell 5.1's recursive listing follows junctions, and a
# cleaning run must not reach files that live elsewhere.
function Get-TreeSafe($root, [switch]$Dirs) {
  $out = New-Object System.Collections.Generic.List[object]
  try {
    if ([string]::IsNullOrEmpty([string]$root)) { return ,$out }
    $ri = Get-Item -LiteralPath $root -Force -ErrorAction Stop
    $rp = [int][IO.FileAttributes]::ReparsePoint
    if (-not ($ri -is [IO.DirectoryInfo]) -or ([int]$ri.Attributes -band $rp)) { return ,$out }
    $stack = New-Object System.Collections.Generic.Stack[string]
    $stack.Push($ri.FullName)
    while ($stack.Count -gt 0) {
      $di = New-Object IO.DirectoryInfo ($stack.Pop())
      # Whole arrays instead of an enumerator: the access error then comes from the call on both
      # .NET Framework and .NET Core, and folder-only walks never list files.
      try {
        foreach ($c in $di.GetDirectories()) {
          if ([int]$c.Attributes -band $rp) { continue }
          $stack.Push($c.FullName)
          if ($Dirs) { $out.Add($c) }
        }
        if (-not $Dirs) { foreach ($c in $di.GetFiles()) { if (-not ([int]$c.Attributes -band $rp)) { $out.Add($c) } } }
      } catch {}
    }
  } catch {}
  return ,$out
}

# The items of a listing older than $limit (UTC) by the later of their two dates: installers and
# archives keep old modification dates on files they just wrote; the creation time shows when the
# file arrived. A whole listing per call: a call per file costs more than the walk itself.
function Select-KxOlder($items, [datetime]$limit) {
  $out = New-Object System.Collections.Generic.List[object]
  foreach ($i in $items) {
    $t = $i.LastWriteTimeUtc; $c = $i.CreationTimeUtc
    if ($c -gt $t) { $t = $c }
    if ($t -lt $limit) { $out.Add($i) }
  }
  return ,$out
}

function Test-SafeToClean($lp) {
  try {
    $p = [string]$lp
    if ($p -eq '') { return $false }
    if ([IO.Path]::IsPathRooted($p) -or -not ($p -match '^[A-Za-z]:[\\/]')) { $p = [IO.Path]::GetFullPath($p) }
    # Windows accepts forward slashes as separators too.
    $p = $p.Replace('/', '\').TrimEnd('\')
    if ($p -match '(^|\\)\.\.?(\\|$)') { return $false }
    if ($p.Split('\').Count -lt 3) { return $false }
    foreach ($n in @('USERPROFILE', 'SystemRoot', 'ProgramFiles', 'ProgramFiles(x86)', 'ProgramData', 'APPDATA', 'LOCALAPPDATA')) {
      $v = [Environment]::GetEnvironmentVariable($n)
      if ([string]::IsNullOrEmpty($v)) { continue }
      $v = $v.Replace('/', '\').TrimEnd('\')
      if ($v -ne '' -and $p -eq $v) { return $false }
    }
    return ($p -match '(\\Temp$|\\Temp\\|Cache|CrashDumps|\\WER\\|SoftwareDistribution\\Download|DeliveryOptimization|cache2)')
  } catch { return $false }
}

function Test-RebootPending {
  try {
    if (Test-KxKey 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired') { return $true }
    if (Test-KxKey 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Component Based Servicing\RebootPending') { return $true }
    $v = Get-KxValue 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager' 'PendingFileRenameOperations'
    return (($null -ne $v) -and ((@($v) -join '').Length -gt 0))
  } catch { return $false }
}

# The folders a pattern names; only '*' is a wildcard, so a literal '[' in a user name stays literal.
function Get-KxFolders($path) {
  $r = New-Object System.Collections.Generic.List[string]
  try {
    $p = [string]$path
    if ($p -eq '') { return ,$r }
    if ($p.Contains('*')) { $items = Get-Item -Path ($p -replace '([\[\]`])', '`$1') -Force -ErrorAction SilentlyContinue }
    else { $items = Get-Item -LiteralPath $p -Force -ErrorAction SilentlyContinue }
    foreach ($i in @($items)) { if ($i -is [IO.DirectoryInfo]) { $r.Add($i.FullName) } }
  } catch {}
  return ,$r
}

function Test-KxDenied($e) {
  while ($null -ne $e) {
    if ($e -is [UnauthorizedAccessException] -or $e.HResult -eq -2147024891) { return $true }
    $e = $e.InnerException
  }
  return $false
}

function Get-Size($path, [int]$olderThanHours = 0, [switch]$NoSafety) {
  $r = @{ bytes = [long]0; files = 0; denied = $false }
  try {
    $limit = [DateTime]::UtcNow.AddHours(-$olderThanHours)
    foreach ($d in (Get-KxFolders $path)) {
      if (-not $NoSafety -and -not (Test-SafeToClean $d)) { continue }
      $e = $null
      try { $e = (New-Object IO.DirectoryInfo $d).EnumerateFileSystemInfos().GetEnumerator(); $null = $e.MoveNext() }
      catch { if (Test-KxDenied $_.Exception) { $r.denied = $true; continue } }
      finally { if ($null -ne $e) { $e.Dispose() } }
      [long]$b = 0
      $all = Get-TreeSafe $d
      if ($olderThanHours -gt 0) { $all = Select-KxOlder $all $limit }
      foreach ($f in $all) { $b += $f.Length }
      $r.bytes += $b; $r.files += $all.Count
    }
  } catch {}
  return $r
}

function Clear-Folder($path, [int]$olderThanHours = 0) {
  [long]$freed = 0
  try {
    $limit = [DateTime]::UtcNow.AddHours(-$olderThanHours)
    foreach ($d in (Get-KxFolders $path)) {
      if (-not [IO.Directory]::Exists($d) -or -not (Test-SafeToClean $d)) { continue }
      $all = Get-TreeSafe $d
      if ($olderThanHours -gt 0) { $all = Select-KxOlder $all $limit }
      foreach ($f in $all) {
        $len = $f.Length; $gone = $true
        # In use, read-only or no access: left as it is, and never counted.
        try { $f.Delete() } catch { $gone = $false }
        if ($gone -and -not [IO.File]::Exists($f.FullName)) { $freed += $len }
      }
      $sub = @((Get-TreeSafe $d -Dirs) | Sort-Object { $_.FullName.Length } -Descending)
      foreach ($s in $sub) {
        try {
          if ($olderThanHours -gt 0) {
            $s.Refresh()
            if ((Select-KxOlder @($s) $limit).Count -eq 0) { continue }
          }
          $s.Delete()
        } catch {}
      }
    }
  } catch {}
  return $freed
}

function Get-IconB64($exe) {
  $ico = $null; $bmp = $null; $ms = $null
  try {
    if ([string]::IsNullOrEmpty([string]$exe) -or -not [IO.File]::Exists([string]$exe)) { return $null }
    Add-Type -AssemblyName System.Drawing -ErrorAction Stop
    $ico = [System.Drawing.Icon]::ExtractAssociatedIcon([string]$exe)
    if ($null -eq $ico) { return $null }
    $bmp = $ico.ToBitmap()
    $ms = New-Object IO.MemoryStream
    $bmp.Save($ms, [System.Drawing.Imaging.ImageFormat]::Png)
    return [Convert]::ToBase64String($ms.ToArray())
  } catch { return $null }
  finally {
    if ($ms) { $ms.Dispose() }
    if ($bmp) { $bmp.Dispose() }
    if ($ico) { $ico.Dispose() }
  }
}

function Get-ExeFromCommand($cmd) {
  try {
    if ([string]::IsNullOrEmpty([string]$cmd)) { return $null }
    $c = [Environment]::ExpandEnvironmentVariables([string]$cmd).Trim()
    if ($c -eq '') { return $null }
    if ($c -match '^"([^"]+)"') { return $Matches[1] }
    # The shortest run up to a program extension keeps unquoted paths with spaces whole.
    if ($c -match '^(.*?\.(exe|com|bat|cmd))(\s|$)') { return $Matches[1] }
    return ($c -split '\s+')[0]
  } catch { return $null }
}

function Test-Approved($approvedKey, $name) {
  try {
    $v = Get-KxValue $approvedKey $name
    if ($v -is [byte[]] -and $v.Length -ge 1) { return ($v[0] % 2) -eq 0 }
  } catch {}
  return $true
}

function Get-StartupItems {
  $items = New-Object System.Collections.Generic.List[object]
  try {
    foreach ($l in $KX_LOCATIONS) {
      try {
        if (-not (Test-KxKey $l.key)) { continue }
        foreach ($n in @(Get-KxValueNames $l.key)) {
          if ([string]::IsNullOrEmpty($n) -or $n -eq 'Vorquel Mantenimiento') { continue }
          $cmd = [string](Get-KxValue $l.key $n)
          $items.Add([pscustomobject]@{ loc = $l.loc; scope = $l.scope; name = $n; command = $cmd; exe = (Get-ExeFromCommand $cmd); enabled = (Test-Approved $l.approved $n) })
        }
      } catch {}
    }
    $shell = $null
    $folders = @(
      @{ loc = 'User_Folder'; scope = 'user'; dir = (Get-KxSpecialFolder 'Startup'); approved = "Registry::HKEY_CURRENT_USER\$KX_APPROVED\StartupFolder" },
      @{ loc = 'Common_Folder'; scope = 'machine'; dir = (Get-KxSpecialFolder 'CommonStartup'); approved = "Registry::HKEY_LOCAL_MACHINE\$KX_APPROVED\StartupFolder" }
    )
    foreach ($f in $folders) {
      try {
        if ([string]::IsNullOrEmpty($f.dir) -or -not [IO.Directory]::Exists($f.dir)) { continue }
        foreach ($file in @(Get-ChildItem -LiteralPath $f.dir -File -Force -ErrorAction SilentlyContinue)) {
          if ($file.Name -eq 'desktop.ini' -or [IO.Path]::GetFileNameWithoutExtension($file.Name) -eq 'Vorquel Mantenimiento') { continue }
          $exe = $file.FullName
          if ($file.Extension -eq '.lnk') {
            try {
              if ($null -eq $shell) { $shell = New-KxCom 'WScript.Shell' }
              $t = [string](Get-KxShortcutTarget $shell $file.FullName)
              if ($t -ne '') { $exe = $t }
            } catch {}
          }
          $items.Add([pscustomobject]@{ loc = $f.loc; scope = $f.scope; name = $file.Name; command = $file.FullName; exe = $exe; enabled = (Test-Approved $f.approved $file.Name) })
        }
      } catch {}
    }
  } catch {}
  $items
}
