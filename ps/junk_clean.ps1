# Cleans the chosen categories that need no permission; never touches documents, pictures or downloads.
# Recycle Bin items: FolderItem.Size is a 32-bit value, so the shell's 64-bit size property comes first.
function Measure-KxBin {
  $r = @{ bytes = [long]0; files = 0 }
  try {
    foreach ($i in @((New-KxCom 'Shell.Application').Namespace(10).Items())) {
      $r.files++
      $s = $null
      try { $s = $i.ExtendedProperty('System.Size') } catch {}
      try { if ($null -eq $s) { $s = $i.Size } } catch {}
      try { if ([long]$s -gt 0) { $r.bytes += [long]$s } } catch {}
    }
  } catch {}
  $r
}

$pending = Test-RebootPending
$freed = [ordered]@{}
[long]$total = 0
$asked = @()
if ($A -is [Management.Automation.PSCustomObject]) { $asked = @($A.cats) }
foreach ($x in $asked) {
  if (-not ($x -is [string])) { continue }
  # Spelled as the table spells it; an id given twice is cleaned once, so its first amount stands.
  if ($x -eq 'recycle') { $id = 'recycle' }
  elseif ($KX_JUNK.Contains($x) -and -not $KX_JUNK[$x].admin) { $id = @($KX_JUNK.Keys | Where-Object { $_ -eq $x })[0] }
  else { continue }
  if ($freed.Contains($id)) { continue }
  [long]$f = 0
  if ($id -eq 'recycle') {
    $before = (Measure-KxBin).bytes
    try { Clear-RecycleBin -Force -ErrorAction Stop } catch {}
    $f = [math]::Max([long]0, $before - (Measure-KxBin).bytes)
  } else {
    $c = $KX_JUNK[$id]
    $h = $c.hours
    if ($pending -and $h -gt 0) { $h = 168 }
    foreach ($p in $c.paths) { $f += Clear-Folder $p $h }
  }
  $freed[$id] = $f
  $total += $f
}
Out-Json @{ ok = $true; freed = $freed; total = $total }
