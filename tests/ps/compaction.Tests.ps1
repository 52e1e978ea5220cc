# The compaction the build applies to the prelude and every script before embedding them
# (cmake/compact_powershell.cmake): exact results on tricky snippets, and on every shipped text the
# proof that PowerShell reads the same program (same tokens once comments and repeated line ends
# are set aside, every string and here-string byte for byte).
BeforeDiscovery {
  # Lines joined with LF, each ended by one: the snippets below read line by line.
  function L { ($args -join "`n") + "`n" }
  $shipped = @(Get-ChildItem -LiteralPath (Join-Path $PSScriptRoot '../../ps') -Filter '*.ps1' | Sort-Object Name |
      ForEach-Object { @{ file = $_.Name } })
}

BeforeAll {
  . (Join-Path $PSScriptRoot 'helpers.ps1')
  $tool = Join-Path $KxRoot 'cmake/compact_powershell.cmake'

  function Invoke-KxCompact([string]$Text) {
    $in = Join-Path $TestDrive ('in-' + [guid]::NewGuid().ToString('N') + '.ps1')
    $out = "$in.out"
    [IO.File]::WriteAllText($in, $Text, (New-Object Text.UTF8Encoding $false))
    $log = & cmake "-DIN=$in" "-DOUT=$out" -P $tool 2>&1
    if ($LASTEXITCODE -ne 0) { throw "compactor failed: $log" }
    [IO.File]::ReadAllText($out, (New-Object Text.UTF8Encoding $false))
  }

  # What PowerShell's parser makes of a text, comments aside and runs of line ends taken as one:
  # the tokens that decide what runs, each with its kind, flags and exact text (so a string or
  # here-string whose content changed differs), plus the number of parse errors.
  function Get-KxTokenSignature([string]$Text) {
    $tokens = $null; $errors = $null
    $null = [System.Management.Automation.Language.Parser]::ParseInput($Text, [ref]$tokens, [ref]$errors)
    $sig = New-Object System.Collections.Generic.List[string]
    foreach ($t in $tokens) {
      if ($t.Kind -eq 'Comment') { continue }
      if ($t.Kind -eq 'NewLine') {
        if ($sig.Count -gt 0 -and $sig[$sig.Count - 1] -eq 'NewLine') { continue }
        $sig.Add('NewLine'); continue
      }
      $sig.Add("$($t.Kind) $($t.TokenFlags) $($t.Text)")
    }
    [pscustomobject]@{ Errors = $errors.Count; Tokens = ($sig -join "`n") }
  }
}

Describe 'Compaction of tricky snippets' {
  It '<case>' -TestCases @(
    @{ case = 'first comment line kept; other comment lines, blank lines and indentation dropped'
      in = (L '# Purpose of the script.' '# more about it' '' '  $a = 1' '    # indented comment' '  if ($a) {' '' '    $b = 2' '  }')
      out = (L '# Purpose of the script.' '$a = 1' 'if ($a) {' '$b = 2' '}') }
    @{ case = 'a single-quoted here-string keeps its # lines, blank lines and indentation'
      in = (L '# P' '  $s = @''' '  # not a comment' '' '    indented' '''@' '  $t = 1')
      out = (L '# P' '$s = @''' '  # not a comment' '' '    indented' '''@' '$t = 1') }
    @{ case = 'a double-quoted here-string with a subexpression and a quote-at line inside'
      in = (L '# P' '    $s = @"' '  # x $(1 + 2) "@ not the end' '    "quoted"' '"@ + ''x''' '    # after')
      out = (L '# P' '$s = @"' '  # x $(1 + 2) "@ not the end' '    "quoted"' '"@ + ''x''') }
    @{ case = 'an Add-Type C# source keeps its comments and #pragma'
      in = (L '# P' '  Add-Type -TypeDefinition @''' '  public class A {' '    // a C# comment' '#pragma warning disable 1591' '    public int B;' '  }' '''@' '  # done')
      out = (L '# P' 'Add-Type -TypeDefinition @''' '  public class A {' '    // a C# comment' '#pragma warning disable 1591' '    public int B;' '  }' '''@') }
    @{ case = 'a # inside strings is not a comment'
      in = (L '# P' '  $x = ''#''' '  $y = "a # b"' '  $z = "`"#"' '  # gone')
      out = (L '# P' '$x = ''#''' '$y = "a # b"' '$z = "`"#"') }
    @{ case = 'a # inside a bare word is not a comment, so the quote after it opens a string'
      in = (L '# P' '  Write-Output a#b ''c' '  # inside' '  d''' '  # gone')
      out = (L '# P' 'Write-Output a#b ''c' '  # inside' '  d''') }
    @{ case = 'a multi-line single-quoted string with doubled quotes keeps its lines'
      in = (L '# P' '  $m = ''it''''s' '    # two' '' '  three''' '  $n = 1')
      out = (L '# P' '$m = ''it''''s' '    # two' '' '  three''' '$n = 1') }
    @{ case = 'a multi-line double-quoted string with escaped and doubled quotes keeps its lines'
      in = (L '# P' '  $m = "a `" b "" c' '    # in' '  d"' '  # gone')
      out = (L '# P' '$m = "a `" b "" c' '    # in' '  d"') }
    @{ case = 'quotes inside a subexpression of a string do not end it'
      in = (L '# P' '  $s = "x $("y" + '')'') z' '    # in' '  w"' '  $t = 2')
      out = (L '# P' '$s = "x $("y" + '')'') z' '    # in' '  w"' '$t = 2') }
    @{ case = 'typographic quotes open and close strings as PowerShell reads them'
      in = (L '# P' "  `$s = $([char]0x2018)it$([char]0x2019)$([char]0x2019)s" '    # in' "  $([char]0x201B)" "  `$d = $([char]0x201C)a" '    # in' "$([char]0x201D)" '  # gone')
      out = (L '# P' "`$s = $([char]0x2018)it$([char]0x2019)$([char]0x2019)s" '    # in' "  $([char]0x201B)" "`$d = $([char]0x201C)a" '    # in' "$([char]0x201D)") }
    @{ case = 'block comments on lines of their own are dropped, a quote inside them opens nothing'
      in = (L '# P' '  <#' '  .SYNOPSIS it''s' '  #>' '  $a = 1' '  <# one line #>' '  $b = 2')
      out = (L '# P' '$a = 1' '$b = 2') }
    @{ case = 'a block comment that shares its last line with code stays'
      in = (L '# P' '  <# a' '  b #> $a = 1' '  <# c #> $b = 2' '  <# d #> $c = 3 #>')
      out = (L '# P' '<# a' '  b #> $a = 1' '<# c #> $b = 2' '<# d #> $c = 3 #>') }
    @{ case = 'backtick continuations: the next line loses its indentation but is never dropped'
      in = (L '# P' '  Get-Thing `' '      -A 1 `' '      -B ''#''' '  Get-Other `' '' '  -C 2' '  Get-Last `' '    # part of the statement' '  -D 3')
      out = (L '# P' 'Get-Thing `' '-A 1 `' '-B ''#''' 'Get-Other `' '' '-C 2' 'Get-Last `' '# part of the statement' '-D 3') }
    @{ case = 'an escaped quote outside strings opens nothing'
      in = (L '# P' '  Write-Output `''' '  # gone' '  Write-Output `"x' '  # gone too')
      out = (L '# P' 'Write-Output `''' 'Write-Output `"x') }
    @{ case = '#requires stays'
      in = (L '# P' '  #Requires -Version 5.1' '  #requires -Modules X' '  #required not a directive')
      out = (L '# P' '#Requires -Version 5.1' '#requires -Modules X') }
    @{ case = 'a braced variable name with a quote in it'
      in = (L '# P' '  ${a''b} = 1' '  # gone' '  "${c"d}"')
      out = (L '# P' '${a''b} = 1' '"${c"d}"') }
    @{ case = 'a last line without a line end'
      in = "# P`n  `$a = 1"
      out = "# P`n`$a = 1" }
  ) {
    $got = Invoke-KxCompact $in
    $got | Should -BeExactly $out
    # And PowerShell agrees that nothing but comments and layout changed.
    $before = Get-KxTokenSignature $in
    $after = Get-KxTokenSignature $got
    $after.Errors | Should -Be $before.Errors
    $after.Tokens | Should -BeExactly $before.Tokens
  }

  # CMake reads text without its carriage returns, which would change a here-string silently.
  It 'refuses a text with a carriage return instead of changing its bytes' {
    { Invoke-KxCompact "# P`r`n`$a = @'`r`n  x`r`n'@`r`n" } | Should -Throw '*carriage return*'
  }
}

Describe 'Every shipped text after compaction' {
  It '<file>: parses clean and reads as the same program, strings and here-strings byte for byte' -TestCases $shipped {
    $original = [IO.File]::ReadAllText((Join-Path $KxPsDir $file))
    $compact = [IO.File]::ReadAllText((Join-Path (Get-KxShippedDir) $file))
    $before = Get-KxTokenSignature $original
    $after = Get-KxTokenSignature $compact
    $after.Errors | Should -Be 0
    $after.Tokens | Should -BeExactly $before.Tokens
  }

  It '<file>: keeps its first line, and loses every other comment line, blank line and indentation' -TestCases $shipped {
    $original = [IO.File]::ReadAllText((Join-Path $KxPsDir $file))
    $compact = [IO.File]::ReadAllText((Join-Path (Get-KxShippedDir) $file))
    ($compact -split "`n")[0] | Should -BeExactly (($original -split "`n")[0])
    $tokens = $null; $errors = $null
    $null = [System.Management.Automation.Language.Parser]::ParseInput($compact, [ref]$tokens, [ref]$errors)
    # A token that begins a line (not one inside a string or here-string, which are single tokens)
    # starts in its first column, and is no comment, except on the first line or after a continuation.
    $lineStart = $true
    $left = New-Object System.Collections.Generic.List[string]
    foreach ($t in $tokens) {
      if ($t.Kind -eq 'EndOfInput') { break }
      if ($lineStart -and $t.Extent.StartLineNumber -gt 1) {
        if ($t.Kind -eq 'NewLine') { $left.Add("line $($t.Extent.StartLineNumber): blank") }
        elseif ($t.Extent.StartColumnNumber -ne 1) { $left.Add("line $($t.Extent.StartLineNumber): indented") }
        elseif ($t.Kind -eq 'Comment' -and $t.Text -notmatch '^#requires\s') { $left.Add("line $($t.Extent.StartLineNumber): comment") }
      }
      $lineStart = $t.Kind -eq 'NewLine'
    }
    $left | Should -BeNullOrEmpty
    $compact.Length | Should -BeLessThan $original.Length
  }
}
