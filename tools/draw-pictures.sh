#!/usr/bin/env bash
# Builds tools/draw_pictures.cpp and redraws the pictures in resources/ (commit the result).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -Werror "$here/tools/draw_pictures.cpp" -o "$out/draw_pictures" $(pkg-config --cflags --libs libpng)
"$out/draw_pictures" "$here/resources"
