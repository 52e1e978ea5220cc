# Closes a program: first asks it to close, ends it when forcing is requested.
$protected = '^(?:System|Idle|Registry|smss|csrss|wininit|winlogon|services|lsass|svchost|dwm|explorer|MsMpEng|audiodg|spoolsv|powershell|vorquel-mantenimiento|VorquelMantenimiento|msedgewebview2|fontdrvhost|sihost|ctfmon)$'
function Get-KxOwnSession { [Diagnostics.Process]::GetCurrentProcess().SessionId }
# The same request as a click on the window's close box; a process without a window ignores it.
function Close-KxMainWindow($p) { $null = $p.CloseMainWindow() }
function Wait-KxExit($p, [int]$ms) { $null = $p.WaitForExit($ms) }

# Compared whole, never as a pattern: a name with wildcards matches no process instead of many.
function Get-KxOwnProcesses([string]$name, $session) {
  $r = New-Object System.Collections.Generic.List[object]
  foreach ($p in @(Get-Process)) {
    try { if ([string]$p.ProcessName -eq $name -and $p.SessionId -eq $session) { $r.Add($p) } } catch {}
  }
  return ,$r
}

$name = ''
if ($null -ne $A -and $A.name -is [string]) { $name = $A.name }
if ($name.Trim() -eq '' -or $name -match $protected) {
  Out-Json @{ ok = $false; error = 'No se puede cerrar este proceso.' }
  return
}
$force = ($null -ne $A -and $A.force -is [bool] -and $A.force)
$own = $null
try { $own = [int](Get-KxOwnSession) } catch {}
$targets = @()
if ($null -ne $own) { $targets = Get-KxOwnProcesses $name $own }
if ($force) {
  if ($targets.Count -gt 0) {
    try { Stop-Process -Id @($targets | ForEach-Object { $_.Id }) -Force -ErrorAction SilentlyContinue } catch {}
    # Ending a process is asynchronous on Windows: one just ended can still be listed for a moment,
    # and counting it would tell the user it could not be closed. A short, bounded wait, not the polite 3 seconds.
    $sw = [Diagnostics.Stopwatch]::StartNew()
    foreach ($p in $targets) {
      $left = 1000 - $sw.ElapsedMilliseconds
      if ($left -le 0) { break }
      try { Wait-KxExit $p $left } catch {}
    }
  }
} else {
  foreach ($p in $targets) { try { Close-KxMainWindow $p } catch {} }
  Start-Sleep -Seconds 3
}
$remaining = 0
if ($null -ne $own) { $remaining = (Get-KxOwnProcesses $name $own).Count }
Out-Json @{ ok = $true; remaining = $remaining }
