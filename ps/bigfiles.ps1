# Finds large files and old downloads in the user's folders; read-only.
# The Downloads folder as the shell resolves it, so also when the user moved it.
function Get-KxDownloads { try { [string](New-KxCom 'Shell.Application').Namespace('shell:Downloads').Self.Path } catch { '' } }
# Junctions and symbolic links only: cloud-storage folders carry the reparse-point attribute too
# and hold the user's files.
function Test-KxLink($d) {
  try {
    if ($null -eq $d.PSObject.Properties['LinkType']) { return $true }
    return @('Junction', 'SymbolicLink') -contains [string]$d.LinkType
  } catch { return $true }
}

# One folder's listing as a whole array: sizes, times and attributes come with it, no file is opened.
function Get-KxListing($di, [switch]$Dirs) { if ($Dirs) { , $di.GetDirectories() } else { , $di.GetFiles() } }

$large = [long]500 * 1048576
$oldMin = [long]5242880
$maxFiles = 200000
# Not on the disk (reading would download it from the cloud), or a system file.
$skipAttr = 0x1000 -bor 0x4 -bor 0x400000 -bor 0x40000
$rp = [int][IO.FileAttributes]::ReparsePoint
$sys = [int][IO.FileAttributes]::System
$oldBefore = (Get-Date).ToUniversalTime().AddDays(-90)

$searched = New-Object System.Collections.Generic.List[object]
$known = New-Object 'System.Collections.Generic.HashSet[string]' ([StringComparer]::OrdinalIgnoreCase)
foreach ($s in @(@('Descargas', (Get-KxDownloads)), @('Escritorio', (Get-KxSpecialFolder 'Desktop')),
    @('Documentos', (Get-KxSpecialFolder 'MyDocuments')), @('Videos', (Get-KxSpecialFolder 'MyVideos')),
    @('Imágenes', (Get-KxSpecialFolder 'MyPictures')), @('Música', (Get-KxSpecialFolder 'MyMusic')))) {
  $p = [string]$s[1]
  # The same folder twice (unset special folders often point at the profile) is walked once.
  if ($p -eq '' -or -not [IO.Directory]::Exists($p) -or -not $known.Add($p)) { continue }
  $searched.Add(@{ label = $s[0]; path = $p })
}

$seen = New-Object 'System.Collections.Generic.HashSet[string]' ([StringComparer]::OrdinalIgnoreCase)
$big = New-Object System.Collections.Generic.List[object]
$old = New-Object System.Collections.Generic.List[object]
foreach ($s in $searched) {
  $inDownloads = $s.label -eq 'Descargas'
  $count = 0
  $stack = New-Object System.Collections.Generic.Stack[string]
  $stack.Push($s.path)
  while ($stack.Count -gt 0) {
    $di = New-Object IO.DirectoryInfo ($stack.Pop())
    $dirs = @(); $files = @()
    try { $dirs = Get-KxListing $di -Dirs } catch {}
    try { $files = Get-KxListing $di } catch {}
    foreach ($c in $dirs) {
      $a = [int]$c.Attributes
      if ($a -band $sys) { continue }
      if (($a -band $rp) -and (Test-KxLink $c)) { continue }
      $stack.Push($c.FullName)
    }
    if ($count + $files.Count -gt $maxFiles) {
      $files = @($files | Select-Object -First ($maxFiles - $count))
      $stack.Clear()
    }
    $count += $files.Count
    foreach ($f in $files) {
      # Both kinds are at least 5 MB: the cheap test first, since almost every file is smaller.
      $len = $f.Length
      if ($len -lt $oldMin -or ([int]$f.Attributes -band $skipAttr)) { continue }
      $isOld = $inDownloads -and $f.LastWriteTimeUtc -le $oldBefore
      if (-not $isOld -and $len -lt $large) { continue }
      if (-not $seen.Add($f.FullName)) { continue }
      $e = [ordered]@{ path = $f.FullName; name = $f.Name; folder = $s.label; bytes = $len; modified = (To-Ms $f.LastWriteTimeUtc); ext = $f.Extension.ToLowerInvariant() }
      if ($isOld) { $old.Add($e) } else { $big.Add($e) }
    }
  }
}
# Ties keep a fixed order, so two searches of the same folders answer alike.
$order = @(@{ Expression = { $_.bytes }; Descending = $true }, @{ Expression = { $_.path }; Descending = $false })
Out-Json @{ ok = $true
  big = @($big | Sort-Object -Property $order | Select-Object -First 40)
  oldDownloads = @($old | Sort-Object -Property $order | Select-Object -First 60)
  oldDays = 90 }
