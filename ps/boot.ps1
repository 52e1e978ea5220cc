# Data for measuring start-up: when Windows started and when the desktop session began.
$lastBoot = $null
try { $lastBoot = To-Ms (@(Get-CimInstance -ClassName Win32_OperatingSystem -ErrorAction Stop)[0].LastBootUpTime) } catch {}
# The oldest Explorer still running; after an Explorer restart that is later than the sign-in.
$first = $null
foreach ($p in @(Get-Process -Name explorer -ErrorAction SilentlyContinue)) {
  try {
    $t = $p.StartTime
    if ($null -ne $t -and ($null -eq $first -or $t -lt $first)) { $first = $t }
  } catch {}
}
$fast = $false
try { $fast = ((Get-KxValue 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Power' 'HiberbootEnabled') -eq 1) } catch {}
Out-Json @{ ok = $true; lastBoot = $lastBoot; explorerStart = (To-Ms $first); fastStartup = $fast }
