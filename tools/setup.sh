#!/usr/bin/env bash
# Brings a fresh Debian 12 machine to a full build and test run. Safe to run again:
# every step checks first and does nothing when its work is already done.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

sudo_() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

debs=(
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libdeflate-dev zlib1g-dev libsodium-dev libpng-dev libcpp-httplib-dev
  libssl-dev libbrotli-dev
  libgtest-dev libgmock-dev
  g++-mingw-w64-x86-64-posix wine64 xvfb xauth
  chromium
)
missing=()
for p in "${debs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_ apt-get update -qq
  sudo_ apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# PowerShell 7 stands in for Windows PowerShell 5.1 on this machine.
export PATH="$HOME/.dotnet/tools:$PATH"
if ! command -v pwsh >/dev/null || ! pwsh -NoProfile -Command '$PSVersionTable.PSVersion.ToString()' | grep -q '^7\.6\.9$'; then
  echo "setup: installing PowerShell 7.6.9"
  dotnet tool uninstall --global PowerShell >/dev/null 2>&1 || true
  dotnet tool install --global PowerShell --version 7.6.9
fi

# Pester, pinned, restored from the NuGet registry into a folder of our own.
pester_version=5.7.1
pester_dir="$here/.deps/pester/$pester_version"
if [ ! -f "$pester_dir/Pester.psd1" ]; then
  echo "setup: fetching Pester $pester_version"
  tmp="$(mktemp -d)"
  cat > "$tmp/fetch.csproj" <<XML
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>net10.0</TargetFramework></PropertyGroup>
  <ItemGroup><PackageDownload Include="Pester" Version="[$pester_version]" /></ItemGroup>
</Project>
XML
  dotnet restore "$tmp/fetch.csproj" --packages "$tmp/pkgs" >/dev/null
  mkdir -p "$pester_dir"
  cp -r "$tmp/pkgs/pester/$pester_version/tools/." "$pester_dir/"
  rm -rf "$tmp"
fi

# Node packages for the page tests, exactly as locked.
if [ -f tests/ui/package-lock.json ]; then
  if [ ! -d tests/ui/node_modules ] || [ tests/ui/package-lock.json -nt tests/ui/node_modules/.package-lock.json ]; then
    echo "setup: installing node packages"
    (cd tests/ui && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi

# Debian's own source package of a library the Linux build links, unpacked with its
# Debian patches (dpkg-source) into a folder of .deps for the Windows build to compile.
# apt checks the download against Debian's signed source index; the deb-src list is made
# from the machine's own Debian sources and used for this command alone. Does nothing
# when that version is already unpacked.
# Arguments: source package, Debian version, target folder.
unpack_debian_source() {
  local pkg="$1" version="$2" dest="$3"
  if [ "$(cat "$dest/.debian-version" 2>/dev/null)" = "$version" ]; then return 0; fi
  echo "setup: fetching the $pkg $version source"
  local tmp
  tmp="$(mktemp -d)"
  mkdir -p "$tmp/parts" "$tmp/lists/partial"
  for f in /etc/apt/sources.list.d/*.sources; do
    if [ -f "$f" ] && grep -q '/debian' "$f"; then
      sed 's/^Types: deb$/Types: deb-src/' "$f" > "$tmp/parts/$(basename "$f")"
    fi
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb .*/debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$tmp/parts/legacy.list" || true
  fi
  local apt_src=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$tmp/parts" -o "Dir::State::Lists=$tmp/lists"
                 -o APT::Sandbox::User=root)
  sudo_ apt-get "${apt_src[@]}" update -qq
  (cd "$tmp" && sudo_ apt-get "${apt_src[@]}" source --download-only -qq "$pkg=$version")
  # dpkg-source applies Debian's own patches (security fixes included) to the upstream tree.
  rm -rf "$dest"
  mkdir -p "$(dirname "$dest")"
  dpkg-source --no-check -x "$tmp/${pkg}_${version#*:}.dsc" "$dest" >/dev/null
  echo "$version" > "$dest/.debian-version"
  sudo_ rm -rf "$tmp"
}

# libdeflate for the Windows build, of the version the Linux build links: it compresses
# tighter than zlib, and elevated scripts travel in a length-limited command line.
unpack_debian_source libdeflate "$(dpkg-query -W -f='${source:Version}' libdeflate-dev)" "$here/.deps/libdeflate-src"

# libsodium for the Windows build, of the version the Linux build links: the update
# signature, SHA-256 and strict base64 are then the same code on both machines.
unpack_debian_source libsodium "$(dpkg-query -W -f='${source:Version}' libsodium-dev)" "$here/.deps/libsodium-src"

# Wine makes its prefix on first start; do it once here rather than inside a timed test.
if [ ! -d "${WINEPREFIX:-$HOME/.wine}" ]; then
  echo "setup: preparing the Wine prefix"
  WINEDEBUG=-all /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
fi
echo "setup: done"
