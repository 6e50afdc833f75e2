# SPDX-License-Identifier: Apache-2.0
"""What a BMC's answers cost: a latency before every Redfish answer, and a
small number of workers serving Redfish requests, the rest queued in arrival
order. Control requests under /_sim/ bypass both."""

import collections
import threading

# A queued request looks again this often, so that a stop or a new worker count
# is noticed even when no request leaves.
RECHECK_SECONDS = 0.1


class Workers:
    """At most `limit()` requests inside at once (None or 0: no limit), first come first served."""

    def __init__(self, limit):
        self._limit = limit
        self._ready = threading.Condition()
        self._queue = collections.deque()
        self._serving = 0

    def _has_room(self) -> bool:
        limit = self._limit()
        return not limit or self._serving < limit

    def enter(self, stopping: threading.Event, arrive=None):
        """Queues the request, calling `arrive()` as it takes its place (so that
        what it records is in queue order), and waits for a free worker.
        Returns what `arrive` returned, and whether a worker took the request
        (False: the simulator stops first)."""
        ticket = object()
        with self._ready:
            self._queue.append(ticket)
            arrived = arrive() if arrive else None
            try:
                while self._queue[0] is not ticket or not self._has_room():
                    if stopping.is_set():
                        return arrived, False
                    self._ready.wait(RECHECK_SECONDS)
                self._serving += 1
                return arrived, True
            finally:
                self._queue.remove(ticket)
                self._ready.notify_all()

    def leave(self):
        with self._ready:
            self._serving -= 1
            self._ready.notify_all()

    def wake(self):
        """Tells queued requests that the limit may have changed."""
        with self._ready:
            self._ready.notify_all()
