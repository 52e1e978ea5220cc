# Programs that start with Windows, with icon, publisher and an estimate of their weight.
function Get-KxVersionInfo($path) { [Diagnostics.FileVersionInfo]::GetVersionInfo($path) }

$items = New-Object System.Collections.Generic.List[object]
foreach ($s in @(Get-StartupItems)) {
  try {
    $exe = $s.exe
    $exists = $false; $company = $null; $desc = ''
    if (-not [string]::IsNullOrEmpty([string]$exe) -and [IO.File]::Exists([string]$exe)) {
      $exists = $true
      $company = ''
      # A file without version resources is still there: empty company, label from the entry.
      try {
        $v = Get-KxVersionInfo ([string]$exe)
        $desc = ([string]$v.FileDescription).Trim()
        $company = ([string]$v.CompanyName).Trim()
      } catch {}
    }
    $label = $desc
    if ($label -eq '') { $label = ([string]$s.name) -replace '\.lnk$', '' }
    # Security and driver tools win over the heavy list: an item matching both is best left on.
    $text = @($s.name, $label, $company, $exe) -join ' '
    $impact = 'normal'
    if ($text -match $KX_KEEP) { $impact = 'sistema' }
    elseif ($text -match $KX_HEAVY) { $impact = 'alto' }
    $icon = $null
    if ($exists) { $icon = Get-IconB64 $exe }
    $items.Add([ordered]@{ id = "$($s.loc)|$($s.name)"; loc = $s.loc; scope = $s.scope; name = $s.name; label = $label
        company = $company; exe = $exe; exists = $exists; enabled = [bool]$s.enabled; impact = $impact; icon = $icon })
  } catch {}
}
Out-Json @{ ok = $true; items = $items.ToArray() }
