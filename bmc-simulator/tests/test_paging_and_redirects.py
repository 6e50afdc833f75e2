# SPDX-License-Identifier: Apache-2.0
import os
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simharness import Simulator, SimulatorTestCase  # noqa: E402

SYSTEMS = "/redfish/v1/Systems"
ALL = ["/redfish/v1/Systems/1", "/redfish/v1/Systems/dpu0", "/redfish/v1/Systems/dpu1"]


class Paging(SimulatorTestCase):

    def ids(self, answer):
        return [m["@odata.id"] for m in answer.json["Members"]]

    def test_pages_follow_next_links_to_the_whole_collection(self):
        # page size: pages of member URIs as the next links lead through them
        cases = [
            (None, [ALL]),
            (0, [ALL]),
            (1, [ALL[:1], ALL[1:2], ALL[2:]]),
            (2, [ALL[:2], ALL[2:]]),
            (3, [ALL]),
            (10, [ALL]),
        ]
        for size, pages in cases:
            with self.subTest(size):
                self.sim.configure(page_size=size)
                seen, link = [], SYSTEMS
                while link:
                    answer = self.send("GET", link)
                    self.assertEqual(answer.status, 200)
                    self.assertEqual(answer.json["Members@odata.count"], 3)
                    seen.append(self.ids(answer))
                    link = answer.json.get("Members@odata.nextLink")
                    if link:
                        self.assertEqual(link, f"{SYSTEMS}?$skip={sum(map(len, seen))}")
                self.assertEqual(seen, pages)

    def test_skip_without_paging_and_bad_skip(self):
        cases = [("$skip=1", 200, ALL[1:]), ("$skip=3", 200, []), ("$skip=0", 200, ALL),
                 ("$skip=-1", 400, None), ("$skip=x", 400, None)]
        for query, status, members in cases:
            with self.subTest(query):
                answer = self.send("GET", SYSTEMS + "?" + query)
                self.assertEqual(answer.status, status)
                if members is not None:
                    self.assertEqual(self.ids(answer), members)
                    self.assertNotIn("Members@odata.nextLink", answer.json)

    def test_reset_ends_paging_and_other_resources_are_whole(self):
        self.sim.configure(page_size=1)
        self.assertNotIn("Members@odata.nextLink", self.send("GET", ALL[1]).json)
        self.sim.reset()
        self.assertIsNone(self.sim.control("GET", "config")["page_size"])
        self.assertEqual(self.ids(self.send("GET", SYSTEMS)), ALL)


class CrossOriginRedirect(SimulatorTestCase):

    def test_fault_redirects_to_another_simulator(self):
        other = Simulator("dell")
        try:
            for status in (302, 307):
                with self.subTest(status):
                    self.sim.control("DELETE", "faults")
                    target = f"https://127.0.0.1:{other.port}/redfish/v1/Systems"
                    self.sim.fault(path=SYSTEMS, status=status, headers={"Location": target})
                    answer = self.send("GET", SYSTEMS)
                    self.assertEqual(answer.status, status)
                    self.assertEqual(answer.headers["Location"], target)
                    self.assertEqual(answer.data, b"")
                    moved = urllib.parse.urlsplit(answer.headers["Location"])
                    self.assertNotEqual(moved.port, self.sim.port)
                    followed = other.request("GET", moved.path)
                    self.assertIn("/redfish/v1/Systems/System.Embedded.1",
                                  [m["@odata.id"] for m in followed.json["Members"]])
        finally:
            other.stop()


if __name__ == "__main__":
    unittest.main()
