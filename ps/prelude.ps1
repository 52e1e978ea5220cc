# Common prelude of every script: quiet errors, arguments from KX_ARGS, one JSON result through Out-Json, shared helpers.
$ErrorActionPreference = 'SilentlyContinue'
$ProgressPreference = 'SilentlyContinue'
# A hidden process may have no console to set; the result stays exact anyway because Out-Json
# writes only ASCII.
try { [Console]::OutputEncoding = New-Object Text.UTF8Encoding $false } catch {}
$A = $null
if ($env:KX_ARGS) { try { $A = ConvertFrom-Json -InputObject $env:KX_ARGS -ErrorAction Stop } catch { $A = $null } }
# Windows PowerShell 5.1 serialises arrays as {"value":[...],"Count":n} while this type data is loaded.
if ($PSVersionTable.PSEdition -eq 'Desktop') { try { Remove-TypeData System.Array -ErrorAction Stop } catch {} }

function Out-Json($o) {
  $t = ConvertTo-Json -InputObject $o -Depth 8 -Compress
  if ($null -eq $t) { $t = 'null' }
  # \uXXXX for everything outside ASCII: stdout's code page can then never alter the text.
  $t = [regex]::Replace([string]$t, '[^\x00-\x7F]', [Text.RegularExpressions.MatchEvaluator]{ param($m) '\u{0:x4}' -f [int][char]$m.Value })
  if ($env:KX_OUT) {
    try { [IO.File]::WriteAllText($env:KX_OUT, $t, (New-Object Text.UTF8Encoding $false)) } catch {}
  } else {
    try { [Console]::Out.Write($t); [Console]::Out.Flush() } catch {}
  }
}

function To-Ms($dt) {
  try {
    if ($null -eq $dt) { return $null }
    if ($dt -is [DateTimeOffset]) { $d = $dt.UtcDateTime }
    elseif ($dt -is [datetime]) { $d = $dt.ToUniversalTime() }
    else {
      if ([string]::IsNullOrEmpty([string]$dt)) { return $null }
      $d = ([datetime]$dt).ToUniversalTime()
    }
    # Ticks exceed a double's exact range; decimal keeps the millisecond exact.
    return [long][math]::Floor(([decimal]($d.Ticks - 621355968000000000)) / 10000)
  } catch { return $null }
}
