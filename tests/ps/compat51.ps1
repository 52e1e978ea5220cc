# The Windows PowerShell 5.1 gate: finds syntax, parameters, commands and .NET APIs that 5.1 lacks,
# and C# that its C# 5 compiler would refuse. Dot-sourced by compat51.Tests.ps1.

# Parameters that only PowerShell 6+ has, by command.
$Kx7OnlyParameters = @{
  'ConvertTo-Json'    = @('AsArray', 'EnumsAsStrings', 'EscapeHandling')
  'ConvertFrom-Json'  = @('AsHashtable', 'Depth', 'NoEnumerate', 'DateKind')
  'Get-Content'       = @('AsByteStream')
  'Set-Content'       = @('AsByteStream')
  'Add-Content'       = @('AsByteStream')
  'ForEach-Object'    = @('Parallel', 'ThrottleLimit', 'TimeoutSeconds', 'AsJob', 'UseNewRunspace')
  'Start-Process'     = @('Environment')
  'Invoke-WebRequest' = @('SkipCertificateCheck', 'SkipHttpErrorCheck', 'MaximumRetryCount', 'RetryIntervalSec', 'SslProtocol',
    'Authentication', 'Token', 'AllowUnencryptedAuthentication', 'StatusCodeVariable', 'ResponseHeadersVariable', 'Resume',
    'CustomMethod', 'NoProxy', 'Form', 'PreserveAuthorizationOnRedirect', 'SkipHeaderValidation', 'ConnectionTimeoutSeconds',
    'OperationTimeoutSeconds', 'HttpVersion', 'AllowInsecureRedirect', 'PreserveHttpMethodOnRedirect', 'UnixSocket')
  'Invoke-RestMethod' = @('SkipCertificateCheck', 'SkipHttpErrorCheck', 'MaximumRetryCount', 'RetryIntervalSec', 'SslProtocol',
    'Authentication', 'Token', 'AllowUnencryptedAuthentication', 'StatusCodeVariable', 'ResponseHeadersVariable', 'Resume',
    'CustomMethod', 'NoProxy', 'Form', 'PreserveAuthorizationOnRedirect', 'SkipHeaderValidation', 'ConnectionTimeoutSeconds',
    'OperationTimeoutSeconds', 'HttpVersion', 'AllowInsecureRedirect', 'PreserveHttpMethodOnRedirect', 'UnixSocket',
    'FollowRelLink', 'MaximumFollowRelLink')
  'Test-Connection'   = @('TargetName', 'TimeoutSeconds', 'IPv4', 'IPv6', 'Ping', 'Repeat', 'Traceroute', 'MtuSize', 'TcpPort',
    'ResolveDestination', 'Detailed', 'MaxHops')
  'Get-Date'          = @('AsUTC', 'UnixTimeSeconds')
  'Join-Path'         = @('AdditionalChildPath')
  'Select-Object'     = @('SkipIndex')
  'Sort-Object'       = @('Top', 'Bottom', 'Stable')
  'Get-ChildItem'     = @('FollowSymlink')
  'Split-Path'        = @('Extension', 'LeafBase')
  'Start-Sleep'       = @('Duration')
  'Get-Random'        = @('Shuffle')
  'Select-String'     = @('Raw', 'NoEmphasis', 'Culture')
  'Measure-Object'    = @('AllStats', 'StandardDeviation')
  'Import-Module'     = @('UseWindowsPowerShell', 'SkipEditionCheck')
}
$KxAliases = @{ '%' = 'ForEach-Object'; 'foreach' = 'ForEach-Object'; 'iwr' = 'Invoke-WebRequest'; 'irm' = 'Invoke-RestMethod'
  'gc' = 'Get-Content'; 'sc' = 'Set-Content'; 'ac' = 'Add-Content'; 'gci' = 'Get-ChildItem'; 'ls' = 'Get-ChildItem'
  'dir' = 'Get-ChildItem'; 'select' = 'Select-Object'; 'sort' = 'Sort-Object'; 'sls' = 'Select-String'; 'measure' = 'Measure-Object'
  'sleep' = 'Start-Sleep'; 'start' = 'Start-Process'; 'saps' = 'Start-Process' }
$Kx7OnlyCommands = @('Get-Error', 'Join-String', 'Test-Json', 'Get-Uptime', 'ConvertFrom-Markdown', 'Show-Markdown',
  'Get-MarkdownOption', 'Set-MarkdownOption', 'Remove-Alias', 'Remove-Service', 'Get-ExperimentalFeature',
  'Enable-ExperimentalFeature', 'Disable-ExperimentalFeature', 'ConvertTo-CliXml', 'ConvertFrom-CliXml', 'Get-PSSubsystem',
  'Get-SecureRandom')
# Encodings that 5.1's -Encoding does not know.
$Kx7OnlyEncodings = @('utf8NoBOM', 'utf8BOM', 'ansi', 'latin1')
# .NET Core-only statics (Type::Member), types, and instance members.
$KxCoreStatics = @('IO.Path::GetRelativePath', 'IO.Path::Join', 'IO.Path::TrimEndingDirectorySeparator',
  'IO.Path::EndsInDirectorySeparator', 'IO.Path::Exists', 'Convert::ToHexString', 'Convert::ToHexStringLower', 'Convert::FromHexString',
  'IO.File::CreateSymbolicLink', 'IO.Directory::CreateSymbolicLink', 'IO.File::ResolveLinkTarget', 'IO.File::ReadAllTextAsync',
  'IO.File::WriteAllTextAsync', 'IO.File::ReadAllBytesAsync', 'IO.File::WriteAllBytesAsync', 'IO.File::ReadAllLinesAsync',
  'IO.File::AppendAllTextAsync', 'Math::Clamp', 'Environment::ProcessPath', 'Environment::ProcessId',
  'DateTime::UnixEpoch', 'DateTimeOffset::UnixEpoch', 'Text.Encoding::Latin1', 'Security.Cryptography.SHA256::HashData',
  'Security.Cryptography.SHA1::HashData', 'Security.Cryptography.MD5::HashData', 'Security.Cryptography.RandomNumberGenerator::GetBytes',
  'Security.Cryptography.RandomNumberGenerator::GetInt32', 'Security.Cryptography.RandomNumberGenerator::Fill',
  'OperatingSystem::IsWindows', 'OperatingSystem::IsLinux', 'Random::Shared', 'String::Create', 'Regex::Count',
  'Text.RegularExpressions.Regex::Count', 'GC::AllocateUninitializedArray')
$KxCoreTypes = @('IO.EnumerationOptions', 'IO.MatchType', 'IO.MatchCasing', 'HashCode', 'Range', 'Index', 'DateOnly', 'TimeOnly', 'Half',
  'Int128', 'UInt128', 'Text.Rune', 'Text.Json.JsonSerializer', 'Text.Json.JsonDocument', 'Text.Json.Nodes.JsonNode',
  'Management.Automation.PSStyle', 'MathF')
$KxCoreInstanceMembers = @('LinkTarget', 'ResolveLinkTarget', 'ReplaceLineEndings', 'CreateAsSymbolicLink', 'UnixFileMode')

function ConvertTo-KxTypeName([string]$n) {
  $n = $n.Trim('[', ']') -replace '^System\.', ''
  if ($n -ieq 'regex') { return 'Text.RegularExpressions.Regex' }
  if ($n -ieq 'string') { return 'String' }
  if ($n -ieq 'math') { return 'Math' }
  if ($n -ieq 'datetime') { return 'DateTime' }
  if ($n -ieq 'random') { return 'Random' }
  return $n
}

function Get-KxCommandName($cmdAst) {
  $n = $cmdAst.GetCommandName()
  if (-not $n) { return $null }
  if ($KxAliases.ContainsKey($n)) { return $KxAliases[$n] }
  return $n
}

# C# 6+ constructs that the C# 5 compiler of .NET Framework refuses.
$KxCSharpNewer = [ordered]@{
  'interpolated string'          = '\$@?"'
  'expression-bodied member'     = '(?m)^\s*((public|private|internal|protected|static|override|virtual|sealed|new)\s+)+[\w<>\[\],.]+\s+\w+\s*(\([^)]*\))?\s*=>'
  'null-conditional operator'    = '\?\.|\?\['
  'nameof'                       = '\bnameof\s*\('
  'out variable'                 = '\bout\s+(var|int|string|bool|long|IntPtr|uint)\s+\w+\s*[,)]'
  'auto-property initialiser'    = '\{\s*get;\s*(private\s+|protected\s+|internal\s+)?(set;\s*)?\}\s*='
  'pattern matching'             = '\bis\s+[A-Za-z_][\w.<>]*\s+[A-Za-z_]\w*\s*[)&|;]'
  'tuple'                        = '\(\s*(int|string|bool|long|double|var)\s+\w+\s*,\s*(int|string|bool|long|double)\s+\w+\s*\)\s*[\w=]'
  'using static'                 = '\busing\s+static\b'
  'default literal'              = '[=(,]\s*default\s*[;),]'
  'throw expression'             = '\?\?\s*throw\b'
}
function Find-KxCSharpProblems([string]$src) {
  # Comments and string contents can hold any text.
  $code = [regex]::Replace($src, '//[^\r\n]*|/\*[\s\S]*?\*/', '')
  $code = [regex]::Replace($code, '@"(?:[^"]|"")*"|"(?:[^"\\\r\n]|\\.)*"', '""')
  foreach ($k in $KxCSharpNewer.Keys) { if ($code -match $KxCSharpNewer[$k]) { "C# newer than 5: $k" } }
}

# The Add-Type sources in a script: a literal argument, or a variable assigned one literal.
function Get-KxAddTypeSources($ast) {
  $assigned = @{}
  foreach ($a in $ast.FindAll({ param($n) $n -is [System.Management.Automation.Language.AssignmentStatementAst] }, $true)) {
    if ($a.Left -is [System.Management.Automation.Language.VariableExpressionAst] -and $a.Right -is [System.Management.Automation.Language.CommandExpressionAst] -and
      $a.Right.Expression -is [System.Management.Automation.Language.StringConstantExpressionAst]) {
      $assigned[$a.Left.VariablePath.UserPath] = $a.Right.Expression.Value
    }
  }
  foreach ($c in $ast.FindAll({ param($n) $n -is [System.Management.Automation.Language.CommandAst] }, $true)) {
    if ((Get-KxCommandName $c) -ne 'Add-Type') { continue }
    $el = $c.CommandElements
    $named = @{}
    for ($i = 1; $i -lt $el.Count; $i++) {
      if ($el[$i] -is [System.Management.Automation.Language.CommandParameterAst]) {
        $p = $el[$i].ParameterName
        $arg = $el[$i].Argument
        if ($null -eq $arg -and $i + 1 -lt $el.Count -and -not ($el[$i + 1] -is [System.Management.Automation.Language.CommandParameterAst])) { $arg = $el[$i + 1]; $i++ }
        $named[$p] = $arg
      }
    }
    $value = {
      param($a)
      if ($null -eq $a) { return $null }
      if ($a -is [System.Management.Automation.Language.StringConstantExpressionAst]) { return $a.Value }
      if ($a -is [System.Management.Automation.Language.VariableExpressionAst] -and $assigned.ContainsKey($a.VariablePath.UserPath)) { return $assigned[$a.VariablePath.UserPath] }
      return $null
    }
    $keys = @($named.Keys)
    $td = $keys | Where-Object { 'TypeDefinition' -like "$_*" } | Select-Object -First 1
    $md = $keys | Where-Object { 'MemberDefinition' -like "$_*" } | Select-Object -First 1
    if (-not $td -and -not $md) { continue }  # -AssemblyName loads, it does not compile
    $r = [ordered]@{ Line = $c.Extent.StartLineNumber; Kind = if ($td) { 'TypeDefinition' } else { 'MemberDefinition' } }
    $r.Source = & $value $named[$(if ($td) { $td } else { $md })]
    $nm = $keys | Where-Object { 'Name' -eq $_ } | Select-Object -First 1
    $ns = $keys | Where-Object { 'Namespace' -like "$_*" -and $_.Length -ge 2 } | Select-Object -First 1
    $r.Name = if ($nm) { & $value $named[$nm] } else { $null }
    $r.Namespace = if ($ns) { & $value $named[$ns] } else { $null }
    [pscustomobject]$r
  }
}

# Every problem found in one script text, as lines "line N: what".
function Find-Kx51Problems([string]$Text) {
  $tokens = $null; $errors = $null
  $ast = [System.Management.Automation.Language.Parser]::ParseInput($Text, [ref]$tokens, [ref]$errors)
  foreach ($e in $errors) { "line $($e.Extent.StartLineNumber): syntax error: $($e.Message)" }
  $L = [System.Management.Automation.Language.TokenKind]

  foreach ($t in $tokens) {
    $ln = $t.Extent.StartLineNumber
    if ($t.Kind -eq $L::Number) {
      $x = $t.Text
      if ($x -match '^[+-]?0[bB]') { "line ${ln}: binary literal $x"; continue }
      $rest = if ($x -match '^[+-]?0[xX]') { $x -replace '^[+-]?0[xX][0-9a-fA-F]+', '' } else { $x -replace '^[+-]?[0-9]*\.?[0-9]*([eE][+-]?[0-9]+)?', '' }
      if ($rest -notmatch '^(?i)(l|d)?(kb|mb|gb|tb|pb)?$') { "line ${ln}: numeric suffix in $x" }
    }
    if ($t -is [System.Management.Automation.Language.StringExpandableToken] -or ($t.Kind -eq $L::HereStringExpandable)) {
      if ($t.Text -match '(^|[^`])(``)*`(u\{|e)') { "line ${ln}: escape that 5.1 lacks in $($t.Text)" }
    }
    if ($t.Kind -eq $L::AndAnd -or $t.Kind -eq $L::OrOr) { "line ${ln}: pipeline chain operator $($t.Text)" }
    if ($t.Kind -eq $L::QuestionQuestion -or $t.Kind -eq $L::QuestionQuestionEquals) { "line ${ln}: null-coalescing $($t.Text)" }
    if ($t.Kind -eq $L::QuestionDot -or $t.Kind -eq $L::QuestionLBracket) { "line ${ln}: null-conditional $($t.Text)" }
    if ($t.Kind -eq $L::Clean) { "line ${ln}: clean block" }
  }
  if ($null -eq $ast) { return }

  $staticSet = New-Object 'System.Collections.Generic.HashSet[string]' ([StringComparer]::OrdinalIgnoreCase)
  foreach ($x in $KxCoreStatics) { $null = $staticSet.Add($x) }
  $typeSet = New-Object 'System.Collections.Generic.HashSet[string]' ([StringComparer]::OrdinalIgnoreCase)
  foreach ($x in $KxCoreTypes) { $null = $typeSet.Add($x) }
  $NS = 'System.Management.Automation.Language.'

  foreach ($n in $ast.FindAll({ $true }, $true)) {
    $ln = $n.Extent.StartLineNumber
    $type = $n.GetType().Name
    if ($type -eq 'TernaryExpressionAst') { "line ${ln}: ternary operator" }
    elseif ($type -eq 'PipelineChainAst') { "line ${ln}: pipeline chain" }
    elseif ($type -eq 'PipelineAst') { if ($n.Background) { "line ${ln}: background pipeline (&)" } }
    elseif ($type -eq 'ScriptBlockAst') { if ($null -ne $n.CleanBlock) { "line ${ln}: clean block" } }
    elseif ($type -eq 'VariableExpressionAst') {
      if (@('IsWindows', 'IsLinux', 'IsMacOS', 'IsCoreCLR') -contains $n.VariablePath.UserPath) { "line ${ln}: `$$($n.VariablePath.UserPath) (5.1 lacks it)" }
    }
    elseif ($type -eq 'BinaryExpressionAst') {
      if (@('Ireplace', 'Creplace', 'Replace') -contains [string]$n.Operator) {
        $r = $n.Right
        $sb = ($r -is [System.Management.Automation.Language.ScriptBlockExpressionAst])
        if ($r -is [System.Management.Automation.Language.ArrayLiteralAst]) {
          foreach ($el in $r.Elements) { if ($el -is [System.Management.Automation.Language.ScriptBlockExpressionAst]) { $sb = $true } }
        }
        if ($sb) { "line ${ln}: -replace with a script block" }
      }
    }
    elseif ($type -eq 'MemberExpressionAst' -or $type -eq 'InvokeMemberExpressionAst') {
      if ($n.NullConditional) { "line ${ln}: null-conditional member access" }
      if ($type -eq 'InvokeMemberExpressionAst' -and $n.GenericTypeArguments.Count -gt 0) { "line ${ln}: generic method call syntax" }
      $member = if ($n.Member -is [System.Management.Automation.Language.StringConstantExpressionAst]) { $n.Member.Value } else { $null }
      if ($member) {
        if ($n.Static -and $n.Expression -is [System.Management.Automation.Language.TypeExpressionAst]) {
          $key = (ConvertTo-KxTypeName $n.Expression.TypeName.FullName) + '::' + $member
          if ($staticSet.Contains($key)) { "line ${ln}: .NET Core-only API [$key]" }
        } elseif (-not $n.Static -and ($KxCoreInstanceMembers -contains $member)) { "line ${ln}: .NET Core-only member .$member" }
        # 5.1 turns a text separator into char[] and splits on every character of it.
        if ($type -eq 'InvokeMemberExpressionAst' -and $member -eq 'Split' -and $n.Arguments.Count -ge 1 -and
          $n.Arguments[0] -is [System.Management.Automation.Language.StringConstantExpressionAst] -and $n.Arguments[0].Value.Length -gt 1) {
          "line ${ln}: .Split('$($n.Arguments[0].Value)') splits on each character in 5.1"
        }
      }
    }
    elseif ($type -eq 'TypeExpressionAst' -or $type -eq 'TypeConstraintAst') {
      $tn = ConvertTo-KxTypeName $n.TypeName.FullName
      if ($typeSet.Contains($tn)) { "line ${ln}: .NET Core-only type [$tn]" }
    }
    elseif ($type -eq 'CommandAst') {
      $name = Get-KxCommandName $n
      if (-not $name) { continue }
      if ($Kx7OnlyCommands -contains $name) { "line ${ln}: command $name (5.1 lacks it)" }
      $elements = $n.CommandElements
      $bad = $Kx7OnlyParameters[$name]
      $hasBasic = $false
      $positional = 0
      for ($i = 1; $i -lt $elements.Count; $i++) {
        $p = $elements[$i]
        if (-not ($p -is [System.Management.Automation.Language.CommandParameterAst])) { $positional++; continue }
        $pn = $p.ParameterName
        if ($pn -ieq 'UseBasicParsing') { $hasBasic = $true }
        # Parameters may be abbreviated: a prefix of three or more letters of a 7-only name counts as it.
        foreach ($b in @($bad)) { if ($b -and ($b -ieq $pn -or ($pn.Length -ge 3 -and $b -like "$pn*"))) { "line ${ln}: $name -$pn (5.1 lacks it)" } }
        if ($pn -ieq 'Encoding') {
          $v = if ($p.Argument) { $p.Argument } elseif ($i + 1 -lt $elements.Count) { $elements[$i + 1] } else { $null }
          if ($v -is [System.Management.Automation.Language.StringConstantExpressionAst] -and ($Kx7OnlyEncodings -contains $v.Value)) { "line ${ln}: $name -Encoding $($v.Value) (5.1 lacks it)" }
        }
        if ($null -eq $p.Argument -and $i + 1 -lt $elements.Count -and -not ($elements[$i + 1] -is [System.Management.Automation.Language.CommandParameterAst])) {
          # The next element is this parameter's value unless the parameter is a switch; count it as
          # positional only for Join-Path, which has no switches.
          if ($name -ne 'Join-Path') { $i++ }
        }
      }
      if (($name -eq 'Invoke-WebRequest' -or $name -eq 'Invoke-RestMethod') -and -not $hasBasic) {
        "line ${ln}: $name without -UseBasicParsing (5.1 then needs the IE engine)"
      }
      if ($name -eq 'Join-Path' -and $positional -gt 2) { "line ${ln}: Join-Path with more than two parts" }
    }
  }

  foreach ($s in @(Get-KxAddTypeSources $ast)) {
    if ($null -eq $s.Source) { "line $($s.Line): Add-Type source is not a literal, so it cannot be checked"; continue }
    foreach ($p in @(Find-KxCSharpProblems $s.Source)) { "line $($s.Line): $p" }
  }
}
