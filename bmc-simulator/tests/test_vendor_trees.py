# SPDX-License-Identifier: Apache-2.0
import base64
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simharness import Simulator  # noqa: E402

USER = ("vendor-admin", "vendor-test-pw")
R = "/redfish/v1"

# tree: (Vendor text, first OEM key of the server, OEM path of a DPU, DPU ids in order)
TREES = {
    "contoso": ("Contoso", "Contoso", ("Oem", "Contoso"), ["dpu0", "dpu1"]),
    "dell": ("Dell", "Dell", ("Oem", "Dell", "DPUConfig"), ["DPU.Slot.3-1", "DPU.Slot.6-1"]),
    "hpe": ("HPE", "Hpe", ("Oem", "Hpe"), ["2", "3"]),
    "lenovo": ("Lenovo", "Lenovo", ("Oem", "Lenovo"), ["2", "3", "4"]),
    "fujitsu": ("Fujitsu", "ts_fujitsu", ("Oem", "ts_fujitsu"), ["1", "2", "3"]),
}


def dig(body, keys):
    for key in keys:
        body = body[key]
    return body


class VendorTrees(unittest.TestCase):
    def test_each_tree_reads_like_its_vendor(self):
        for tree, (vendor, oem_key, oem_path, dpu_ids) in TREES.items():
            with self.subTest(tree):
                sim = Simulator(tree, *USER)
                try:
                    get = lambda path: sim.request("GET", path, auth=USER).json  # noqa: E731
                    self.assertEqual(get(R + "/")["Vendor"], vendor)
                    members = [m["@odata.id"] for m in get(R + "/Systems")["Members"]]
                    self.assertEqual(next(iter(get(members[0])["Oem"])), oem_key)
                    for body in [get(R + "/")] + [get(m) for m in members]:
                        self.assertTrue(body["@odata.type"].startswith("#ServiceRoot.")
                                        or "BootSourceOverrideEnabled" in body["Boot"])
                        for key, oem in body.get("Oem", {}).items():
                            self.assertIn("@odata.type", oem, f"{body['@odata.id']} Oem/{key}")
                    dpus = [get(m) for m in members[1:]]
                    self.assertEqual([d["Id"] for d in dpus if d.get("SystemType") == "DPU"], dpu_ids)
                    for dpu in dpus:
                        oem = dig(dpu, oem_path)
                        self.assertIn("OemLastState", dpu["BootProgress"])
                        self.assertIn(get(dpu["SecureBoot"]["@odata.id"])["SecureBootEnable"], (True, False))
                        if tree == "dell":
                            self.assertTrue(oem["Slot"].isdigit())
                            continue
                        devices = get(oem["Links"]["PCIDevices"][0]["@odata.id"])
                        device = get(devices["Members"][0]["@odata.id"])
                        self.assertIn("DeviceID", device)
                        # OEM resources: no name that DMTF's own PCIeDevice could be mistaken for
                        self.assertFalse(device["@odata.type"].startswith("#PCIDevice."))
                        part = get(dpu["Links"]["Chassis"][0]["@odata.id"])["Location"]["PartLocation"]
                        self.assertEqual(part["LocationType"], "Slot")
                    service = get(R + "/AccountService")
                    self.assertLessEqual(service["MinPasswordLength"], service["MaxPasswordLength"])
                    manager = get(R + "/Managers")["Members"][0]["@odata.id"]
                    host_interface = get(get(manager + "/HostInterfaces")["Members"][0]["@odata.id"])
                    self.assertIn("Enabled", host_interface["CredentialBootstrapping"])
                finally:
                    sim.stop()


class VendorBehaviour(unittest.TestCase):
    def start(self, tree):
        sim = Simulator(tree, *USER)
        self.addCleanup(sim.stop)
        return sim

    def test_dell_resets_run_jobs_and_oauth_hands_out_bearer_tokens(self):
        sim = self.start("dell")
        dpu = R + "/Systems/DPU.Slot.3-1"
        reply = sim.request("POST", dpu + "/Actions/ComputerSystem.Reset", {"ResetType": "GracefulShutdown"}, auth=USER)
        self.assertEqual(reply.status, 202)
        job_id = reply.json["Id"]
        self.assertTrue(job_id.startswith("JID_"))
        self.assertEqual(reply.headers["Location"], f"{R}/TaskService/Tasks/{job_id}")
        sim.configure(task_reads=0)
        job = sim.request("GET", f"{R}/JobService/Jobs/{job_id}", auth=USER).json
        self.assertEqual((job["JobState"], job["JobStatus"]), ("Completed", "OK"))
        self.assertEqual(job["Messages"][0]["Message"], job["Message"])
        for _ in range(3):
            config = sim.request("GET", dpu, auth=USER).json["Oem"]["Dell"]["DPUConfig"]
        self.assertEqual(config["OSStatus"], "OSHalted")

        token_body = b'{"grant_type": "client_credentials"}'
        basic = {"Authorization": "Basic " + base64.b64encode(":".join(USER).encode()).decode(),
                 "Content-Type": "application/json"}
        issued = sim.request("POST", "/oauth/token", token_body, headers=basic)
        self.assertEqual(issued.status, 200)
        self.assertGreaterEqual(len(issued.data), 300)
        self.assertEqual(issued.json["token_type"], "Bearer")
        self.assertEqual(sim.request("GET", R + "/Systems", auth=issued.json["access_token"]).status, 200)
        form = sim.request("POST", "/oauth/token", "grant_type=client_credentials",
                           headers={"Authorization": basic["Authorization"],
                                    "Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(form.status, 200)
        wrong = {"Authorization": "Basic " + base64.b64encode(b"serial:wrong").decode()}
        self.assertEqual(sim.request("POST", "/oauth/token", token_body, headers=wrong).status, 401)

        sim.configure(session_limit=0)
        limited = sim.request("POST", R + "/SessionService/Sessions", {"UserName": USER[0], "Password": USER[1]})
        self.assertEqual(limited.status, 503)
        self.assertIn("RAC0218", limited.json["error"]["@Message.ExtendedInfo"][0]["MessageId"])

    def test_hpe_reset_answers_a_body_without_id_and_update_names_its_monitor_in_the_body(self):
        sim = self.start("hpe")
        reset = sim.request("POST", R + "/Systems/2/Actions/ComputerSystem.Reset", {"ResetType": "GracefulShutdown"},
                            auth=USER)
        self.assertEqual(reset.status, 200)
        self.assertNotIn("Id", reset.json)
        self.assertEqual(sim.request("GET", R + "/Systems/2", auth=USER).json["BootProgress"],
                         {"LastState": "OEM", "OemLastState": "OSHalting",
                          "LastStateTime": sim.resource(R + "/Systems/2")["BootProgress"]["LastStateTime"]})
        update = sim.request("POST", R + "/UpdateService/Actions/UpdateService.SimpleUpdate",
                             {"ImageURI": "http://images/a.iso", "Targets": [R + "/Systems/2"]}, auth=USER)
        self.assertEqual(update.status, 202)
        self.assertNotIn("Location", update.headers)
        monitor = sim.request("GET", update.json["TaskMonitor"], auth=USER)
        self.assertEqual((monitor.status, monitor.json["TaskState"]), (202, "Running"))

    def test_lenovo_session_carries_its_token_and_the_server_needs_if_match(self):
        sim = self.start("lenovo")
        login = sim.request("POST", R + "/SessionService/Sessions", {"UserName": USER[0], "Password": USER[1]})
        self.assertEqual(login.status, 201)
        token = login.headers["X-Auth-Token"]
        self.assertEqual(login.json["Oem"]["Lenovo"]["TokenID"], token)
        self.assertIn("@odata.type", login.json["Oem"]["Lenovo"])
        session = sim.request("GET", login.headers["Location"], headers={"X-Auth-Token": token}).json
        self.assertEqual(session["Oem"]["Lenovo"]["TokenID"], token)
        self.assertEqual(sim.request("PATCH", R + "/Systems/1", {"AssetTag": "x"}, auth=USER).status, 428)
        self.assertEqual(sim.request("PATCH", R + "/Systems/2", {"AssetTag": "x"}, auth=USER).status, 200)
        self.assertEqual(sim.request("POST", R + "/Systems/2/Actions/ComputerSystem.Reset",
                                     {"ResetType": "GracefulShutdown"}, auth=USER).status, 204)

    def test_fujitsu_reset_answers_with_a_task_monitor(self):
        sim = self.start("fujitsu")
        reset = sim.request("POST", R + "/Systems/1/Actions/ComputerSystem.Reset", {"ResetType": "GracefulShutdown"},
                            auth=USER)
        self.assertEqual(reset.status, 202)
        task = sim.request("GET", reset.headers["Location"], auth=USER)
        self.assertEqual((task.status, task.json["Id"]), (202, reset.json["Id"]))


if __name__ == "__main__":
    unittest.main()
