#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine needs to build, test and run kelvane.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5websockets5-dev libqt5svg5-dev
  libqt5xml5 qttools5-dev-tools
  # the desktop's secret store (remembered password); the tests' throw-away certificates
  qt5keychain-dev openssl
  # the time zones the tests set (the market keeps Shanghai's on any machine)
  tzdata
  # the embedded web view of the navigation page (Qt WebEngine with its web channel)
  qtwebengine5-dev
  xvfb xauth x11-utils fonts-noto-cjk fonts-jetbrains-mono
  # Qt's own texts in Chinese (qtbase_zh_CN.qm: 确定/取消 on standard buttons)
  qttranslations5-l10n
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
