// SPDX-License-Identifier: Apache-2.0
// Redfish tasks and boot progress: a task's or job's state, a POST that starts
// a task and returns its id, and a system's boot progress.
#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "redfish/exchange_detail.h"
#include "redfish/members.h"
#include "redfish/reads.h"
#include "redfish/writes.h"
#include "zezodovo.h"

namespace {

// A failed read here ends the status query with kTaskStatusGet and logs the task path through the
// row's format.
constexpr quarn::ReadRow kTaskRead{nullptr, "TaskStatus: Quarnlib_RedfishInit failed", quarn::status::kRedfishInit,
                                   "Failed to get task state from %s", quarn::status::kTaskStatusGet};
// A miss is no failure yet: the job service is asked next.
constexpr quarn::ReadRow kTaskOrJobRead{"Task Status Using: %s", "TaskStatus: Quarnlib_RedfishInit failed",
                                        quarn::status::kRedfishInit, nullptr, quarn::status::kTaskStatusGet};

// "Messages": the first element's "Message" of an array, or the object's own "Message".
void copyFirstMessage(redfishPayload *payload, char *message)
{
    // payload must be non-null, since its json member is read without a check.
    json_t *messages = json_object_get(payload->json, "Messages");
    // Takes the first element when "Messages" is an array and the value itself otherwise. For
    // example, {"Messages":[{"Message":"Job completed"}]} yields "Job completed". When "Messages"
    // is absent, first is null and nothing is copied.
    json_t *first = json_is_array(messages) ? json_array_get(messages, 0) : messages;
    json_t *text = json_is_object(first) ? json_object_get(first, "Message") : nullptr;
    // message is left as the caller passed it when no string is found; it is not cleared here.
    if (json_is_string(text)) {
        quarn::copyBounded(message, QUARN_MESSAGE_SIZE, json_string_value(text));
    }
}

// Both the task service and the job service were asked: when neither has the
// id, the record names both misses, not only the job service's.
redfish::ExchangeRecord bothMisses(const redfish::ExchangeRecord &taskMiss, redfish::ExchangeRecord jobMiss)
{
    // With task reason "A" and job reason "B", the returned job record carries "A; B". If either
    // lookup failed in any other way, the job record is returned unchanged.
    if (taskMiss.result == redfish::ExchangeResult::NotResolved &&
        jobMiss.result == redfish::ExchangeResult::NotResolved) {
        jobMiss.reason = taskMiss.reason + "; " + jobMiss.reason;
    }
    return jobMiss;
}

}  // namespace

// Any failure to get the service or read the task returns the status chosen by kTaskRead;
// taskStatus and taskState are then left untouched.
QuarnStatus quarn::redfish_task::readTaskStatus(const char *taskId, char *taskStatus, char *taskState)
{
    const quarn::Fetched task = quarn::fetch(__func__, kTaskRead, quarn::redfish_path::task(taskId));
    if (!task) {
        return task.status;
    }
    quarn::redfish_text::copyMember(task.payload.get(), quarn::redfish_text::kTaskStatus, taskStatus, QUARN_NAME_SIZE);
    quarn::redfish_text::copyMember(task.payload.get(), quarn::redfish_text::kTaskState, taskState, QUARN_NAME_SIZE);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishGetTaskStatus(const char *taskId, char *taskStatus, char *taskState)
{
    QUARN_EXPORTED_CALL();
    return quarn::redfish_task::readTaskStatus(taskId, taskStatus, taskState);
}

// Tries the task service first, then the job service under the same id, and reads "Messages" from
// whichever resource answered.
QuarnStatus quarn::redfish_task::readTaskOrJobStatus(const char *taskId, char *taskStatus, char *taskState,
                                                     char *message)
{
    quarn::Fetched task = quarn::fetch(__func__, kTaskOrJobRead, quarn::redfish_path::task(taskId));
    // Only a missing service ends the call here; a service with no task payload falls through to
    // the job lookup.
    if (!task.service) {
        return task.status;
    }
    // resource owns whichever payload answered, so the one copyFirstMessage call below serves both
    // branches.
    quarn::PayloadPtr resource = std::move(task.payload);
    if (resource) {
        quarn::redfish_text::copyMember(resource.get(), quarn::redfish_text::kTaskStatus, taskStatus, QUARN_NAME_SIZE);
        quarn::redfish_text::copyMember(resource.get(), quarn::redfish_text::kTaskState, taskState, QUARN_NAME_SIZE);
    } else {
        // Dell BMCs keep some long operations only as jobs of their job service.
        const auto jobPath = quarn::redfish_path::job(taskId);
        QUARN_LOG("Ignore failure with /Tasks/Tasks/, To get Task Status Using: %s", jobPath.text().c_str());
        // The job is read through the same service the task lookup opened, without building a new
        // one.
        redfish::Outcome job = quarn::read(*task.service, jobPath.steps());
        if (!job.success) {
            const redfish::ExchangeRecord missed = bothMisses(task.exchange, std::move(job.exchange));
            quarn::redfish_exchange::note(missed);
            QUARN_LOG_DETAIL(missed.failureDetail(), "TaskStatus: Quarnlib_RedfishGetPayload failed");
            return quarn::status::kTaskStatusGet;
        }
        resource = std::move(job.payload);
        // Job resources name their fields JobStatus and JobState, so those fill the same output
        // buffers as TaskStatus and TaskState do for tasks.
        quarn::redfish_text::copyMember(resource.get(), {"JobStatus"}, taskStatus, QUARN_NAME_SIZE);
        quarn::redfish_text::copyMember(resource.get(), {"JobState"}, taskState, QUARN_NAME_SIZE);
    }
    copyFirstMessage(resource.get(), message);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishGetTaskStatusDell(const char *taskId, char *taskStatus, char *taskState,
                                              char *message)
{
    QUARN_EXPORTED_CALL();
    return quarn::redfish_task::readTaskOrJobStatus(taskId, taskStatus, taskState, message);
}

QuarnStatus Quarnlib_RedfishPostAsyncTaskIdGet(const char *path, const char *jsonBody, char *taskId)
{
    QUARN_EXPORTED_CALL();
    return quarn::redfish_task::postForTaskId(path, jsonBody, taskId).status;
}

// Returns the POST's completion, with its status set to kPostError when a response body holds no
// Id.
quarn::redfish_write::Completion quarn::redfish_task::postForTaskId(const char *path, const char *jsonBody,
                                                                    char *taskId)
{
    redfishPayload *answer = nullptr;
    redfish_write::Completion posted = redfish_write::postWaiting(path, jsonBody, &answer);
    // Owning the answer at once frees it on every return below, including the failure path.
    PayloadPtr copy(answer);
    if (posted.status != status::kSuccess) {
        QUARN_LOG("Failed to post for get Task ID. Error: %s", status::text(posted.status));
        return posted;
    }
    if (copy && !redfish_text::extractId(copy.get(), taskId, QUARN_NAME_SIZE)) {
        // Answered without a body: no task to follow. With one, it names the task.
        QUARN_LOG("POST: Failed to get Task ID");
        posted.status = status::kPostError;
    }
    return posted;
}

// A system's boot progress as the BMC reports it.
namespace {
constexpr quarn::ReadRow kSystemRead{nullptr, "Quarnlib_RedfishInit failed", quarn::status::kRedfishInit,
                                     "Failed to get payload of %s", quarn::status::kTaskStatusGet};
}  // namespace

QuarnStatus quarn::redfish_task::readBootProgress(const char *systemId, char *lastState, char *oemLastState)
{
    // Failure statuses and messages come from kSystemRead, and the output buffers stay untouched
    // on failure.
    const quarn::Fetched system = quarn::fetch(__func__, kSystemRead, quarn::redfish_path::system(systemId));
    if (!system) {
        return system.status;
    }
    // The slash path reads LastState inside the system's BootProgress object.
    quarn::redfish_text::copyMember(system.payload.get(), {"BootProgress/LastState"}, lastState, QUARN_NAME_SIZE);
    quarn::redfish_text::copyMember(system.payload.get(), {"BootProgress/OemLastState"}, oemLastState,
                                    QUARN_NAME_SIZE);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishGetBootProgress(const char *systemId, char *lastState, char *oemLastState)
{
    QUARN_EXPORTED_CALL();
    return quarn::redfish_task::readBootProgress(systemId, lastState, oemLastState);
}
