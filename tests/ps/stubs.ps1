# Stand-ins for Windows-only commands, declared with the real commands' parameters so that Pester can
# mock them and a call with a misspelt parameter fails here as it would on Windows.
function Get-CimInstance {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string]$ClassName, [string]$Namespace, [string]$Filter, [string[]]$Property,
    [string]$Query, [string]$QueryDialect, [string[]]$ComputerName, [uint32]$OperationTimeoutSec, [switch]$Shallow, [switch]$KeyOnly)
  throw 'Get-CimInstance is Windows-only'
}
function Get-Partition {
  [CmdletBinding()]
  param([char[]]$DriveLetter, [uint32[]]$DiskNumber, [uint32[]]$PartitionNumber, [string[]]$DiskId, [uint64[]]$Offset)
  throw 'Get-Partition is Windows-only'
}
function Get-PhysicalDisk {
  [CmdletBinding()]
  param([string[]]$UniqueId, [string[]]$ObjectId, [string[]]$FriendlyName, [string[]]$SerialNumber, [string]$Usage,
    [string[]]$Description, [string[]]$Manufacturer, [string[]]$Model, [bool[]]$CanPool, [string]$HealthStatus)
  throw 'Get-PhysicalDisk is Windows-only'
}
function Get-MpComputerStatus {
  [CmdletBinding()]
  param($CimSession, [int]$ThrottleLimit, [switch]$AsJob)
  throw 'Get-MpComputerStatus is Windows-only'
}
function Get-HotFix {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$Id, [string[]]$Description, [string[]]$ComputerName, $Credential)
  throw 'Get-HotFix is Windows-only'
}
function Optimize-Volume {
  [CmdletBinding()]
  param([Parameter(Position = 0)][char[]]$DriveLetter, [string[]]$FileSystemLabel, [string[]]$Path, [string[]]$ObjectId,
    $InputObject, [switch]$Analyze, [switch]$Defrag, [switch]$ReTrim, [switch]$SlabConsolidate, [switch]$TierOptimize,
    [switch]$NormalPriority, $CimSession, [int]$ThrottleLimit, [switch]$AsJob)
  throw 'Optimize-Volume is Windows-only'
}
function powercfg.exe { throw 'powercfg.exe is Windows-only' }
