# SPDX-License-Identifier: Apache-2.0
"""$expand, $select, $filter and only as each query profile serves them."""

import json
import os
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simharness import Simulator, SimulatorTestCase, mockup  # noqa: E402

ROOT = "/redfish/v1/"
SYSTEMS = "/redfish/v1/Systems"
DPU0 = SYSTEMS + "/dpu0"
IDS = ["1", "dpu0", "dpu1"]


def is_expanded(value) -> bool:
    return isinstance(value, dict) and set(value) != {"@odata.id"}


class QueryProfiles(SimulatorTestCase):

    def get(self, path, query=""):
        target = path + ("?" + urllib.parse.quote(query, safe="$=&(),*~.'/") if query else "")
        return self.sim.request("GET", target)

    def expansion(self, query, path=SYSTEMS):
        """How deep the answer is expanded (0, 1 or 2), or the status when it is no 200."""
        answer = self.get(path, query)
        if answer.status != 200:
            return answer.status
        body = answer.json
        if path == SYSTEMS:
            member = next(m for m in body["Members"] if m["@odata.id"] == DPU0)
            return 0 if not is_expanded(member) else 2 if is_expanded(member.get("SecureBoot")) else 1
        return int(is_expanded(body["Links"]["Chassis"][0]))

    def filtered(self, expression):
        answer = self.get(SYSTEMS, "$filter=" + expression)
        if answer.status != 200:
            return answer.status
        return sorted(m["@odata.id"].rsplit("/", 1)[1] for m in answer.json["Members"])

    def selected(self):
        answer = self.get(DPU0, "$select=Id,Status/Health")
        return sorted(answer.json) if answer.status == 200 else answer.status

    def failed_member(self):
        """How a member whose read fails shows in an expanded collection."""
        self.sim.fault(method="GET", path=DPU0, status=500, times=1)
        answer = self.get(SYSTEMS, "$expand=.")
        self.sim.control("DELETE", "faults")
        if answer.status != 200:
            return answer.status
        member = next(m for m in answer.json["Members"] if m["@odata.id"] == DPU0)
        return "error" if "error" in member else "link" if not is_expanded(member) else "read"

    def test_each_profile_behaves_as_its_bmc(self):
        pair = "Id eq 'dpu0' or Id eq 'dpu1'"
        # profile: expand=.  levels=2  expand=~ on a system  filter  filter with or  malformed filter
        #          $select  unknown $param  $orderby  a failing member
        table = {
            "contoso": (1, 2, 1, ["dpu1"], ["dpu0", "dpu1"], 400, "trimmed", 501, 501, "error"),
            "dell": (1, 400, 400, ["dpu1"], ["dpu0", "dpu1"], 400, "trimmed", 501, 400, 500),
            "hpe": (1, 1, 0, ["dpu1"], IDS, IDS, "trimmed", 501, 200, "link"),
            "lenovo": (1, 2, 1, ["dpu1"], ["dpu0", "dpu1"], 400, "trimmed", 501, 501, "error"),
            "fujitsu": (1, 400, 1, 501, 501, 501, 501, 501, 501, "error"),
            "opensource": (400, 400, 400, 400, 400, 400, "trimmed", 501, 400, 400),
            "opensource-full": (1, 2, 1, ["dpu1"], ["dpu0", "dpu1"], 400, "trimmed", 501, 400, "error"),
            "none": (0, 0, 0, IDS, IDS, IDS, "whole", 200, 200, "link"),
        }
        for profile, expected in table.items():
            with self.subTest(profile):
                self.sim.configure(query_profile=profile)
                selected = self.selected()
                seen = (self.expansion("$expand=."), self.expansion("$expand=.($levels=2)"),
                        self.expansion("$expand=~", DPU0), self.filtered("Id eq 'dpu1'"), self.filtered(pair),
                        self.filtered("Id eq"),
                        "trimmed" if selected == ["@odata.id", "@odata.type", "Id", "Status"] else
                        "whole" if isinstance(selected, list) else selected,
                        self.get(ROOT, "$rpvunknown").status, self.get(SYSTEMS, "$orderby=Id").status,
                        self.failed_member())
                self.assertEqual(seen, expected)

    def test_root_says_what_the_profile_in_use_offers(self):
        self.assertEqual(self.sim.control("GET", "config")["query_profile"], "contoso")
        cases = [
            ("contoso", {"ExpandAll": True, "Levels": True, "Links": True, "NoLinks": True, "MaxLevels": 6},
             True, True),
            ("hpe", {"ExpandAll": False, "Levels": True, "Links": False, "NoLinks": True, "MaxLevels": 1},
             True, True),
            ("opensource", {"ExpandAll": False, "Levels": False, "Links": False, "NoLinks": False}, False, True),
            ("none", None, None, None),
        ]
        for profile, expand, filtering, selecting in cases:
            with self.subTest(profile):
                self.sim.configure(query_profile=profile)
                features = self.get(ROOT).json.get("ProtocolFeaturesSupported")
                if expand is None:
                    self.assertIsNone(features)
                    continue
                self.assertEqual(features["ExpandQuery"], expand)
                self.assertEqual((features["FilterQuery"], features["SelectQuery"]), (filtering, selecting))

    def test_expanded_members_are_what_a_read_of_each_answers(self):
        expanded = self.get(SYSTEMS, "$expand=.($levels=1)").json["Members"]
        self.assertEqual(expanded, [self.get(SYSTEMS + "/" + i).json for i in IDS])
        # A resource that links back to its parent is not expanded again.
        chassis = self.get(DPU0, "$expand=*($levels=3)").json["Links"]["Chassis"][0]
        self.assertTrue(is_expanded(chassis))

    def test_filters(self):
        cases = [
            ("Id eq 'dpu0'", ["dpu0"]),
            ("Id ne 'dpu0'", ["1", "dpu1"]),
            ("SystemType eq 'DPU' and not (Id eq 'dpu0')", ["dpu1"]),
            ("(Id eq '1' or Id eq 'dpu1') and SystemType ne 'DPU'", ["1"]),
            ("Status/Health eq 'OK' and Id ge 'dpu'", ["dpu0", "dpu1"]),
            ("Id lt 'dpu1'", ["1", "dpu0"]),
            ("Nope eq null", IDS),
            ("SecureBoot eq true", []),
            ("Id eq 'dpu0'' or ''x'", []),
        ]
        for expression, ids in cases:
            with self.subTest(expression):
                self.assertEqual(self.filtered(expression), ids)
        for malformed in ("Id", "Id eq 'x", "(Id eq 'x'", "Id eq 'x' 'y'", "contains(Id,'x')", "Id like 'x'"):
            with self.subTest(malformed):
                self.assertEqual(self.filtered(malformed), 400)

    def test_filtered_members_come_expanded_where_the_bmc_expands_them(self):
        for profile, expanded in (("contoso", False), ("hpe", True)):
            with self.subTest(profile):
                self.sim.configure(query_profile=profile)
                members = self.get(SYSTEMS, "$filter=Id eq 'dpu1'").json["Members"]
                self.assertEqual([is_expanded(m) for m in members], [expanded])

    def test_select_keeps_odata_annotations_and_applies_to_expanded_members(self):
        body = self.get(SYSTEMS, "$expand=.&$select=Id").json
        self.assertEqual(body["Members@odata.count"], 3)
        self.assertEqual([sorted(m) for m in body["Members"]], [["@odata.id", "@odata.type", "Id"]] * 3)
        self.assertEqual(self.get(DPU0, "$select=Status/Health").json["Status"], {"Health": "OK"})
        self.assertEqual(self.get(DPU0, "$select=Id,,Name").status, 400)

    def test_paging_keeps_the_query_in_next_links(self):
        self.sim.configure(page_size=1)
        link, pages = SYSTEMS + "?" + urllib.parse.quote("$filter=Id ne '1'&$expand=.", safe="$=&'.()"), []
        while link:
            answer = self.sim.request("GET", link)
            self.assertEqual(answer.status, 200)
            body = answer.json
            self.assertEqual(body["Members@odata.count"], 2)
            pages.append([(m["Id"], is_expanded(m)) for m in body["Members"]])
            link = body.get("Members@odata.nextLink")
        self.assertEqual(pages, [[("dpu0", True)], [("dpu1", True)]])
        self.sim.configure(page_size=0)
        top = self.get(SYSTEMS, "$skip=1&$top=1").json
        self.assertEqual([m["@odata.id"] for m in top["Members"]], [DPU0])

    def test_only_answers_the_single_member(self):
        sessions = "/redfish/v1/SessionService/Sessions"
        login = self.sim.request("POST", sessions, {"UserName": "u", "Password": "p"})
        self.assertEqual(login.status, 201)
        only = self.get(sessions, "only")
        self.assertEqual(only.json["@odata.id"], login.headers["Location"])
        self.assertEqual(self.get(SYSTEMS, "only").json["Members@odata.count"], 3)
        self.assertEqual(self.get(sessions, "only=foo").status, 400)
        self.assertEqual(self.get(sessions, "only&$select=Id").status, 400)


class MockupRoot(unittest.TestCase):

    def test_a_mockup_serves_no_query_while_its_root_claims_what_the_mockup_says(self):
        folder = mockup("public-smartnic")
        sim = Simulator(folder)
        self.addCleanup(sim.stop)
        self.assertEqual(sim.control("GET", "config")["query_profile"], "none")
        with open(os.path.join(folder, "index.json"), encoding="utf-8") as handle:
            claimed = json.load(handle)["ProtocolFeaturesSupported"]
        self.assertEqual(sim.request("GET", ROOT).json["ProtocolFeaturesSupported"], claimed)
        members = sim.request("GET", SYSTEMS + "?$expand=.").json["Members"]
        self.assertFalse(any(is_expanded(m) for m in members))
        sim.configure(query_profile="contoso")
        self.assertEqual(sim.request("GET", ROOT).json["ProtocolFeaturesSupported"]["SelectQuery"], True)
        self.assertTrue(all(is_expanded(m) for m in sim.request("GET", SYSTEMS + "?$expand=.").json["Members"]))


if __name__ == "__main__":
    unittest.main()
