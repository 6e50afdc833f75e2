# SPDX-License-Identifier: Apache-2.0
"""Everything one simulated BMC knows, in one object shared by its protocols.

`BmcState` holds the resource tree, the run-time configuration, the injected
faults, the request log and the managers of accounts, sessions and tasks. Every
change goes through `state.lock` (re-entrant), so handlers of several
connections, and other protocols in the same process, see one consistent BMC.

Sharing state with another protocol (for instance an IPMI responder in a module
`ipmi*.py` beside bmcsim.py): run it in the simulator's process and hand it the
`BmcState` that `bmcsim.main` builds (its `on_started` hook receives it). The
login accounts live in `state.accounts` alone:

    state.accounts.add(user, password, role="Administrator") -> account URI
    state.accounts.remove(user) -> bool
    state.accounts.set_password(user, password) -> bool
    state.accounts.check(user, password) -> bool
    state.accounts.find(user) -> account URI or None

An account added there is at once a Redfish ManagerAccount that can log in over
Redfish (basic authentication or a session), and one created over Redfish is
seen by `check`. The host interfaces' "CredentialBootstrapping" settings are
ordinary resources: `state.store.get(path)` under `state.lock`.
"""

import threading

from .events import EventBus
from .faults import Faults, RequestLog
from .pacing import Workers
from .query_profiles import PROFILES
from .sse_profiles import PROFILES as SSE_PROFILES
from .tree import ROOT, TreeStore

TASK_STATES = ("Completed", "Exception", "Killed", "Cancelled", "Interrupted")
TASK_STATUSES = ("OK", "Warning", "Critical")


class ConfigError(ValueError):
    pass


def _answer(allowed):
    def check(value):
        if not isinstance(value, int) or isinstance(value, bool) or not (value in allowed or 400 <= value <= 599):
            raise ConfigError(f"answer must be one of {sorted(allowed)} or an error status")
        return value
    return check


def _count(value):
    if not isinstance(value, int) or isinstance(value, bool) or value < 0:
        raise ConfigError("a count must be a non-negative integer")
    return value


def _optional_count(value):
    return None if value is None else _count(value)


def _milliseconds(value):
    if not isinstance(value, (int, float)) or isinstance(value, bool) or not 0 <= value <= 3600_000:
        raise ConfigError("must be milliseconds, a number from 0 to 3600000")
    return value


def _optional_milliseconds(value):
    return None if value is None else _milliseconds(value)


def _seconds(value):
    if not isinstance(value, (int, float)) or isinstance(value, bool) or not 0 <= value <= 86400:
        raise ConfigError("must be seconds, a number from 0 to 86400")
    return value


def _optional_seconds(value):
    return None if value is None else _seconds(value)


def _text(value):
    if value is not None and not isinstance(value, str):
        raise ConfigError("credentials are texts or null")
    return value or None


def _choice(options):
    def check(value):
        if value not in options:
            raise ConfigError(f"must be one of {', '.join(options)}")
        return value
    return check


def _flag(value):
    if not isinstance(value, bool):
        raise ConfigError("must be true or false")
    return value


def _optional_answer(value):
    return None if value is None else _answer({200, 202, 204})(value)


CONFIG_RULES = {
    "user": _text,
    "password": _text,
    "token": _text,
    "auth": _flag,
    "patch_answer": _answer({200, 204}),
    "delete_answer": _answer({200, 202, 204}),
    "action_answer": _optional_answer,
    "task_reads": _count,
    "task_status": _choice(TASK_STATUSES),
    "task_final_state": _choice(TASK_STATES),
    "session_limit": _optional_count,
    "session_token_length": _optional_count,
    "halt_reads": _count,
    "halt_seconds": _seconds,
    "task_seconds": _seconds,
    "page_size": _optional_count,
    "latency_ms": _milliseconds,
    "workers": _optional_count,
    "query_profile": _choice(tuple(PROFILES)),
    "sse_profile": _choice(tuple(SSE_PROFILES)),
    "sse_keep_alive_seconds": _optional_seconds,
    "sse_idle_seconds": _optional_seconds,
    "sse_retry_ms": _optional_milliseconds,
}


class Config:
    """Run-time behaviour; `POST /_sim/config` changes it."""

    def __init__(self, user=None, password=None, token=None, **settings):
        self.user, self.password, self.token = user, password, token
        self.auth = True
        self.patch_answer = 200
        self.delete_answer = 204
        self.action_answer = None  # None: the vendor's own answer for each action
        self.task_reads = 2
        self.task_status = "OK"
        self.task_final_state = "Completed"
        self.session_limit = None
        self.session_token_length = None
        self.halt_reads = 2
        self.halt_seconds = 0  # 0: resets play out over reads; S: over S seconds, read or not
        self.task_seconds = 0  # 0: tasks run over reads; S: over S seconds, read or not
        self.page_size = None  # None or 0: whole collections
        self.latency_ms = 0  # before every Redfish answer
        self.workers = None  # None or 0: every request served at once
        self.query_profile = "none"  # how $expand, $select, $filter and only are served
        self.sse_profile = "none"  # how server-sent events are served
        self.sse_keep_alive_seconds = None  # None: the profile's interval
        self.sse_idle_seconds = None  # None: the profile's idle close
        self.sse_retry_ms = None  # None: the profile's reconnect advice
        self.update(settings)

    def update(self, changes: dict):
        if not isinstance(changes, dict):
            raise ConfigError("configuration is a JSON object")
        checked = {}
        for key, value in changes.items():
            if key not in CONFIG_RULES:
                raise ConfigError(f"unknown setting \"{key}\"")
            try:
                checked[key] = CONFIG_RULES[key](value)
            except ConfigError as exc:
                raise ConfigError(f"\"{key}\": {exc}") from None
        for key, value in checked.items():
            setattr(self, key, value)

    def public(self) -> dict:
        shown = {key: getattr(self, key) for key in CONFIG_RULES if key not in ("password", "token")}
        shown["password"] = "(set)" if self.password else None
        shown["token"] = "(set)" if self.token else None
        return shown

    @property
    def credentials_configured(self) -> bool:
        return bool((self.user and self.password is not None) or self.token)


class BmcState:
    def __init__(self, store: TreeStore, vendor, user=None, password=None, token=None, **settings):
        from .accounts import Accounts
        from .sessions import Sessions
        from .tasks import Tasks
        self.lock = threading.RLock()
        self.stopping = threading.Event()
        self.store = store
        self.vendor = vendor
        self._initial_credentials = (user, password, token)
        self._initial_settings = settings
        self.config = Config(user, password, token, **settings)
        self.workers = Workers(lambda: self.config.workers)
        # The root as stored describes this profile; another one in use rewrites what it offers.
        self.default_query_profile = self.config.query_profile
        self.default_sse_profile = self.config.sse_profile
        self.events = EventBus()
        self.faults = Faults()
        self.requests = RequestLog()
        self.accounts = Accounts(self)
        self.sessions = Sessions(self)
        self.tasks = Tasks(self)
        # Per-URI callables run before a GET is answered (tasks, power transitions).
        self.read_hooks = {}
        self.bearer_tokens = set()

    def reset(self):
        """Back to the tree and settings as loaded."""
        with self.lock:
            self.store.restore()
            self.config = Config(*self._initial_credentials, **self._initial_settings)
            self.workers.wake()
            self.read_hooks.clear()
            self.bearer_tokens.clear()
            self.tasks.forget()
            self.faults.clear()
            self.requests.clear()
            self.events.restart()

    def after(self, seconds: float, action):
        """Runs `action()` under the lock `seconds` from now, nobody reading (play-outs in time)."""
        def run():
            with self.lock:
                if not self.stopping.is_set():
                    action()
        timer = threading.Timer(seconds, run)
        timer.daemon = True
        timer.start()

    def publish(self, *records):
        """Emits one event of these records to every open stream."""
        return self.events.publish(list(records), SSE_PROFILES[self.config.sse_profile].buffer_size)

    def service_link(self, member: str, fallback: str) -> str:
        return self.store.link_target(ROOT, member) or ROOT + fallback

    def collection_of(self, service: str, member: str, fallback: str) -> str:
        """The collection `member` of a service linked from the root, e.g. Sessions."""
        return self.store.link_target(service, member) or ROOT + fallback
