# Machine sheet and health facts; read-only, needs no administrator permission.
# Every source is read on its own: one that fails leaves only its own fields at their fallback.
function Get-KxFirst($class) { @(Get-CimInstance -ClassName $class -ErrorAction Stop)[0] }

$pc = [ordered]@{ maker = ''; model = ''; isLaptop = $false; cpu = ''; cores = 0; threads = 0; gpu = ''; ramBytes = [long]0
  ramUsedPct = $null; ramModules = 0; ramSlots = 0; ramSpeed = 0; os = ''; build = 0; version = ''; osInstalled = $null
  biosDate = $null; user = [string]$env:USERNAME; name = [string]$env:COMPUTERNAME }
$lastBoot = $null

try {
  $cs = Get-KxFirst 'Win32_ComputerSystem'
  $pc.maker = ([string]$cs.Manufacturer).Trim()
  $pc.model = ([string]$cs.Model).Trim()
} catch {}
try {
  $cpu = Get-KxFirst 'Win32_Processor'
  $pc.cpu = ([string]$cpu.Name).Trim()
  $pc.cores = [int]$cpu.NumberOfCores
  $pc.threads = [int]$cpu.NumberOfLogicalProcessors
} catch {}
try {
  foreach ($v in @(Get-CimInstance -ClassName Win32_VideoController -ErrorAction Stop)) {
    # Remote-desktop, virtual and fallback adapters say nothing about the machine's graphics.
    if ([string]$v.Name -match 'Remote|Virtual|Basic Display|Meta|Parsec') { continue }
    $pc.gpu = [string]$v.Name
    break
  }
} catch {}
try {
  $os = Get-KxFirst 'Win32_OperatingSystem'
  $total = [long]$os.TotalVisibleMemorySize * 1024
  $free = [long]$os.FreePhysicalMemory * 1024
  $pc.ramBytes = $total
  if ($total -gt 0) { $pc.ramUsedPct = [int][math]::Round(100.0 * ($total - $free) / $total) }
  $pc.build = [int]$os.BuildNumber
  $pc.version = [string]$os.Version
  $name = ([string]$os.Caption).Trim() -replace '^Microsoft\s*', ''
  # Some Windows 11 installations still call themselves Windows 10.
  if ($pc.build -ge 22000) { $name = $name -replace 'Windows 10', 'Windows 11' }
  $pc.os = $name
  $pc.osInstalled = To-Ms $os.InstallDate
  $lastBoot = To-Ms $os.LastBootUpTime
} catch {}
try {
  $mods = @(Get-CimInstance -ClassName Win32_PhysicalMemory -ErrorAction Stop | Where-Object { $null -ne $_ })
  $pc.ramModules = $mods.Count
  foreach ($m in $mods) { if ([int]$m.Speed -gt $pc.ramSpeed) { $pc.ramSpeed = [int]$m.Speed } }
} catch {}
try {
  $slots = 0
  foreach ($a in @(Get-CimInstance -ClassName Win32_PhysicalMemoryArray -ErrorAction Stop)) { if ($null -ne $a) { $slots += [int]$a.MemoryDevices } }
  $pc.ramSlots = $slots
} catch {}
try { $pc.biosDate = To-Ms (Get-KxFirst 'Win32_BIOS').ReleaseDate } catch {}

$battery = $null
try {
  $b = Get-KxFirst 'Win32_Battery'
  if ($null -ne $b) {
    $battery = [ordered]@{ percent = [int]$b.EstimatedChargeRemaining; charging = (@(2, 6, 7, 8, 9) -contains [int]$b.BatteryStatus)
      design = $null; full = $null; cycles = $null; healthPct = $null }
    $report = [IO.Path]::Combine([IO.Path]::GetTempPath(), 'kx-battery-' + [guid]::NewGuid().ToString('N') + '.xml')
    try {
      $null = & powercfg.exe /batteryreport /xml /output $report 2>&1
      if ([IO.File]::Exists($report)) {
        $x = [xml][IO.File]::ReadAllText($report)
        $bat = @($x.BatteryReport.Batteries.Battery)[0]
        if ($null -ne $bat) {
          if ([string]$bat.DesignCapacity -ne '') { $battery.design = [long]$bat.DesignCapacity }
          if ([string]$bat.FullChargeCapacity -ne '') { $battery.full = [long]$bat.FullChargeCapacity }
          if ([string]$bat.CycleCount -ne '') { $battery.cycles = [long]$bat.CycleCount }
          if ($battery.design -gt 0 -and $null -ne $battery.full) {
            $battery.healthPct = [int][math]::Min(100, [math]::Round(100.0 * $battery.full / $battery.design))
          }
        }
      }
    } catch {}
    finally { try { [IO.File]::Delete($report) } catch {} }
  }
} catch {}

try {
  if ($null -ne $battery) { $pc.isLaptop = $true }
  else {
    $portable = @(8, 9, 10, 11, 12, 14, 18, 21, 30, 31, 32)
    foreach ($e in @(Get-CimInstance -ClassName Win32_SystemEnclosure -ErrorAction Stop)) {
      foreach ($t in @($e.ChassisTypes)) { if ($null -ne $t -and $portable -contains [int]$t) { $pc.isLaptop = $true } }
    }
  }
} catch {}

$disk = [ordered]@{ name = ''; media = ''; bus = ''; health = ''; sizeBytes = [long]0 }
$found = $false
try {
  $letter = ([string]$env:SystemDrive).TrimEnd(':')
  $part = @(Get-Partition -DriveLetter $letter -ErrorAction Stop)[0]
  if ($null -ne $part) {
    $pd = @(Get-PhysicalDisk -ErrorAction Stop | Where-Object { [string]$_.DeviceId -eq [string]$part.DiskNumber })[0]
    if ($null -ne $pd) {
      $disk.name = [string]$pd.FriendlyName
      $disk.media = [string]$pd.MediaType
      $disk.bus = [string]$pd.BusType
      $disk.health = [string]$pd.HealthStatus
      $disk.sizeBytes = [long]$pd.Size
      if (($disk.media -eq '' -or $disk.media -eq 'Unspecified') -and $disk.bus -eq 'NVMe') { $disk.media = 'SSD' }
      $found = $true
    }
  }
} catch {}
if (-not $found) {
  try {
    $dd = Get-KxFirst 'Win32_DiskDrive'
    if ($null -ne $dd) {
      $disk.name = [string]$dd.Model
      $disk.media = if ($disk.name -match 'SSD|NVMe') { 'SSD' } else { 'Unspecified' }
      $disk.bus = [string]$dd.InterfaceType
      $disk.health = if ([string]$dd.Status -eq 'OK') { 'Healthy' } else { [string]$dd.Status }
      $disk.sizeBytes = [long]$dd.Size
    }
  } catch {}
}

$sysDrive = [ordered]@{ letter = [string]$env:SystemDrive; size = [long]0; free = [long]0 }
$otherDrives = @()
try {
  foreach ($ld in @(Get-CimInstance -ClassName Win32_LogicalDisk -ErrorAction Stop)) {
    if ($null -eq $ld) { continue }
    if ([string]$ld.DeviceID -eq $sysDrive.letter) { $sysDrive.size = [long]$ld.Size; $sysDrive.free = [long]$ld.FreeSpace }
    elseif ([int]$ld.DriveType -eq 3) { $otherDrives += [ordered]@{ letter = [string]$ld.DeviceID; size = [long]$ld.Size; free = [long]$ld.FreeSpace } }
  }
} catch {}

$av = @()
try {
  foreach ($p in @(Get-CimInstance -Namespace 'root/SecurityCenter2' -ClassName AntiVirusProduct -ErrorAction Stop)) {
    if ($null -eq $p) { continue }
    $hex = '{0:x6}' -f [long]$p.productState
    $av += [ordered]@{ name = [string]$p.displayName; enabled = (@('10', '11') -contains $hex.Substring(2, 2)); upToDate = ($hex.Substring(4, 2) -eq '00') }
  }
} catch {}

$defender = $null
try {
  $m = Get-MpComputerStatus -ErrorAction Stop
  if ($null -ne $m) { $defender = [ordered]@{ realtime = [bool]$m.RealTimeProtectionEnabled; sigAgeDays = [int]$m.AntivirusSignatureAge } }
} catch {}

# Antivirus signature updates are not Windows updates.
$lastUpdate = $null
try {
  $searcher = (New-KxCom 'Microsoft.Update.Session').CreateUpdateSearcher()
  $total = [int]$searcher.GetTotalHistoryCount()
  if ($total -gt 0) {
    $newest = $null
    foreach ($h in @($searcher.QueryHistory(0, [math]::Min($total, 60)))) {
      if ($null -eq $h -or [int]$h.ResultCode -ne 2) { continue }
      if ([string]$h.Title -match 'Defender|antimalware|Security Intelligence') { continue }
      if ($h.Date -is [datetime] -and ($null -eq $newest -or $h.Date -gt $newest)) { $newest = $h.Date }
    }
    if ($null -ne $newest) { $lastUpdate = To-Ms $newest }
  }
} catch {}
if ($null -eq $lastUpdate) {
  try {
    $newest = $null
    foreach ($hf in @(Get-HotFix -ErrorAction Stop)) {
      $d = $hf.InstalledOn
      if ($d -is [datetime] -and ($null -eq $newest -or $d -gt $newest)) { $newest = $d }
    }
    if ($null -ne $newest) { $lastUpdate = To-Ms $newest }
  } catch {}
}

# Pending file renames do not count here, unlike Test-RebootPending.
$rebootPending = $false
try {
  $rebootPending = [bool]((Test-KxKey 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\RebootRequired') -or
    (Test-KxKey 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Component Based Servicing\RebootPending'))
} catch {}
$storageSense = $false
try { $storageSense = ((Get-KxValue 'HKCU:\Software\Microsoft\Windows\CurrentVersion\StorageSense\Parameters\StoragePolicy' '01') -eq 1) } catch {}
$fastStartup = $false
try { $fastStartup = ((Get-KxValue 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Power' 'HiberbootEnabled') -eq 1) } catch {}

$items = @(Get-StartupItems)
$startupOn = @($items | Where-Object { $_.enabled }).Count

$powerScheme = ''
try {
  $o = (@(& powercfg.exe /getactivescheme 2>$null) | ForEach-Object { [string]$_ }) -join ' '
  $i = $o.IndexOf('('); $j = $o.LastIndexOf(')')
  if ($i -ge 0 -and $j -gt $i) { $powerScheme = $o.Substring($i + 1, $j - $i - 1) }
} catch {}

Out-Json ([ordered]@{ ok = $true; at = (To-Ms (Get-Date)); pc = $pc; disk = $disk; sysDrive = $sysDrive; otherDrives = $otherDrives
  battery = $battery; av = $av; defender = $defender; lastUpdate = $lastUpdate; rebootPending = $rebootPending
  storageSense = $storageSense; fastStartup = $fastStartup; startupOn = $startupOn; startupTotal = $items.Count
  lastBoot = $lastBoot; powerScheme = $powerScheme })
