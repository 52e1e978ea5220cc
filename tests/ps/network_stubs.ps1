# Stand-ins for the Windows network commands that the net script uses, declared with the real commands'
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
function ipconfig.exe { throw 'ipconfig.exe is Windows-only' }
