# Enables or disables a startup program the way the Task Manager does (marks it in StartupApproved, deletes nothing); elevated for machine-wide entries.
$approvedKeys = @{
  HKCU_Run = "Registry::HKEY_CURRENT_USER\$KX_APPROVED\Run"
  HKCU_Run32 = "Registry::HKEY_CURRENT_USER\$KX_APPROVED\Run32"
  HKLM_Run = "Registry::HKEY_LOCAL_MACHINE\$KX_APPROVED\Run"
  HKLM_Run32 = "Registry::HKEY_LOCAL_MACHINE\$KX_APPROVED\Run32"
  User_Folder = "Registry::HKEY_CURRENT_USER\$KX_APPROVED\StartupFolder"
  Common_Folder = "Registry::HKEY_LOCAL_MACHINE\$KX_APPROVED\StartupFolder"
}
function Get-KxFileTimeNow { [DateTime]::UtcNow.ToFileTimeUtc() }

# The Task Manager's own marks, so the user can switch an entry back there too: 2 and eleven zeros
# is on; 3, three zeros and the moment of switching off as a little-endian FILETIME is off.
function Get-KxApprovalValue([bool]$enable) {
  $v = New-Object byte[] 12
  if ($enable) { $v[0] = 2; return ,$v }
  $v[0] = 3
  [long]$ft = Get-KxFileTimeNow
  for ($i = 0; $i -lt 8; $i++) { $v[4 + $i] = [byte](($ft -shr (8 * $i)) -band 0xFF) }
  return ,$v
}

$results = New-Object System.Collections.Generic.List[object]
$changes = @()
if ($null -ne $A -and $null -ne $A.changes) { $changes = @($A.changes) }
foreach ($c in $changes) {
  $loc = ''; $name = ''; $enable = $null
  if ($null -ne $c) {
    if ($c.loc -is [string]) { $loc = $c.loc }
    if ($c.name -is [string]) { $name = $c.name }
    $enable = $c.enable
  }
  $id = "$loc|$name"
  if ($loc -eq '' -or -not $approvedKeys.ContainsKey($loc)) {
    $results.Add([ordered]@{ id = $id; ok = $false; error = 'ubicación desconocida' })
    continue
  }
  # An empty name would mark the key's default value, and only a real boolean says which way to go.
  if ($name -eq '' -or -not ($enable -is [bool])) {
    $results.Add([ordered]@{ id = $id; ok = $false; error = 'cambio inválido' })
    continue
  }
  try {
    Set-KxValue $approvedKeys[$loc] $name (Get-KxApprovalValue $enable) 'Binary'
    $results.Add([ordered]@{ id = $id; ok = $true; enabled = $enable })
  } catch {
    $results.Add([ordered]@{ id = $id; ok = $false; error = $_.Exception.Message })
  }
}
Out-Json @{ ok = $true; results = $results.ToArray() }
