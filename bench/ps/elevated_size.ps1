# Length of the encoded command of each elevated script (prelude included), against the 30000-character
# limit of the packed launch. Compresses with .NET's smallest-size gzip, which the host's compressor at
# its highest level matches or beats, so the figures are an upper bound.
# Usage: pwsh -NoProfile -File bench/ps/elevated_size.ps1
$ErrorActionPreference = 'Stop'
$root = (Resolve-Path (Join-Path $PSScriptRoot '../..')).Path
$prelude = [IO.File]::ReadAllText((Join-Path $root 'ps/prelude.ps1'))
# The scripts that run through the elevated launch (some also run without it).
$elevated = @('junk_clean_admin', 'startup_set', 'dns_block', 'disk_trim', 'optimize')
$rows = foreach ($name in $elevated) {
  $f = Join-Path $root "ps/$name.ps1"
  if (-not (Test-Path $f)) { continue }
  # A long argument and result path, as a user with a long name and a large change list would give.
  $argsJson = '{"changes":[' + ((1..20 | ForEach-Object { '{"loc":"HKLM_Run","name":"Program ' + $_ + '","enable":false}' }) -join ',') + ']}'
  $outPath = 'C:\Users\nombre.de.usuario.largo\AppData\Local\Vorquel.Mantenimiento\tmp\' + $name + '-1718000000000.out.json'
  $full = "`$env:KX_ARGS = '" + $argsJson.Replace("'", "''") + "'`r`n`$env:KX_OUT = '" + $outPath + "'`r`n" + $prelude + "`r`n" + [IO.File]::ReadAllText($f)
  $ms = New-Object IO.MemoryStream
  $gz = New-Object IO.Compression.GZipStream($ms, [IO.Compression.CompressionLevel]::SmallestSize, $true)
  $bytes = [Text.Encoding]::UTF8.GetBytes($full); $gz.Write($bytes, 0, $bytes.Length); $gz.Dispose()
  $p = [Convert]::ToBase64String($ms.ToArray())
  $boot = "`$b=[Convert]::FromBase64String('" + $p + "');`$m=New-Object IO.MemoryStream(,`$b);`$z=New-Object IO.Compression.GZipStream(`$m,[IO.Compression.CompressionMode]::Decompress);`$r=New-Object IO.StreamReader(`$z,[Text.Encoding]::UTF8);& ([scriptblock]::Create(`$r.ReadToEnd()))"
  $e = [Convert]::ToBase64String([Text.Encoding]::Unicode.GetBytes($boot))
  [ordered]@{ script = $name; textChars = $full.Length; gzipBytes = $ms.Length; encodedChars = $e.Length; limit = 30000; headroomPct = [math]::Round(100 * (30000 - $e.Length) / 30000, 1) }
}
$out = Join-Path $root 'bench/out'
$null = New-Item -ItemType Directory -Force -Path $out
$json = ConvertTo-Json -InputObject @($rows) -Depth 3
[IO.File]::WriteAllText((Join-Path $out 'ps_elevated_size.json'), $json)
$json
