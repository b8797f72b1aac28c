#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what .clang-format asks.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r -d '' file; do
  if ! clang-format --dry-run --Werror "$file" 2>/dev/null; then
    echo "not formatted: $file" >&2
    status=1
  fi
done < <(find app bridge config prefs services shell tests bench -name '*.cpp' -print0 -o -name '*.hpp' -print0)
exit $status
