# SPDX-License-Identifier: Apache-2.0
import http.client
import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simharness import Simulator, SimulatorTestCase  # noqa: E402

SYSTEMS = "/redfish/v1/Systems"


class Faults(SimulatorTestCase):

    def test_status_body_and_headers_replace_the_answer(self):
        cases = [
            ({"status": 503}, 503, lambda a: self.assertIn("error", a.json)),
            ({"status": 200}, 200, lambda a: self.assertEqual(a.data, b"")),
            ({"status": 404, "body": {"x": 1}}, 404, lambda a: self.assertEqual(a.json, {"x": 1})),
            ({"body": "plain text"}, 200, lambda a: self.assertEqual(a.data, b"plain text")),
            ({"headers": {"X-Extra": "yes"}}, 200,
             lambda a: (self.assertEqual(a.headers["X-Extra"], "yes"), self.assertIn("Members", a.json))),
        ]
        for spec, status, check in cases:
            with self.subTest(spec):
                self.sim.control("DELETE", "faults")
                self.sim.fault(path=SYSTEMS, **spec)
                answer = self.sim.request("GET", SYSTEMS + "?$expand=.")
                self.assertEqual(answer.status, status)
                check(answer)

    def test_malformed_and_huge_bodies(self):
        self.sim.fault(path=SYSTEMS, malformed=True, times=1)
        self.sim.fault(path=SYSTEMS, huge=200000, times=1)
        malformed = self.sim.request("GET", SYSTEMS)
        self.assertEqual(malformed.status, 200)
        with self.assertRaises(ValueError):
            json.loads(malformed.data)
        huge = self.sim.request("GET", SYSTEMS)
        self.assertAlmostEqual(len(huge.data), 200000, delta=2000)
        self.assertEqual(huge.json["@odata.id"], SYSTEMS)
        self.assertIn("Members", huge.json)

    def test_truncate_and_drop_break_the_connection(self):
        self.sim.fault(path=SYSTEMS, truncate=True, times=1)
        with self.assertRaises(http.client.IncompleteRead):
            self.sim.request("GET", SYSTEMS)
        self.sim.fault(path=SYSTEMS, drop=True, times=1)
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            self.sim.request("GET", SYSTEMS)
        self.assertEqual(self.sim.request("GET", SYSTEMS).status, 200)

    def test_reused_fault_fires_only_on_a_connection_used_before(self):
        self.sim.fault(method="PATCH", path=SYSTEMS + "/dpu0", drop=True, reused=True, times=1)
        self.sim.control("DELETE", "requests")
        self.assertEqual(self.sim.request("PATCH", SYSTEMS + "/dpu0", {"AssetTag": "a"}).status, 200)
        kept = self.sim.connection()
        try:
            self.assertEqual(self.sim.request("GET", SYSTEMS, connection=kept).status, 200)
            with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
                self.sim.request("PATCH", SYSTEMS + "/dpu0", {"AssetTag": "b"}, connection=kept)
        finally:
            kept.close()
        patches = [r for r in self.sim.requests() if r["method"] == "PATCH"]
        self.assertEqual([p["status"] for p in patches], [200, None])  # read and logged, not answered

    def test_times_method_and_exact_path(self):
        self.sim.fault(method="PATCH", path=SYSTEMS + "/dpu0", status=500, times=2)
        self.assertEqual(self.sim.request("GET", SYSTEMS + "/dpu0").status, 200)
        self.assertEqual(self.sim.request("GET", SYSTEMS + "/dpu0/SecureBoot").status, 200)
        statuses = [self.sim.request("PATCH", SYSTEMS + "/dpu0", {"AssetTag": "a"}).status for _ in range(3)]
        self.assertEqual(statuses, [500, 500, 200])

    def test_delay_then_normal_answer(self):
        self.sim.fault(path=SYSTEMS, delay=0.4)
        started = time.monotonic()
        answer = self.sim.request("GET", SYSTEMS)
        self.assertGreaterEqual(time.monotonic() - started, 0.4)
        self.assertEqual(answer.status, 200)

    def test_bad_fault_is_refused(self):
        for spec in ({}, {"path": "Systems"}, {"path": SYSTEMS, "times": 0}, {"path": SYSTEMS, "bogus": 1}):
            with self.subTest(spec):
                self.assertEqual(self.sim.request("POST", "/_sim/faults", spec).status, 400)


class RequestLog(unittest.TestCase):
    def test_records_redfish_requests_in_order_but_not_control_ones(self):
        sim = Simulator("contoso")
        try:
            sim.request("GET", SYSTEMS + "?$top=1", headers={"OData-Version": "4.0"})
            sim.request("PATCH", SYSTEMS + "/dpu0", {"AssetTag": "rack-7"})
            sim.resource(SYSTEMS)
            log = sim.requests()
            self.assertEqual([(e["method"], e["path"], e["status"]) for e in log],
                             [("GET", SYSTEMS, 200), ("PATCH", SYSTEMS + "/dpu0", 200)])
            self.assertEqual(log[0]["query"], "$top=1")
            self.assertEqual(log[0]["headers"]["OData-Version"], "4.0")
            self.assertEqual(json.loads(log[1]["body"]), {"AssetTag": "rack-7"})
            sim.control("DELETE", "requests")
            self.assertEqual(sim.requests(), [])
        finally:
            sim.stop()


if __name__ == "__main__":
    unittest.main()
