#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Benchmark, not a test: the library against a bare keep-alive libcurl client,
# both reading the bundled dell tree from nginx over TLS on loopback.
#   scripts/bench.sh [LIBRARY_DIR [LATENCY_CALLS [RSS_CALLS]]]
# LIBRARY_DIR holds a built libzezodovo.so, its generated headers in ../include
# (default: built here in build-bench).
set -eu
cd "$(dirname "$0")/.."
project=$(pwd)

if ! command -v nginx >/dev/null 2>&1 && [ ! -x /usr/sbin/nginx ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends nginx-light
fi
nginx=$(command -v nginx || echo /usr/sbin/nginx)

libdir=${1:-}
if [ -z "$libdir" ]; then
  sh scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo
  libdir=$project/build-bench/src
fi
libdir=$(cd "$libdir" && pwd)

work=$(mktemp -d)
cleanup() {
  [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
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

c++ -O2 -std=c++20 -Iinclude -I"$libdir/../include" bench/bench.cpp -o "$work/bench" -L"$libdir" -Wl,-rpath,"$libdir" \
  -lzezodovo -lcurl -ljansson -pthread

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
echo "library: $libdir"
# The pinned row pins nginx's certificate, as the host pins its BMC's.
BENCH_PIN=$(openssl x509 -in "$work/cert.pem" -outform DER | sha256sum | cut -d' ' -f1) \
  "$work/bench" "https://127.0.0.1:$port" "$work/access.log" "${2:-2000}" "${3:-100000}"
