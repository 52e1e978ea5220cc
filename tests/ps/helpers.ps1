# Dot-sourced by every Pester file: the shipped text of a script, a run done the way the product does
# it, and an in-memory registry that stands in for Windows'.
$KxRoot = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
$KxPsDir = Join-Path $KxRoot 'ps'
. (Join-Path $PSScriptRoot 'stubs.ps1')

# The build embeds the prelude and every script compacted (cmake/compact_powershell.cmake: no comment
# lines, blank lines or indentation outside strings), so the tests run that same text. Made once per
# content of ps/ and of the compactor, in a folder named after their hash, shared by parallel runs.
function Get-KxShippedDir {
  if ($script:KxShippedDir -and (Test-Path -LiteralPath $script:KxShippedDir)) { return $script:KxShippedDir }
  $tool = Join-Path $KxRoot 'cmake/compact_powershell.cmake'
  $inputs = @(Get-ChildItem -LiteralPath $KxPsDir -Filter '*.ps1' | Sort-Object Name | ForEach-Object { $_.FullName }) + $tool
  $sha = [Security.Cryptography.SHA256]::Create()
  foreach ($f in $inputs) { $b = [IO.File]::ReadAllBytes($f); $null = $sha.TransformBlock($b, 0, $b.Length, $null, 0) }
  $null = $sha.TransformFinalBlock([byte[]]@(), 0, 0)
  $hash = -join ($sha.Hash[0..7] | ForEach-Object { $_.ToString('x2') })
  $dir = Join-Path ([IO.Path]::GetTempPath()) "kx-shipped-$hash"
  if (-not (Test-Path -LiteralPath $dir)) {
    $work = "$dir-" + [guid]::NewGuid().ToString('N')
    $null = & cmake "-DIN=$KxPsDir" "-DOUT=$work" -P $tool 2>&1
    if ($LASTEXITCODE -ne 0 -or -not (Test-Path -LiteralPath (Join-Path $work 'prelude.ps1'))) { throw "compacting the scripts failed (cmake -P $tool)" }
    # Another run may have made it meanwhile; the same inputs give the same texts, so keep theirs.
    try { [IO.Directory]::Move($work, $dir) } catch { Remove-Item -LiteralPath $work -Recurse -Force }
  }
  $script:KxShippedDir = $dir
  $dir
}

# BOM, prelude, CR LF, body: the file the host writes, read back the way the launch command reads it.
function Get-KxShippedText([string]$Name, [string]$Body) {
  $parts = New-Object System.Collections.Generic.List[byte]
  $parts.AddRange([byte[]](0xEF, 0xBB, 0xBF))
  $parts.AddRange([IO.File]::ReadAllBytes((Join-Path (Get-KxShippedDir) 'prelude.ps1')))
  $parts.AddRange([byte[]](13, 10))
  if ($Name) { $parts.AddRange([IO.File]::ReadAllBytes((Join-Path (Get-KxShippedDir) "$Name.ps1"))) }
  elseif ($Body) { $parts.AddRange([Text.Encoding]::UTF8.GetBytes($Body)) }
  $f = Join-Path ([IO.Path]::GetTempPath()) ('kx-' + [guid]::NewGuid().ToString('N') + '.ps1')
  [IO.File]::WriteAllBytes($f, $parts.ToArray())
  try { return [IO.File]::ReadAllText($f, [Text.Encoding]::UTF8) } finally { Remove-Item -LiteralPath $f -Force }
}

# Runs prelude + body in this session (so Pester mocks apply) with KX_ARGS set, and keeps everything the
# script prints anywhere: the pipeline and the error, warning, verbose, debug and information streams
# (Write-Host among them), what is sent to the host with Out-Host or Out-Default, and the process's
# own stdout and stderr. On Windows these reach the process's stdout or stderr beside the result the
# host reads, so stdout must hold the one result and nothing else may appear. Not seen: direct calls
# of $Host.UI, which no script makes.
# Json is the parsed result; Raw the exact stdout text; Escaped the error that left the script, if
# any; Stray one line per unwanted output.
function Invoke-KxScriptCapture {
  param([string]$Name, $Arguments, [string]$Body, [string]$RawArgs)
  $text = Get-KxShippedText -Name $Name -Body $Body
  $saved = @($env:KX_ARGS, $env:KX_OUT)
  if ($PSBoundParameters.ContainsKey('RawArgs')) { $env:KX_ARGS = $RawArgs }
  elseif ($null -ne $Arguments) { $env:KX_ARGS = ConvertTo-Json -InputObject $Arguments -Depth 8 -Compress }
  else { $env:KX_ARGS = $null }
  $env:KX_OUT = $null
  $sw = New-Object IO.StringWriter
  $ew = New-Object IO.StringWriter
  $stdout = [Console]::Out
  $stderr = [Console]::Error
  $hostLines = New-Object System.Collections.Generic.List[string]
  $escaped = $null
  $records = @()
  [Console]::SetOut($sw)
  [Console]::SetError($ew)
  try { $records = @(Invoke-KxHostCaught $text $hostLines *>&1) }
  catch { $escaped = $_ }
  finally {
    [Console]::SetOut($stdout)
    [Console]::SetError($stderr)
    $env:KX_ARGS = $saved[0]; $env:KX_OUT = $saved[1]
  }
  $raw = $sw.ToString()
  $json = $null
  try { $json = ConvertFrom-Json -InputObject $raw -AsHashtable -ErrorAction Stop } catch {}
  $stray = New-Object System.Collections.Generic.List[string]
  foreach ($r in $records) {
    # A null prints nothing, also on Windows.
    if ($null -eq $r) { continue }
    $kind = switch ($r) {
      { $_ -is [System.Management.Automation.ErrorRecord] } { 'error'; break }
      { $_ -is [System.Management.Automation.WarningRecord] } { 'warning'; break }
      { $_ -is [System.Management.Automation.VerboseRecord] } { 'verbose'; break }
      { $_ -is [System.Management.Automation.DebugRecord] } { 'debug'; break }
      { $_ -is [System.Management.Automation.InformationRecord] } { 'information'; break }
      default { 'pipeline' }
    }
    $stray.Add("${kind}: $r")
  }
  foreach ($l in $hostLines) { $stray.Add("host: $l") }
  if ($ew.ToString() -ne '') { $stray.Add("stderr: $($ew.ToString())") }
  if ($raw -ne '' -and -not (Test-KxSingleResult $raw)) { $stray.Add("stdout: $raw") }
  if ($null -ne $escaped) { $stray.Add("escaped: $($escaped.Exception.Message)") }
  [pscustomobject]@{ Raw = $raw; Json = $json; Escaped = $escaped; Stray = $stray.ToArray() }
}

# The same run for tests of a script's behaviour: output beside the one result fails the test.
function Invoke-KxScript {
  param([string]$Name, $Arguments, [string]$Body, [string]$RawArgs)
  $r = Invoke-KxScriptCapture @PSBoundParameters
  if ($r.Stray.Count -gt 0) {
    $what = if ($Name) { "script $Name" } else { 'the script' }
    throw ("$what printed beside its result:`n  " + ($r.Stray -join "`n  "))
  }
  $r
}

# Exactly what one Out-Json writes: one JSON value, no line end, nothing before or after it.
function Test-KxSingleResult([string]$Raw) {
  if ($Raw -match '[\r\n]' -or $Raw -ne $Raw.Trim()) { return $false }
  try { $d = [System.Text.Json.JsonDocument]::Parse($Raw); $d.Dispose(); return $true } catch { return $false }
}

# Runs the script text where Out-Host and Out-Default are ours: the console host here writes past
# both the redirection and the replaced stdout, and on Windows their text lands in the output.
function Invoke-KxHostCaught($__KxText, $__KxHostLines) {
  function Out-Host { param([Parameter(ValueFromPipeline = $true)]$InputObject, [switch]$Paging) process { if ($null -ne $InputObject) { $__KxHostLines.Add((Out-String -InputObject $InputObject).TrimEnd()) } } }
  function Out-Default { param([Parameter(ValueFromPipeline = $true)]$InputObject, [switch]$Transcript) process { if ($null -ne $InputObject) { $__KxHostLines.Add((Out-String -InputObject $InputObject).TrimEnd()) } } }
  & ([scriptblock]::Create($__KxText))
}

# The pwsh that runs these tests, as a command: the process itself is the dotnet host.
function Get-KxPwsh {
  $c = Get-Command pwsh -CommandType Application -ErrorAction SilentlyContinue | Select-Object -First 1
  if ($c) { return $c.Source }
  return (Join-Path $HOME '.dotnet/tools/pwsh')
}

# The prelude evaluated here, with this session's error handling kept for the tests themselves.
function Get-KxPrelude {
  $t = [IO.File]::ReadAllText((Join-Path (Get-KxShippedDir) 'prelude.ps1'))
  [scriptblock]::Create($t + "`n`$ErrorActionPreference = 'Continue'; `$ProgressPreference = 'Continue'")
}

# Defines the prelude's and a script's functions here so that Mock can find them before the run
# defines them again (Pester's mocks win over later definitions).
function Get-KxFunctionDefinitions([string]$Name) {
  $files = @((Join-Path $KxPsDir 'prelude.ps1'))
  if ($Name) { $files += (Join-Path $KxPsDir "$Name.ps1") }
  $defs = foreach ($f in $files) {
    $ast = [System.Management.Automation.Language.Parser]::ParseFile($f, [ref]$null, [ref]$null)
    $ast.EndBlock.Statements | Where-Object { $_ -is [System.Management.Automation.Language.FunctionDefinitionAst] } | ForEach-Object { $_.Extent.Text }
  }
  [scriptblock]::Create(($defs -join "`n"))
}

# In-memory registry. Keys are kept by their full hive name; values keep their order of creation.
function ConvertTo-KxRegKey([string]$Key) {
  $k = $Key -replace '^Registry::', ''
  $k = $k -replace '^HKCU:\\?', 'HKEY_CURRENT_USER\' -replace '^HKLM:\\?', 'HKEY_LOCAL_MACHINE\'
  $k.TrimEnd('\')
}
function Reset-KxFakeRegistry { $global:KxReg = @{}; $global:KxRegTypes = @{}; $global:KxRegDenied = @() }
function Set-KxFake([string]$Key, [string]$Name, $Value, [string]$Type = 'String') {
  $k = ConvertTo-KxRegKey $Key
  if (-not $global:KxReg.ContainsKey($k)) { $global:KxReg[$k] = [ordered]@{} }
  if ($null -ne $Name) { $global:KxReg[$k][$Name] = $Value; $global:KxRegTypes["$k|$Name"] = $Type }
}
function Get-KxFake([string]$Key, [string]$Name) {
  $k = ConvertTo-KxRegKey $Key
  if ($global:KxReg.ContainsKey($k) -and $global:KxReg[$k].Contains($Name)) { return , $global:KxReg[$k][$Name] }
  return $null
}
function Use-KxFakeRegistry {
  Reset-KxFakeRegistry
  Mock Test-KxKey { $global:KxReg.ContainsKey((ConvertTo-KxRegKey $path)) }
  Mock Get-KxValueNames {
    $k = ConvertTo-KxRegKey $path
    if (-not $global:KxReg.ContainsKey($k)) { throw "no key $k" }
    @($global:KxReg[$k].Keys)
  }
  Mock Get-KxValue {
    $k = ConvertTo-KxRegKey $path
    if (-not $global:KxReg.ContainsKey($k)) { throw "no key $k" }
    if ($global:KxReg[$k].Contains($name)) { return , $global:KxReg[$k][$name] }
    return $null
  }
  Mock New-KxKey {
    $k = ConvertTo-KxRegKey $key
    if ($global:KxRegDenied | Where-Object { $k -like "$_*" }) { throw "Requested registry access is not allowed." }
    if (-not $global:KxReg.ContainsKey($k)) { $global:KxReg[$k] = [ordered]@{} }
  }
  Mock Set-KxValue {
    $k = ConvertTo-KxRegKey $key
    if ($global:KxRegDenied | Where-Object { $k -like "$_*" }) { throw "Requested registry access is not allowed." }
    if (-not $global:KxReg.ContainsKey($k)) { $global:KxReg[$k] = [ordered]@{} }
    $global:KxReg[$k][[string]$name] = $value
    $global:KxRegTypes["$k|$name"] = $type
  }
  Mock Remove-KxValue {
    $k = ConvertTo-KxRegKey $key
    if (-not ($global:KxReg.ContainsKey($k) -and $global:KxReg[$k].Contains($name))) { throw "Property $name does not exist at path $key." }
    $global:KxReg[$k].Remove($name)
  }
}

function New-KxTree([string]$Root, [hashtable]$Files) {
  foreach ($rel in $Files.Keys) {
    $p = Join-Path $Root $rel
    $null = New-Item -ItemType Directory -Path (Split-Path $p) -Force
    [IO.File]::WriteAllBytes($p, (New-Object byte[] $Files[$rel]))
  }
}
function Set-KxAge([string]$Path, [double]$Hours) {
  $t = (Get-Date).AddHours(-$Hours)
  [IO.File]::SetLastWriteTime($Path, $t)
}

# A child pwsh that is root without the permission-override capabilities, so the permission bits
# bind it as they bind an ordinary user (nobody cannot run the pwsh under /root).
function Invoke-KxUnprivileged([string]$Script) {
  $pwsh = Get-KxPwsh
  $f = Join-Path ([IO.Path]::GetTempPath()) ('kx-' + [guid]::NewGuid().ToString('N') + '.ps1')
  [IO.File]::WriteAllText($f, $Script)
  try { & setpriv '--bounding-set=-dac_override,-dac_read_search' -- $pwsh -NoProfile -NonInteractive -File $f }
  finally { Remove-Item -LiteralPath $f -Force }
}
