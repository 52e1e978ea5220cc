# Stand-ins for the Windows network and DNS commands that the net and dns_block scripts use, declared with the real commands'
# parameters (as stubs.ps1 does for the others) so that tests can mock them and a misspelt parameter
# fails here as it would on Windows.
function Get-NetAdapter {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$Name, [string[]]$InterfaceDescription, [uint32[]]$InterfaceIndex,
    [switch]$IncludeHidden, [switch]$Physical, $CimSession, [int]$ThrottleLimit, [switch]$AsJob)
  throw 'Get-NetAdapter is Windows-only'
}
function Get-NetRoute {
  [CmdletBinding()]
  param([string[]]$DestinationPrefix, [string[]]$InterfaceAlias, [uint32[]]$InterfaceIndex,
    [ValidateSet('IPv4', 'IPv6')][string[]]$AddressFamily, [string[]]$NextHop, [string[]]$PolicyStore,
    [uint16[]]$RouteMetric, [string[]]$Protocol, [string[]]$State, [string[]]$TypeOfRoute, [timespan[]]$PreferredLifetime,
    [timespan[]]$ValidLifetime, [string[]]$Publish, [switch]$IncludeAllCompartments, $AssociatedIPInterface, $CimSession,
    [int]$ThrottleLimit, [switch]$AsJob)
  throw 'Get-NetRoute is Windows-only'
}
function Get-NetIPInterface {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$InterfaceAlias, [uint32[]]$InterfaceIndex, [ValidateSet('IPv4', 'IPv6')][string[]]$AddressFamily,
    [string[]]$Forwarding, [string[]]$Dhcp, [string[]]$ConnectionState, [string[]]$PolicyStore, [switch]$IncludeAllCompartments,
    $AssociatedRoute, $AssociatedIPAddress, $CimSession, [int]$ThrottleLimit, [switch]$AsJob)
  throw 'Get-NetIPInterface is Windows-only'
}
function Get-DnsClientServerAddress {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$InterfaceAlias, [uint32[]]$InterfaceIndex, [ValidateSet('IPv4', 'IPv6')][string[]]$AddressFamily,
    $CimSession, [int]$ThrottleLimit, [switch]$AsJob)
  throw 'Get-DnsClientServerAddress is Windows-only'
}
function Set-DnsClientServerAddress {
  [CmdletBinding(SupportsShouldProcess)]
  param([Parameter(Position = 0)][string[]]$InterfaceAlias, [uint32[]]$InterfaceIndex, [string[]]$ServerAddresses,
    [switch]$ResetServerAddresses, [switch]$Validate, [switch]$PassThru, $CimSession, [int]$ThrottleLimit, [switch]$AsJob)
  throw 'Set-DnsClientServerAddress is Windows-only'
}
function Clear-DnsClientCache {
  [CmdletBinding(SupportsShouldProcess)]
  param([switch]$PassThru, $CimSession, [int]$ThrottleLimit, [switch]$AsJob)
  throw 'Clear-DnsClientCache is Windows-only'
}
function Resolve-DnsName {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string]$Name, [Parameter(Position = 1)][string]$Type, [string[]]$Server, [switch]$DnsOnly,
    [switch]$CacheOnly, [switch]$DnssecOk, [switch]$DnssecCd, [switch]$NoHostsFile, [switch]$LlmnrNetbiosOnly, [switch]$LlmnrFallback,
    [switch]$LlmnrOnly, [switch]$NetbiosFallback, [switch]$NoIdn, [switch]$NoRecursion, [switch]$QuickTimeout, [switch]$TcpOnly)
  throw 'Resolve-DnsName is Windows-only'
}
function Get-DnsClientDohServerAddress {
  [CmdletBinding()]
  param([Parameter(Position = 0)][string[]]$ServerAddress, $CimSession, [int]$ThrottleLimit, [switch]$AsJob)
  throw 'Get-DnsClientDohServerAddress is Windows-only'
}
function Add-DnsClientDohServerAddress {
  [CmdletBinding(SupportsShouldProcess)]
  param([Parameter(Position = 0)][string]$ServerAddress, [Parameter(Position = 1)][string]$DohTemplate, [bool]$AllowFallbackToUdp,
    [bool]$AutoUpgrade, [switch]$PassThru, $CimSession, [int]$ThrottleLimit, [switch]$AsJob)
  throw 'Add-DnsClientDohServerAddress is Windows-only'
}
function Remove-DnsClientDohServerAddress {
  [CmdletBinding(SupportsShouldProcess)]
  param([Parameter(Position = 0)][string[]]$ServerAddress, [switch]$PassThru, $CimSession, [int]$ThrottleLimit, [switch]$AsJob)
  throw 'Remove-DnsClientDohServerAddress is Windows-only'
}
function ipconfig.exe { throw 'ipconfig.exe is Windows-only' }
