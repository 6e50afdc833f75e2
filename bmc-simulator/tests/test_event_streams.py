# SPDX-License-Identifier: Apache-2.0
import json
import os
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from eventstream import StreamClient  # noqa: E402
from simharness import Simulator, SimulatorTestCase  # noqa: E402

ADMIN = ("admin", "stream-test-pw")
SSE = "/redfish/v1/EventService/SSE"
DPU = "/redfish/v1/Systems/dpu0"
UPDATE = "/redfish/v1/UpdateService/Actions/UpdateService.SimpleUpdate"


def message_ids(payloads):
    return [record["MessageId"] for payload in payloads for record in payload["Events"]]


class StreamTestCase(SimulatorTestCase):
    SIMULATOR_ARGS = ("contoso", *ADMIN)
    AUTH = ADMIN

    def setUp(self):
        super().setUp()
        self.clients = []

    def tearDown(self):
        for client in self.clients:
            client.close()
        self.wait_streams(0)

    def stream(self, path=SSE, query="", headers=None, auth=ADMIN):
        client = StreamClient(self.sim, path + (("?" + query) if query else ""), headers, auth)
        self.clients.append(client)
        return client

    def emit(self, message_id="Base.1.16.Success", origin=None, count=1):
        body = {"MessageId": message_id, "Message": "A test event.", "count": count}
        if origin:
            body["OriginOfCondition"] = origin
        return self.sim.control("POST", "events", body)

    def open_streams(self):
        return self.sim.control("GET", "streams")["open"]

    def wait_streams(self, count, timeout=10):
        deadline = time.monotonic() + timeout
        while self.open_streams() != count and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual(self.open_streams(), count)


class Framing(StreamTestCase):
    def test_each_profile_frames_events_as_its_bmc_does(self):
        # profile, URI, data lines per event, raw prefix of the event, retry, content type, comment
        cases = [
            ("contoso", SSE, "one", b"id: 1\ndata: {", 5000, "text/event-stream", " keep-alive"),
            ("dell", "/redfish/v1/SSE", "one", b"id: 1\ndata: {", 20000, "text/event-stream;charset=UTF-8", None),
            ("lenovo", "/redfish/v1/EventService/ServerSentEvent", "many", b"id:1\ndata:{\ndata:    \"", None,
             "text/event-stream", " stream keep-alive"),
            ("fujitsu", SSE, "one", b"id: 1\ndata: {", None, "text/event-stream", None),
            ("opensource", SSE, "many", b"id: 1\ndata: {\ndata:   \"", None, "text/event-stream", None),
        ]
        for name, uri, lines, prefix, retry, content_type, comment in cases:
            with self.subTest(profile=name):
                self.sim.reset()
                self.sim.configure(sse_profile=name, sse_keep_alive_seconds=0.05)
                service = self.send("GET", "/redfish/v1/EventService").json
                self.assertEqual(service["ServerSentEventUri"], uri)
                client = self.stream(uri)
                self.assertEqual((client.status, client.headers["content-type"]), (200, content_type))
                if comment:
                    deadline = time.monotonic() + 5
                    while not client.parser.comments and time.monotonic() < deadline:
                        client.events(1, timeout=0.1)
                    self.assertIn(comment, client.parser.comments)
                else:  # the setting shortens keep-alives, it does not add them
                    self.assertEqual(client.events(1, timeout=0.3), [])
                    self.assertEqual(client.parser.comments, [])
                self.emit(origin=DPU)
                [event] = client.events(1)
                self.assertEqual(event["id"], "1")
                self.assertEqual(client.parser.retry, retry)
                start = client.raw.index(prefix[:5])
                self.assertTrue(client.raw[start:].startswith(prefix), client.raw[start:start + 60])
                self.assertEqual(event["data"].count("\n") > 0, lines == "many")
                payload = json.loads(event["data"])
                self.assertEqual(payload["@odata.type"].split(".")[0], "#Event")
                [entry] = payload["Events"]
                self.assertEqual((entry["MessageId"], entry["OriginOfCondition"]), ("Base.1.16.Success", {"@odata.id": DPU}))
                self.assertTrue(entry["EventId"] and entry["EventTimestamp"])
                client.close()
                self.wait_streams(0)

    def test_reconnect_advice_is_set_in_milliseconds(self):
        self.sim.configure(sse_retry_ms=120000)
        client = self.stream()
        self.emit()
        client.events(1)
        self.assertEqual(client.parser.retry, 120000)

    def test_a_bmc_with_push_subscriptions_only_has_no_stream(self):
        self.sim.configure(sse_profile="hpe")
        self.assertNotIn("ServerSentEventUri", self.send("GET", "/redfish/v1/EventService").json)
        client = self.stream()
        self.assertEqual(client.status, 404)

    def test_parser_follows_the_event_stream_rules(self):
        from eventstream import EventStreamParser
        parser = EventStreamParser()
        for chunk in ["\ufeffretry: 300\r\n: hello\r", "\nid: 7\ndata:a\rdata: b\r\n", "\r\nid\ndata\n\n", "data: x"]:
            parser.feed(chunk)
        self.assertEqual(parser.events, [{"id": "7", "data": "a\nb"}, {"id": "", "data": ""}])
        self.assertEqual((parser.retry, parser.comments), (300, [" hello"]))


class StreamedEvents(StreamTestCase):
    def test_a_task_played_out_by_time_is_told_with_nobody_reading(self):
        self.sim.configure(task_seconds=0.3, task_reads=2)
        client = self.stream()
        reply = self.send("POST", UPDATE, {"ImageURI": "http://images/didov.iso", "Targets": [DPU]})
        self.assertEqual(reply.status, 202)
        task = reply.json["@odata.id"]
        payloads = client.payloads(4)
        self.assertEqual(message_ids(payloads), ["TaskEvent.1.0.TaskStarted", "TaskEvent.1.0.TaskProgressChanged",
                                                 "TaskEvent.1.0.TaskProgressChanged", "TaskEvent.1.0.TaskCompletedOK"])
        self.assertEqual([p["Events"][0]["MessageArgs"] for p in payloads[1:3]], [[task.rsplit("/", 1)[1], "33"],
                                                                                    [task.rsplit("/", 1)[1], "66"]])
        self.assertEqual({p["Events"][0]["OriginOfCondition"]["@odata.id"] for p in payloads}, {task})
        self.assertEqual([int(e["id"]) for e in client.parser.events], [1, 2, 3, 4])
        self.assertEqual(self.sim.resource(task)["TaskState"], "Completed")
        self.assertEqual([r["method"] for r in self.sim.requests()], ["GET", "POST"])

    def test_a_reset_played_out_by_time_is_told_at_each_step(self):
        self.sim.configure(halt_seconds=0.2)
        client = self.stream()
        self.assertEqual(self.send("POST", DPU + "/Actions/ComputerSystem.Reset", {"ResetType": "GracefulShutdown"}).status, 204)
        self.assertEqual(self.sim.resource(DPU)["PowerState"], "On")
        payloads = client.payloads(2)
        self.assertEqual(message_ids(payloads), ["ResourceEvent.1.0.ResourceChanged"] * 2)
        self.assertEqual({p["Events"][0]["OriginOfCondition"]["@odata.id"] for p in payloads}, {DPU})
        system = self.sim.resource(DPU)
        self.assertEqual((system["PowerState"], system["BootProgress"]["OemLastState"]), ("Off", "OSHalted"))

    def test_reads_still_drive_tasks_and_resets_by_default(self):
        client = self.stream()
        self.send("POST", DPU + "/Actions/ComputerSystem.Reset", {"ResetType": "GracefulShutdown"})
        self.assertEqual(len(client.events(1)), 1)
        self.assertTrue(client.quiet_for(0.3))
        for _ in range(3):
            self.send("GET", DPU)
        self.assertEqual(len(client.events(2)), 2)
        self.assertEqual(self.sim.resource(DPU)["PowerState"], "Off")

    def test_writes_that_change_a_resource_are_told(self):
        accounts = "/redfish/v1/AccountService/Accounts"
        client = self.stream()
        created = self.send("POST", accounts, {"UserName": "eve", "Password": "eve-password-1", "RoleId": "ReadOnly"})
        account = created.headers["Location"]
        cases = [
            ("PATCH", DPU, {"AssetTag": "tagged"}, "ResourceChanged", DPU),
            ("PATCH", DPU, {"AssetTag": "tagged"}, None, None),  # nothing changed: no event
            ("DELETE", account, None, "ResourceRemoved", account),
        ]
        expected = [("ResourceEvent.1.0.ResourceCreated", account)]
        for method, path, body, key, origin in cases:
            self.assertLess(self.send(method, path, body).status, 300)
            if key:
                expected.append((f"ResourceEvent.1.0.{key}", origin))
        payloads = client.payloads(len(expected))
        self.assertEqual([(p["Events"][0]["MessageId"], p["Events"][0]["OriginOfCondition"]["@odata.id"])
                          for p in payloads], expected)
        self.assertTrue(client.quiet_for(0.2))


class PushSubscriptions(StreamTestCase):
    def test_subscriptions_check_destination_and_protocol(self):
        subscriptions = "/redfish/v1/EventService/Subscriptions"
        cases = [
            ({"Destination": "https://listener/events", "Protocol": "Redfish"}, 201, None),
            ({"Destination": "https://listener/events", "Protocol": "FTP"}, 400, "Base.1.16.PropertyValueNotInList"),
            ({"Protocol": "Redfish"}, 400, "Base.1.16.PropertyMissing"),
        ]
        for body, status, message_id in cases:
            with self.subTest(body=body):
                reply = self.send("POST", subscriptions, body)
                self.assertEqual(reply.status, status)
                if message_id:
                    self.assertEqual(reply.json["error"]["@Message.ExtendedInfo"][0]["MessageId"], message_id)


class StreamSubscriptions(StreamTestCase):
    def test_an_open_stream_is_listed_as_a_subscription_until_it_ends(self):
        subscriptions = "/redfish/v1/EventService/Subscriptions"
        client = self.stream()
        self.wait_streams(1)
        [member] = self.send("GET", subscriptions).json["Members"]
        listed = self.send("GET", member["@odata.id"]).json
        self.assertEqual((listed["SubscriptionType"], listed["Protocol"]), ("SSE", "Redfish"))
        self.assertTrue(listed["Destination"].startswith("redfish-sse://127.0.0.1:"))
        self.assertTrue(listed["Context"])
        # Deleting the subscription ends the stream; a stream that ends leaves no subscription.
        self.assertEqual(self.send("DELETE", member["@odata.id"]).status, 204)
        self.assertTrue(client.wait_closed())
        self.wait_streams(0)
        other = self.stream()
        self.wait_streams(1)
        other.close()
        self.wait_streams(0)
        self.assertEqual(self.send("GET", subscriptions).json["Members"], [])


class ReplayAndCap(StreamTestCase):
    def test_last_event_id_replays_what_came_after_it(self):
        cases = [("2", ["3", "4", "5", "6"]), ("5", ["6"]), (None, ["6"])]
        for last, ids in cases:
            with self.subTest(last=last):
                self.sim.reset()
                self.emit(count=5)
                client = self.stream(headers={"Last-Event-ID": last} if last else None)
                self.wait_streams(1)
                self.emit()
                self.assertEqual([e["id"] for e in client.events(len(ids))], ids)
                client.close()
                self.wait_streams(0)

    def test_an_id_no_longer_kept_gets_buffer_exceeded_then_the_live_stream(self):
        # opensource keeps 200; lenovo keeps none and ignores the header.
        cases = [("opensource", 205, "3", True), ("opensource", 5, "99", True), ("lenovo", 5, "3", False)]
        for profile, before, last, exceeded in cases:
            with self.subTest(profile=profile, last=last):
                self.sim.reset()
                self.sim.configure(sse_profile=profile)
                self.emit(count=before)
                uri = self.send("GET", "/redfish/v1/EventService").json["ServerSentEventUri"]
                client = self.stream(uri, headers={"Last-Event-ID": last})
                self.wait_streams(1)
                self.emit(message_id="TaskEvent.1.0.TaskStarted")
                events = client.events(2 if exceeded else 1)
                payloads = [json.loads(e["data"]) for e in events]
                if exceeded:
                    self.assertEqual(message_ids(payloads[:1]), ["Base.1.16.EventBufferExceeded"])
                self.assertEqual(message_ids(payloads[-1:]), ["TaskEvent.1.0.TaskStarted"])
                self.assertEqual(events[-1]["id"], str(before + 1))
                client.close()
                self.wait_streams(0)

    def test_streams_beyond_the_cap_answer_503_until_one_closes(self):
        self.sim.configure(sse_profile="dell")
        first, second = self.stream("/redfish/v1/SSE"), self.stream("/redfish/v1/SSE")
        self.assertEqual((first.status, second.status), (200, 200))
        third = self.stream("/redfish/v1/SSE")
        self.assertEqual(third.status, 503)
        self.assertEqual(third.body_json()["error"]["@Message.ExtendedInfo"][0]["MessageId"],
                         "Base.1.16.EventSubscriptionLimitExceeded")
        first.close()
        self.wait_streams(1)
        self.assertEqual(self.stream("/redfish/v1/SSE").status, 200)

    def test_credentials_are_needed_as_for_any_request(self):
        self.assertEqual(self.stream(auth=None).status, 401)
        self.assertEqual(self.stream(auth=("admin", "wrong")).status, 401)
        self.assertEqual(self.open_streams(), 0)


class Filters(StreamTestCase):
    def test_filter_keeps_the_records_it_names(self):
        origin_a, origin_b = DPU, "/redfish/v1/Chassis/dpu1"
        sent = [("ResourceEvent.1.0.ResourceChanged", origin_a), ("TaskEvent.1.0.TaskStarted", origin_b),
                ("Base.1.16.Success", origin_b)]
        cases = [
            ("opensource", "MessageId eq 'TaskEvent.1.0.TaskStarted'", [1]),
            ("opensource", f"OriginResource eq '{origin_b}'", [1, 2]),
            ("opensource", "(RegistryPrefix eq 'ResourceEvent') or (RegistryPrefix eq 'Base')", [0, 2]),
            ("opensource", "MessageId ne 'Base.1.16.Success'", [0, 1]),
            ("opensource", "ResourceType eq 'Chassis' and not (RegistryPrefix eq 'Base')", [1]),
            ("dell", "EventFormatType eq Event", [0, 1, 2]),
        ]
        uris = {"opensource": SSE, "dell": "/redfish/v1/SSE"}
        for profile, expression, kept in cases:
            with self.subTest(filter=expression):
                self.sim.reset()
                self.sim.configure(sse_profile=profile)
                client = self.stream(uris[profile], "$filter=" + urllib.parse.quote(expression))
                self.assertEqual(client.status, 200)
                for message_id, origin in sent:
                    self.emit(message_id, origin)
                got = [(p["Events"][0]["MessageId"], p["Events"][0]["OriginOfCondition"]["@odata.id"])
                       for p in client.payloads(len(kept))]
                self.assertEqual(got, [sent[i] for i in kept])
                self.assertTrue(client.quiet_for(0.2))
                client.close()
                self.wait_streams(0)

    def test_filters_the_profile_does_not_serve_answer_400(self):
        cases = [("opensource", "Severity eq 'OK'"), ("opensource", "MessageId eq"),
                 ("opensource", "MessageId gt 'A'"), ("dell", "MessageId eq 'Base.1.16.Success'"),
                 ("lenovo", "MessageId eq 'Base.1.16.Success'")]
        uris = {"opensource": SSE, "dell": "/redfish/v1/SSE", "lenovo": "/redfish/v1/EventService/ServerSentEvent"}
        for profile, expression in cases:
            with self.subTest(profile=profile, filter=expression):
                self.sim.configure(sse_profile=profile)
                client = self.stream(uris[profile], "$filter=" + urllib.parse.quote(expression))
                self.assertEqual(client.status, 400)
                self.assertEqual(client.body_json()["error"]["@Message.ExtendedInfo"][0]["MessageId"],
                                 "Base.1.16.QueryParameterValueFormatError")
        self.assertEqual(self.open_streams(), 0)


class StreamFaults(StreamTestCase):
    def test_drop_cuts_the_next_event_in_half_and_closes(self):
        client = self.stream()
        self.emit()
        client.events(1)
        self.sim.control("POST", "streams/drop")
        self.emit()
        self.assertTrue(client.wait_closed())
        self.assertEqual(len(client.parser.events), 1)
        self.assertIn(b"id: 2\ndata: {", client.raw)
        self.wait_streams(0)

    def test_stall_keeps_the_stream_open_and_silent_until_resumed(self):
        self.sim.configure(sse_keep_alive_seconds=0.05)
        client = self.stream()
        self.sim.control("POST", "streams/stall")
        client.events(1, timeout=0.1)  # keep-alives written before the stall
        self.emit()
        self.assertTrue(client.quiet_for(0.3))
        self.assertEqual(self.open_streams(), 1)
        self.sim.control("POST", "streams/resume")
        self.assertEqual([e["id"] for e in client.events(1)], ["1"])

    def test_restart_closes_every_stream_and_numbers_from_one_again(self):
        clients = [self.stream(), self.stream()]
        self.emit(count=3)
        self.sim.control("POST", "streams/restart")
        self.assertTrue(all(c.wait_closed() for c in clients))
        self.assertEqual(self.open_streams(), 0)
        client = self.stream(headers={"Last-Event-ID": "3"})
        self.wait_streams(1)
        self.emit()
        payloads = [json.loads(e["data"]) for e in client.events(2)]
        self.assertEqual(message_ids(payloads), ["Base.1.16.EventBufferExceeded", "Base.1.16.Success"])
        self.assertEqual(client.parser.events[-1]["id"], "1")

    def test_idle_streams_are_closed_by_the_bmc(self):
        self.sim.configure(sse_idle_seconds=0.2)
        client = self.stream()
        self.assertTrue(client.wait_closed(5))
        self.wait_streams(0)

    def test_open_count_returns_to_zero_when_clients_leave(self):
        clients = [self.stream() for _ in range(3)]
        self.wait_streams(3)
        for client in clients:
            client.close()
        self.wait_streams(0)


class StreamsAndWorkers(unittest.TestCase):
    def test_open_streams_hold_no_worker(self):
        sim = Simulator("contoso", options=("--workers", "1", "--latency", "20"))
        clients = []
        try:
            clients = [StreamClient(sim, SSE) for _ in range(3)]
            self.assertEqual([c.status for c in clients], [200] * 3)
            self.assertEqual(sim.request("GET", "/redfish/v1/Systems").status, 200)
            sim.control("POST", "events", {"MessageId": "Base.1.16.Success"})
            self.assertTrue(all(len(c.events(1)) == 1 for c in clients))
            streams = [r for r in sim.requests() if r["path"] == SSE]
            self.assertEqual([r["status"] for r in streams], [200] * 3)
        finally:
            for client in clients:
                client.close()
            sim.stop()


if __name__ == "__main__":
    unittest.main()
