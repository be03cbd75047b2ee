#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job in a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)" --target sorvane-cli
cli=$PWD/build/cli/sorvane-cli
work=$(mktemp -d /tmp/sorvane-demo-XXXXXX)
echo "== working in $work"
"$cli" keypair alice --dir "$work"
ls -l "$work"
