# SPDX-License-Identifier: Apache-2.0
# Shared by the quarnctl shell tests: results, checks, and a simulator on loopback.
# The sourcing script sets quarnctl, source_dir and work first.
passed=0
failed=0

# check NAME EXPECTED_STATUS EXPECTED_OUTPUT COMMAND...: stdout must equal the text.
check() {
  name=$1 want_status=$2 want=$3
  shift 3
  got=$("$@" 2>"$work/stderr")
  status=$?
  if [ "$status" -eq "$want_status" ] && [ "$got" = "$want" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name: status $status (want $want_status), output '$got' (want '$want')"
    sed 's/^/  stderr: /' "$work/stderr"
  fi
}

# expect NAME CONDITION...: a plain shell condition.
expect() {
  name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; return 1; fi
}

ZEZODOVO_SOURCE_DIR=$source_dir
. "$source_dir/scripts/lib/simulator.sh"

# serve TREE [BMCSIM OPTIONS...]: a simulator on TREE; sets url, a running one is stopped first.
serve() {
  tree=$1
  shift
  start_simulator "$work" --tree "$tree" "$@"
}

# sim METHOD PATH [JSON]: the simulator's control interface; prints the answer.
sim() {
  python3 - "$url" "$1" "$2" "${3:-}" <<'PY'
import ssl, sys, urllib.request
url, method, path, body = sys.argv[1:5]
request = urllib.request.Request(url + path, method=method, data=body.encode() if body else None,
                                 headers={"Content-Type": "application/json"})
with urllib.request.urlopen(request, context=ssl._create_unverified_context()) as answer:
    sys.stdout.write(answer.read().decode())
PY
}

# requests: the simulator's request log as "METHOD PATH STATUS" lines.
requests() {
  sim GET /_sim/requests | python3 -c '
import json, sys
for r in json.load(sys.stdin):
    print(r["method"], r["path"], r["status"])'
}

# depth: the longest chain of recorded Redfish requests each sent after the one
# before it was answered: the round trips a command waited for.
depth() {
  sim GET /_sim/requests | python3 -c '
import json, sys
sent = sorted((r for r in json.load(sys.stdin) if not r["path"].startswith("/_sim")), key=lambda r: r["started"])
chain = []
for r in sent:
    before = [c for c, s in zip(chain, sent) if s["answered"] is not None and s["answered"] <= r["started"]]
    chain.append(1 + max(before, default=0))
print(max(chain, default=0))'
}

finish_tests() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
