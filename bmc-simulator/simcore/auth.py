# SPDX-License-Identifier: Apache-2.0
"""Who may talk to the BMC: basic, bearer and session credentials, and Dell's OAuth."""

import base64
import hmac
import json
import secrets
import urllib.parse

from . import messages, privileges
from .tree import ROOT


def _same(a: str, b: str) -> bool:
    return hmac.compare_digest(a.encode(), b.encode())


def credentials_ok(state, user: str, password: str) -> bool:
    config = state.config
    if config.user and config.password is not None and _same(user, config.user) and _same(password, config.password):
        return True
    return state.accounts.check(user, password)


def basic_credentials(headers):
    value = headers.get("Authorization") or ""
    scheme, _, data = value.partition(" ")
    if scheme.lower() != "basic":
        return None
    try:
        user, sep, password = base64.b64decode(data.strip(), validate=True).decode("utf-8").partition(":")
    except (ValueError, UnicodeDecodeError):
        return None
    return (user, password) if sep else None


def exempt(method: str, path: str, state) -> bool:
    """The service root, /redfish and logging in need no credentials."""
    if path in ("/redfish", ROOT, ROOT + "/odata", ROOT + "/$metadata"):
        return True
    sessions = state.sessions.collection()
    return method == "POST" and path in (sessions, sessions + "/Members")


def caller(state, headers):
    """Who sends the request (a `privileges.Caller`), or None without valid credentials.
    The credentials the simulator was started with, its bearer tokens and an open
    service (no credentials configured) act as an administrator."""
    config = state.config
    if not config.auth or not config.credentials_configured:
        return privileges.SERVICE
    session_token = headers.get("X-Auth-Token")
    if session_token:
        user = state.sessions.token_user(session_token)
        return None if user is None else _user_caller(state, user)
    value = headers.get("Authorization") or ""
    scheme, _, data = value.partition(" ")
    if scheme.lower() == "bearer":
        token = data.strip()
        known = bool(token) and ((config.token is not None and _same(token, config.token))
                                 or any(_same(token, t) for t in state.bearer_tokens))
        return privileges.SERVICE if known else None
    pair = basic_credentials(headers)
    return _user_caller(state, pair[0]) if pair is not None and credentials_ok(state, *pair) else None


def _user_caller(state, user: str):
    config = state.config
    if config.user and _same(user, config.user):
        return privileges.Caller(user, privileges.ADMINISTRATOR)
    return privileges.Caller(user, state.accounts.privileges(user))


def _oauth_error(status: int, code: str, text: str) -> messages.Response:
    return messages.Response(status, {"error": code, "error_description": text})


def _grant_type(body: bytes, content_type: str):
    text = body.decode("utf-8", errors="replace")
    if "json" in (content_type or "") or text.lstrip().startswith("{"):
        try:
            parsed = json.loads(text)
        except ValueError:
            return None
        return parsed.get("grant_type") if isinstance(parsed, dict) else None
    values = urllib.parse.parse_qs(text).get("grant_type")
    return values[0] if values else None


def _new_token() -> str:
    header = base64.urlsafe_b64encode(b'{"alg":"HS256","typ":"JWT"}').rstrip(b"=").decode()
    claims = {"iss": "bmc-simulator", "scope": "redfish", "jti": secrets.token_hex(16)}
    payload = base64.urlsafe_b64encode(json.dumps(claims).encode()).rstrip(b"=").decode()
    return f"{header}.{payload}.{secrets.token_urlsafe(64)}"


def oauth_token(state, headers, body: bytes) -> messages.Response:
    """Client-credentials grant: basic authentication of the client id and secret."""
    pair = basic_credentials(headers)
    if pair is None:
        return _oauth_error(401, "invalid_client", "Client authentication is required.")
    if state.config.auth and state.config.credentials_configured and not credentials_ok(state, *pair):
        return _oauth_error(401, "invalid_client", "Client authentication failed.")
    grant = _grant_type(body, headers.get("Content-Type"))
    if grant != "client_credentials":
        return _oauth_error(400, "unsupported_grant_type", "Only the client_credentials grant is supported.")
    token = _new_token()
    state.bearer_tokens.add(token)
    return messages.Response(200, {"access_token": token, "token_type": "Bearer", "expires_in": 3600,
                                   "scope": "redfish", "refresh_token": None})
