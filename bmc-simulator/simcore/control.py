# SPDX-License-Identifier: Apache-2.0
"""The control API under /_sim/: faults, request log, resources, reset, config.

It needs no credentials and is not recorded; tests and demos drive the
simulated BMC through it.
"""

import json
import urllib.parse

from .events import record, resource_type_of
from .faults import FaultError
from .messages import Response
from .state import ConfigError
from .tree import normalize


def _fail(status: int, text: str) -> Response:
    return Response(status, {"error": text})


def _json(body: bytes):
    try:
        return json.loads(body.decode("utf-8")) if body.strip() else None
    except (ValueError, UnicodeDecodeError) as exc:
        raise ValueError(f"body is not JSON: {exc}") from None


def handle(state, method: str, path: str, query: str, body: bytes, info: dict) -> Response:
    try:
        route = ROUTES.get((method, path.rstrip("/")))
        if route is None:
            known = any(p == path.rstrip("/") for _, p in ROUTES)
            return _fail(405 if known else 404, f"no control operation {method} {path}")
        return route(state, urllib.parse.parse_qs(query), _json(body), info)
    except (ValueError, FaultError, ConfigError) as exc:
        return _fail(400, str(exc))


def _resource_path(query) -> str:
    values = query.get("path")
    if not values or not values[0].startswith("/"):
        raise ValueError("the query needs path=/redfish/v1/...")
    return normalize(values[0])


def add_fault(state, query, body, info):
    return Response(201, state.faults.add(body))


def list_faults(state, query, body, info):
    return Response(200, state.faults.list())


def clear_faults(state, query, body, info):
    state.faults.clear()
    return Response(200, {})


def list_requests(state, query, body, info):
    return Response(200, state.requests.list())


def clear_requests(state, query, body, info):
    state.requests.clear()
    return Response(200, {})


def get_resource(state, query, body, info):
    path = _resource_path(query)
    with state.lock:
        view = state.store.view(path)
    return Response(200, view) if view is not None else _fail(404, f"no resource {path}")


def put_resource(state, query, body, info):
    path = _resource_path(query)
    if not isinstance(body, dict):
        raise ValueError("a resource is a JSON object")
    with state.lock:
        # A resource set by hand stays as set: no task or power play-out overwrites it.
        state.read_hooks.pop(path, None)
        state.store.put(path, body)
        return Response(200, state.store.view(path))


def delete_resource(state, query, body, info):
    path = _resource_path(query)
    with state.lock:
        for hooked in [p for p in state.read_hooks if p == path or p.startswith(path + "/")]:
            del state.read_hooks[hooked]
        if not state.store.delete(path):
            return _fail(404, f"no resource {path}")
    return Response(200, {})


def reset(state, query, body, info):
    state.reset()
    return Response(200, {})


def configure(state, query, body, info):
    with state.lock:
        state.config.update(body if body is not None else {})
        state.workers.wake()
        return Response(200, state.config.public())


def show_config(state, query, body, info):
    with state.lock:
        return Response(200, state.config.public())


def show_info(state, query, body, info):
    shown = dict(info)
    shown["vendor"] = state.vendor.name
    return Response(200, shown)


def list_streams(state, query, body, info):
    streams = state.events.streams()
    return Response(200, {"open": len(streams), "streams": [s.shown() for s in streams]})


def _each_stream(change):
    def route(state, query, body, info):
        streams = state.events.streams()
        for stream in streams:
            change(stream)
            stream.wake()
        return Response(200, {"open": len(streams)})
    return route


def _drop(stream):
    stream.drop_next = True


def _stall(stream):
    stream.stalled = True


def _resume(stream):
    stream.stalled = False


def restart_streams(state, query, body, info):
    state.events.restart()
    return Response(200, {})


def emit_event(state, query, body, info):
    body = body or {}
    if not isinstance(body, dict) or not isinstance(body.get("MessageId"), str):
        raise ValueError("an event needs at least a MessageId text")
    count = body.get("count", 1)
    if not isinstance(count, int) or isinstance(count, bool) or count < 1:
        raise ValueError("count is a positive integer")
    origin = body.get("OriginOfCondition")
    if isinstance(origin, dict):
        origin = origin.get("@odata.id")
    with state.lock:
        entry = record(body["MessageId"], str(body.get("Message", "")), origin, str(body.get("MessageSeverity", "OK")),
                       body.get("MessageArgs") or (), resource_type_of(state.store.get(origin) if origin else None))
        ids = [state.publish(dict(entry)) for _ in range(count)]
    return Response(200, {"first": ids[0], "last": ids[-1]})


ROUTES = {
    ("POST", "/_sim/faults"): add_fault,
    ("GET", "/_sim/faults"): list_faults,
    ("DELETE", "/_sim/faults"): clear_faults,
    ("GET", "/_sim/requests"): list_requests,
    ("DELETE", "/_sim/requests"): clear_requests,
    ("GET", "/_sim/resource"): get_resource,
    ("PUT", "/_sim/resource"): put_resource,
    ("DELETE", "/_sim/resource"): delete_resource,
    ("POST", "/_sim/reset"): reset,
    ("POST", "/_sim/config"): configure,
    ("GET", "/_sim/config"): show_config,
    ("GET", "/_sim/info"): show_info,
    ("GET", "/_sim/streams"): list_streams,
    ("POST", "/_sim/streams/drop"): _each_stream(_drop),
    ("POST", "/_sim/streams/stall"): _each_stream(_stall),
    ("POST", "/_sim/streams/resume"): _each_stream(_resume),
    ("POST", "/_sim/streams/restart"): restart_streams,
    ("POST", "/_sim/events"): emit_event,
}
