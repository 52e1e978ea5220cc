BeforeDiscovery {
  $psDir = Join-Path $PSScriptRoot '../../ps'
  $scripts = @(Get-ChildItem -LiteralPath $psDir -Filter '*.ps1' | Where-Object { $_.BaseName -ne 'prelude' } |
      Sort-Object Name | ForEach-Object { @{ name = $_.BaseName } })
}

BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  . (Join-Path $PSScriptRoot 'compat51.ps1')
}

Describe 'The 5.1 gate rejects what 5.1 lacks' {
  It 'rejects <what>' -TestCases @(
    @{ what = 'a ternary'; code = '$x = $a ? 1 : 2'; expect = 'ternary' }
    @{ what = 'null-coalescing'; code = '$x = $a ?? 1'; expect = 'null-coalescing' }
    @{ what = 'null-coalescing assignment'; code = '$x ??= 1'; expect = 'null-coalescing' }
    @{ what = 'null-conditional member'; code = '$n = ${a}?.Name'; expect = 'null-conditional' }
    @{ what = 'null-conditional index'; code = '$n = ${a}?[0]'; expect = 'null-conditional' }
    @{ what = 'a pipeline chain'; code = 'Get-Item x && Write-Output y'; expect = 'pipeline chain' }
    @{ what = 'an or-chain'; code = 'Get-Item x || Write-Output y'; expect = 'pipeline chain' }
    @{ what = 'a background pipeline'; code = 'Start-Sleep 1 &'; expect = 'background' }
    @{ what = 'a clean block'; code = 'function f { process { 1 } clean { 2 } }'; expect = 'clean block' }
    @{ what = 'a unicode escape'; code = '$s = "a`u{2713}"'; expect = 'escape' }
    @{ what = 'an escape char'; code = '$s = "`e[0m"'; expect = 'escape' }
    @{ what = 'a script-block -replace'; code = '$s = "ab" -replace "a", { $_.Value.ToUpper() }'; expect = 'script block' }
    @{ what = 'a numeric suffix'; code = '$n = 10u'; expect = 'numeric suffix' }
    @{ what = 'a short suffix'; code = '$n = 0x10s'; expect = 'numeric suffix' }
    @{ what = 'a bigint suffix'; code = '$n = 5n'; expect = 'numeric suffix' }
    @{ what = 'a binary literal'; code = '$n = 0b101'; expect = 'binary literal' }
    @{ what = '$IsWindows'; code = 'if ($IsWindows) { 1 }'; expect = 'IsWindows' }
    @{ what = 'ConvertTo-Json -AsArray'; code = 'ConvertTo-Json -InputObject 1 -AsArray'; expect = 'AsArray' }
    @{ what = 'ConvertTo-Json -EscapeHandling'; code = 'ConvertTo-Json -InputObject 1 -EscapeHandling EscapeNonAscii'; expect = 'EscapeHandling' }
    @{ what = 'ConvertFrom-Json -AsHashtable'; code = '$x = "{}" | ConvertFrom-Json -AsHashtable'; expect = 'AsHashtable' }
    @{ what = 'ConvertFrom-Json -Depth'; code = '$x = ConvertFrom-Json -InputObject "{}" -Depth 3'; expect = 'Depth' }
    @{ what = '-AsByteStream'; code = 'Get-Content x -AsByteStream'; expect = 'AsByteStream' }
    @{ what = 'ForEach-Object -Parallel via %'; code = '1..3 | % -Parallel { $_ }'; expect = 'Parallel' }
    @{ what = 'Start-Process -Environment'; code = 'Start-Process a -Environment @{ X = 1 }'; expect = 'Environment' }
    @{ what = 'Invoke-WebRequest -SkipCertificateCheck'; code = 'Invoke-WebRequest https://x -UseBasicParsing -SkipCertificateCheck'; expect = 'SkipCertificateCheck' }
    @{ what = 'an abbreviated 7-only parameter'; code = 'Invoke-RestMethod https://x -UseBasicParsing -SkipHttp'; expect = 'SkipHttp' }
    @{ what = 'a web call without -UseBasicParsing'; code = 'iwr https://x'; expect = 'UseBasicParsing' }
    @{ what = 'Test-Connection -TargetName'; code = 'Test-Connection -TargetName x -IPv4'; expect = 'TargetName' }
    @{ what = 'Get-Date -AsUTC'; code = 'Get-Date -AsUTC'; expect = 'AsUTC' }
    @{ what = 'Get-Date -UnixTimeSeconds'; code = 'Get-Date -UnixTimeSeconds 0'; expect = 'UnixTimeSeconds' }
    @{ what = 'Join-Path -AdditionalChildPath'; code = 'Join-Path a b -AdditionalChildPath c'; expect = 'AdditionalChildPath' }
    @{ what = 'Join-Path with three parts'; code = 'Join-Path a b c'; expect = 'more than two' }
    @{ what = 'Select-Object -SkipIndex'; code = '1,2 | Select-Object -SkipIndex 0'; expect = 'SkipIndex' }
    @{ what = 'Sort-Object -Top'; code = '1,2 | sort -Top 1'; expect = 'Top' }
    @{ what = 'Set-Content -Encoding utf8NoBOM'; code = 'Set-Content x -Value 1 -Encoding utf8NoBOM'; expect = 'utf8NoBOM' }
    @{ what = 'Get-Error'; code = 'Get-Error'; expect = 'Get-Error' }
    @{ what = 'Join-String'; code = '1,2 | Join-String'; expect = 'Join-String' }
    @{ what = 'Test-Json'; code = 'Test-Json "{}"'; expect = 'Test-Json' }
    @{ what = 'Get-Uptime'; code = 'Get-Uptime'; expect = 'Get-Uptime' }
    @{ what = '[IO.Path]::GetRelativePath'; code = '[IO.Path]::GetRelativePath("a", "b")'; expect = 'GetRelativePath' }
    @{ what = '[System.Convert]::ToHexString'; code = '[System.Convert]::ToHexString([byte[]](1))'; expect = 'ToHexString' }
    @{ what = '.LinkTarget'; code = '(Get-Item x).LinkTarget'; expect = 'LinkTarget' }
    @{ what = '[IO.EnumerationOptions]'; code = '$o = New-Object IO.EnumerationOptions; $t = [System.IO.EnumerationOptions]'; expect = 'EnumerationOptions' }
    @{ what = '[Math]::Clamp'; code = '[math]::Clamp(5, 1, 3)'; expect = 'Clamp' }
    @{ what = 'a multi-character Split'; code = '"a, b".Split(", ")'; expect = 'Split' }
    @{ what = 'generic method call syntax'; code = '$l.Method[int]()'; expect = 'generic method' }
    @{ what = 'a syntax error'; code = 'function f( {'; expect = 'syntax error' }
    @{ what = 'an interpolated C# string'; code = 'Add-Type -TypeDefinition ''public class K1 { public static string F(int x) { return $"v{x}"; } }'''; expect = 'interpolated' }
    @{ what = 'a C# expression-bodied member'; code = "Add-Type -TypeDefinition @'`npublic class K2 {`n  public static int F() => 1;`n}`n'@"; expect = 'expression-bodied' }
    @{ what = 'C# nameof'; code = "`$src = @'`npublic class K3 { public static string F() { return nameof(F); } }`n'@`nAdd-Type -TypeDefinition `$src"; expect = 'nameof' }
    @{ what = 'C# out var'; code = 'Add-Type -TypeDefinition ''public class K4 { public static int F(string s) { int.TryParse(s, out var n); return n; } }'''; expect = 'out variable' }
    @{ what = 'a C# auto-property initialiser'; code = 'Add-Type -TypeDefinition ''public class K5 { public int X { get; set; } = 3; }'''; expect = 'auto-property' }
    @{ what = 'C# null-conditional'; code = 'Add-Type -TypeDefinition ''public class K6 { public static int F(string s) { return s?.Length ?? 0; } }'''; expect = 'null-conditional' }
    @{ what = 'an Add-Type source built at run time'; code = 'Add-Type -TypeDefinition ("public class " + $n + " {}")'; expect = 'not a literal' }
  ) {
    $p = @(Find-Kx51Problems $code)
    $p.Count | Should -BeGreaterThan 0 -Because "[$code] must be rejected"
    ($p -join "`n") | Should -Match ([regex]::Escape($expect))
  }

  It 'accepts valid 5.1 code: <what>' -TestCases @(
    @{ what = 'if/else as an expression'; code = '$x = if ($a) { 1 } else { 2 }' }
    @{ what = 'the -and and -or operators'; code = 'if ($a -and $b -or -not $c) { 1 }' }
    @{ what = 'redirection and call operator'; code = '& powercfg.exe /getactivescheme 2>$null | Out-Null' }
    @{ what = 'static calls that 5.1 has'; code = '[IO.Path]::Combine("a", "b"); [Convert]::ToBase64String([byte[]](1)); [math]::Round(2.5)' }
    @{ what = 'the edition test'; code = 'if ($PSVersionTable.PSEdition -eq "Desktop") { Remove-TypeData System.Array }' }
    @{ what = 'ConvertTo-Json as the prelude uses it'; code = 'ConvertTo-Json -InputObject $o -Depth 8 -Compress' }
    @{ what = 'a web call with -UseBasicParsing'; code = 'Invoke-WebRequest -Uri https://x -UseBasicParsing -TimeoutSec 10 -Method Post' }
    @{ what = 'escapes 5.1 has'; code = '$s = "tab`t nl`n bt``e"' }
    @{ what = 'numbers 5.1 reads'; code = '$n = 1kb + 0x1F + 2l + 3.5d + 1e3 + 0.5 + 10MB' }
    @{ what = 'single-character Split and -split'; code = '"a,b".Split(","); "a, b" -split ", "' }
    @{ what = 'a regex replace with a MatchEvaluator'; code = '[regex]::Replace("a", "a", [Text.RegularExpressions.MatchEvaluator]{ param($m) "b" })' }
    @{ what = '-replace with a text'; code = '$s = "ab" -replace "a", "b"' }
    @{ what = 'Join-Path with two parts'; code = 'Join-Path $env:TEMP "x.txt"' }
    @{ what = 'Sort-Object with a key and -Descending'; code = '$l | Sort-Object { $_.Length } -Descending' }
    @{ what = 'null-safe access the 5.1 way'; code = 'if ($null -ne $a) { $n = $a.Name }' }
    @{ what = 'C# 5 with a lambda and P/Invoke'; code = "Add-Type -TypeDefinition @'`nusing System; using System.Linq; using System.Runtime.InteropServices;`nnamespace KxOk { public static class G {`n  [DllImport(""shell32.dll"")] public static extern void SHChangeNotify(int e, uint f, IntPtr a, IntPtr b);`n  public static int Count(int[] a) { return a.Count(x => x > 1); }`n  public static string Name { get { return ""=> in a string""; } }`n} }`n'@" }
    @{ what = 'Add-Type of an assembly'; code = 'Add-Type -AssemblyName System.Drawing' }
  ) {
    $p = @(Find-Kx51Problems $code)
    $p | Should -BeNullOrEmpty -Because "[$code] is valid 5.1"
  }
}

Describe 'Shipped scripts pass the 5.1 gate' {
  It '<name>: prelude + CR LF + body parses clean for 5.1' -TestCases $scripts {
    $text = Get-KxShippedText -Name $name
    $p = @(Find-Kx51Problems $text)
    $p | Should -BeNullOrEmpty
  }

  It '<name>: first line states its purpose in a comment' -TestCases $scripts {
    $first = ([IO.File]::ReadAllLines((Join-Path $KxPsDir "$name.ps1")))[0]
    $first | Should -Match '^# \S.{10,}'
  }

  It '<name>: every Add-Type source compiles' -TestCases $scripts {
    $tokens = $null; $errors = $null
    $ast = [System.Management.Automation.Language.Parser]::ParseInput((Get-KxShippedText -Name $name), [ref]$tokens, [ref]$errors)
    foreach ($s in @(Get-KxAddTypeSources $ast)) {
      $id = [guid]::NewGuid().ToString('N')
      $dll = Join-Path $TestDrive "$name-$id.dll"
      # A namespace of its own: Add-Type refuses a type name that an earlier test's run of the script
      # already loaded into this process.
      if ($s.Kind -eq 'TypeDefinition') { Add-Type -TypeDefinition "namespace KxCompile$id {`n$($s.Source)`n}" -OutputAssembly $dll -OutputType Library }
      else { Add-Type -Namespace ((@("KxCompile$id", $s.Namespace) | Where-Object { $_ }) -join '.') -Name $s.Name -MemberDefinition $s.Source -OutputAssembly $dll -OutputType Library }
      Test-Path $dll | Should -BeTrue
    }
  }

  It 'the prelude alone passes too, and its first line is a comment' {
    $text = [IO.File]::ReadAllText((Join-Path $KxPsDir 'prelude.ps1'))
    @(Find-Kx51Problems $text) | Should -BeNullOrEmpty
    $text | Should -Match '^# \S'
  }
}
