# SPDX-License-Identifier: Apache-2.0
"""A client of the simulator's server-sent event streams: raw HTTPS, and a parser
that reads the stream as the HTML standard's event-stream rules say (lines end
with CRLF, LF or CR; `data:` lines joined with LF; `id:`, `retry:`, comments)."""

import base64
import json
import re
import socket
import time

LINE_END = re.compile(r"\r\n|\n|\r")


class EventStreamParser:
    def __init__(self):
        self.events = []      # {"id": last event id, "data": text} per dispatched event
        self.comments = []
        self.retry = None
        self.last_event_id = ""
        self._pending = ""
        self._data = []
        self._id_buffer = ""
        self._started = False

    def feed(self, text: str):
        if not self._started and text:
            text = text.lstrip("\ufeff")
            self._started = True
        self._pending += text
        while True:
            match = LINE_END.search(self._pending)
            # A CR at the very end may be the first half of a CRLF: wait for more.
            if not match or (match.group() == "\r" and match.end() == len(self._pending)):
                return
            line, self._pending = self._pending[:match.start()], self._pending[match.end():]
            self._line(line)

    def _line(self, line: str):
        if line == "":
            self._dispatch()
            return
        if line.startswith(":"):
            self.comments.append(line[1:])
            return
        name, colon, value = line.partition(":")
        if colon and value.startswith(" "):
            value = value[1:]
        if name == "data":
            self._data.append(value)
        elif name == "id" and "\0" not in value:
            self._id_buffer = value
        elif name == "retry" and value.isdigit():
            self.retry = int(value)

    def _dispatch(self):
        self.last_event_id = self._id_buffer
        if not self._data:
            return
        self.events.append({"id": self.last_event_id, "data": "\n".join(self._data)})
        self._data = []


class StreamClient:
    """One GET of a stream URI on its own TLS connection, read as it comes."""

    def __init__(self, sim, path, headers=None, auth=None, timeout=10):
        raw = socket.create_connection((sim.host, sim.port), timeout=timeout)
        self.sock = sim._tls.wrap_socket(raw)
        lines = [f"GET {path} HTTP/1.1", f"Host: {sim.host}:{sim.port}", "Accept: text/event-stream"]
        if auth:
            lines.append("Authorization: Basic " + base64.b64encode(":".join(auth).encode()).decode())
        lines += [f"{name}: {value}" for name, value in (headers or {}).items()]
        self.sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        self.raw = bytearray()  # grows by appending: a long stream is not copied per read
        self.closed = False
        while b"\r\n\r\n" not in self.raw:
            self._receive(timeout)
            if self.closed:
                raise AssertionError(f"no answer head: {self.raw!r}")
        head, rest = bytes(self.raw).split(b"\r\n\r\n", 1)
        self.raw = bytearray(rest)
        status_line, *header_lines = head.decode("latin-1").split("\r\n")
        self.status = int(status_line.split()[1])
        self.headers = {k.strip().lower(): v.strip() for k, _, v in (h.partition(":") for h in header_lines)}
        self.parser = EventStreamParser()
        self._fed = 0

    def _receive(self, timeout):
        self.sock.settimeout(timeout)
        try:
            chunk = self.sock.recv(65536)
        except socket.timeout:
            return
        except OSError:
            chunk = b""
        if not chunk:
            self.closed = True
        self.raw += chunk

    def _parse(self):
        self.parser.feed(self.raw[self._fed:].decode("utf-8"))
        self._fed = len(self.raw)

    def body_json(self, timeout=10):
        """The whole body of a refused stream (an error answer with its length)."""
        length = int(self.headers.get("content-length", "0"))
        deadline = time.monotonic() + timeout
        while len(self.raw) < length and not self.closed and time.monotonic() < deadline:
            self._receive(deadline - time.monotonic())
        return json.loads(self.raw[:length])

    def events(self, count, timeout=10):
        """The first `count` events of the stream (fewer if it closes or the time runs out)."""
        deadline = time.monotonic() + timeout
        self._parse()
        while len(self.parser.events) < count and not self.closed and time.monotonic() < deadline:
            self._receive(max(0.01, deadline - time.monotonic()))
            self._parse()
        return self.parser.events[:count]

    def payloads(self, count, timeout=10):
        return [json.loads(e["data"]) for e in self.events(count, timeout)]

    def wait_closed(self, timeout=10):
        deadline = time.monotonic() + timeout
        while not self.closed and time.monotonic() < deadline:
            self._receive(max(0.01, deadline - time.monotonic()))
        return self.closed

    def quiet_for(self, seconds):
        """True when no byte comes for `seconds` (a stalled stream)."""
        before = len(self.raw)
        self._receive(seconds)
        return len(self.raw) == before and not self.closed

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass
