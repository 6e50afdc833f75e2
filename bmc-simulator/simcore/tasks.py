# SPDX-License-Identifier: Apache-2.0
"""Tasks that run over a number of reads, with their monitors and Dell job views.

A task is New when created, Running while it is read, and takes the configured
final state and status on the read after `task_reads` reads of any of its views
(the task, its job mirror, its monitor). The final state is fixed from then on.
With `task_seconds` set when it starts, those `task_reads` + 1 steps come evenly
over that time instead, read or not. Each change of state or percentage is an
event. A view replaced through the control API stops being updated.
"""

import datetime
import itertools
from dataclasses import dataclass, field

from . import messages
from .events import record as event_record
from .tree import ROOT

MONITORS = ROOT + "/TaskService/TaskMonitors"

FINAL_MESSAGES = {
    ("Completed", "OK"): ("TaskEvent.1.0.TaskCompletedOK", "The task with Id '{id}' has completed.", "OK"),
    ("Completed", "Warning"): ("TaskEvent.1.0.TaskCompletedWarning",
                               "The task with Id '{id}' has completed with warnings.", "Warning"),
    ("Cancelled", None): ("TaskEvent.1.0.TaskCancelled", "Work on the task with Id '{id}' has been halted prior to completion due to an explicit request.", "Warning"),
    ("Killed", None): ("TaskEvent.1.0.TaskAborted", "The task with Id '{id}' has been aborted.", "Critical"),
    ("Exception", None): ("TaskEvent.1.0.TaskAborted", "The task with Id '{id}' has been aborted.", "Critical"),
    ("Interrupted", None): ("TaskEvent.1.0.TaskPaused", "The task with Id '{id}' has been interrupted.", "Warning"),
}


def now() -> str:
    return datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0).isoformat()


def final_message(task_id: str, task_state: str, status: str) -> dict:
    if task_state == "Completed":
        # A task that completed with a critical status reads as aborted.
        key = (task_state, status) if status in ("OK", "Warning") else ("Exception", None)
    else:
        key = (task_state, None)
    message_id, text, severity = FINAL_MESSAGES[key]
    return messages.message(message_id, text.format(id=task_id), severity)


@dataclass
class TaskRecord:
    task_id: str
    name: str
    task_path: str
    monitor_path: str
    job_path: str = None
    target: str = None
    reads: int = 0
    state: str = "New"
    status: str = "OK"
    percent: int = 0
    start: str = field(default_factory=now)
    end: str = None
    messages: list = field(default_factory=list)
    # Steps come from a timer rather than from reads.
    timed: bool = False
    # (state, percent) last told in an event.
    announced: tuple = None

    @property
    def done(self) -> bool:
        return self.state not in ("New", "Running")


class Tasks:
    def __init__(self, state):
        self._state = state
        self._records = {}
        self._jobs = itertools.count(1)

    def forget(self):
        self._records.clear()
        self._jobs = itertools.count(1)

    def collection(self) -> str:
        service = self._state.service_link("Tasks", "/TaskService")
        return self._state.collection_of(service, "Tasks", "/TaskService/Tasks")

    def job_collection(self):
        service = self._state.store.link_target(ROOT, "JobService")
        return service and self._state.store.link_target(service, "Jobs")

    def start(self, name: str, target: str = None) -> TaskRecord:
        """Creates a running task (and its job view where the BMC keeps jobs)."""
        state = self._state
        store = state.store
        collection = self.collection()
        if state.vendor.job_ids:
            task_id = f"JID_{800000000000 + next(self._jobs)}"
        else:
            task_id = store.next_free_id(collection)
        record = TaskRecord(task_id=task_id, name=name, task_path=f"{collection}/{task_id}",
                            monitor_path=f"{MONITORS}/{task_id}", target=target,
                            timed=bool(state.config.task_seconds))
        record.messages.append(messages.message(
            "TaskEvent.1.0.TaskStarted", f"The task with Id '{task_id}' has started.", "OK"))
        jobs = self.job_collection() if state.vendor.job_ids else None
        if jobs:
            record.job_path = f"{jobs}/{task_id}"
        self._records[task_id] = record
        store.put(record.task_path, {"@odata.type": "#Task.v1_7_4.Task", "Id": task_id, "Name": name})
        state.read_hooks[record.task_path] = lambda: self._read(record)
        if record.job_path:
            store.put(record.job_path, {"@odata.type": "#DellJob.v1_6_0.DellJob", "Id": task_id, "Name": name,
                                        "JobType": "RepositoryUpdate" if "Update" in name else "Shutdown"})
            state.read_hooks[record.job_path] = lambda: self._read(record)
        self._publish(record)
        if record.timed:
            self._step_later(record)
        return record

    def _step_later(self, record: TaskRecord):
        config = self._state.config
        def step():
            if self._records.get(record.task_id) is record and not record.done:
                self._advance(record)
                self._step_later(record)
        self._state.after(config.task_seconds / (config.task_reads + 1), step)

    def monitor_uri(self, record: TaskRecord) -> str:
        """Where a 202 points: the task itself on BMCs that keep jobs, else a monitor."""
        return record.task_path if self._state.vendor.job_ids else record.monitor_path

    def monitor_get(self, path: str):
        """GET of a task monitor: 202 with the task while it runs, 200 with it when done."""
        record = next((r for r in self._records.values() if r.monitor_path == path), None)
        if record is None or not self._state.store.exists(record.task_path):
            return None
        self._read(record)
        body = self._state.store.view(record.task_path)
        if record.done:
            return messages.Response(200, body)
        return messages.Response(202, body, {"Location": record.monitor_path, "Retry-After": "1"})

    def _read(self, record: TaskRecord):
        if not record.timed:
            self._advance(record)

    def _advance(self, record: TaskRecord):
        record.reads += 1
        config = self._state.config
        if record.done:
            return
        if record.reads > config.task_reads:
            record.state, record.status = config.task_final_state, config.task_status
            record.percent = 100 if record.state == "Completed" else record.percent
            record.end = now()
            record.messages.append(final_message(record.task_id, record.state, record.status))
        else:
            record.state = "Running"
            record.percent = min(99, int(100 * record.reads / (config.task_reads + 1)))
        self._publish(record)

    def _announce(self, record: TaskRecord):
        """An event when the task's state or percentage changed since the last one."""
        now = (record.state, record.percent)
        if now == record.announced:
            return
        first = record.announced is None
        record.announced = now
        if first:
            message = record.messages[0]
        elif record.done:
            message = record.messages[-1]
        else:
            message = messages.message("TaskEvent.1.0.TaskProgressChanged",
                                       f"The task with Id '{record.task_id}' has changed to progress "
                                       f"{record.percent} percent complete.", "OK")
            message["MessageArgs"] = [record.task_id, str(record.percent)]
        self._state.publish(event_record(message["MessageId"], message["Message"], record.task_path,
                                         message["MessageSeverity"], message.get("MessageArgs") or [record.task_id],
                                         resource_type="Task"))

    def _publish(self, record: TaskRecord):
        store, hooks = self._state.store, self._state.read_hooks
        if any(view in hooks and store.exists(view) for view in (record.task_path, record.job_path) if view):
            self._announce(record)
        if record.task_path in hooks and store.exists(record.task_path):
            task = store.get(record.task_path)
            task.update({
                "TaskState": record.state,
                "TaskStatus": record.status,
                "PercentComplete": record.percent,
                "StartTime": record.start,
                "TaskMonitor": self.monitor_uri(record),
                "Messages": list(record.messages),
            })
            if record.target:
                task["Payload"] = {"TargetUri": record.target, "HttpOperation": "POST"}
            if record.end:
                task["EndTime"] = record.end
        if record.job_path and record.job_path in hooks and store.exists(record.job_path):
            latest = record.messages[-1]
            job = store.get(record.job_path)
            job.update({
                "JobState": record.state,
                "JobStatus": record.status,
                "PercentComplete": record.percent,
                "StartTime": record.start,
                "Message": latest["Message"],
                "MessageId": latest["MessageId"],
                "Messages": [{"Message": latest["Message"], "MessageId": latest["MessageId"]}],
            })
            if record.end:
                job["CompletionTime"] = record.end
