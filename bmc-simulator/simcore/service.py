"""The Redfish service: routes one request to its handler under the state lock."""

from dataclasses import dataclass

from . import actions, auth, messages, paging, writes
from .tree import ROOT, is_collection


@dataclass
class Request:
    method: str
    path: str      # normalized URI path
    query: str
    headers: object  # case-insensitive mapping (http.client.HTTPMessage)
    body: bytes


def handle(state, request: Request) -> messages.Response:
    with state.lock:
        if request.path == "/oauth/token":
            if not state.vendor.oauth:
                return messages.not_found(request.path)
            if request.method != "POST":
                return messages.not_allowed(request.method, request.path)
            return auth.oauth_token(state, request.headers, request.body)
        if not auth.exempt(request.method, request.path, state) \
                and not auth.authenticated(state, request.headers):
            return messages.unauthorized()
        handler = {"GET": _get, "HEAD": _get, "POST": _post, "PATCH": _patch, "DELETE": _delete}.get(request.method)
        if handler is None:
            return messages.not_allowed(request.method, request.path)
        return handler(state, request)


def _get(state, request: Request) -> messages.Response:
    path = request.path
    if path == "/redfish":
        return messages.Response(200, {"v1": ROOT + "/"})
    monitor = state.tasks.monitor_get(path)
    if monitor is not None:
        return monitor
    hook = state.read_hooks.get(path)
    if hook:
        hook()
    body = state.store.view(path)
    if body is not None:
        if paging.skip_of(request.query) is None:
            return paging.bad_skip(request.query)
        body = paging.page(body, path, request.query, state.config.page_size)
        return messages.Response(200, body, {"ETag": writes.etag(body)})
    raw = state.store.raw(path)
    if raw is not None:
        return messages.Response(200, raw[0], content_type=raw[1])
    return messages.not_found(path)


def _post(state, request: Request) -> messages.Response:
    path = request.path
    if path == state.sessions.collection():
        parsed = writes.parse_object(request.body)
        return parsed if isinstance(parsed, messages.Response) else state.sessions.create(parsed)
    if "/Actions/" in path:
        parsed = writes.parse_object(request.body) if request.body.strip() else {}
        return parsed if isinstance(parsed, messages.Response) else actions.post(state, path, parsed)
    resource = state.store.get(path)
    if resource is None:
        return messages.not_found(path)
    if not is_collection(resource) or path == state.tasks.collection():
        return messages.not_allowed("POST", path)
    return writes.post_to_collection(state, path, request.body)


def _patch(state, request: Request) -> messages.Response:
    return writes.patch(state, request.path, request.headers, request.body)


def _delete(state, request: Request) -> messages.Response:
    return writes.delete(state, request.path)
