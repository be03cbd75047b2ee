#!/usr/bin/env bash
# Saves pictures of the main window, the mini window, the options, the encryption dialog, the key
# backup window and the barcode window in Japanese and English into docs/screenshots/, drawn by a
# real X server (Xvfb) with the Noto CJK fonts, as a user would see them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)" --target sorvane-screenshots
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  build/tests/screenshots/sorvane-screenshots docs/screenshots
