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

# Two users, each with an application folder of his own, and a folder where they swap keys
# (in real life: a mail attachment or a USB stick).
alice=$work/alice
bob=$work/bob
exchange=$work/exchange
mkdir -p "$exchange"

# Shows a command, then runs it.
show() {
  echo "+ sorvane-cli $(printf '%q ' "$@")"
}
run() {
  show "$@"
  "$cli" "$@"
}

echo
echo "== 1. Alice and Bob each create a key set (key pair, key list folder, self auth key)"
run --home "$alice" keygen alice --owner "Alice Liddell" --email alice@example.org
run --home "$bob" keygen bob --owner "Bob Marley" --email bob@example.org

echo
echo "== 2. They exchange their public keys"
cp "$alice/alice.vpub" "$bob/bob.vpub" "$exchange/"
ls -l "$exchange"

echo
echo "== 3. Each authenticates the other's public key, which gives an auth key to send back"
show --home "$alice" --yes auth "$exchange/bob.vpub" --expiry 1y
for_bob=$("$cli" --home "$alice" --yes auth "$exchange/bob.vpub" --expiry 1y)
echo "$for_bob"
show --home "$bob" --yes auth "$exchange/alice.vpub" --expiry none
for_alice=$("$cli" --home "$bob" --yes auth "$exchange/alice.vpub" --expiry none)
echo "$for_alice"

echo
echo "== 4. Each registers the auth key the other made for him as a recipient"
run --home "$bob" --yes recipients add "$for_bob" --name "Alice Liddell" --email alice@example.org
run --home "$alice" --yes recipients add "$for_alice" --name "Bob Marley" --email bob@example.org

echo
echo "== 5. Their recipient lists, key sets and authentication records"
run --home "$alice" recipients list
run --home "$bob" --lang en recipients list
run --home "$alice" status
run --home "$bob" --lang en status
run --home "$alice" authhistory

echo
echo "== 6. Alice encrypts a file for Bob (and herself), readable for one hour, with a history"
mkdir -p "$work/alice-files" "$work/bob-files" "$work/mailbox"
printf 'Quarterly figures: 42.\nMeet on Thursday.\n' >"$work/alice-files/report.txt"
run --home "$alice" encrypt "$work/alice-files/report.txt" --to "Bob Marley" --self --limit 1h --history \
  --out "$work/mailbox"

echo
echo "== 7. Bob opens it directly: the plaintext, its sender, and a \"decrypted\" entry in the history"
run --home "$bob" decrypt "$work/mailbox/report.txt.zqf" --direct --out "$work/bob-files"
cmp "$work/alice-files/report.txt" "$work/bob-files/report.txt" && echo "(Bob's copy equals Alice's file)"

echo
echo "== 8. The container's history, its decryption limit and its addressees"
run --home "$bob" history "$work/mailbox/report.txt.zqf"
run --home "$alice" --lang en history "$work/mailbox/report.txt.zqf"
run --home "$bob" addressees "$work/mailbox/report.txt.zqf"

echo
echo "== 9. Someone who is not an addressee cannot open it"
run --home "$work/carol" keygen carol --owner "Carol" --email carol@example.org
if run --home "$work/carol" decrypt "$work/mailbox/report.txt.zqf" --out "$work"; then
  echo "unexpected: Carol could decrypt" >&2
  exit 1
fi
echo
echo "== done; everything is in $work"
