#!/usr/bin/env bash
# Installs what is missing, builds a variant of Norvek whose dashboard is the
# demo in demo/, serves that demo on loopback and starts Norvek on it.
set -euo pipefail
cd "$(dirname "$0")/.."
port=47800
bash scripts/setup.sh
cmake -S . -B build-demo -DNORVEK_DASHBOARD_URL="http://127.0.0.1:${port}/" -DNORVEK_BUILD_TESTS=OFF
cmake --build build-demo -j"$(nproc)" --target norvek
python3 -m http.server "$port" --bind 127.0.0.1 --directory demo >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
# Wait until the demo answers, so the window never opens on an error page.
for _ in $(seq 50); do
  if python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:${port}/')" 2>/dev/null; then break; fi
  sleep 0.1
done
./build-demo/app/norvek
