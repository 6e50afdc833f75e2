#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# quarnctl as a Redfish tool against the simulator on loopback: exit codes,
# help and version, --json, plain URIs, generic services (DMTF mockups when
# present), and following a shutdown.
#   redfish_commands_test.sh QUARNCTL SOURCE_DIR
set -u
quarnctl=$1
source_dir=$2
work=$(mktemp -d)
. "$source_dir/tests/quarnctl/lib.sh"
trap 'stop_simulator; rm -rf "$work"' EXIT
mockups=${ZEZODOVO_MOCKUPS:-$source_dir/../shared/mockups}

echo demo-password > "$work/pw"
serve contoso --user demo --password-file "$work/pw"
export QUARNCTL_URL="$url" QUARNCTL_USER=demo QUARNCTL_PASSWORD=demo-password
q() { "$quarnctl" --url "$url" "$@"; }

# ---- usage errors exit 2 and send nothing; a JSON argument is checked first ----
sim DELETE /_sim/requests > /dev/null
fingerprint=$(printf '%064d' 0)
while IFS='|' read -r name want args; do
  # shellcheck disable=SC2086
  eval "set -- $args"
  check "$name" "$want" "" q "$@"
  expect "$name: says why on stderr" grep -q 'quarnctl\|usage' "$work/stderr"
done <<'CASES'
no command|2|
unknown command|2|frob
unknown option|2|--frob get /Systems
option without its value|2|--url
get without a path|2|get
too many arguments|2|dpu state dpu0 extra
--json on a write|2|delete /Systems[0] --json
--timeout of zero|2|--timeout 0 get /Systems
--pin that is no SHA-256|2|--pin 12:34 get /Systems
--pin with --insecure|2|--insecure --pin '0000000000000000000000000000000000000000000000000000000000000000' get /Systems
patch with broken JSON|9|patch '/Systems[0]' '{"AssetTag": }'
post with a JSON word|9|post '/Systems[0]/Actions/#ComputerSystem.Reset' 'ResetType=On'
CASES
while IFS='|' read -r name bad says; do
  check "$name" 2 "" q --url "$bad" get /Systems
  expect "$name: says what is wrong" grep -q "^quarnctl: --url '$bad' $says" "$work/stderr"
done <<'CASES'
--url without a scheme|127.0.0.1:443|has no scheme; give https://127.0.0.1:443
--url with a path after the host|https://127.0.0.1/redfish/v1|has a path after the host ('/redfish/v1')
CASES
expect "nothing reached the BMC" test -z "$(requests | grep -v '^GET /_sim')"
expect "invalid JSON says where" sh -c "q() { :; }; '$quarnctl' patch /Systems '{\"a\": }' 2>&1 | grep -q 'invalid JSON (line 1, column'"

check "--version" 0 "quarnctl $(sed -n 's/^project(zezodovo VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")" q --version
q get --help > "$work/out"
expect "get --help prints the command's usage" grep -q '^usage: quarnctl \[options\] get PATH|URI' "$work/out"
q --help > "$work/out"
expect "help shows the exit codes" grep -q '3 authentication refused' "$work/out"
expect "help warns about the bootstrap account" grep -q "WARNING: creates a new account" "$work/out"
expect "help warns about init" grep -q "WARNING: changes host-wide state" "$work/out"
expect "help documents the action form" grep -q '#ComputerSystem.Reset' "$work/out"

# ---- failures: an exit code per kind, nothing on stdout, the reason on stderr ----
echo wrong-password > "$work/wrong-pw"
sim POST /_sim/faults '{"method": "GET", "path": "/redfish/v1/Moved", "status": 307,
  "headers": {"Location": "https://127.0.0.1:1/redfish/v1/Moved"}}' > /dev/null
sim POST /_sim/faults '{"method": "POST", "path": "/redfish/v1/Systems/dpu1/Actions/ComputerSystem.Reset",
  "drop": true, "reused": true}' > /dev/null
while IFS='|' read -r name want reason args; do
  eval "set -- $args"
  check "$name: exit $want, nothing on stdout" "$want" "" q "$@"
  expect "$name: says '$reason'" grep -q "^quarnctl: $reason" "$work/stderr"
done <<'CASES'
wrong password|3|authentication refused (HTTP 401)|--password-file "$work/wrong-pw" dpu list
closed port|4|cannot connect to the BMC: |--url https://127.0.0.1:1 dpu state dpu0
certificate not the pinned one|5|TLS failure talking to the BMC: |--pin "$fingerprint" get /Systems
no such resource|7|not found (HTTP 404)|get /redfish/v1/NoSuchThing
BMC refuses a property|8|BMC error (HTTP 400): .*NoSuchProperty|patch '/Systems[Id=dpu1]' '{"NoSuchProperty": 1}'
redirect to another origin|1|the BMC named another host; nothing sent there|get /redfish/v1/Moved
write whose answer was lost|1|answer lost, whether the BMC acted is unknown (check before repeating): the connection ended|post '/Systems[Id=dpu1]/Actions/#ComputerSystem.Reset' '{"ResetType": "On"}'
no member with that Id|7|not found: no member with Id "nope" among 3 members of /redfish/v1/Systems$|get '/Systems[Id=nope]'
no such property|7|not found: no property "NoSuch" in /redfish/v1/Systems/1$|get '/Systems[0]/NoSuch'
an index past the end|7|not found: index 5 is past the 3 members of /redfish/v1/Systems$|get '/Systems[5]'
not an object|7|not found: no property "Value" in /redfish/v1/Systems/1#/PowerState: a string, not an object$|get '/Systems[0]/PowerState/Value'
no such DPU|7|DPU nope: not found: no member with Id "nope" among 3 members of /redfish/v1/Systems$|dpu state nope
no such task or job|7|task 999: not found: no member with Id "999" among [0-9]* members* of /redfish/v1/TaskService/Tasks; no property "JobService" in /redfish/v1/$|task 999
CASES
sim DELETE /_sim/faults > /dev/null
sim GET /_sim/info | python3 -c 'import json, sys; print(json.load(sys.stdin)["certificate_sha256"])' > "$work/fingerprint"
q --pin "$(cat "$work/fingerprint")" get /redfish/v1/Systems/dpu1 > "$work/out"
expect "--pin with the BMC's own fingerprint reads" grep -q '"Id": "dpu1"' "$work/out"
check "--pin needs https" 2 "" q --url http://127.0.0.1:1 --pin "$fingerprint" get /Systems
check "--pin does not go with init" 2 "" q --pin "$fingerprint" init
check "-v shows the library's lines" 7 "" q -v get /redfish/v1/NoSuchThing
expect "-v: the library's line names the 404" grep -q '^zezodovo:.*(404)' "$work/stderr"
sim POST /_sim/faults '{"method": "GET", "path": "/redfish/v1/Systems", "delay": 30}' > /dev/null
start=$(date +%s)
check "--timeout ends a slow command" 6 "" q --timeout 1 dpu list
expect "--timeout ended it at once" test $(($(date +%s) - start)) -lt 10
expect "--timeout says so" grep -q 'timed out after 1 s' "$work/stderr"
sim DELETE /_sim/faults > /dev/null

# ---- credentials from the environment and stdin; plain URIs in one GET ----
sim DELETE /_sim/requests > /dev/null
echo demo-password | env -u QUARNCTL_PASSWORD "$quarnctl" --password-file - get /redfish/v1/Systems/dpu1 > "$work/out"
expect "get a plain URI" grep -q '"Id": "dpu1"' "$work/out"
expect "a plain URI is one GET" test "$(requests)" = "GET /redfish/v1/Systems/dpu1 200"
q get '/Systems[Id=dpu1]/BootProgress/LastState' > "$work/out"
expect "the path syntax still works" grep -q '"LastState": "OSRunning"' "$work/out"

# ---- --json: one object per read command ----
q --json vendor > "$work/out"
expect "vendor --json" python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["vendor"] == "Contoso" and d["vendorId"] == 0' "$work/out"
q dpu state dpu1 --json > "$work/out"
expect "dpu state --json" python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d == {"id": "dpu1", "secureBoot": False, "lastState": "OSRunning", "oemLastState": "OSServicesReady"}, d' "$work/out"
q dpu list > "$work/out"
expect "dpu list: a header and a row per DPU" test "$(wc -l < "$work/out")" -eq 3
expect "dpu list: columns aligned" python3 -c '
import sys
lines = open(sys.argv[1]).read().splitlines()
starts = [line.index("SLOT") for line in lines[:1]]
assert all(line[starts[0] - 2:starts[0]] == "  " for line in lines), lines' "$work/out"

# ---- a shutdown the BMC accepts without a task (204) ----
check "shutdown without a task says so" 0 "shutdown accepted; the BMC started no task (follow with: dpu state ID)" \
  q dpu shutdown dpu1
sim POST /_sim/reset > /dev/null
check "shutdown --wait without a task follows the system" 0 "DPU dpu0 is shut down" q dpu shutdown dpu0 --wait --poll 1
expect "its progress names the system's state" grep -q 'OemLastState OSHalted' "$work/stderr"

# ---- an installation shows the task's percent and latest message ----
# The library first sets the OS-ready time-out in the system's OEM part, which this tree lacks.
sim GET '/_sim/resource?path=/redfish/v1/Systems/dpu1' | python3 -c '
import json, sys
system = json.load(sys.stdin)
system.setdefault("Oem", {}).setdefault("Contoso", {})["IntegrationConfig"] = {"OsReadyTimeout": 600}
print(json.dumps(system))' > "$work/dpu1.json"
sim PUT '/_sim/resource?path=/redfish/v1/Systems/dpu1' "$(cat "$work/dpu1.json")" > /dev/null
check "dpu install follows its task" 0 "image installed on DPU dpu1" \
  q dpu install dpu1 http://192.0.2.1/images/os.iso --poll 1
expect "install progress: percent and the latest message" grep -q "% task .*: The task with Id '.*' has completed" "$work/stderr"

# ---- on a terminal the progress is one line redrawn in place ----
if command -v script > /dev/null; then
  sim POST /_sim/reset > /dev/null
  script -qec "'$quarnctl' --url '$url' dpu shutdown dpu0 --wait --poll 1" /dev/null > "$work/tty" 2>&1
  expect "terminal progress redraws one line" grep -q "$(printf '\r\033\\[K')\[00:0" "$work/tty"
else
  echo "SKIPPED: terminal progress, no script(1)"
fi

# ---- man page and completion know every command ----
man_page=$source_dir/quarnctl/quarnctl.1
completion=$source_dir/quarnctl/quarnctl.bash-completion
if command -v man > /dev/null && command -v col > /dev/null; then
  expect "the man page renders without warnings" test -z "$(man --warnings -l "$man_page" 2>&1 > /dev/null)"
  MANWIDTH=200 man -l "$man_page" 2>/dev/null | col -b > "$work/man.txt"
else
  echo "SKIPPED: man page rendering check, no man(1) or col(1); its words are read from the roff source"
  # The page's words without man(1): a request line keeps its arguments (the command names are there),
  # font escapes and quotes go; the layout is not rendered.
  sed -e '/^\.\\"/d' -e 's/^\.[A-Za-z]*[[:space:]]*//' -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/"//g' \
    "$man_page" > "$work/man.txt"
fi
q --help | sed -n '/^commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p' | sort -u > "$work/commands"
while read -r command; do
  expect "man page names $command" grep -qw -- "$command" "$work/man.txt"
  expect "completion offers $command" grep -qw -- "$command" "$completion"
done < "$work/commands"
expect "completion completes dpu subcommands" test "$(bash -c ". '$completion'; COMP_WORDS=(quarnctl --url x dpu sh); COMP_CWORD=4; _quarnctl; echo \"\${COMPREPLY[*]}\"")" = shutdown

# ---- Dell: hex ids alike for every DPU ----
serve dell --user demo --password-file "$work/pw"
q dpu list --json > "$work/out"
expect "dpu list --json: hex ids 0x and lower case" python3 -c '
import json, sys
dpus = json.load(open(sys.argv[1]))["dpus"]
assert [d["pciDeviceId"] for d in dpus] == ["0xa2dc", "0xa2dc"], dpus' "$work/out"

# ---- DPU list shapes: every DPU the BMC lists; one left out is named, with why ----
while IFS='|' read -r shape tree fault want ids warning; do
  serve "$tree" --user demo --password-file "$work/pw"
  [ -z "$fault" ] || sim POST /_sim/faults "$fault" > /dev/null
  q dpu list > "$work/out" 2> "$work/stderr"
  expect "dpu list, $shape: exit $want" test $? -eq "$want"
  expect "dpu list, $shape: the DPUs it has" test "$(sed 1d "$work/out" | cut -d' ' -f1 | tr '\n' ' ')" = "$ids"
  if [ -n "$warning" ]; then
    expect "dpu list, $shape: a warning names the member and why" grep -q "^quarnctl: warning: $warning" "$work/stderr"
  else
    expect "dpu list, $shape: no warning" test ! -s "$work/stderr"
  fi
done <<'CASES'
three DPUs|lenovo||0|2 3 4 |
an unreadable member|contoso|{"method": "GET", "path": "/redfish/v1/Systems/dpu0", "status": 500}|1|dpu1 |/redfish/v1/Systems/dpu0 left out: not readable: HTTP 500
CASES

# ---- dpu list waits for the root and the inventory's own round trips ----
# The vendor comes from the service root, which the inventory then reuses. The
# latency outlasts the handshakes of the connections opened for reads sent
# together, even on a loaded machine.
while IFS='|' read -r tree rounds; do
  serve "$tree" --user demo --password-file "$work/pw" --latency 250
  q dpu list > "$work/out"
  expect "dpu list on $tree: the DPUs" test "$(wc -l < "$work/out")" -ge 3
  expect "dpu list on $tree: each resource read once" test -z "$(requests | grep -v '^GET /_sim' | sort | uniq -d)"
  expect "dpu list on $tree: $rounds round trips" test "$(depth)" -eq "$rounds"
done <<'CASES'
contoso|4
dell|2
lenovo|5
CASES

# ---- events: the BMC's stream, one JSON line per event, until told to stop ----
serve contoso
(sleep 1; sim POST /_sim/events '{"MessageId": "ResourceEvent.1.0.ResourceChanged", "OriginOfCondition": "/redfish/v1/Systems/dpu0"}' > /dev/null) &
events_status=0
q events --for 3 > "$work/events" 2> "$work/stderr" || events_status=$?
expect "events: exit 0 at the end of --for" test "$events_status" -eq 0 || sed 's/^/  stderr: /' "$work/stderr"
expect "events: the event as one JSON line" grep -q '"MessageId":"ResourceEvent.1.0.ResourceChanged"' "$work/events"
expect "events: no stream left open" test "$(sim GET /_sim/streams | python3 -c 'import json, sys; print(json.load(sys.stdin)["open"])')" -eq 0
serve hpe
check "events where the BMC has no stream" 7 "" q events --for 3
expect "events: it says the BMC names no stream" grep -q 'no property "EventService"' "$work/stderr"

# ---- a shutdown with a task: done only when the system is down ----
serve fujitsu --user demo --password-file "$work/pw"
sim POST /_sim/config '{"halt_reads": 3}' > /dev/null
check "shutdown --wait with a task" 0 "DPU 1 is shut down" q dpu shutdown 1 --wait --poll 1
expect "the task was followed" grep -q '^shutdown requested; task ' "$work/stderr"
expect "it waited past the task for the system" grep -q 'OemLastState OSHalting' "$work/stderr"
expect "the system is down at the end" sh -c "'$quarnctl' --url '$url' dpu state 1 | grep -q 'OSHalted'"

# ---- any Redfish service: DMTF's mockups have no ServiceRoot.Vendor ----
if [ -d "$mockups/public-rackmount1" ]; then
  serve "$mockups/public-rackmount1"
  check "vendor of a mockup: from the system's Manufacturer" 0 '{
  "vendor": "Contoso",
  "vendorId": 0,
  "oem": "Contoso"
}' q --json vendor
  q get /redfish/v1/Systems/437XR1138R2 > "$work/out"
  expect "get a mockup's plain URI" grep -q '"Id": "437XR1138R2"' "$work/out"
  # A DPU system without a vendor OEM object, PCIe device, boot progress or secure boot.
  serve "$mockups/public-smartnic"
  q dpu list > "$work/out"
  expect "dpu list of a DPU without an OEM object" test "$(sed 1d "$work/out" | cut -d' ' -f1)" = Card1-SoC
  q --json dpu state Card1-SoC > "$work/out"
  expect "dpu state without the optional SecureBoot: exit 0" test $? -eq 0
  expect "dpu state without the optional SecureBoot: that field empty" python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
assert d == {"id": "Card1-SoC", "secureBoot": None, "lastState": "Unknown", "oemLastState": "Unknown"}, d' "$work/out"
else
  echo "SKIPPED: DMTF mockup cases, no $mockups/public-rackmount1 (set ZEZODOVO_MOCKUPS)"
fi

finish_tests "quarnctl redfish"
