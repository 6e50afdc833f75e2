#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# One whole simulated host, run by the main job inside its own network
# namespace, a private mount namespace and a session keyring of its own:
#   whole-host.sh BUILD_DIR VENDOR BMC_ADDRESS
# The vendor's BMC (Redfish on BMC_ADDRESS:443 and IPMI behind the fake
# device, sharing accounts), the platform stand-in (host description, kovcli,
# key cache), then quarnctl as a host-side service would use the library.
set -eu
cd "$(dirname "$0")/../.."
build=$1
vendor=$2
bmc_address=$3

step() { printf '\n==> %s\n' "$*"; }

work=$(mktemp -d)
bmc_pid=""
cleanup() {
  [ -n "$bmc_pid" ] && kill "$bmc_pid" 2>/dev/null && wait "$bmc_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The lock file's folder as a tmpfs seen only here: the machine's own holder
# count is never touched.
lock_dir=$(readlink -f /var/lock)
mount -t tmpfs -o mode=1777 quarn-job-lock "$lock_dir"
lock_file="$lock_dir/.quarn.lock"

# Hex of TEXT, NUL-padded to WIDTH bytes.
hex_field() {
  printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'
  i=${#1}
  while [ "$i" -lt "$2" ]; do printf '00'; i=$((i + 1)); done
}

step "The BMC's administrator and the host description"
umask 077
admin_user=admin
head -c 12 /dev/urandom | base64 | tr -d '/+=' > "$work/admin-password"
tpm=""
if [ "$vendor" = hpe ]; then
  # HPE's host finds its BMC account in a TPM NV index: a 32-byte user name
  # field and a 39-byte password field.
  admin_user=quarn-hpe-service
  tpm=", \"tpm\": {\"nvIndexes\": {\"0x85F57864\": \"$(hex_field "$admin_user" 32)$(hex_field "$(cat "$work/admin-password")" 39)\"}}"
  echo "TPM NV index 0x85F57864 holds the BMC account $admin_user (password not shown)"
fi
cat > "$work/host.json" <<EOF
{
  "pNics": [{"name": "vmnic0", "CAP_BMC_NIC": 0}, {"name": "vusb0", "CAP_BMC_NIC": 1}],
  "portsets": [{"name": "vSwitchBMC", "uplinks": ["vusb0"]}],
  "tcpipStacks": {"defaultTcpipStack": [
    {"name": "vmk1", "uplinks": ["vusb0"], "portgroup": "BMC Network", "ipv4": "169.254.0.2",
     "ipv6": [{"name": "fe80::2", "origin": 256}]}]},
  "dmi": {"skuNumber": "0ABC"}$tpm
}
EOF
umask 022
export KOVSYS_HOST_JSON="$work/host.json"
export PATH="$PWD/platform-standin/bin:$PATH"
export KOVCLI_STATE_FILE="$work/firewall-clients"
export KOVCLI_SERIAL_NUMBER=SN-JOB-0001
echo "BMC administrator account: $admin_user (password not shown)"
echo "Host: BMC NIC vusb0, kernel NIC vmk1 (169.254.0.2) on vSwitchBMC, serial number $KOVCLI_SERIAL_NUMBER"

step "The $vendor BMC: Redfish on https://$bmc_address:443, IPMI behind the fake device"
python3 bmc-simulator/whole_bmc.py --socket "$work/ipmi.sock" --log "$work/ipmi.log" \
  --tree "$vendor" --host "$bmc_address" --port 443 \
  --user "$admin_user" --password-file "$work/admin-password" > "$work/bmc.out" &
bmc_pid=$!
for _ in $(seq 1 300); do
  grep -q '^LISTENING ' "$work/bmc.out" 2>/dev/null && break
  kill -0 "$bmc_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q '^LISTENING ' "$work/bmc.out" || { echo "the BMC did not start" >&2; exit 1; }
# The vendor's IPMI side: its manufacturer number and the address its virtual
# USB NIC reports; bootstrapping starts off where the library switches it on.
bootstrap=false
[ "$vendor" = lenovo ] && bootstrap=true
python3 scripts/lib/bmc_control.py ipmi-reset "$work/ipmi.sock" \
  "{\"vendor\": \"$vendor\", \"bmc_address\": \"169.254.0.1\", \"bootstrap_enabled\": $bootstrap}"
# The lines of stdin on one line, separated by single spaces; "(none)" for no lines.
one_line() {
  joined=$(tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
  echo "${joined:-(none)}"
}
bmc_accounts() {
  python3 scripts/lib/bmc_control.py accounts "https://$bmc_address" "$admin_user" "$work/admin-password" | one_line
}
echo "BMC accounts: $(bmc_accounts)"

show_state() {
  if [ -s "$lock_file" ]; then
    echo "  lock file $lock_file: holder count $(od -An -tu1 "$lock_file" | tr -d ' ')"
  else
    echo "  lock file $lock_file: absent (holder count 0)"
  fi
  echo "  firewall httpClient ruleset clients: $(cat "$KOVCLI_STATE_FILE" 2>/dev/null || echo 0)"
  echo "  key cache entries: $(keyctl rlist %keyring:kovsys:keycache 2>/dev/null |
    xargs -r -n1 keyctl rdescribe 2>/dev/null | sed 's/.*;//' | one_line)"
  echo "  BMC accounts: $(bmc_accounts)"
  if [ -s "$work/ipmi.log" ]; then
    tail -n +"$((ipmi_seen + 1))" "$work/ipmi.log" > "$work/ipmi.new"
    ipmi_seen=$(wc -l < "$work/ipmi.log")
    python3 scripts/lib/bmc_control.py ipmi-log "$work/ipmi.new" | sed 's/^/    /; s/[[:space:]]*$//' > "$work/ipmi.shown"
    if [ -s "$work/ipmi.shown" ]; then
      echo "  IPMI requests since the last look:"
      cat "$work/ipmi.shown"
    else
      echo "  IPMI requests since the last look: none"
    fi
  fi
}
ipmi_seen=0

# Runs quarnctl under the fake device; its output (padding at line ends
# dropped) goes into the report, its status is returned.
quarnctl() {
  printf '\n$ quarnctl %s\n' "$*"
  {
    status=0
    LD_PRELOAD="$PWD/$build/fake-ipmi/fake-ipmi.so" FAKE_IPMI_SOCKET="$work/ipmi.sock" \
      "$build/quarnctl/quarnctl" "$@" || status=$?
    echo "$status" > "$work/quarnctl.status"
  } | sed 's/[[:space:]]*$//'
  return "$(cat "$work/quarnctl.status")"
}

step "Before: nothing holds the library"
show_state

step "Quarnlib_Init, the DPU inventory, Quarnlib_Cleanup"
quarnctl init --keep dpu list | tee "$work/list.out"
dpu=$(awk 'seen && NF { print $1; exit } $1 == "ID" { seen = 1 }' "$work/list.out")
[ -n "$dpu" ] || { echo "the BMC listed no DPU" >&2; exit 1; }
echo "What is left once the library is let go:"
show_state

step "The platform as the library reads it"
quarnctl host bmc-nic
quarnctl host tvknic
quarnctl host portgroup
quarnctl host serial

step "A graceful shutdown of DPU $dpu, followed to its end"
quarnctl init --keep dpu shutdown "$dpu" --wait

step "After: the library let go"
show_state

# The library must have let go of everything host-wide.
holders=$(od -An -tu1 "$lock_file" 2>/dev/null | tr -d ' ')
if [ "${holders:-0}" != 0 ] || [ "$(cat "$KOVCLI_STATE_FILE" 2>/dev/null || echo 0)" != 0 ]; then
  echo "the library left a holder or a firewall client behind" >&2
  exit 1
fi
echo
echo "The whole $vendor host ran through: initialised, listed, shut a DPU down, cleaned up."
