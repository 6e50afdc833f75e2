#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The DPU side against the simulator on loopback, as a DPU's management
# service uses the library: the platform's shared secret in the key cache and
# the DPU's serial number (the stand-in's kovcli gives it), then each vendor's
# DPU initialisation and the DPU list through quarnctl:
#   sh scripts/dpu-demo.sh [BUILD_DIR]        (default build-release)
# It runs in a session keyring of its own, so the machine's key cache is not touched.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-release}

if [ -z "${DPU_DEMO_KEYRING:-}" ]; then
  if [ ! -x "$build/quarnctl/quarnctl" ]; then
    sh scripts/install-deps.sh
    sh scripts/lib/quiet-build.sh "$build" -DCMAKE_BUILD_TYPE=Release
  fi
  if ! keyctl session - true >/dev/null 2>&1; then
    echo "No kernel keyring of our own (keyctl session failed); the demo needs one for the key cache." >&2
    exit 1
  fi
  DPU_DEMO_KEYRING=1 exec keyctl session - sh "$PWD/scripts/dpu-demo.sh" "$build"
fi

step() { printf '\n==> %s\n' "$*"; }
. scripts/lib/simulator.sh
work=$(mktemp -d)
cleanup() {
  stop_simulator
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
umask 077

quarnctl() {
  printf '$ quarnctl %s\n' "$*"
  "$build/quarnctl/quarnctl" "$@"
}

# The platform stand-in plays the DPU's platform: kovcli reports the serial number.
export PATH="$PWD/platform-standin/bin:$PATH"
export KOVCLI_SERIAL_NUMBER=SN-DEMO-DPU-0001
unset KOVSYS_HOST_JSON

step "The DPU's platform: a 32-byte shared secret in the key cache, serial number $KOVCLI_SERIAL_NUMBER"
head -c 32 /dev/urandom > "$work/secret"
quarnctl keycache store didov-bmc-cred-key "$work/secret"
quarnctl host serial
# The BMC knows the DPU's platform account: the serial number, with the
# secret's Base64 as password. Neither is ever printed.
base64 -w0 "$work/secret" > "$work/bmc-password"

# HPE's DPU reads its BMC account from a 71-byte key-cache record instead: a
# 32-byte user name field and a 39-byte password field, NUL-padded.
hpe_user=dpu-demo-service
head -c 12 /dev/urandom | base64 | tr -d '/+=' > "$work/hpe-password"
field() { printf '%s' "$1"; head -c "$(($2 - ${#1}))" /dev/zero; }
{ field "$hpe_user" 32; field "$(cat "$work/hpe-password")" 39; } > "$work/hpe-record"
quarnctl keycache store bxesh-rmt-mbihb-jhqv "$work/hpe-record"

summary=""
for vendor in dell hpe lenovo fujitsu; do
  step "$vendor: the vendor's DPU initialisation, then the DPU list"
  if [ "$vendor" = hpe ]; then
    start_simulator "$work" --tree "$vendor" --user "$hpe_user" --password-file "$work/hpe-password"
  else
    start_simulator "$work" --tree "$vendor" --user "$KOVCLI_SERIAL_NUMBER" --password-file "$work/bmc-password"
  fi
  echo "simulated $vendor BMC at $url"
  # On a DPU the URL comes from the DPU's link to its BMC; here it is the simulator's.
  status=0
  quarnctl --dpu "$vendor" --url "$url" dpu list || status=$?
  summary="$summary $vendor:$status"
done
stop_simulator

# The bundled trees play healthy BMCs: any status but 0 fails the demo.
echo
echo "quarnctl exit status per vendor:$summary"
case "$summary" in
  *:[1-9]*) exit 1 ;;
esac
