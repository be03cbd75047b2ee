#!/usr/bin/env bash
# Builds the Debian package (build-package/sorvane_VERSION-1_amd64.deb) from a release build and
# checks it with lintian when lintian is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DSORVANE_BUILD_BENCH=OFF "${launcher[@]}" \
  > /dev/null
cmake --build build-package -j"$(nproc)" --target sorvane sorvane-integration sorvane-man sorvane-cli \
  sorvane-test-service sorvane-cli-man sorvane-changelog
(cd build-package && cpack -G DEB)
if command -v lintian > /dev/null; then
  lintian build-package/*.deb
fi
