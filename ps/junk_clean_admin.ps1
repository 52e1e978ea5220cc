# Cleans the Windows categories that need administrator permission (elevated).
$pending = Test-RebootPending
$freed = [ordered]@{}
[long]$total = 0
$asked = @()
if ($A -is [Management.Automation.PSCustomObject]) { $asked = @($A.cats) }
foreach ($x in $asked) {
  if (-not ($x -is [string]) -or -not $KX_JUNK.Contains($x) -or -not $KX_JUNK[$x].admin) { continue }
  # Spelled as the table spells it; an id given twice is cleaned once, so its first amount stands.
  $id = @($KX_JUNK.Keys | Where-Object { $_ -eq $x })[0]
  if ($freed.Contains($id)) { continue }
  # An update waiting for the restart may still need its downloads; nothing is done, so nothing is freed.
  if ($id -eq 'wu' -and $pending) { $freed[$id] = [long]0; continue }
  $c = $KX_JUNK[$id]
  # Before and after are measured without the safety rule: Windows' own folders, and the
  # Delivery Optimization command does not say what it freed.
  [long]$before = 0
  foreach ($p in $c.paths) { $before += (Get-Size $p 0 -NoSafety).bytes }
  if ($id -eq 'wu') {
    try {
      foreach ($s in @('wuauserv', 'bits')) { try { Stop-Service -Name $s -Force -WarningAction SilentlyContinue -ErrorAction Stop } catch {} }
      $null = Clear-Folder $c.paths[0] 0
    } catch {} finally {
      foreach ($s in @('wuauserv', 'bits')) { try { Start-Service -Name $s -WarningAction SilentlyContinue -ErrorAction Stop } catch {} }
    }
  } elseif ($id -eq 'deliv') {
    try { $null = Delete-DeliveryOptimizationCache -Force -ErrorAction Stop }
    catch { $null = Clear-Folder $c.paths[0] 0 }
  } else {
    $h = $c.hours
    if ($pending -and $h -gt 0) { $h = 168 }
    foreach ($p in $c.paths) { $null = Clear-Folder $p $h }
  }
  [long]$after = 0
  foreach ($p in $c.paths) { $after += (Get-Size $p 0 -NoSafety).bytes }
  $freed[$id] = [math]::Max([long]0, $before - $after)
  $total += $freed[$id]
}
Out-Json @{ ok = $true; freed = $freed; total = $total }
