#!/usr/bin/env bash
# Fails when two paths differ only in letter case: Windows developers check this
# repository out on a case-insensitive file system, where one would overwrite the other.
# Reads the path list from standard input when given `-`, else from `git ls-files`.
set -euo pipefail
if [ "${1:-}" = "-" ]; then
  paths="$(cat)"
else
  cd "$(dirname "${BASH_SOURCE[0]}")/.."
  paths="$(git ls-files)"
fi
clashes="$(printf '%s\n' "$paths" | sort -f | uniq -Di)"
if [ -n "$clashes" ]; then
  echo "these paths differ only in letter case and cannot both exist in a Windows checkout:" >&2
  printf '%s\n' "$clashes" >&2
  exit 1
fi
echo "no two paths differ only in letter case"
