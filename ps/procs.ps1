# Which programs use the most memory and processor now (one-second sample).
# Windows itself, this program, the browser view that shows its page and its own script hosts: never offered for closing.
$protected = '^(?:System|Idle|Registry|smss|csrss|wininit|winlogon|services|lsass|LsaIso|svchost|fontdrvhost|dwm|explorer|Memory Compression|sihost|ctfmon|taskhostw|RuntimeBroker|SearchHost|SearchIndexer|SearchApp|StartMenuExperienceHost|ShellExperienceHost|TextInputHost|SecurityHealth.*|MsMpEng|NisSrv|MpDefender.*|audiodg|spoolsv|WmiPrvSE|dllhost|conhost|powershell|pwsh|vorquel-mantenimiento|VorquelMantenimiento|msedgewebview2|smartscreen|SgrmBroker|WUDFHost|igfx.*|nv.*|RtkAud.*|Widgets|WidgetService|ApplicationFrameHost|SystemSettings|LockApp|UserOOBEBroker|backgroundTaskHost|Secure System|vmmem.*)$'
function Get-KxCpuCount { [Environment]::ProcessorCount }
function Get-KxOwnSession { [Diagnostics.Process]::GetCurrentProcess().SessionId }
function Get-KxFileDescription($path) { [Diagnostics.FileVersionInfo]::GetVersionInfo($path).FileDescription }
# Sleeps out the rest of the second; the time really elapsed, not the nominal second, divides the shares.
function Wait-KxSample($sw) { $left = 1000 - $sw.ElapsedMilliseconds; if ($left -gt 0) { Start-Sleep -Milliseconds $left }; $sw.Elapsed.TotalMilliseconds }

$cpus = 1
try { $cpus = [int](Get-KxCpuCount) } catch {}
if ($cpus -lt 1) { $cpus = 1 }

$before = @{}
foreach ($p in @(Get-Process)) {
  try { $before[[int]$p.Id] = [double]$p.TotalProcessorTime.TotalMilliseconds } catch {}
}
$sw = [Diagnostics.Stopwatch]::StartNew()
# Memory and the session are read inside the window, so they cost the caller no time.
$ramTotal = [long]0; $ramUsed = [long]0
try {
  $os = @(Get-CimInstance -ClassName Win32_OperatingSystem -ErrorAction Stop)[0]
  $ramTotal = [long]$os.TotalVisibleMemorySize * 1024
  $ramUsed = $ramTotal - [long]$os.FreePhysicalMemory * 1024
} catch {}
$own = $null
try { $own = [int](Get-KxOwnSession) } catch {}
$elapsed = [double](Wait-KxSample $sw)
if (-not ($elapsed -gt 0)) { $elapsed = 1000.0 }

$groups = @{}
$order = New-Object System.Collections.Generic.List[object]
foreach ($p in @(Get-Process)) {
  try {
    $n = [string]$p.ProcessName
    $share = 0.0
    try {
      $id = [int]$p.Id
      if ($before.ContainsKey($id)) {
        # A process id reused within the second can show less time than before: no share, never a negative one.
        $d = [double]$p.TotalProcessorTime.TotalMilliseconds - $before[$id]
        if ($d -gt 0) { $share = $d / ($elapsed * $cpus) * 100 }
      }
    } catch {}
    $g = $groups[$n]
    if ($null -eq $g) {
      $s = $null
      try { $s = $p.SessionId } catch {}
      $g = [pscustomobject]@{ name = $n; mem = [long]0; cpu = 0.0; count = 0; session = $s; procs = (New-Object System.Collections.Generic.List[object]) }
      $groups[$n] = $g
      $order.Add($g)
    }
    $ws = [long]0
    try { $ws = [long]$p.WorkingSet64 } catch {}
    $g.mem += $ws
    $g.cpu += $share
    $g.count++
    $g.procs.Add($p)
  } catch {}
}

$cpuSum = 0.0
foreach ($g in $order) { if ($g.name -ne 'Idle') { $cpuSum += $g.cpu } }
$cpuTotal = [int][math]::Min(100, [math]::Round($cpuSum))

$root = ([string]$env:SystemRoot).TrimEnd('\')
$items = New-Object System.Collections.Generic.List[object]
foreach ($g in @($order | Sort-Object -Property mem -Descending | Select-Object -First 10)) {
  # Only the groups shown need a path: the first of their processes that yields one gives it.
  $path = ''; $desc = ''
  foreach ($p in $g.procs) {
    $x = ''
    try { $x = [string]$p.Path } catch {}
    if ($x -ne '') {
      $path = $x
      try { $desc = ([string](Get-KxFileDescription $x)).Trim() } catch {}
      break
    }
  }
  $system = ($g.name -match $protected) -or ($null -eq $own) -or ($g.session -ne $own)
  if (-not $system -and $root -ne '' -and $path.StartsWith($root + '\', [StringComparison]::OrdinalIgnoreCase)) { $system = $true }
  $icon = $null
  if (-not $system -and $path -ne '') { $icon = Get-IconB64 $path }
  $label = $desc
  if ($label -eq '') { $label = $g.name }
  $items.Add([ordered]@{ name = $g.name; label = $label; mem = [long]$g.mem; cpu = [math]::Round([double]$g.cpu, 1); count = [int]$g.count
      system = [bool]$system; icon = $icon })
}
Out-Json @{ ok = $true; items = $items.ToArray(); ramTotal = $ramTotal; ramUsed = $ramUsed; cpuTotal = $cpuTotal }
