#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch root and runs the
# terminal tool from there: the package holds what it promises and declares its libraries.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/sorvane-cli" --lang en --help | grep -q '^Usage: sorvane-cli'
"$work/root/usr/libexec/sorvane/sorvane-test-service" --help > /dev/null
for file in usr/share/man/man1/sorvane-cli.1.gz usr/share/man/ja/man1/sorvane-cli.1.gz \
  usr/share/bash-completion/completions/sorvane-cli usr/share/zsh/vendor-completions/_sorvane-cli \
  usr/share/doc/sorvane/copyright usr/share/doc/sorvane/changelog.Debian.gz; do
  test -s "$work/root/$file" || { echo "missing from the package: $file"; exit 1; }
done
zcat "$work/root/usr/share/man/man1/sorvane-cli.1.gz" | grep -q '^\.SS encrypt'
depends=$(dpkg-deb -f "$deb" Depends)
for library in libssl3 libcurl4; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done
echo "package: $(basename "$deb") unpacks and runs"
