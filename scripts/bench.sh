#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Benchmark, not a test: the library against a bare keep-alive libcurl client,
# both reading the bundled dell tree from nginx over TLS on loopback; then the
# round trips of DPU and lookup calls against the BMC simulator answering after
# 20 ms, as a real BMC does; then how soon waits end and what event streams
# deliver through forced disconnects.
#   [BASE_LIBRARY_DIR=DIR] scripts/bench.sh [LIBRARY_DIR [LATENCY_CALLS [RSS_CALLS]]]
# LIBRARY_DIR holds a built libzezodovo.so, its generated headers in ../include
# (default: built here in build-bench). Plain rows go to stdout, followed by the
# same figures as Markdown tables for the README.
# With BASE_LIBRARY_DIR, every benchmark runs against that library first and
# then against LIBRARY_DIR, back to back on the same servers in the same run,
# so that both meet the same machine; the plain rows of each are marked
# "-- base" and "-- change", and the tables read "base -> change vs bare"
# (bench/before_after.py), the bare client's figures being the change's run's.
# A base library from an earlier commit, built as this script builds its own:
#   git worktree add /tmp/base COMMIT
#   sh /tmp/base/scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
#   BASE_LIBRARY_DIR=/tmp/base/build-bench/src sh scripts/bench.sh
#   git worktree remove /tmp/base
set -eu
cd "$(dirname "$0")/.."
project=$(pwd)

# nginx serves the loopback rows, python3 runs the simulator of the round-trip rows.
missing=
command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || missing="$missing nginx-light"
command -v python3 >/dev/null 2>&1 || missing="$missing python3"
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # shellcheck disable=SC2086 # one word per package
  apt-get install -y --no-install-recommends $missing
fi
nginx=$(command -v nginx || echo /usr/sbin/nginx)

libdir=${1:-}
if [ -z "$libdir" ]; then
  sh scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
  libdir=$project/build-bench/src
fi
libdir=$(cd "$libdir" && pwd)
base_libdir=${BASE_LIBRARY_DIR:-}
runs=change
if [ -n "$base_libdir" ]; then
  base_libdir=$(cd "$base_libdir" && pwd)
  runs="base change"
fi
library_of() {
  if [ "$1" = base ]; then echo "$base_libdir"; else echo "$libdir"; fi
}
describe() {
  echo "$1 ($(git -C "$1" log -1 --format='%h %cs' 2>/dev/null || echo 'not in a git tree'))"
}

work=$(mktemp -d)
simulator_pid=
cleanup() {
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  [ -n "$simulator_pid" ] && kill "$simulator_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkdir -p "$work/www/redfish" "$work/tmp"
ln -s "$project/bmc-simulator/trees/dell" "$work/www/redfish/v1"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" \
  -days 2 -subj /CN=127.0.0.1 2>/dev/null
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/nginx.conf" <<CONF
user $(id -un) $(id -gn);
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
  log_format bench '\$connection \$request_uri';
  access_log $work/access.log bench;
  client_body_temp_path $work/tmp;
  proxy_temp_path $work/tmp;
  fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp;
  scgi_temp_path $work/tmp;
  keepalive_requests 10000000;
  keepalive_timeout 600s;
  default_type application/json;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/cert.pem;
    ssl_certificate_key $work/key.pem;
    root $work/www;
    location / { try_files \$uri/index.json \$uri =404; }
  }
}
CONF
"$nginx" -c "$work/nginx.conf" -e "$work/error.log" 2>/dev/null || "$nginx" -c "$work/nginx.conf"

# build RUN NAME: bench/NAME.cpp against the run's library, as $work/RUN/NAME.
build() {
  dir=$(library_of "$1")
  mkdir -p "$work/$1"
  c++ -O2 -std=c++20 -Iinclude -I"$dir/../include" "bench/$2.cpp" -o "$work/$1/$2" -L"$dir" \
    -Wl,-rpath,"$dir" -lzezodovo -lcurl -ljansson -pthread
}
for run in $runs; do
  build "$run" bench
  build "$run" round_trips
  # A library from before the event waits has none to measure.
  if nm -D "$(library_of "$run")/libzezodovo.so" | grep -q Quarnlib_RedfishWatchEvents; then
    build "$run" event_waits
  fi
  : >"$work/$run.md"
done
# markdown TEXT: the same table lines, escapes such as \n expanded, for every run.
markdown() {
  for run in $runs; do
    printf '%b' "$1" >>"$work/$run.md"
  done
}
# run_each NAME ARGS...: the benchmark NAME of every run, the base's first.
run_each() {
  name=$1
  shift
  for run in $runs; do
    [ -x "$work/$run/$name" ] || continue
    [ -z "$base_libdir" ] || echo "-- $run"
    BENCH_MARKDOWN="$work/$run.md" "$work/$run/$name" "$@"
  done
}

machine="$(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
echo "machine: $machine"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
library=$(describe "$libdir")
echo "library: $library"
[ -z "$base_libdir" ] || echo "base library: $(describe "$base_libdir")"
# The pinned row pins nginx's certificate, as the host pins its BMC's.
BENCH_PIN=$(openssl x509 -in "$work/cert.pem" -outform DER | sha256sum | cut -d' ' -f1)
export BENCH_PIN
run_each bench "https://127.0.0.1:$port" "$work/access.log" "${2:-2000}" "${3:-100000}"
kill "$(cat "$work/nginx.pid")"
rm -f "$work/nginx.pid"

# One simulator per tree, on loopback; the rows switch its latency between 0 and 20 ms.
start_simulator() {
  python3 bmc-simulator/bmcsim.py --tree "$1" --host 127.0.0.1 --port 0 >"$work/simulator.out" 2>"$work/simulator.err" &
  simulator_pid=$!
  tries=0
  until grep -q '^LISTENING ' "$work/simulator.out"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ] || ! kill -0 "$simulator_pid" 2>/dev/null; then
      cat "$work/simulator.err" >&2
      exit 1
    fi
    sleep 0.1
  done
  simulator_url=$(sed -n 's/^LISTENING //p' "$work/simulator.out")
}
stop_simulator() {
  kill "$simulator_pid"
  wait "$simulator_pid" 2>/dev/null || true
  simulator_pid=
}
# round_trips TREE LABEL VENDOR_ID OEM_PATH OEM_NAME PROFILE ROW...
round_trips() {
  tree=$1
  shift
  start_simulator "$tree"
  run_each round_trips "$simulator_url" "$@"
  stop_simulator
}

echo "== round trips at 20 ms per answer: library vs bare, requests (root apart), wall time, (wall at 20 ms - wall at 0 ms) / 20 ms"
markdown '\n| call (tree) | requests, library vs bare | at 20 ms per answer | round trips |\n|---|---|---|---|\n'
round_trips dell dell 674 Oem/Dell/DPUConfig Dell own dpus task
round_trips hpe hpe 47196 Oem/Hpe Hpe own dpus task
round_trips lenovo lenovo 19046 Oem/Lenovo Lenovo own dpus task
round_trips fujitsu fujitsu 10368 Oem/ts_fujitsu ts_fujitsu own dpus task
round_trips contoso contoso 0 Oem/Contoso Contoso own dpus task
python3 bench/make_tree.py dpus 8 "$work/eight-dpus"
round_trips "$work/eight-dpus" "8 DPUs" 0 Oem/Contoso Contoso contoso dpus
wanted=$(python3 bench/make_tree.py systems 1000 "$work/thousand-systems")
round_trips "$work/thousand-systems" "1,000 systems" 0 Oem/Contoso Contoso contoso "find=$wanted"

# Waits and event streams, on the contoso tree with its time-driven play-outs,
# a fresh simulator for each library: the rows reconfigure it.
for run in $runs; do
  [ -x "$work/$run/event_waits" ] || continue
  start_simulator contoso
  [ -z "$base_libdir" ] || echo "-- $run"
  BENCH_MARKDOWN="$work/$run.md" "$work/$run/event_waits" "$simulator_url"
  stop_simulator
done

marker="== Markdown for README's performance section"
echo
echo "$marker"
if [ -z "$base_libdir" ]; then
  echo "Measured on $machine, $(date -u '+%Y-%m-%d'), library $library:"
  cat "$work/change.md"
else
  # As two saved runs, for before_after.py to join.
  for run in base change; do
    { echo "$marker"; echo "Measured on $machine, $(date -u '+%Y-%m-%d'), library $(describe "$(library_of "$run")"):"
      cat "$work/$run.md"; } >"$work/$run.txt"
  done
  echo "Each cell reads \"base → change vs bare\", both libraries in this one run."
  python3 bench/before_after.py "$work/base.txt" "$work/change.txt"
fi
