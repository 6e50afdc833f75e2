#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""BMC simulator: serves a Redfish tree over HTTPS for tests, demos and development.

    python3 bmcsim.py --tree TREE [--host 127.0.0.1] [--port 0] [--user U]
                      [--password-file F] [--token T] [--state-dir DIR]
                      [--latency MS] [--workers N]

TREE is a folder in the DMTF mockup layout or the name of a bundled tree under
trees/ (contoso, dell, hpe, lenovo, fujitsu). Once it listens it prints one line
"LISTENING https://HOST:PORT". SIGTERM or SIGINT stop it (exit status 0).
See README.md for the control API under /_sim/.
"""

SCOPE = """\
simulated: the Redfish protocol (HTTPS, keep-alive, OData service document and
  $metadata, Allow/Link/ETag/OData-Version headers, paging, $expand/$select/
  $filter/$top/only per vendor query profile), latency and workers, reads, PATCH/POST/
  DELETE and actions with Base-registry messages, basic/bearer/session login,
  accounts and the predefined roles enforced on writes, tasks, resets played out,
  server-sent event streams per vendor profile, each bundled vendor's answer
  shapes, injected faults (control API /_sim/).
not simulated: events pushed to subscriptions, metric reports, SSDP,
  certificate management, PasswordChangeRequired, excerpt/$orderby/$count/$search,
  JSON-schema checks of bodies, any real effect of a reset or update.
A pass shows a client speaks Redfish as DMTF's protocol validator and the vendors'
answer shapes demand; it does not show a tree valid against DMTF's schemas."""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from simcore import tls, vendors  # noqa: E402
from simcore.query_profiles import BY_VENDOR  # noqa: E402
from simcore.sse_profiles import BY_VENDOR as SSE_BY_VENDOR  # noqa: E402
from simcore.state import BmcState, ConfigError  # noqa: E402
from simcore.transport import SimulatorServer  # noqa: E402
from simcore.tree import TreeError, TreeStore, load_folder  # noqa: E402

TREES = os.path.join(HERE, "trees")


def parse_args(argv):
    parser = argparse.ArgumentParser(description="Simulated BMC serving a Redfish tree over HTTPS.",
                                     epilog=SCOPE, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tree", required=True,
                        help="mockup folder, or a bundled tree: " + ", ".join(sorted(bundled_trees())))
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=0, help="port (default 0: a free one)")
    parser.add_argument("--user", help="user name accepted with basic authentication")
    parser.add_argument("--password-file", help="file whose first line is that user's password")
    parser.add_argument("--token", help="token accepted as 'Authorization: Bearer <token>'")
    parser.add_argument("--state-dir", help="keep the certificate (cert.pem, key.pem) here instead of a temporary folder")
    parser.add_argument("--latency", type=float, default=0, metavar="MS",
                        help="milliseconds every Redfish answer waits before it is sent (default 0)")
    parser.add_argument("--workers", type=int, default=None, metavar="N",
                        help="Redfish requests served at once, the rest queued (default 0: no limit)")
    return parser.parse_args(argv)


def bundled_trees():
    return [name for name in os.listdir(TREES) if os.path.isdir(os.path.join(TREES, name))] \
        if os.path.isdir(TREES) else []


def tree_folder(tree: str) -> str:
    if os.path.isdir(tree):
        return tree
    if os.sep not in tree and os.path.isdir(os.path.join(TREES, tree)):
        return os.path.join(TREES, tree)
    raise TreeError(f"no tree folder or bundled tree named {tree!r}")


def read_password(path):
    if path is None:
        return None
    with open(path, encoding="utf-8") as handle:
        return handle.readline().rstrip("\r\n")


def build_state(args) -> BmcState:
    store = TreeStore(*load_folder(tree_folder(args.tree)))
    password = read_password(args.password_file)
    if args.user and password is None:
        raise TreeError("--user needs --password-file")
    vendor = vendors.detect(store)
    # A bundled tree answers queries as its vendor's BMC; any other tree serves none.
    bundled = os.path.dirname(os.path.abspath(tree_folder(args.tree))) == os.path.abspath(TREES)
    settings = {"latency_ms": args.latency, "workers": args.workers,
                "query_profile": BY_VENDOR[vendor.name] if bundled else "none",
                "sse_profile": SSE_BY_VENDOR[vendor.name] if bundled else "none"}
    return BmcState(store, vendor, args.user, password, args.token, **settings)


def main(argv=None, on_started=None) -> int:
    """Runs the simulator until SIGTERM/SIGINT. `on_started(state, server)` lets
    another protocol of the same BMC share its state once it listens."""
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        state = build_state(args)
    except (TreeError, OSError, ConfigError) as exc:
        print(f"bmcsim: {exc}", file=sys.stderr)
        return 2
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    workdir = args.state_dir or tempfile.mkdtemp(prefix="bmcsim-")
    try:
        os.makedirs(workdir, exist_ok=True)
        cert, key = tls.make_certificate(workdir, args.host)
        server = SimulatorServer(args.host, args.port, state, tls.server_context(cert, key))
    except (OSError, RuntimeError) as exc:
        print(f"bmcsim: {exc}", file=sys.stderr)
        if not args.state_dir:
            shutil.rmtree(workdir, ignore_errors=True)
        return 2
    host, port = server.server_address[:2]
    shown = f"[{host}]" if ":" in host else host
    url = f"https://{shown}:{port}"
    server.info = {"url": url, "tree": os.path.abspath(tree_folder(args.tree)),
                   "certificate_sha256": tls.fingerprint(cert)}
    serving = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                               name="accept", daemon=True)
    serving.start()
    try:
        if on_started:
            on_started(state, server)
        print(f"LISTENING {url}", flush=True)
        while not stop.wait(1.0):
            pass
    finally:
        state.stopping.set()
        server.shutdown()
        server.server_close()
        if not args.state_dir:
            shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
