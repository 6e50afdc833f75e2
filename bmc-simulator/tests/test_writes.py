# SPDX-License-Identifier: Apache-2.0
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simharness import Simulator, SimulatorTestCase  # noqa: E402

ADMIN = ("admin", "writes-test-pw")
DPU = "/redfish/v1/Systems/dpu0"
ACCOUNTS = "/redfish/v1/AccountService/Accounts"
RESET = DPU + "/Actions/ComputerSystem.Reset"


class Writes(SimulatorTestCase):
    SIMULATOR_ARGS = ("contoso", *ADMIN)
    AUTH = ADMIN

    def test_patch_merges_and_answers_as_configured(self):
        cases = [(200, "Rack 1"), (204, "Rack 2"), (400, None)]
        for answer, tag in cases:
            with self.subTest(answer):
                self.sim.configure(patch_answer=answer)
                sent = {"AssetTag": tag or "refused", "Oem": {"Contoso": {"OperatingSystem": {"Kernel": {"Version": "9"}}}}}
                reply = self.send("PATCH", DPU, sent)
                self.assertEqual(reply.status, answer)
                stored = self.sim.resource(DPU)
                if answer == 400:
                    self.assertEqual(stored["AssetTag"], "Rack 2")
                    self.assertIn("error", reply.json)
                    continue
                self.assertEqual(stored["AssetTag"], tag)
                kernel = stored["Oem"]["Contoso"]["OperatingSystem"]["Kernel"]
                self.assertEqual(kernel, {"Name": "DIDov", "Version": "9"})
                self.assertEqual(stored["Oem"]["Contoso"]["SystemCapabilities"][0], "OSInstall")
                if answer == 200:
                    self.assertEqual(reply.json, stored)
                else:
                    self.assertEqual(reply.data, b"")

    def test_patch_refusals(self):
        cases = [
            ("collection", "/redfish/v1/Systems", b'{"Name": "x"}', 405),
            ("absent", DPU + "x", b'{"Name": "x"}', 404),
            ("not json", DPU, b'{"Name": ', 400),
            ("not an object", DPU, b'["Name"]', 400),
            ("read-only Id", DPU, b'{"Id": "other"}', 400),
        ]
        for name, path, body, status in cases:
            with self.subTest(name):
                self.assertEqual(self.send("PATCH", path, body, headers={"Content-Type": "application/json"}).status,
                                 status)

    def test_if_match_required_where_the_tree_marks_it(self):
        body = self.sim.resource(DPU)
        body["@sim.IfMatchRequired"] = True
        self.sim.set_resource(DPU, body)
        current = self.send("GET", DPU)
        self.assertNotIn("@sim.IfMatchRequired", current.json)
        self.assertEqual(self.send("PATCH", DPU, {"AssetTag": "a"}).status, 428)
        self.assertEqual(self.send("PATCH", DPU, {"AssetTag": "a"}, headers={"If-Match": 'W/"stale"'}).status, 412)
        self.assertEqual(self.send("PATCH", DPU, {"AssetTag": "a"}, headers={"If-Match": current.headers["ETag"]}).status,
                         200)

    def test_post_to_collection_creates_next_member(self):
        roles = "/redfish/v1/AccountService/Roles"
        reply = self.send("POST", roles, {"RoleId": "Auditor", "AssignedPrivileges": ["Login"], "Id": "ignored"})
        self.assertEqual(reply.status, 201)
        self.assertEqual(reply.headers["Location"], roles + "/1")
        self.assertEqual(reply.json["Id"], "1")
        collection = self.send("GET", roles).json
        self.assertIn({"@odata.id": roles + "/1"}, collection["Members"])
        self.assertEqual(collection["Members@odata.count"], 4)
        self.assertEqual(self.send("DELETE", roles + "/1").status, 204)
        self.assertEqual(self.send("POST", DPU, {}).status, 405)

    def test_delete_answers_as_configured(self):
        for answer in (200, 202, 204):
            with self.subTest(answer):
                self.sim.reset()
                self.sim.configure(delete_answer=answer)
                reply = self.send("DELETE", ACCOUNTS + "/2")
                self.assertEqual(reply.status, answer)
                self.assertEqual(bool(reply.data), answer != 204)
                self.assertEqual(self.send("GET", ACCOUNTS + "/2").status, 404)
                self.assertNotIn({"@odata.id": ACCOUNTS + "/2"}, self.send("GET", ACCOUNTS).json["Members"])
                self.assertEqual(self.send("DELETE", ACCOUNTS + "/2").status, 404)
        self.assertEqual(self.send("DELETE", "/redfish/v1/AccountService").status, 405)

    def test_accounts_log_in_as_they_are_created_changed_and_deleted(self):
        new = ("tvx-nimbrel-rf", "Abcdefgh-1")
        self.assertEqual(self.sim.request("GET", "/redfish/v1/Systems", auth=new).status, 401)
        created = self.send("POST", ACCOUNTS, {"UserName": new[0], "Password": new[1], "RoleId": "Administrator",
                                               "Enabled": True})
        self.assertEqual(created.status, 201)
        self.assertIsNone(created.json["Password"])
        self.assertEqual(self.sim.request("GET", "/redfish/v1/Systems", auth=new).status, 200)
        self.assertEqual(self.send("PATCH", created.headers["Location"], {"Password": "Changed-pw-2"}).status, 200)
        self.assertEqual(self.sim.request("GET", "/redfish/v1/Systems", auth=new).status, 401)
        self.assertEqual(self.sim.request("GET", "/redfish/v1/Systems", auth=(new[0], "Changed-pw-2")).status, 200)
        self.assertEqual(self.send("DELETE", created.headers["Location"]).status, 204)
        self.assertEqual(self.sim.request("GET", "/redfish/v1/Systems", auth=(new[0], "Changed-pw-2")).status, 401)

    def test_account_creation_refusals(self):
        cases = [
            ("too short", {"UserName": "u1", "Password": "short"}),
            ("too long", {"UserName": "u1", "Password": "x" * 33}),
            ("no password", {"UserName": "u1"}),
            ("duplicate", {"UserName": "operator", "Password": "long-enough"}),
        ]
        for name, body in cases:
            with self.subTest(name):
                self.assertEqual(self.send("POST", ACCOUNTS, body).status, 400)
        self.assertEqual(self.send("PATCH", ACCOUNTS + "/2", {"Password": "short"}).status, 400)

    def test_reset_action_checks_its_parameter(self):
        cases = [({}, 400), ({"ResetType": "Explode"}, 400), ({"ResetType": "Nmi"}, 400),
                 ({"ResetType": "ForceRestart"}, 204)]
        for body, status in cases:
            with self.subTest(body):
                self.assertEqual(self.send("POST", RESET, body).status, status)
        self.assertEqual(self.send("POST", DPU + "/Actions/ComputerSystem.Explode", {}).status, 404)

    def test_action_answer_setting(self):
        for answer in (200, 204, 202, 500):
            with self.subTest(answer):
                self.sim.configure(action_answer=answer)
                reply = self.send("POST", RESET, {"ResetType": "GracefulShutdown"})
                self.assertEqual(reply.status, answer)
                if answer == 202:
                    monitor = self.send("GET", reply.headers["Location"])
                    self.assertEqual(monitor.status, 202)
                    self.assertEqual(monitor.json["TaskState"], "Running")
                elif answer == 200:
                    self.assertIn("@Message.ExtendedInfo", reply.json)
                else:
                    self.assertEqual(bool(reply.data), answer == 500)


class SharedAccounts(unittest.TestCase):
    """Another protocol in the same process adds an account; Redfish accepts it."""

    def test_account_added_to_state_logs_in_over_redfish(self):
        sim_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        sys.path.insert(0, sim_dir)
        import bmcsim
        from simcore import service
        state = bmcsim.build_state(bmcsim.parse_args(["--tree", "contoso"]))
        state.config.update({"user": "admin", "password": "x"})

        def get(user, password):
            import base64
            import email.message
            headers = email.message.Message()
            headers["Authorization"] = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()
            return service.handle(state, service.Request("GET", "/redfish/v1/Systems", "", headers, b"")).status

        self.assertEqual(get("bootstrap", "boot-pw"), 401)
        path = state.accounts.add("bootstrap", "boot-pw", role="Administrator")
        self.assertEqual(get("bootstrap", "boot-pw"), 200)
        self.assertEqual(state.store.view(path)["UserName"], "bootstrap")
        self.assertNotIn("@sim.Password", state.store.view(path))
        self.assertTrue(state.accounts.remove("bootstrap"))
        self.assertEqual(get("bootstrap", "boot-pw"), 401)


if __name__ == "__main__":
    unittest.main()
