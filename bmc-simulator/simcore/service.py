# SPDX-License-Identifier: Apache-2.0
"""The Redfish service: routes one request to its handler under the state lock."""

import json
from dataclasses import dataclass

from . import actions, auth, event_stream, events, messages, methods, odata, privileges, query, writes
from .fault_answers import fault_response
from .query_profiles import PROFILES
from .tree import ROOT, is_collection, parent_of

ODATA = ROOT + "/odata"
METADATA = ROOT + "/$metadata"
READ = ["GET", "HEAD"]
WRITES = ("POST", "PATCH", "DELETE")


@dataclass
class Request:
    method: str
    path: str      # normalized URI path
    query: str
    headers: object  # case-insensitive mapping (http.client.HTTPMessage)
    body: bytes
    plan: object = None  # the query options a GET of a resource serves, once read


def handle(state, request: Request) -> messages.Response:
    with state.lock:
        response = _route(state, request)
        if response.status == 405 or (request.method in READ and response.status == 200):
            allowed = allowed_methods(state, request.path)
            if allowed:
                response.headers["Allow"] = ", ".join(allowed)
    if request.plan is None or response.status != 200:
        return response
    # Expanded resources are read outside the lock: a fault's delay on one holds up no one else.
    status, body = query.finish(request.plan, request.path, response.body,
                                lambda path: read_expanded(state, request.headers, path))
    if status != 200:
        return messages.Response(status, body)
    response.body = body
    response.headers["ETag"] = writes.etag(body)
    return response


def read_expanded(state, headers, path: str):
    """(status, body) of a resource an answer expands: what a GET of it would
    answer, its injected faults included (a broken or dropped answer reads as a 500)."""
    fault = state.faults.take("GET", path) or {}
    if fault.get("delay") and state.stopping.wait(fault["delay"]):
        return 503, None
    if fault.get("drop") or fault.get("truncate") or fault.get("malformed"):
        return 500, messages.error_body("InternalError", "The request failed due to an internal service error.",
                                        "Resubmit the request.")
    response = fault_response(state, fault, "GET", path)
    if response is None:
        with state.lock:
            response = _route(state, Request("GET", path, "", headers, b""))
    return response.status, response.body


def allowed_methods(state, path: str):
    """The methods the resource at `path` answers; None when it is unknown here."""
    store = state.store
    if path in ("/redfish", ROOT, ODATA, METADATA) or store.raw(path) is not None:
        return READ
    sessions = state.sessions.collection()
    if path == sessions + "/Members" or "/Actions/" in path:
        return ["POST"]
    resource = store.get(path)
    if resource is None:
        return None
    tasks = state.tasks.collection()
    if is_collection(resource):
        return READ + ["POST"] if methods.client_made(state, path) else READ
    parent = parent_of(path)
    if parent in (sessions, tasks, state.tasks.job_collection()):
        return READ + ["DELETE"]
    if resource.get("IsPredefined") is True:
        return READ
    deletable = path in store.member_paths(parent) and methods.client_made(state, parent)
    return READ + ["PATCH"] + (["DELETE"] if deletable else [])


def _route(state, request: Request) -> messages.Response:
    if request.path == "/oauth/token":
        if not state.vendor.oauth:
            return messages.not_found(request.path)
        if request.method != "POST":
            return messages.not_allowed(request.method, request.path, ["POST"])
        return auth.oauth_token(state, request.headers, request.body)
    version = request.headers.get("OData-Version")
    if version is not None and version.strip() != "4.0":
        return messages.error(412, "HeaderInvalid", f"The header 'OData-Version: {version}' is invalid.",
                              "Resubmit the request with OData-Version 4.0.", [f"OData-Version: {version}"])
    caller = None
    if not auth.exempt(request.method, request.path, state):
        caller = auth.caller(state, request.headers)
        if caller is None:
            return messages.unauthorized()
    handler = {"GET": _get, "HEAD": _get, "POST": _post, "PATCH": _patch, "DELETE": _delete}.get(request.method)
    allowed = allowed_methods(state, request.path)
    if handler is None or (allowed is not None and request.method not in allowed):
        return messages.not_allowed(request.method, request.path, allowed or READ)
    if caller is not None and request.method in WRITES and allowed is not None:
        refusal = privileges.check(state, request.method, request.path, _names(request), caller)
        if refusal:
            return refusal
    return handler(state, request)


def _names(request: Request):
    """The property names a PATCH sends, for the privilege check."""
    if request.method != "PATCH":
        return None
    try:
        parsed = json.loads(request.body.decode("utf-8"))
    except (ValueError, UnicodeDecodeError):
        return None
    return list(parsed) if isinstance(parsed, dict) else None


def _described_by(body) -> dict:
    kind = body.get("@odata.type") if isinstance(body, dict) else None
    if not isinstance(kind, str) or not kind.startswith("#"):
        return {}
    return {"Link": f"<{odata.SCHEMAS}{kind[1:].rsplit('.', 1)[0]}.json>; rel=describedby"}


def _get(state, request: Request) -> messages.Response:
    path = request.path
    if path == "/redfish":
        return messages.Response(200, {"v1": ROOT + "/"})
    raw = state.store.raw(path)
    if raw is not None:
        return messages.Response(200, raw[0], content_type=raw[1])
    if path == ODATA:
        return messages.Response(200, odata.service_document(state.store))
    if path == METADATA:
        return messages.Response(200, odata.metadata_document(state.store), content_type="application/xml")
    monitor = state.tasks.monitor_get(path)
    if monitor is not None:
        return monitor
    hook = state.read_hooks.get(path)
    if hook:
        hook()
    body = state.store.view(path)
    if body is None:
        return messages.not_found(path)
    try:
        request.plan = query.plan(state.config.query_profile, path, request.query)
    except query.Refused as refused:
        return refused.response
    body = query.shape(state.store, path, body, request.plan, state.config.page_size)
    if path == ROOT:
        body = _with_features(state, body)
    elif events.resource_type_of(body) == "EventService":
        body = event_stream.event_service_shown(state, body)
    headers = {"ETag": writes.etag(body)}
    headers.update(_described_by(body))
    return messages.Response(200, body, headers)


def _with_features(state, root: dict) -> dict:
    """The root as stored while the tree's own profile is in use, else with what the profile in use offers."""
    profile = state.config.query_profile
    if profile == state.default_query_profile:
        return root
    root = dict(root)
    root.pop("ProtocolFeaturesSupported", None)
    features = PROFILES[profile].features()
    if features:
        root["ProtocolFeaturesSupported"] = features
    return root


def _post(state, request: Request) -> messages.Response:
    response = _create(state, request)
    location = response.headers.get("Location")
    if response.status == 201 and location:
        state.publish(events.resource_record("ResourceCreated", location, state.store.get(location)))
    return response


def _create(state, request: Request) -> messages.Response:
    path = request.path
    sessions = state.sessions.collection()
    if path in (sessions, sessions + "/Members"):
        parsed = writes.parse_object(request.body)
        return parsed if isinstance(parsed, messages.Response) else state.sessions.create(parsed)
    if "/Actions/" in path:
        parsed = writes.parse_object(request.body) if request.body.strip() else {}
        return parsed if isinstance(parsed, messages.Response) else actions.post(state, path, parsed)
    resource = state.store.get(path)
    if resource is None:
        return messages.not_found(path)
    return writes.post_to_collection(state, path, request.body)


def _patch(state, request: Request) -> messages.Response:
    before = state.store.view(request.path)
    response = writes.patch(state, request.path, request.headers, request.body)
    after = state.store.view(request.path)
    if response.status < 300 and after != before:
        state.publish(events.resource_record("ResourceChanged", request.path, after))
    return response


def _delete(state, request: Request) -> messages.Response:
    before = state.store.view(request.path)
    response = writes.delete(state, request.path)
    if response.status < 300:
        state.publish(events.resource_record("ResourceRemoved", request.path, before))
        state.events.close_subscribed(request.path)
    return response
