# SPDX-License-Identifier: Apache-2.0
"""Plays out a system reset in its BootProgress over `halt_reads` reads of the
system, or over `halt_seconds` whether it is read or not; each step is an event."""

import datetime

from .events import resource_record

HALT = ({"OemLastState": "OSHalting"}, {"OemLastState": "OSHalted", "PowerState": "Off"})
BOOT_DURING = {"LastState": "OSBootStarted", "OemLastState": "OSServicesOffline", "PowerState": "On"}
STARTS = {"On", "ForceOn", "ForceRestart", "GracefulRestart", "PowerCycle", "FullPowerCycle"}


def _apply(state, path: str, values: dict):
    body = state.store.get(path)
    if body is None:
        return
    if "PowerState" in values:
        body["PowerState"] = values["PowerState"]
    progress = body.setdefault("BootProgress", {})
    for key in ("LastState", "OemLastState"):
        if key in values:
            progress[key] = values[key]
    progress["LastStateTime"] = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0).isoformat()
    mirror = body
    for key in state.vendor.status_mirror:
        mirror = mirror.get(key) if isinstance(mirror, dict) else None
    if state.vendor.status_mirror and isinstance(mirror, dict):
        mirror["OSStatus"] = progress.get("OemLastState")
        mirror["BootStatus"] = progress.get("LastState")
    state.publish(resource_record("ResourceChanged", path, body))


def play_reset(state, path: str, reset_type: str):
    body = state.store.get(path) or {}
    current = (body.get("BootProgress") or {}).get("LastState")
    running = current if current in ("OSRunning", "OEM") else state.vendor.running_last_state
    if reset_type == "PushPowerButton":
        reset_type = "On" if body.get("PowerState") == "Off" else "GracefulShutdown"
    if reset_type == "GracefulShutdown":
        during, final = HALT
    elif reset_type == "ForceOff":
        during, final = None, HALT[1]
    elif reset_type in STARTS:
        during = BOOT_DURING
        final = {"LastState": running, "OemLastState": "OSServicesReady", "PowerState": "On"}
    else:
        return
    reads, seconds = state.config.halt_reads, state.config.halt_seconds
    state.read_hooks.pop(path, None)
    if during is None or (reads == 0 and not seconds):
        _apply(state, path, final)
        return
    _apply(state, path, during)
    if seconds:
        _finish_after(state, path, final, seconds)
        return
    seen = [0]

    def on_read():
        seen[0] += 1
        if seen[0] > reads:
            _apply(state, path, final)
            state.read_hooks.pop(path, None)
    state.read_hooks[path] = on_read


def _finish_after(state, path: str, final: dict, seconds: float):
    def playing():
        """Reads change nothing; the hook marks the play-out, which a resource set by hand ends."""
    state.read_hooks[path] = playing

    def finish():
        if state.read_hooks.get(path) is playing:
            del state.read_hooks[path]
            _apply(state, path, final)
    state.after(seconds, finish)
