# Shared by the quarnctl shell tests: results, checks, and a simulator on loopback.
# The sourcing script sets quarnctl, source_dir and work first.
passed=0
failed=0
sim_pid=""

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
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}

# start_simulator TREE [BMCSIM OPTIONS...]: sets url; a running one is stopped first.
start_simulator() {
  tree=$1
  shift
  stop_simulator
  python3 "$source_dir/bmc-simulator/bmcsim.py" --tree "$tree" "$@" > "$work/sim.out" &
  sim_pid=$!
  url=""
  for _ in $(seq 1 200); do
    url=$(sed -n 's/^LISTENING //p' "$work/sim.out")
    [ -n "$url" ] && break
    sleep 0.1
  done
}

stop_simulator() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  sim_pid=""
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

finish_tests() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
