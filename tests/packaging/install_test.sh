#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch root and runs the
# programs from there: the package holds what it promises (the desktop program with its help,
# desktop entry, file types and icon; the terminal tool with its manuals and completions) and
# declares its libraries. The desktop entry and the MIME package go through the desktop's own
# tools when they are installed.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "$*"
  exit 1
}
(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
dpkg-deb -x "$deb" "$work/root"
root=$work/root
"$root/usr/bin/sorvane-cli" --lang en --help | grep -q '^Usage: sorvane-cli'
"$root/usr/libexec/sorvane/sorvane-test-service" --help > /dev/null
for file in usr/share/man/man1/sorvane-cli.1.gz usr/share/man/ja/man1/sorvane-cli.1.gz \
  usr/share/bash-completion/completions/sorvane-cli usr/share/zsh/vendor-completions/_sorvane-cli \
  usr/share/doc/sorvane/copyright usr/share/doc/sorvane/changelog.Debian.gz \
  usr/share/man/man1/sorvane.1.gz usr/share/sorvane/help/sorvane-help.ja.html usr/share/sorvane/help/sorvane-help.en.html \
  usr/share/applications/sorvane.desktop usr/share/mime/packages/sorvane.xml \
  usr/share/icons/hicolor/scalable/apps/sorvane.svg; do
  test -s "$root/$file" || fail "missing from the package: $file"
done
zcat "$root/usr/share/man/man1/sorvane-cli.1.gz" | grep -q '^\.SS encrypt'
zcat "$root/usr/share/man/man1/sorvane.1.gz" | grep -q '^\.B /Install'
grep -q '<html' "$root/usr/share/sorvane/help/sorvane-help.en.html" || fail "help page is no HTML"

# The desktop program starts from the scratch root (its libraries and Qt's platform plugin are
# found) and ends at once: "/Uninstall" with no integration recorded has nothing to do.
test -x "$root/usr/bin/sorvane" || fail "missing from the package: usr/bin/sorvane"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 "$root/usr/bin/sorvane" /Uninstall \
  || fail "the packaged desktop program did not start and end"

# The desktop entry starts the packaged program by its name, shows the packaged icon, opens the
# three file types and offers the six commands with their switches.
entry=$root/usr/share/applications/sorvane.desktop
key() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$1=//p" "$entry"; }
exec_line=$(key Exec)
[ "$exec_line" = "sorvane %F" ] || fail "desktop entry starts '$exec_line'"
test -x "$root/usr/bin/${exec_line%% *}" || fail "desktop entry names a program not in the package"
icon=$(key Icon)
test -s "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" || fail "no icon named '$icon'"
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" || fail "icon is no SVG"
[ "$(key Type)" = Application ] || fail "desktop entry is no application"
[ -n "$(key Name)" ] && [ -n "$(key 'Name\[ja\]')" ] || fail "desktop entry lacks a name"
[ -n "$(key Comment)" ] && [ -n "$(key 'Comment\[ja\]')" ] || fail "desktop entry lacks a comment"
grep -q '^Categories=Utility;' "$entry" || fail "desktop entry is not under Utility"
[ "$(key Actions)" = "launch;encrypt;decrypt;transfer;history;wipe;" ] \
  || fail "desktop entry offers the actions '$(key Actions)'"
for action in "launch:sorvane %F" "encrypt:sorvane -E %F" "decrypt:sorvane -D %F" \
  "transfer:sorvane -T %F" "history:sorvane -H %F" "wipe:sorvane -K %F"; do
  name=${action%%:*}
  section=$(sed -n "/^\[Desktop Action $name\]/,/^\[/p" "$entry")
  grep -qx "Exec=${action#*:}" <<<"$section" || fail "action $name does not run ${action#*:}"
  grep -q '^Name=.' <<<"$section" && grep -q '^Name\[ja\]=.' <<<"$section" \
    || fail "action $name lacks a caption"
done
types=$(key MimeType)
for type in application/x-sorvane-container application/x-sorvane-public-key \
  application/x-sorvane-private-key; do
  grep -q "$type;" <<<"$types" || fail "desktop entry does not open $type"
done
if command -v desktop-file-validate > /dev/null; then
  # Hints are advice only; an error or a warning fails.
  report=$(desktop-file-validate "$entry") || fail "desktop-file-validate: $report"
  objections=$(grep -v ': hint: ' <<<"$report" || true)
  [ -z "$objections" ] || fail "desktop-file-validate: $report"
fi
if command -v update-desktop-database > /dev/null; then
  mkdir "$work/applications"
  cp "$entry" "$work/applications/"
  update-desktop-database "$work/applications"
  grep -qx 'application/x-sorvane-container=sorvane.desktop;' "$work/applications/mimeinfo.cache" \
    || fail "update-desktop-database did not take the entry's file types"
fi

# The MIME package names every type of the entry, with its pattern, and the MIME database
# builder accepts it.
mime=$root/usr/share/mime/packages/sorvane.xml
for type_glob in application/x-sorvane-container:zqf application/x-sorvane-public-key:vpub \
  application/x-sorvane-private-key:vpri; do
  type=${type_glob%%:*}
  grep -q "<mime-type type=\"$type\">" "$mime" || fail "MIME package lacks $type"
  grep -q "<glob pattern=\"\*\.${type_glob#*:}\"/>" "$mime" || fail "MIME package lacks *.${type_glob#*:}"
done
if command -v update-mime-database > /dev/null; then
  mkdir -p "$work/mime/packages"
  cp "$mime" "$work/mime/packages/"
  update-mime-database "$work/mime" || fail "update-mime-database rejected the MIME package"
  for type_glob in application/x-sorvane-container:zqf application/x-sorvane-public-key:vpub \
    application/x-sorvane-private-key:vpri; do
    grep -q ":${type_glob%%:*}:\*\.${type_glob#*:}$" "$work/mime/globs2" \
      || fail "MIME database lacks *.${type_glob#*:}"
  done
fi

depends=$(dpkg-deb -f "$deb" Depends)
for library in libssl3 libcurl4 libqt6widgets6 libqt6network6 libx11-6 libxss1; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -q xdg-utils <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends lacks xdg-utils"
echo "package: $(basename "$deb") unpacks and runs"
