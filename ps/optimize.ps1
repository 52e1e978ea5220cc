# Performance mode on, and back to normal.
$KX_DESK = 'HKCU:\Control Panel\Desktop'
$KX_ADV = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced'
$KX_CDM = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\ContentDeliveryManager'
$KX_DWM = 'HKCU:\Software\Microsoft\Windows\DWM'
$KX_MET = 'HKCU:\Control Panel\Desktop\WindowMetrics'
$KX_VFX = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Explorer\VisualEffects'
$KX_PERS = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
$KX_MASK = '9e1e078012000000'
# Every value the mode touches, in backup order: key, name, kind, what the mode writes. No value to
# write means Windows writes it itself when the effects are applied.
$KX_TOUCHED = @(
  @($KX_VFX, 'VisualFXSetting', 'DWord', '3'),
  @($KX_DESK, 'UserPreferencesMask', 'Binary', $null),
  @($KX_DESK, 'DragFullWindows', 'String', $null),
  @($KX_DESK, 'FontSmoothing', 'String', $null),
  @($KX_DESK, 'FontSmoothingType', 'DWord', $null),
  @($KX_DESK, 'MenuShowDelay', 'String', $null),
  @($KX_MET, 'MinAnimate', 'String', $null),
  @($KX_ADV, 'IconsOnly', 'DWord', '0'),
  @($KX_ADV, 'TaskbarAnimations', 'DWord', '0'),
  @($KX_ADV, 'ListviewAlphaSelect', 'DWord', '0'),
  @($KX_ADV, 'ListviewShadow', 'DWord', '0'),
  @($KX_DWM, 'EnableAeroPeek', 'DWord', '0'),
  @($KX_DWM, 'AlwaysHibernateThumbnails', 'DWord', '0'),
  @($KX_PERS, 'EnableTransparency', 'DWord', '0'),
  @($KX_CDM, 'SystemPaneSuggestionsEnabled', 'DWord', '0'),
  @($KX_CDM, 'SubscribedContent-338388Enabled', 'DWord', '0'),
  @($KX_CDM, 'SubscribedContent-338389Enabled', 'DWord', '0'),
  @($KX_CDM, 'SubscribedContent-353694Enabled', 'DWord', '0'),
  @($KX_CDM, 'SubscribedContent-353696Enabled', 'DWord', '0'),
  @($KX_CDM, 'SoftLandingEnabled', 'DWord', '0'),
  @($KX_CDM, 'SilentInstalledAppsEnabled', 'DWord', '0')
)
# The state in which Windows chooses the visual effects itself; the rest stays as the mode left it.
$KX_FACTORY = @(
  @($KX_VFX, 'VisualFXSetting', 'DWord', '0'),
  @($KX_DESK, 'UserPreferencesMask', 'Binary', $KX_MASK),
  @($KX_DESK, 'DragFullWindows', 'String', '1'),
  @($KX_DESK, 'FontSmoothing', 'String', '2'),
  @($KX_DESK, 'MenuShowDelay', 'String', '400'),
  @($KX_MET, 'MinAnimate', 'String', '1'),
  @($KX_ADV, 'TaskbarAnimations', 'DWord', '1'),
  @($KX_ADV, 'ListviewAlphaSelect', 'DWord', '1'),
  @($KX_ADV, 'ListviewShadow', 'DWord', '1'),
  @($KX_DWM, 'EnableAeroPeek', 'DWord', '1'),
  @($KX_PERS, 'EnableTransparency', 'DWord', '1')
)
$KX_SPI_SRC = @'
using System;
using System.Runtime.InteropServices;
public static class KxSpi {
  [StructLayout(LayoutKind.Sequential)]
  public struct ANIMATIONINFO { public uint cbSize; public int iMinAnimate; }
  [DllImport("user32.dll", SetLastError = true)]
  static extern bool SystemParametersInfo(uint action, uint uiParam, IntPtr pvParam, uint flags);
  [DllImport("user32.dll", SetLastError = true)]
  static extern bool SystemParametersInfo(uint action, uint uiParam, ref ANIMATIONINFO pvParam, uint flags);
  [DllImport("user32.dll", CharSet = CharSet.Unicode, SetLastError = true)]
  static extern IntPtr SendMessageTimeout(IntPtr hWnd, uint msg, UIntPtr wParam, string lParam, uint flags, uint timeout, out UIntPtr result);
  // Flags 3: write the user profile and tell every window.
  public static bool PvBool(uint action, bool on) { return SystemParametersInfo(action, 0, new IntPtr(on ? 1 : 0), 3); }
  public static bool UiParam(uint action, uint value) { return SystemParametersInfo(action, value, IntPtr.Zero, 3); }
  public static bool PvValue(uint action, uint value) { return SystemParametersInfo(action, 0, new IntPtr(value), 3); }
  public static bool MinAnimate(bool on) {
    ANIMATIONINFO ai = new ANIMATIONINFO();
    ai.cbSize = (uint)Marshal.SizeOf(typeof(ANIMATIONINFO));
    ai.iMinAnimate = on ? 1 : 0;
    return SystemParametersInfo(0x0049, ai.cbSize, ref ai, 3);
  }
  public static void Broadcast(string area) {
    UIntPtr result;
    SendMessageTimeout(new IntPtr(0xffff), 0x1A, UIntPtr.Zero, area, 2, 2000, out result);
  }
}
'@
try { if (-not ('KxSpi' -as [type])) { Add-Type -TypeDefinition $KX_SPI_SRC -ErrorAction Stop } } catch {}
function Set-KxSpiBool($action, $on) { try { $null = [KxSpi]::PvBool($action, [bool]$on) } catch {} }
function Set-KxSpiUi($action, $value) { try { $null = [KxSpi]::UiParam($action, $value) } catch {} }
function Set-KxSpiPv($action, $value) { try { $null = [KxSpi]::PvValue($action, $value) } catch {} }
function Set-KxMinAnimate($on) { try { $null = [KxSpi]::MinAnimate([bool]$on) } catch {} }
function Send-KxSettingChange($area) { try { [KxSpi]::Broadcast($area) } catch {} }
function Get-KxActiveScheme { (@(& powercfg.exe /getactivescheme 2>$null) | ForEach-Object { [string]$_ }) -join ' ' }

# Hexadecimal text to bytes; null when the text is not whole bytes of hexadecimal.
function ConvertFrom-KxHex([string]$h) {
  if ($h.Length % 2 -ne 0 -or $h -notmatch '^[0-9a-fA-F]*$') { return $null }
  $b = New-Object byte[] ($h.Length / 2)
  for ($i = 0; $i -lt $b.Length; $i++) { $b[$i] = [Convert]::ToByte($h.Substring(2 * $i, 2), 16) }
  , $b
}
# Registry data as backup text. A function hands a byte array on element by element, so binary data
# can arrive as an array of bytes or, for one byte, as that byte alone.
function ConvertTo-KxText($v, $k) {
  if ($k -eq 'Binary' -or $v -is [byte[]]) { return ((@(foreach ($b in $v) { ([byte]$b).ToString('x2') })) -join '') }
  # A DWORD reads as a signed number; the backup keeps what the registry holds, 0 to 4294967295.
  if ($v -is [int]) { return [string][BitConverter]::ToUInt32([BitConverter]::GetBytes($v), 0) }
  [string]$v
}
function Write-KxValue($p, $n, $k, $v) {
  try {
    $d = [string]$v
    if ($k -eq 'Binary') { $d = ConvertFrom-KxHex $d; if ($null -eq $d) { return } }
    elseif ($k -eq 'DWord') { $d = [BitConverter]::ToInt32([BitConverter]::GetBytes([uint32]$d), 0) }
    Set-KxValue $p $n $d $k
  } catch {}
}

function Set-KxEffects($e) {
  Set-KxSpiBool 0x103F $true
  Set-KxSpiUi 0x0025 $e.drag
  Set-KxSpiUi 0x004B $e.font
  if ($e.font -ne 0) {
    $t = 2
    if ($e.fontType) { $t = $e.fontType }
    Set-KxSpiPv 0x200B $t
  }
  Set-KxSpiBool 0x1003 $e.menuAnim
  Set-KxSpiBool 0x1005 $e.combo
  Set-KxSpiBool 0x1007 $e.listbox
  Set-KxSpiBool 0x1015 $e.selFade
  Set-KxSpiBool 0x1017 $e.tooltip
  Set-KxSpiBool 0x101B $e.cursorShadow
  Set-KxSpiBool 0x1025 $e.dropShadow
  Set-KxSpiBool 0x1043 $e.clientAnim
  Set-KxMinAnimate $e.minAnim
  Set-KxSpiUi 0x006B $e.menuDelay
  foreach ($area in 'ImmersiveColorSet', 'WindowMetrics', 'TraySettings', 'Policy', 'intl') { Send-KxSettingChange $area }
}

function Get-KxBackup {
  $values = foreach ($t in $KX_TOUCHED) {
    # Existence comes from the value names: an empty binary value reads the same as a missing one.
    $names = @()
    try { $names = @(Get-KxValueNames $t[0]) } catch {}
    if ($names -contains $t[1]) {
      $v = $null
      try { $v = Get-KxValue $t[0] $t[1] } catch {}
      [ordered]@{ p = $t[0]; n = $t[1]; k = $t[2]; exists = $true; v = (ConvertTo-KxText $v $t[2]) }
    } else { [ordered]@{ p = $t[0]; n = $t[1]; k = $t[2]; exists = $false; v = $null } }
  }
  $scheme = $null
  try {
    $m = [regex]::Match((Get-KxActiveScheme), '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}')
    if ($m.Success) { $scheme = $m.Value }
  } catch {}
  [ordered]@{ values = @($values); powerScheme = $scheme; at = (To-Ms (Get-Date)) }
}

# A backup entry is restored only when it names a value this script touches: the backup comes back
# from the settings file, and nothing in it may steer a write anywhere else.
function Get-KxRestoreList($backup) {
  $list = New-Object System.Collections.Generic.List[object]
  if ($null -eq $backup) { return , $list }
  foreach ($e in @($backup.values)) {
    if ($null -eq $e -or $e -is [string] -or $e -is [ValueType]) { continue }
    $t = $KX_TOUCHED | Where-Object { $_[0] -eq [string]$e.p -and $_[1] -eq [string]$e.n } | Select-Object -First 1
    if (-not $t) { continue }
    if ($e.exists -isnot [bool]) { continue }
    if (-not $e.exists) { $list.Add(@($t[0], $t[1], $t[2], $null)) }
    elseif ($e.v -is [string]) { $list.Add(@($t[0], $t[1], $t[2], $e.v)) }
  }
  , $list
}

function Restore-KxEntries($entries) {
  foreach ($e in $entries) {
    if ($null -eq $e[3]) { try { Remove-KxValue $e[0] $e[1] } catch {} }
    else { Write-KxValue $e[0] $e[1] $e[2] $e[3] }
  }
}

function Get-KxNumber($text, $default) {
  $n = 0
  if ([int]::TryParse([string]$text, [ref]$n)) { return $n }
  $default
}

if ($A.on -is [bool] -and $A.on) {
  $backup = Get-KxBackup
  foreach ($t in $KX_TOUCHED) { if ($null -ne $t[3]) { Write-KxValue $t[0] $t[1] $t[2] $t[3] } }
  Set-KxEffects @{ drag = 1; font = 2; fontType = $null; menuDelay = 100; menuAnim = $false; combo = $false; listbox = $false
    selFade = $false; tooltip = $false; cursorShadow = $false; dropShadow = $false; clientAnim = $false; minAnim = $false }
  Out-Json @{ ok = $true; backup = $backup }
  return
}

$entries = Get-KxRestoreList $A.backup
if ($entries.Count -eq 0) { $entries = $KX_FACTORY }
Restore-KxEntries $entries
$val = @{}
foreach ($e in $entries) { if ($null -ne $e[3] -and -not $val.ContainsKey($e[1])) { $val[$e[1]] = $e[3] } }
$mask = $null
if ($val.ContainsKey('UserPreferencesMask')) { $mask = ConvertFrom-KxHex $val['UserPreferencesMask'] }
if ($null -eq $mask) { $mask = ConvertFrom-KxHex $KX_MASK }
$mask = [byte[]]($mask + (New-Object byte[] 5))
$font = 2
if ($val['FontSmoothing'] -eq '0') { $font = 0 }
Set-KxEffects @{ drag = (Get-KxNumber $val['DragFullWindows'] 1); font = $font; fontType = (Get-KxNumber $val['FontSmoothingType'] 2)
  menuAnim = [bool]($mask[0] -band 0x02); combo = [bool]($mask[0] -band 0x04); listbox = [bool]($mask[0] -band 0x08)
  selFade = [bool]($mask[1] -band 0x04); tooltip = [bool]($mask[1] -band 0x08); cursorShadow = [bool]($mask[1] -band 0x20)
  dropShadow = [bool]($mask[2] -band 0x04); clientAnim = [bool]($mask[4] -band 0x02); minAnim = ($val['MinAnimate'] -ne '0')
  menuDelay = (Get-KxNumber $val['MenuShowDelay'] 400) }
# Windows writes the profile again while it applies the effects, and would bring back a value that
# did not exist before: the recorded state has the last word.
Restore-KxEntries $entries
Out-Json @{ ok = $true }
