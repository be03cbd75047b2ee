#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need (Qt 6 Widgets and
# the X screen-saver extension for the desktop program; Xvfb and Japanese fonts for its
# screenshots; strace for the tests that make system calls fail as a failing disk would).
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libssl-dev libcurl4-openssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zbar-tools xdg-utils time python3 clang-format git dpkg-dev
  qt6-base-dev qt6-translations-l10n libx11-dev libxss-dev
  xvfb xauth fonts-noto-cjk desktop-file-utils strace
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
