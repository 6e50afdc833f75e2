# SPDX-License-Identifier: Apache-2.0
# Sourced by shell scripts that run the BMC simulator in the background.
#   start_simulator WORK_DIR [bmcsim.py options...]  sets sim_pid and url
#   stop_simulator                                     stops it, if one runs
# Run from the repository's top folder, or set ZEZODOVO_SOURCE_DIR.
sim_pid=""
url=""

stop_simulator() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    sim_pid=""
  fi
  return 0
}

start_simulator() {
  stop_simulator
  sim_out=$1/sim.out
  shift
  python3 "${ZEZODOVO_SOURCE_DIR:-.}/bmc-simulator/bmcsim.py" "$@" > "$sim_out" &
  sim_pid=$!
  url=""
  for _ in $(seq 1 200); do
    url=$(sed -n 's/^LISTENING //p' "$sim_out")
    [ -n "$url" ] && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the simulator did not start" >&2
  return 1
}
