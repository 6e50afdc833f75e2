# SPDX-License-Identifier: Apache-2.0
"""How each BMC serves server-sent events: one row of data per profile
(README.md names the public source of each row).

A profile without a `uri` has no stream (its BMC pushes events to subscribers
only). `framing` "line" writes one JSON document per `data:` line; "multiline"
writes the document pretty-printed, one `data:` line per line of it.
"""

import json
from dataclasses import dataclass

# Every property a stream's $filter may name; a profile serves a subset.
FILTER_PROPERTIES = ("EventFormatType", "MessageId", "OriginResource", "RegistryPrefix", "ResourceType")


@dataclass(frozen=True)
class SseProfile:
    name: str
    uri: str = None
    max_streams: int = 10
    framing: str = "line"
    # Spaces of each indentation step of a "multiline" document.
    indent: int = 2
    # What follows a field name: ": " ("id: 7"), or ":" alone ("id:7").
    separator: str = ": "
    keep_alive_seconds: float = None
    keep_alive_comment: str = ": keep-alive"
    # $filter properties served; none: any $filter is refused.
    filters: tuple = ()
    # Events kept for a client that comes back with Last-Event-ID; 0: the header is ignored.
    buffer_size: int = 0
    # Seconds without an event after which the BMC closes the stream.
    idle_close_seconds: float = None
    # Milliseconds sent once as the stream's `retry:` field.
    retry_ms: int = None
    content_type: str = "text/event-stream"

    def field(self, name: str, value: str) -> str:
        return f"{name}{self.separator}{value}\n"

    def frame(self, event_id, payload: dict) -> bytes:
        """One event as it goes on the wire; no `id:` line when `event_id` is None."""
        head = self.field("id", event_id) if event_id is not None else ""
        if self.framing == "multiline":
            lines = json.dumps(payload, indent=self.indent).split("\n")
        else:
            lines = [json.dumps(payload)]
        return (head + "".join(self.field("data", line) for line in lines) + "\n").encode("utf-8")

    def filter_support(self) -> dict:
        """SSEFilterPropertiesSupported of the event service."""
        return {name: name in self.filters for name in FILTER_PROPERTIES}


PROFILES = {profile.name: profile for profile in (
    SseProfile("contoso", uri="/redfish/v1/EventService/SSE", keep_alive_seconds=15, filters=FILTER_PROPERTIES,
               buffer_size=200, idle_close_seconds=3600, retry_ms=5000),
    SseProfile("dell", uri="/redfish/v1/SSE", max_streams=2, filters=("EventFormatType",), buffer_size=100,
               idle_close_seconds=3600, retry_ms=20000, content_type="text/event-stream;charset=UTF-8"),
    SseProfile("hpe"),
    SseProfile("lenovo", uri="/redfish/v1/EventService/ServerSentEvent", framing="multiline", indent=4,
               separator=":", keep_alive_seconds=30, keep_alive_comment=": stream keep-alive"),
    SseProfile("fujitsu", uri="/redfish/v1/EventService/SSE"),
    SseProfile("opensource", uri="/redfish/v1/EventService/SSE", framing="multiline", filters=FILTER_PROPERTIES,
               buffer_size=200),
    SseProfile("none"),
)}

# The profile of each bundled tree, by the vendor its root names.
BY_VENDOR = {"generic": "contoso", "dell": "dell", "hpe": "hpe", "lenovo": "lenovo", "fujitsu": "fujitsu"}
