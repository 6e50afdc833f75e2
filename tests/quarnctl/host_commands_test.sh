#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# quarnctl host, keycache and --dpu against the platform stand-in and the
# simulator on loopback. Runs itself again inside a session keyring of its own,
# so the key cache it uses is nobody else's.
#   host_commands_test.sh QUARNCTL SOURCE_DIR
set -u
quarnctl=$1
source_dir=$2
if [ -z "${QUARNCTL_TEST_KEYRING:-}" ]; then
  if ! keyctl session - true >/dev/null 2>&1; then
    echo "SKIPPED: no kernel keyring of our own"
    exit 0
  fi
  QUARNCTL_TEST_KEYRING=1 exec keyctl session - sh "$0" "$@" 2>&1
fi

work=$(mktemp -d)
. "$source_dir/tests/quarnctl/lib.sh"
cleanup() {
  stop_simulator
  rm -rf "$work"
}
trap cleanup EXIT

export PATH="$source_dir/platform-standin/bin:$PATH"
unset KOVSYS_HOST_JSON KOVCLI_SERIAL_NUMBER

# ---- host reads from a described host ----
# A null entry and a NIC without the capability before the BMC's; a tvknic on
# another uplink first; a link-local address before the DHCP one.
cat > "$work/host.json" <<'JSON'
{
  "pNics": [null, {"name": "vmnic0", "CAP_BMC_NIC": 0}, {"name": "vusb0", "CAP_BMC_NIC": 1}],
  "portsets": [{"name": "vSwitch0", "uplinks": ["vmnic0"]}, {"name": "vSwitchBMC", "uplinks": ["vusb0"]}],
  "tcpipStacks": {"defaultTcpipStack": [
    {"name": "vmk0", "uplinks": ["vmnic0"], "portgroup": "Management", "ipv4": "10.0.0.2"},
    {"name": "vmk1", "uplinks": ["vusb0"], "portgroup": "BMC Network", "ipv4": "169.254.0.2",
     "ipv6": [{"name": "fe80::2", "origin": 1}, {"name": "fd00:1::2", "origin": 256}]}]},
  "dmi": {"skuNumber": "2XYZ"}
}
JSON
export KOVSYS_HOST_JSON="$work/host.json" KOVCLI_SERIAL_NUMBER=SN-HOST-7
check "host bmc-nic" 0 vusb0 "$quarnctl" host bmc-nic
check "host tvknic" 0 vmk1 "$quarnctl" host tvknic
check "host tvknic of another uplink" 0 vmk0 "$quarnctl" host tvknic vmnic0
check "host portgroup" 0 "BMC Network" "$quarnctl" host portgroup
check "host ipv6 (the DHCP address)" 0 fd00:1::2 "$quarnctl" host ipv6
check "host ipv4" 0 169.254.0.2 "$quarnctl" host ipv4
check "host serial" 0 SN-HOST-7 "$quarnctl" host serial
check "host serial --json" 0 '{
  "serialNumber": "SN-HOST-7"
}' "$quarnctl" host serial --json
check "host dpu-vendor (SKU digit 2)" 0 HPE "$quarnctl" host dpu-vendor
export KOVCLI_SERIAL_NUMBER=Unspecified
check "host serial, Unspecified" 1 "" "$quarnctl" host serial
unset KOVSYS_HOST_JSON KOVCLI_SERIAL_NUMBER
check "host bmc-nic, empty tree" 1 "" "$quarnctl" host bmc-nic
expect "a failed read names its status" grep -q '^quarnctl: ' "$work/stderr"

# ---- key cache: values only on request, from a file or stdin ----
printf 'Pa55:\033[2J\001word' > "$work/value"
check "keycache store from a file" 0 "job-key stored" "$quarnctl" keycache store job-key "$work/value"
check "keycache get hides the value" 0 "job-key: 14 bytes (add --show-value to print it)" \
  "$quarnctl" keycache get job-key
check "keycache get --show-value escapes control bytes" 0 'Pa55:\x1b[2J\x01word' \
  "$quarnctl" keycache get job-key --show-value
check "keycache store from stdin" 0 "job-key stored" sh -c "printf 'from-stdin' | '$quarnctl' keycache store job-key -"
check "keycache get the new value" 0 from-stdin "$quarnctl" keycache get job-key --show-value
check "keycache remove" 0 "job-key removed" "$quarnctl" keycache remove job-key
check "keycache get, missing" 1 "" "$quarnctl" keycache get job-key
check "keycache remove, missing" 1 "" "$quarnctl" keycache remove job-key
# A value is never a command-line word: this word names a file that is not there.
check "keycache store refuses a value word" 1 "" "$quarnctl" keycache store job-key not-a-file
check "nothing was stored" 1 "" "$quarnctl" keycache get job-key

# ---- --dpu: the DPU-side initialisation against the simulator ----
# The platform's shared secret in the key cache, its Base64 the BMC password
# of the DPU's platform account (user name: the serial number).
export KOVCLI_SERIAL_NUMBER=SN-DPU-4711
head -c 32 /dev/urandom > "$work/secret"
check "store the shared secret" 0 "didov-bmc-cred-key stored" \
  "$quarnctl" keycache store didov-bmc-cred-key "$work/secret"
base64 -w0 "$work/secret" > "$work/bmc-password"

for vendor in fujitsu lenovo; do
  serve "$vendor" --user SN-DPU-4711 --password-file "$work/bmc-password"
  "$quarnctl" --dpu "$vendor" --url "$url" dpu list --json > "$work/list.out" 2>"$work/stderr"
  expect "--dpu $vendor lists DPUs" grep -q '"id": "[0-9]' "$work/list.out"
  expect "--dpu $vendor says what it initialised" grep -q "DPU side for .*vendor id" "$work/stderr"
  expect "--dpu $vendor never shows the secret" sh -c "! grep -qF '$(cat "$work/bmc-password")' '$work/list.out' '$work/stderr'"
done
# Lenovo's initialisation opened a session; the tool ends it when done.
requests > "$work/requests"
expect "--dpu lenovo opened a session" grep -q '^POST .*/SessionService/Sessions 201' "$work/requests"
expect "--dpu lenovo deleted its session at the end" grep -q '^DELETE .*/SessionService/Sessions/' "$work/requests"

check "--dpu with an unknown vendor" 2 "" "$quarnctl" --dpu acme --url "$url" dpu list
check "init does not go with --dpu" 2 "" "$quarnctl" --dpu lenovo --url "$url" init

finish_tests quarnctl
