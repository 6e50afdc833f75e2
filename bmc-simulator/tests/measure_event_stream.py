#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Measures the simulator's event stream: how long a state change takes to leave
as event bytes, and whether a burst of events arrives whole and in order.

    python3 bmc-simulator/tests/measure_event_stream.py [--changes 50] [--burst 10000]

Not a test (nothing here is asserted on speed); it prints the figures and exits 1
only when an event of the burst is lost, repeated or out of order.
"""

import argparse
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from eventstream import StreamClient  # noqa: E402
from simharness import Simulator  # noqa: E402

SSE = "/redfish/v1/EventService/SSE"
SYSTEM = "/redfish/v1/Systems/dpu0"


def stream_delays_ms(sim):
    shown = sim.control("GET", "streams")["streams"][0]
    return shown["lastDelayMs"], shown["maxDelayMs"]


def measure_changes(sim, changes):
    """Each PATCH changes the system; from its sending to its event's bytes at the client."""
    client = StreamClient(sim, SSE)
    seen, server = [], []
    for n in range(changes):
        started = time.perf_counter()
        sim.request("PATCH", SYSTEM, {"AssetTag": f"tag-{n}"})
        client.events(n + 1)
        seen.append((time.perf_counter() - started) * 1000)
        server.append(stream_delays_ms(sim)[0])
    client.close()
    return seen, server


def measure_burst(sim, burst):
    client = StreamClient(sim, SSE)
    started = time.perf_counter()
    answer = sim.control("POST", "events", {"MessageId": "Base.1.16.Success", "Message": "burst", "count": burst})
    events = client.events(burst, timeout=120)
    elapsed = time.perf_counter() - started
    ids = [int(e["id"]) for e in events]
    parsed = all(json.loads(e["data"])["Id"] == e["id"] for e in events)
    client.close()
    whole = ids == list(range(answer["first"], answer["last"] + 1)) and parsed
    return len(events), whole, elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--changes", type=int, default=50)
    parser.add_argument("--burst", type=int, default=10000)
    args = parser.parse_args()
    sim = Simulator("contoso")
    try:
        seen, server = measure_changes(sim, args.changes)
        print(f"state change -> event bytes: server median {statistics.median(server):.3f} ms, "
              f"max {max(server):.3f} ms (publish to written), "
              f"client median {statistics.median(seen):.2f} ms, max {max(seen):.2f} ms "
              f"(PATCH sent to event parsed, {args.changes} changes)")
        sim.control("POST", "streams/restart")
        received, whole, elapsed = measure_burst(sim, args.burst)
        print(f"burst: {received}/{args.burst} events received, "
              f"{'none lost, repeated or out of order' if whole else 'LOSS OR DISORDER'}, "
              f"{elapsed:.2f} s ({received / elapsed:.0f} events/s)")
        return 0 if whole and received == args.burst else 1
    finally:
        sim.stop()


if __name__ == "__main__":
    sys.exit(main())
