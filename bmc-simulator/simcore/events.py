# SPDX-License-Identifier: Apache-2.0
"""Redfish events: the records the BMC emits, numbered in order, kept in a
bounded buffer for clients that come back with Last-Event-ID, and handed to
every open stream.

`publish` is cheap (called under the state lock): it numbers the event, keeps
it and queues it on each stream, waking the stream's thread through a pipe so
that the bytes leave within milliseconds. Filtering and framing happen on the
stream's own thread.
"""

import collections
import datetime
import itertools
import os
import threading
import time

from . import messages
from .tree import PRIVATE_PREFIX

RESOURCE_TYPE_KEY = PRIVATE_PREFIX + "ResourceType"

EVENT_TYPE = "#Event.v1_7_0.Event"
BUFFER_EXCEEDED = ("EventBufferExceeded", "Undelivered events may have been lost due to a lack of buffer space "
                   "in the service.", "Warning")


def timestamp() -> str:
    return datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0).isoformat()


def record(message_id: str, text: str, origin: str = None, severity: str = "OK", args=(), resource_type=None) -> dict:
    """One EventRecord (without its EventId, given when published). `resource_type`
    is what a ResourceType filter compares; it does not go on the wire."""
    entry = {"MessageId": message_id, "Message": text, "MessageArgs": [str(a) for a in args],
             "MessageSeverity": severity}
    if origin:
        entry["OriginOfCondition"] = {"@odata.id": origin}
    if resource_type:
        entry[RESOURCE_TYPE_KEY] = resource_type
    return entry


RESOURCE_MESSAGES = {
    "ResourceChanged": "One or more resource properties have changed.",
    "ResourceCreated": "The resource has been created successfully.",
    "ResourceRemoved": "The resource has been removed successfully.",
}


def resource_record(key: str, path: str, body=None) -> dict:
    """A ResourceEvent record about the resource at `path` (its body, if known, names its type)."""
    return record(f"ResourceEvent.1.0.{key}", RESOURCE_MESSAGES[key], path, resource_type=resource_type_of(body))


def resource_type_of(body) -> str:
    """"ComputerSystem" of "#ComputerSystem.v1_20_0.ComputerSystem"."""
    kind = body.get("@odata.type") if isinstance(body, dict) else None
    return kind.lstrip("#").split(".")[0] if isinstance(kind, str) else None


def filter_view(entry: dict) -> dict:
    """What a stream's $filter compares for one record."""
    message_id = entry.get("MessageId", "")
    return {"EventFormatType": "Event", "MessageId": message_id, "RegistryPrefix": message_id.split(".")[0],
            "OriginResource": (entry.get("OriginOfCondition") or {}).get("@odata.id"),
            "ResourceType": entry.get(RESOURCE_TYPE_KEY)}


class Event:
    def __init__(self, event_id, records: list):
        self.event_id = event_id
        self.views = [filter_view(r) for r in records]
        self.published = time.monotonic()
        shown = []
        for index, entry in enumerate(records):
            entry = {k: v for k, v in entry.items() if not k.startswith(PRIVATE_PREFIX)}
            entry.update({"EventId": f"{event_id or 0}.{index}", "EventTimestamp": timestamp(),
                          "MemberId": str(index)})
            shown.append(entry)
        self.payload = {"@odata.type": EVENT_TYPE, "Id": str(event_id or 0), "Name": "Event Array",
                        "Events": shown}


def buffer_exceeded() -> Event:
    """Told to a client whose Last-Event-ID is no longer kept; it carries no id of its own."""
    message_id, text, severity = BUFFER_EXCEEDED
    return Event(None, [record(f"{messages.REGISTRY}.{message_id}", text, severity=severity)])


class Stream:
    """One open stream: its queue of events, and the pipe that wakes its thread."""

    def __init__(self, peer: str, query: str, matches):
        self.peer, self.query, self._matches = peer, query, matches
        # The event subscription that lists the stream while it is open, and its Context.
        self.subscription = self.context = None
        self.queue = collections.deque()
        self.wake_reader, self._wake_writer = os.pipe()
        os.set_blocking(self._wake_writer, False)
        self.closing = False
        self.stalled = False
        self.drop_next = False
        self.delivered = 0
        self.last_delay = self.max_delay = 0.0

    def wants(self, event: Event) -> bool:
        return event.event_id is None or any(self._matches(view) for view in event.views)

    def wake(self):
        try:
            os.write(self._wake_writer, b"!")
        except BlockingIOError:
            pass  # already awake

    def close_pipe(self):
        os.close(self.wake_reader)
        os.close(self._wake_writer)

    def shown(self) -> dict:
        return {"peer": self.peer, "query": self.query, "stalled": self.stalled, "delivered": self.delivered,
                "lastDelayMs": round(self.last_delay * 1000, 3), "maxDelayMs": round(self.max_delay * 1000, 3)}


class EventBus:
    def __init__(self):
        self._lock = threading.Lock()
        self._streams = []
        self._buffer = collections.deque()
        self._ids = itertools.count(1)
        self._latest = 0

    def publish(self, records: list, buffer_size: int) -> int:
        """Numbers the event, keeps the last `buffer_size` and queues it on every stream."""
        with self._lock:
            self._latest = next(self._ids)
            event = Event(self._latest, records)
            self._buffer.append(event)
            while len(self._buffer) > buffer_size:
                self._buffer.popleft()
            for stream in self._streams:
                stream.queue.append(event)
                stream.wake()
            return self._latest

    def open(self, stream: Stream, last_event_id, buffer_size: int, max_streams: int) -> bool:
        """Registers the stream with what it missed since `last_event_id` queued first
        (a buffer-exceeded notice when that id is gone); False at the cap."""
        with self._lock:
            if len(self._streams) >= max_streams:
                return False
            if last_event_id is not None and buffer_size:
                stream.queue.extend(self._missed(last_event_id.strip()))
            self._streams.append(stream)
            return True

    def _missed(self, last_event_id: str) -> list:
        if last_event_id == str(self._latest):
            return []
        kept = [str(event.event_id) for event in self._buffer]
        if last_event_id in kept:
            return list(self._buffer)[kept.index(last_event_id) + 1:]
        return [buffer_exceeded()]

    def close(self, stream: Stream):
        with self._lock:
            if stream in self._streams:
                self._streams.remove(stream)

    def close_subscribed(self, subscription: str):
        """Ends the stream a deleted subscription listed."""
        with self._lock:
            for stream in self._streams:
                if stream.subscription == subscription:
                    stream.closing = True
                    stream.wake()

    def streams(self) -> list:
        with self._lock:
            return list(self._streams)

    def restart(self):
        """As a BMC's restart: every stream closes, the buffer is lost and ids start again at 1."""
        with self._lock:
            for stream in self._streams:
                stream.closing = True
                stream.wake()
            self._streams.clear()
            self._buffer.clear()
            self._ids = itertools.count(1)
            self._latest = 0
