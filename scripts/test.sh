#!/usr/bin/env bash
# Sets up a Debian machine, builds everything and runs every test.
# Fails when the run created or changed a file of the checkout: tests,
# benches and runs write only into folders they choose themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
tree_state() { git status --porcelain --untracked-files=all 2>/dev/null || true; }
before=$(tree_state)
bash scripts/setup-debian.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && ctest --output-on-failure -j "$(nproc)")
after=$(tree_state)
if [ "$before" != "$after" ]; then
  echo "The run changed the checkout:" >&2
  diff <(echo "$before") <(echo "$after") >&2 || true
  exit 1
fi
