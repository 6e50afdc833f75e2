# SPDX-License-Identifier: Apache-2.0
"""Injected faults and the log of every Redfish request the simulator received."""

import copy
import threading
import time

from .tree import normalize

FAULT_KEYS = {"method", "path", "status", "body", "headers", "delay", "malformed",
              "huge", "truncate", "drop", "times", "reused"}


class FaultError(ValueError):
    pass


def _check(spec) -> dict:
    if not isinstance(spec, dict):
        raise FaultError("a fault is a JSON object")
    unknown = set(spec) - FAULT_KEYS
    if unknown:
        raise FaultError(f"unknown fault members: {', '.join(sorted(unknown))}")
    if not isinstance(spec.get("path"), str) or not spec["path"].startswith("/"):
        raise FaultError("a fault needs an absolute \"path\"")
    fault = dict(spec)
    fault["method"] = str(fault.get("method", "*")).upper()
    for key in ("status", "huge", "times"):
        if key in fault and (not isinstance(fault[key], int) or isinstance(fault[key], bool)):
            raise FaultError(f"\"{key}\" must be an integer")
    if "status" in fault and not 100 <= fault["status"] <= 599:
        raise FaultError("\"status\" must be an HTTP status")
    if "times" in fault and fault["times"] < 1:
        raise FaultError("\"times\" must be at least 1")
    if "delay" in fault and (not isinstance(fault["delay"], (int, float)) or fault["delay"] < 0):
        raise FaultError("\"delay\" must be a number of seconds")
    if "headers" in fault and not isinstance(fault["headers"], dict):
        raise FaultError("\"headers\" must be an object")
    return fault


class Faults:
    def __init__(self):
        self._lock = threading.Lock()
        self._faults = []

    def add(self, spec) -> dict:
        fault = _check(spec)
        fault["path"] = normalize(fault["path"])
        with self._lock:
            self._faults.append(fault)
        return copy.deepcopy(fault)

    def clear(self):
        with self._lock:
            self._faults.clear()

    def list(self) -> list:
        with self._lock:
            return copy.deepcopy(self._faults)

    def take(self, method: str, path: str, reused: bool = False):
        """The first fault matching the request, counted as fired; None if none.

        reused: the request came on a connection that carried an earlier one."""
        with self._lock:
            for fault in self._faults:
                if fault.get("reused") and not reused:
                    continue
                if fault["path"] == path and fault["method"] in ("*", method):
                    if "times" in fault:
                        fault["times"] -= 1
                        if fault["times"] == 0:
                            self._faults.remove(fault)
                    return copy.deepcopy(fault)
        return None


class RequestLog:
    def __init__(self):
        self._lock = threading.Lock()
        self._entries = []

    def record(self, method: str, path: str, query: str, headers: list, body: bytes, peer: str = "") -> dict:
        merged = {}
        for name, value in headers:
            merged[name] = f"{merged[name]}, {value}" if name in merged else value
        entry = {"method": method, "path": path, "query": query, "headers": merged,
                 "body": body.decode("utf-8", errors="replace"), "status": None, "peer": peer,
                 "started": time.monotonic(), "answered": None}
        with self._lock:
            self._entries.append(entry)
        return entry

    def answered(self, entry: dict, status):
        """The status about to be sent, and when."""
        with self._lock:
            entry["status"] = status
            entry["answered"] = time.monotonic()

    def list(self) -> list:
        with self._lock:
            return copy.deepcopy(self._entries)

    def clear(self):
        with self._lock:
            self._entries.clear()
