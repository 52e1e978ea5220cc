# Sends the files the user chose to the Recycle Bin.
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
# The shell's own move: the file can be restored, and Windows warns before a file that does not fit
# in the bin would be deleted for good. Compiled only when a path gets this far.
function Send-KxToBin($full) {
  if (-not ('KxRecycle' -as [type])) {
    Add-Type -ErrorAction Stop -TypeDefinition @'
using System;
using System.Runtime.InteropServices;
public static class KxRecycle {
  [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Unicode)]
  public struct SHFILEOPSTRUCT {
    public IntPtr hwnd;
    public uint wFunc;
    public string pFrom;
    public string pTo;
    public ushort fFlags;
    [MarshalAs(UnmanagedType.Bool)] public bool fAnyOperationsAborted;
    public IntPtr hNameMappings;
    public string lpszProgressTitle;
  }
  [DllImport("shell32.dll", CharSet = CharSet.Unicode)]
  static extern int SHFileOperation(ref SHFILEOPSTRUCT op);
  // FO_DELETE with FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING.
  public static bool Send(string path) {
    SHFILEOPSTRUCT op = new SHFILEOPSTRUCT();
    op.wFunc = 3;
    op.pFrom = path + "\0\0";
    op.fFlags = 0x0040 | 0x0010 | 0x4000;
    return SHFileOperation(ref op) == 0 && !op.fAnyOperationsAborted;
  }
}
'@
  }
  [KxRecycle]::Send($full)
}

$sep = [IO.Path]::DirectorySeparatorChar
$rp = [int][IO.FileAttributes]::ReparsePoint
$roots = New-Object System.Collections.Generic.List[string]
foreach ($r in @($env:USERPROFILE, (Get-KxDownloads), (Get-KxSpecialFolder 'Desktop'), (Get-KxSpecialFolder 'MyDocuments'),
    (Get-KxSpecialFolder 'MyVideos'), (Get-KxSpecialFolder 'MyPictures'), (Get-KxSpecialFolder 'MyMusic'))) {
  try { if ([IO.Path]::IsPathRooted([string]$r)) { $roots.Add([IO.Path]::GetFullPath([string]$r).TrimEnd('\', '/') + $sep) } } catch {}
}

# The full path is checked, never the text as given, so '..' cannot climb out of the user's folders.
function Test-KxAllowed($full) {
  if (-not [IO.File]::Exists($full)) { return $false }
  foreach ($r in $roots) {
    if (-not $full.StartsWith($r, [StringComparison]::OrdinalIgnoreCase)) { continue }
    # What lies behind a junction or link below the root is not the user's folder.
    $clean = $true
    $d = [IO.Path]::GetDirectoryName($full)
    while ($clean -and $d.Length -ge $r.Length) {
      $i = New-Object IO.DirectoryInfo $d
      if (([int]$i.Attributes -band $rp) -and (Test-KxLink $i)) { $clean = $false }
      $d = [IO.Path]::GetDirectoryName($d)
    }
    if ($clean) { return $true }
  }
  return $false
}

$done = New-Object System.Collections.Generic.List[object]
$failed = New-Object System.Collections.Generic.List[object]
[long]$bytes = 0
$asked = @()
if ($A -is [Management.Automation.PSCustomObject]) { $asked = @($A.paths) }
foreach ($p in $asked) {
  $ok = $false
  try {
    # The shell call reads * and ? as wildcards; a real file name never holds them.
    if ($p -is [string] -and $p -notmatch '[*?]') {
      $full = [IO.Path]::GetFullPath($p)
      if (Test-KxAllowed $full) {
        $len = (New-Object IO.FileInfo $full).Length
        if ((Send-KxToBin $full) -and -not [IO.File]::Exists($full)) { $ok = $true; $bytes += $len }
      }
    }
  } catch {}
  if ($ok) { $done.Add($p) } else { $failed.Add($p) }
}
Out-Json @{ ok = $true; done = $done.ToArray(); failed = $failed.ToArray(); bytes = $bytes }
