# SPDX-License-Identifier: Apache-2.0
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simharness import Simulator, SimulatorTestCase  # noqa: E402

ADMIN = ("admin", "tasks-test-pw")
UPDATE = "/redfish/v1/UpdateService/Actions/UpdateService.SimpleUpdate"
SESSIONS = "/redfish/v1/SessionService/Sessions"
DPU = "/redfish/v1/Systems/dpu0"


class Tasks(SimulatorTestCase):
    SIMULATOR_ARGS = ("contoso", *ADMIN)
    AUTH = ADMIN

    def start_update(self):
        reply = self.send("POST", UPDATE, {"ImageURI": "http://images/didov.iso", "TransferProtocol": "HTTP",
                                          "Targets": [DPU], "Username": "", "Password": "image-pw"})
        self.assertEqual(reply.status, 202)
        self.assertEqual(reply.json["TaskState"], "New")
        return reply.headers["Location"], reply.json["@odata.id"]

    def test_task_runs_over_reads_and_ends_as_configured(self):
        cases = [
            (2, "Completed", "OK", "TaskEvent.1.0.TaskCompletedOK"),
            (0, "Completed", "Warning", "TaskEvent.1.0.TaskCompletedWarning"),
            (1, "Exception", "Critical", "TaskEvent.1.0.TaskAborted"),
            (1, "Cancelled", "Warning", "TaskEvent.1.0.TaskCancelled"),
        ]
        for reads, final_state, status, message_id in cases:
            with self.subTest(final_state=final_state, status=status):
                self.sim.configure(task_reads=reads, task_final_state=final_state, task_status=status)
                monitor, task = self.start_update()
                answers = [self.send("GET", monitor) for _ in range(reads + 1)]
                self.assertEqual([a.status for a in answers], [202] * reads + [200])
                self.assertEqual({a.json["TaskState"] for a in answers[:-1]}, {"Running"} if reads else set())
                done = self.send("GET", task).json
                self.assertEqual((done["TaskState"], done["TaskStatus"]), (final_state, status))
                self.assertEqual([m["MessageId"] for m in done["Messages"]],
                                 ["TaskEvent.1.0.TaskStarted", message_id])
                self.assertNotIn("image-pw", str(done))
                # Once ended it stays so, whatever the settings say later.
                self.sim.configure(task_final_state="Killed")
                self.assertEqual(self.send("GET", task).json["TaskState"], final_state)
                self.assertIn({"@odata.id": task}, self.send("GET", "/redfish/v1/TaskService/Tasks").json["Members"])

    def test_task_set_by_hand_stays_as_set(self):
        _, task = self.start_update()
        body = self.sim.resource(task)
        body.update(TaskState="Running", TaskStatus="Warning")
        self.sim.set_resource(task, body)
        for _ in range(4):
            self.assertEqual(self.send("GET", task).json["TaskStatus"], "Warning")

    def test_update_refusals(self):
        cases = [{}, {"ImageURI": "http://x/a.iso", "TransferProtocol": "TFTP"},
                 {"ImageURI": "http://x/a.iso", "Targets": ["/redfish/v1/Systems/none"]}]
        for body in cases:
            with self.subTest(body):
                self.assertEqual(self.send("POST", UPDATE, body).status, 400)


class PowerPlayOut(unittest.TestCase):
    def test_resets_move_boot_progress_over_reads(self):
        sim = Simulator("contoso")
        try:
            sim.configure(halt_reads=2)
            cases = [
                ("GracefulShutdown", [("OSRunning", "OSHalting", "On")] * 2 + [("OSRunning", "OSHalted", "Off")]),
                ("ForceRestart", [("OSBootStarted", "OSServicesOffline", "On")] * 2
                 + [("OSRunning", "OSServicesReady", "On")]),
                ("ForceOff", [("OSRunning", "OSHalted", "Off")]),
            ]
            for reset_type, expected in cases:
                with self.subTest(reset_type):
                    self.assertEqual(sim.request("POST", DPU + "/Actions/ComputerSystem.Reset",
                                                 {"ResetType": reset_type}).status, 204)
                    seen = []
                    for _ in expected:
                        body = sim.request("GET", DPU).json
                        seen.append((body["BootProgress"]["LastState"], body["BootProgress"]["OemLastState"],
                                     body["PowerState"]))
                    self.assertEqual(seen, expected)
        finally:
            sim.stop()


class Sessions(SimulatorTestCase):
    SIMULATOR_ARGS = ("contoso", *ADMIN)

    def login(self, user=ADMIN[0], password=ADMIN[1]):
        return self.sim.request("POST", SESSIONS, {"UserName": user, "Password": password})

    def test_session_token_lives_until_the_session_is_deleted(self):
        reply = self.login()
        self.assertEqual(reply.status, 201)
        token, location = reply.headers["X-Auth-Token"], reply.headers["Location"]
        self.assertEqual(reply.json["Id"], location.rsplit("/", 1)[1])
        self.assertNotIn("Oem", reply.json)
        use = {"X-Auth-Token": token}
        self.assertEqual(self.sim.request("GET", "/redfish/v1/Systems", headers=use).status, 200)
        self.assertEqual(self.sim.request("DELETE", location, headers=use).status, 204)
        self.assertEqual(self.sim.request("GET", "/redfish/v1/Systems", headers=use).status, 401)

    def test_login_refusals(self):
        self.assertEqual(self.login(password="wrong").status, 401)
        self.assertEqual(self.sim.request("POST", SESSIONS, {"UserName": "admin"}).status, 400)
        self.sim.configure(session_limit=1)
        self.assertEqual(self.login().status, 201)
        refused = self.login()
        self.assertEqual(refused.status, 503)
        self.assertIn("SessionLimitExceeded", refused.json["error"]["@Message.ExtendedInfo"][0]["MessageId"])

    def test_token_length_setting(self):
        self.sim.configure(session_token_length=3000)
        self.assertEqual(len(self.login().headers["X-Auth-Token"]), 3000)


if __name__ == "__main__":
    unittest.main()
