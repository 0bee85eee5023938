#!/usr/bin/env bash
# Screenshots of the navigation page with the WebEngine backend under Xvfb.
#   run-navshot.sh <build dir> <output dir>
set -euo pipefail
build=${1:?build dir}
out=${2:?output dir}
mkdir -p "$out"
# As root the engine refuses to start with its sandbox on.
if [ "$(id -u)" = 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu ${QTWEBENGINE_CHROMIUM_FLAGS:-}"
export TZ=Asia/Shanghai
exec xvfb-run -a -s "-screen 0 1600x900x24" "$build/tests/pages/nav/shot/navshot" "$out"
