#!/usr/bin/env bash
# Installs what is missing, builds the test variant (dashboard on loopback,
# test commands on) and runs every unit and end-to-end test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-test \
  -DNORVEK_DASHBOARD_URL=http://127.0.0.1:47801/ \
  -DNORVEK_TEST_COMMANDS=ON
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j2 "$@"
