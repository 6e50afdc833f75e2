# SPDX-License-Identifier: Apache-2.0
"""What a request costs: latency and workers, seen in the request log's times."""

import os
import signal
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simharness import Simulator, SimulatorTestCase  # noqa: E402

SYSTEMS = "/redfish/v1/Systems"
LATENCY_MS = 300


def quietly(sim, path=SYSTEMS):
    """One GET on a connection of its own, which may never be answered; its status, or None."""
    connection = sim.connection(timeout=90)
    try:
        return sim.request("GET", path, connection=connection).status
    except OSError:
        return None
    finally:
        connection.close()


def overlapping(entries) -> int:
    """The most requests that were open (read, not yet answered) at one instant."""
    edges = sorted([(e["started"], 1) for e in entries] + [(e["answered"], -1) for e in entries],
                   key=lambda edge: (edge[0], edge[1]))
    open_now = most = 0
    for _, step in edges:
        open_now += step
        most = max(most, open_now)
    return most


class Latency(SimulatorTestCase):

    SIMULATOR_KWARGS = {"options": ("--latency", str(LATENCY_MS))}

    def at_once(self, count, path=SYSTEMS):
        """`count` GETs sent together on their own connections; their statuses."""
        statuses = [None] * count
        barrier = threading.Barrier(count)

        def one(index):
            barrier.wait()
            statuses[index] = quietly(self.sim, path)
        threads = [threading.Thread(target=one, args=(i,)) for i in range(count)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        return statuses

    def test_every_answer_waits_and_concurrent_requests_wait_together(self):
        self.assertEqual(self.sim.control("GET", "config")["latency_ms"], LATENCY_MS)
        self.assertEqual(self.at_once(4), [200] * 4)
        entries = log(self.sim)
        self.assertEqual(len(entries), 4)
        for entry in entries:
            self.assertGreaterEqual(entry["answered"] - entry["started"], LATENCY_MS / 1000)
        self.assertEqual(overlapping(entries), 4)

    def test_workers_queue_the_rest_in_arrival_order(self):
        for workers in (1, 2):
            with self.subTest(workers=workers):
                self.sim.configure(workers=workers)
                self.sim.control("DELETE", "requests")
                self.assertEqual(self.at_once(4), [200] * 4)
                entries = log(self.sim)
                answered = sorted(e["answered"] for e in entries)
                # A worker holds a request through its latency: each further answer
                # comes a whole latency after the one whose worker it took.
                for earlier, later in zip(answered, answered[workers:]):
                    self.assertGreaterEqual(later - earlier, LATENCY_MS / 1000)
                if workers == 1:
                    by_start = sorted(entries, key=lambda e: e["started"])
                    self.assertEqual([e["answered"] for e in by_start], answered)

    def test_bad_settings_are_refused(self):
        for settings in ({"latency_ms": -1}, {"latency_ms": "5"}, {"workers": -2}, {"workers": 1.5}):
            with self.subTest(settings):
                answer = self.sim.request("POST", "/_sim/config", settings)
                self.assertEqual(answer.status, 400)


def log(sim):
    return [e for e in sim.requests() if e["path"] == SYSTEMS]


def wait_for(sim, count):
    while len(log(sim)) < count:
        time.sleep(0.01)


class Queue(unittest.TestCase):
    """Requests left hanging: a simulator of their own."""

    def test_control_requests_pass_a_busy_worker_and_a_new_count_frees_the_queue(self):
        sim = Simulator("contoso")
        self.addCleanup(sim.stop)
        sim.configure(workers=1, latency_ms=0)
        sim.fault(path=SYSTEMS, delay=60, times=1)
        threading.Thread(target=quietly, args=(sim,), daemon=True).start()
        wait_for(sim, 1)
        queued = []
        second = threading.Thread(target=lambda: queued.append(quietly(sim)))
        second.start()
        wait_for(sim, 2)
        self.assertIsNone(log(sim)[1]["answered"])
        self.assertEqual(sim.configure(workers=0)["workers"], 0)
        second.join(30)
        self.assertEqual(queued, [200])
        hanging, served = log(sim)
        self.assertIsNone(hanging["answered"])
        self.assertGreaterEqual(served["answered"], served["started"])

    def test_sigterm_ends_the_program_while_requests_wait_and_queue(self):
        sim = Simulator("contoso", options=("--latency", "60000", "--workers", "1"))
        self.addCleanup(sim.stop)
        for _ in range(3):
            threading.Thread(target=quietly, args=(sim,), daemon=True).start()
        wait_for(sim, 3)
        sim.process.send_signal(signal.SIGTERM)
        self.assertEqual(sim.wait_gone(10), 0)


if __name__ == "__main__":
    unittest.main()
