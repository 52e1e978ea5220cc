# How much can be freed in each junk category; read-only.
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
$cats = New-Object System.Collections.Generic.List[object]
foreach ($id in $KX_JUNK.Keys) {
  $c = $KX_JUNK[$id]
  # While a restart is pending, files younger than a week may still belong to the update in progress.
  $h = $c.hours
  if ($pending -and $h -gt 0) { $h = 168 }
  [long]$b = 0; $n = 0; $partial = $false
  foreach ($p in $c.paths) {
    $s = Get-Size $p $h
    $b += $s.bytes; $n += $s.files
    if ($s.denied) { $partial = $true }
  }
  $cats.Add([ordered]@{ id = $id; label = $c.label; admin = $c.admin; bytes = $b; files = $n; partial = $partial })
}
$bin = Measure-KxBin
$cats.Add([ordered]@{ id = 'recycle'; label = 'Papelera de reciclaje'; admin = $false; bytes = $bin.bytes; files = $bin.files; partial = $false })

# A running browser keeps its cache files open, so they stay; the page suggests closing it.
# One look at the process list: each look walks every process of the machine.
$names = @('chrome', 'msedge', 'brave', 'vivaldi', 'opera', 'firefox')
$running = @(Get-Process -Name $names -ErrorAction SilentlyContinue | ForEach-Object { [string]$_.Name })
$open = New-Object System.Collections.Generic.List[string]
foreach ($n in $names) { if ($running -contains $n) { $open.Add($n) } }
Out-Json @{ ok = $true; cats = $cats.ToArray(); browsersOpen = $open.ToArray(); rebootPending = [bool]$pending }
