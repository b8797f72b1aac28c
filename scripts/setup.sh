#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing.
# Uses sudo only when not already root.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | sed '/^\s*$/d')
# A package also counts as present when an installed package provides it
# (NodeSource's nodejs provides and conflicts with npm, for instance).
installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return 0
  dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
    awk -F'|' -v want="$1" '$1 ~ /^ii/ { n = split($2, items, /, */)
      for (i = 1; i <= n; i++) { split(items[i], words, " "); if (words[1] == want) found = 1 } }
      END { exit !found }'
}
missing=()
for pkg in "${wanted[@]}"; do
  if ! installed "$pkg"; then
    missing+=("$pkg")
  fi
done
if ((${#missing[@]})); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  echo "setup: installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
