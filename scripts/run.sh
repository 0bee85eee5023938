#!/usr/bin/env bash
# Sets up a Debian machine, builds kelvane and starts it (under Xvfb when
# there is no display). The program keeps config_trade.ini and
# config_chart.ini in its working directory: it runs in the folder run/ of
# the checkout (RUN_DIR to choose another), which git ignores.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup-debian.sh
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target kelvane
run=${RUN_DIR:-$root/run}
mkdir -p "$run"
cd "$run"
echo "Settings: $run/config_trade.ini and $run/config_chart.ini"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting kelvane under Xvfb on :99 (a screenshot, with ImageMagick installed: import -window root -display :99 shot.png)."
  exec xvfb-run -n 99 -s "-screen 0 1600x900x24" "$build/app/kelvane" "$@"
fi
exec "$build/app/kelvane" "$@"
