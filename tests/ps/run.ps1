# Runs every Pester file of the PowerShell layer; the last line is "N passed, N failed".
$ErrorActionPreference = 'Stop'
$root = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
Import-Module (Join-Path $root '.deps/pester/5.7.1/Pester.psd1') -Force
$cfg = New-PesterConfiguration
# Arguments naming test files run just those files (ctest runs one file a test, so two run at
# once); any other argument filters tests by their full name.
$files = @($args | Where-Object { "$_" -like '*.Tests.ps1' })
$names = @($args | Where-Object { "$_" -notlike '*.Tests.ps1' })
if ($files.Count -gt 0) { $cfg.Run.Path = [string[]]$files } else { $cfg.Run.Path = $PSScriptRoot }
$cfg.Run.PassThru = $true
$cfg.Output.Verbosity = 'Normal'
if ($names.Count -gt 0) { $cfg.Filter.FullName = [string[]]$names }
$r = Invoke-Pester -Configuration $cfg
# A block whose set-up failed leaves its tests uncounted; report them as failures.
$failed = $r.FailedCount + $r.FailedBlocksCount + $r.FailedContainersCount
[Console]::Out.WriteLine("$($r.PassedCount) passed, $failed failed")
if ($failed -gt 0 -or $r.PassedCount -eq 0) { exit 1 }
exit 0
