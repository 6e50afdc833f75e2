# SPDX-License-Identifier: Apache-2.0
"""The server-sent event stream: a GET of the profile's URI opened (credentials,
$filter and the cap checked), then written on its connection's own thread as
events come, with keep-alive comments, idle close and the injected stream faults.
"""

import os
import secrets
import select
import ssl
import time
import urllib.parse

from . import auth, messages, query_filter
from .events import Stream
from .sse_profiles import PROFILES
from .tree import ROOT

# A stream looks at the stop flag at least this often.
RECHECK_SECONDS = 0.5


def profile(state):
    return PROFILES[state.config.sse_profile]


def is_stream_uri(state, path: str) -> bool:
    uri = profile(state).uri
    return uri is not None and path == uri


def event_service_shown(state, body: dict) -> dict:
    """The event service as stored while the tree's own profile is in use, else
    with the stream the profile in use serves (none: no ServerSentEventUri)."""
    if state.config.sse_profile == state.default_sse_profile:
        return body
    served = profile(state)
    body = dict(body)
    body.pop("ServerSentEventUri", None)
    body.pop("SSEFilterPropertiesSupported", None)
    if served.uri:
        body["ServerSentEventUri"] = served.uri
        body["SSEFilterPropertiesSupported"] = served.filter_support()
    return body


def _setting(configured, default):
    """A profile's interval, shortened or lengthened by the configuration; never one it lacks."""
    return default if configured is None or default is None else configured


def _bad_filter(value: str) -> messages.Response:
    return messages.error(400, "QueryParameterValueFormatError",
                          f"The value '{value}' for the parameter $filter is not in a format that the parameter "
                          "can accept.", "Correct the value for the query parameter in the URI and resubmit the request.",
                          [value, "$filter"])


def _checked(expression, served):
    """The expression with each comparison's right side read as text where it is a bare
    word (EventFormatType eq Event); None when it names a property not served."""
    kind = expression[0]
    if kind in ("and", "or"):
        left, right = _checked(expression[1], served), _checked(expression[2], served)
        return None if left is None or right is None else (kind, left, right)
    if kind == "not":
        inner = _checked(expression[1], served)
        return None if inner is None else ("not", inner)
    _, word, left, right = expression
    if left[0] != "property" or left[1] not in served or word not in ("eq", "ne"):
        return None
    return ("compare", word, left, ("value", right[1]))


def _matcher(served, query: str):
    """A test of one record's filter view, or an error answer."""
    values = urllib.parse.parse_qs(query, keep_blank_values=True).get("$filter")
    if not values:
        return lambda view: True
    text = values[0]
    try:
        expression, _ = query_filter.parse(text)
    except query_filter.FilterError:
        return _bad_filter(text)
    expression = _checked(expression, served) if served else None
    if expression is None:
        return _bad_filter(text)
    return lambda view: query_filter.matches(expression, view)


def open_stream(state, method: str, headers, query: str, peer: str):
    """(answer, stream): a stream to serve after a 200, or an error answer and None."""
    if method != "GET":
        return messages.not_allowed(method, profile(state).uri, ["GET"]), None
    with state.lock:
        if auth.caller(state, headers) is None:
            return messages.unauthorized(), None
        served = profile(state)
    matches = _matcher(served.filters, query)
    if isinstance(matches, messages.Response):
        return matches, None
    stream = Stream(peer, query, matches)
    if not state.events.open(stream, headers.get("Last-Event-ID"), served.buffer_size, served.max_streams):
        stream.close_pipe()
        return messages.error(503, "EventSubscriptionLimitExceeded",
                              "The event subscription failed due to the number of simultaneous subscriptions "
                              "exceeding the limit of the implementation.",
                              "Reduce the number of other subscriptions before trying to establish the event "
                              "subscription or increase the limit of simultaneous subscriptions (if supported)."), None
    with state.lock:
        _list_subscription(state, stream)
    headers_out = {"Content-Type": served.content_type, "Cache-Control": "no-cache"}
    return messages.Response(200, None, headers_out, served.content_type), stream


def _list_subscription(state, stream: Stream):
    """As a BMC does, lists the open stream among the event subscriptions (SubscriptionType
    SSE, Destination redfish-sse://address:port of the client) until it closes."""
    store = state.store
    service = store.link_target(ROOT, "EventService")
    collection = service and store.link_target(service, "Subscriptions")
    if not collection or not store.exists(collection):
        return
    host, _, port = stream.peer.rpartition(":")
    member_id = store.next_free_id(collection)
    stream.subscription, stream.context = f"{collection}/{member_id}", secrets.token_hex(8)
    store.put(stream.subscription, {
        "@odata.type": "#EventDestination.v1_13_0.EventDestination", "Id": member_id,
        "Name": "Server-sent event stream", "Context": stream.context, "Protocol": "Redfish",
        "SubscriptionType": "SSE", "EventFormatType": "Event",
        "Destination": f"redfish-sse://{f'[{host}]' if ':' in host else host}:{port}"})


def _unlist_subscription(state, stream: Stream):
    with state.lock:
        listed = stream.subscription and state.store.get(stream.subscription)
        if listed and listed.get("Context") == stream.context:
            state.store.delete(stream.subscription)


def _client_gone(connection) -> bool:
    """The client closed its side (a stream's client sends nothing more)."""
    previous = connection.gettimeout()
    connection.settimeout(0)
    try:
        return connection.recv(4096) == b""
    except (ssl.SSLWantReadError, BlockingIOError):
        return False
    except OSError:
        return True
    finally:
        connection.settimeout(previous)


def _send_queued(stream: Stream, served, write) -> bool:
    """Writes the events waiting for the stream; False when a drop fault cut one in half."""
    while stream.queue:
        event = stream.queue.popleft()
        if not stream.wants(event):
            continue
        data = served.frame(event.event_id, event.payload)
        if stream.drop_next:
            write(data[:len(data) // 2])
            return False
        write(data)
        stream.delivered += 1
        stream.last_delay = time.monotonic() - event.published
        stream.max_delay = max(stream.max_delay, stream.last_delay)
    return True


def serve(state, stream: Stream, connection, write):
    """Writes the stream until the client leaves, the BMC closes it, or a fault ends it."""
    served = profile(state)
    keep_alive = _setting(state.config.sse_keep_alive_seconds, served.keep_alive_seconds)
    idle_close = _setting(state.config.sse_idle_seconds, served.idle_close_seconds)
    last_event = last_write = time.monotonic()
    watched = select.poll()  # poll, not select: descriptors past 1024 are fine
    watched.register(connection, select.POLLIN)
    watched.register(stream.wake_reader, select.POLLIN)
    try:
        retry_ms = _setting(state.config.sse_retry_ms, served.retry_ms)
        if retry_ms is not None:
            write(served.field("retry", int(retry_ms)).encode())
        while not stream.closing and not state.stopping.is_set():
            deadlines = [time.monotonic() + RECHECK_SECONDS]
            if not stream.stalled:
                sent = stream.delivered
                if not _send_queued(stream, served, write):
                    return
                now = time.monotonic()
                if stream.delivered != sent:
                    last_event = last_write = now
                if keep_alive and now - last_write >= keep_alive:
                    write((served.keep_alive_comment + "\n").encode())
                    last_write = now
                if idle_close and now - last_event >= idle_close:
                    return
                deadlines += [last_write + keep_alive] if keep_alive else []
                deadlines += [last_event + idle_close] if idle_close else []
            wait = max(0.0, min(deadlines) - time.monotonic())
            ready = dict(watched.poll(wait * 1000))
            if stream.wake_reader in ready:
                os.read(stream.wake_reader, 4096)
            if connection.fileno() in ready and _client_gone(connection):
                return
    except (OSError, ValueError):
        return  # the client went away mid-write
    finally:
        _unlist_subscription(state, stream)
        state.events.close(stream)
        stream.close_pipe()
