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
echo "== done; everything is in $work"
