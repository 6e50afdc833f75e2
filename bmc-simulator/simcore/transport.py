# SPDX-License-Identifier: Apache-2.0
"""HTTPS transport: HTTP/1.1 with keep-alive, one thread per connection.

The TLS handshake runs in the connection's own thread, so a silent client never
holds up the accepting loop. Faults are applied here, around the service.
"""

import json
import socket
import ssl
import sys
import traceback
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from . import control, event_stream, messages, service
from .fault_answers import fault_response
from .tree import normalize

HANDSHAKE_SECONDS = 10
IDLE_SECONDS = 120
MAX_BODY = 16 * 1024 * 1024


class BadRequest(Exception):
    pass


class SimulatorServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, host: str, port: int, state, context: ssl.SSLContext):
        self.address_family = socket.AF_INET6 if ":" in host else socket.AF_INET
        self.state = state
        self.ssl_context = context
        self.info = {}
        super().__init__((host, port), Handler)

    def finish_request(self, request, client_address):
        # Headers and body leave in separate writes; without this, Nagle and
        # the client's delayed ACK add ~40 ms to every keep-alive answer.
        request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        request.settimeout(HANDSHAKE_SECONDS)
        try:
            connection = self.ssl_context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            connection.settimeout(IDLE_SECONDS)
            self.RequestHandlerClass(connection, client_address, self)
        finally:
            connection.close()

    def handle_error(self, request, client_address):
        # Clients that vanish mid-exchange are normal here; anything else is shown.
        kind = sys.exc_info()[0]
        if kind and issubclass(kind, (ConnectionError, TimeoutError, ssl.SSLError)):
            return
        super().handle_error(request, client_address)


def _encode(response: messages.Response):
    body = response.body
    if body is None:
        return b""
    if isinstance(body, bytes):
        return body
    if isinstance(body, str):
        return body.encode("utf-8")
    return json.dumps(body, indent=2).encode("utf-8")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "BmcSimulator/1.0"
    sys_version = ""

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self._dispatch()

    do_HEAD = do_POST = do_PATCH = do_PUT = do_DELETE = do_OPTIONS = do_GET

    def _read_body(self) -> bytes:
        if "chunked" in (self.headers.get("Transfer-Encoding") or "").lower():
            chunks, total = [], 0
            while True:
                line = self.rfile.readline(1024)
                try:
                    size = int(line.split(b";")[0].strip() or b"x", 16)
                except ValueError:
                    raise BadRequest("bad chunk size") from None
                if size == 0:
                    while self.rfile.readline(1024).strip():
                        pass
                    return b"".join(chunks)
                total += size
                if total > MAX_BODY:
                    raise BadRequest("body too large")
                chunks.append(self.rfile.read(size))
                self.rfile.readline(8)
        length = self.headers.get("Content-Length")
        if length is None:
            return b""
        try:
            size = int(length)
        except ValueError:
            raise BadRequest("bad Content-Length") from None
        if size < 0 or size > MAX_BODY:
            raise BadRequest("bad Content-Length")
        body = self.rfile.read(size)
        if len(body) != size:
            raise BadRequest("body cut short")
        return body

    def setup(self):
        super().setup()
        self.served = 0  # requests this connection carried before the current one

    def _dispatch(self):
        state = self.server.state
        reused = self.served > 0
        self.served += 1
        url = urllib.parse.urlsplit(self.path)
        try:
            body = self._read_body()
        except BadRequest as exc:
            self.close_connection = True
            self._send(messages.error(400, "GeneralError", f"The request could not be read: {exc}."))
            return
        if url.path == "/_sim" or url.path.startswith("/_sim/"):
            self._send(control.handle(state, self.command, url.path, url.query, body, self.server.info))
            return
        path = normalize(url.path)
        # The client's address and port name its connection: reuse shows as one peer.
        peer = "%s:%s" % self.client_address[:2]
        entry, taken = state.workers.enter(state.stopping, lambda: state.requests.record(
            self.command, url.path, url.query, self.headers.items(), body, peer))
        if not taken:
            self.close_connection = True
            return
        try:
            stream = self._serve(state, entry, url, path, body, reused, peer)
        finally:
            # A stream holds no worker once its headers are out: it may stay open for hours.
            state.workers.leave()
        if stream is not None:
            self.close_connection = True
            event_stream.serve(state, stream, self.connection, self.wfile.write)

    def _serve(self, state, entry, url, path, body, reused, peer):
        """Answers the request; returns the event stream to serve after its headers, if it opened one."""
        fault = state.faults.take(self.command, path, reused) or {}
        wait = state.config.latency_ms / 1000 + (fault.get("delay") or 0)
        if wait and state.stopping.wait(wait):
            self.close_connection = True
            return
        if fault.get("drop") or state.stopping.is_set():
            self.close_connection = True
            return
        response = fault_response(state, fault, self.command, path)
        if response is None and event_stream.is_stream_uri(state, path):
            response, stream = event_stream.open_stream(state, self.command, self.headers, url.query, peer)
            if stream is not None:
                state.requests.answered(entry, response.status)
                self._send_stream_head(response)
                return stream
        if response is None:
            try:
                request = service.Request(self.command, path, url.query, self.headers, body)
                response = service.handle(state, request)
            except Exception:  # a bug of ours must still give the client an answer
                traceback.print_exc()
                response = messages.error(500, "InternalError",
                                          "The request failed due to an internal service error.",
                                          "Resubmit the request.")
        response.headers.update(fault.get("headers") or {})
        state.requests.answered(entry, response.status)
        self._send(response, truncate=bool(fault.get("truncate")))

    def _send_stream_head(self, response: messages.Response):
        """A stream's status and headers: no length, its body ends when the connection closes."""
        self.send_response(response.status)
        for name, value in response.headers.items():
            self.send_header(name, str(value))
        self.end_headers()
        self.wfile.flush()

    def _send(self, response: messages.Response, truncate: bool = False):
        data = _encode(response)
        headers = {"OData-Version": "4.0", "Cache-Control": "no-cache"}
        if response.status != 204:
            headers["Content-Type"] = response.content_type
            headers["Content-Length"] = str(len(data) + (max(64, len(data)) if truncate else 0))
        headers.update(response.headers)
        self.send_response(response.status)
        for name, value in headers.items():
            self.send_header(name, str(value))
        if truncate:
            self.close_connection = True
        if self.close_connection:
            # Said out loud, so that clients do not reuse a socket about to close.
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD" and response.status != 204:
            self.wfile.write(data[:len(data) // 2] if truncate else data)
        self.wfile.flush()
