// SPDX-License-Identifier: Apache-2.0
// Redfish tasks and boot progress: a task's or job's state, a POST that starts
// a task and returns its id, and a system's boot progress.
#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "redfish/client/exchange_record.h"
#include "redfish/exchange_detail.h"
#include "redfish/members.h"
#include "redfish/reads.h"
#include "zezodovo.h"

namespace {

constexpr quarn::ReadRow kTaskRead{nullptr, "TaskStatus: Quarnlib_RedfishInit failed", quarn::status::kRedfishInit,
                                   "Failed to get task state from %s", quarn::status::kTaskStatusGet};
// A miss is no failure yet: the job service is asked next.
constexpr quarn::ReadRow kTaskOrJobRead{"Task Status Using: %s", "TaskStatus: Quarnlib_RedfishInit failed",
                                        quarn::status::kRedfishInit, nullptr, quarn::status::kTaskStatusGet};

// "Messages": the first element's "Message" of an array, or the object's own "Message".
void copyFirstMessage(redfishPayload *payload, char *message)
{
    json_t *messages = json_object_get(payload->json, "Messages");
    json_t *first = json_is_array(messages) ? json_array_get(messages, 0) : messages;
    json_t *text = json_is_object(first) ? json_object_get(first, "Message") : nullptr;
    if (json_is_string(text)) {
        quarn::copyBounded(message, QUARN_MESSAGE_SIZE, json_string_value(text));
    }
}

// Both the task service and the job service were asked: when neither has the
// id, the record names both misses, not only the job service's.
void recordBothMisses(const redfish::ExchangeRecord &taskMiss)
{
    const redfish::ExchangeRecord &jobMiss = redfish::lastExchange();
    if (taskMiss.result != redfish::ExchangeResult::NotResolved ||
        jobMiss.result != redfish::ExchangeResult::NotResolved) {
        return;
    }
    redfish::ExchangeRecord both = jobMiss;
    both.reason = taskMiss.reason + "; " + jobMiss.reason;
    redfish::recordExchange(std::move(both));
}

}  // namespace

QuarnStatus Quarnlib_RedfishGetTaskStatus(const char *taskId, char *taskStatus, char *taskState)
{
    const quarn::Fetched task = quarn::fetch(__func__, kTaskRead, quarn::redfish_path::task(taskId));
    if (!task) {
        return task.status;
    }
    quarn::redfish_text::copyMember(task.payload.get(), quarn::redfish_text::kTaskStatus, taskStatus, QUARN_NAME_SIZE);
    quarn::redfish_text::copyMember(task.payload.get(), quarn::redfish_text::kTaskState, taskState, QUARN_NAME_SIZE);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishGetTaskStatusDell(const char *taskId, char *taskStatus, char *taskState,
                                              char *message)
{
    quarn::Fetched task = quarn::fetch(__func__, kTaskOrJobRead, quarn::redfish_path::task(taskId));
    if (!task.service) {
        return task.status;
    }
    quarn::PayloadPtr resource = std::move(task.payload);
    if (resource) {
        quarn::redfish_text::copyMember(resource.get(), quarn::redfish_text::kTaskStatus, taskStatus, QUARN_NAME_SIZE);
        quarn::redfish_text::copyMember(resource.get(), quarn::redfish_text::kTaskState, taskState, QUARN_NAME_SIZE);
    } else {
        // Dell BMCs keep some long operations only as jobs of their job service.
        const redfish::ExchangeRecord taskMiss = redfish::lastExchange();
        const auto jobPath = quarn::redfish_path::job(taskId);
        QUARN_LOG("Ignore failure with /Tasks/Tasks/, To get Task Status Using: %s", jobPath.text().c_str());
        const quarn::redfish_exchange::ExchangeWatch watch;
        const uint64_t jobStart = redfish::exchangeCount();
        resource = quarn::getPayload(task.service.get(), jobPath.steps());
        if (!resource) {
            if (redfish::exchangeCount() != jobStart) {  // the job service was asked too
                recordBothMisses(taskMiss);
            }
            QUARN_LOG_WATCHED(watch, "TaskStatus: Quarnlib_RedfishGetPayload failed");
            return quarn::status::kTaskStatusGet;
        }
        quarn::redfish_text::copyMember(resource.get(), {"JobStatus"}, taskStatus, QUARN_NAME_SIZE);
        quarn::redfish_text::copyMember(resource.get(), {"JobState"}, taskState, QUARN_NAME_SIZE);
    }
    copyFirstMessage(resource.get(), message);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishPostAsyncTaskIdGet(const char *path, const char *jsonBody, char *taskId)
{
    redfishPayload *answer = nullptr;
    const QuarnStatus posted = Quarnlib_RedfishPostAsync(path, jsonBody, &answer);
    quarn::PayloadPtr copy(answer);
    if (posted != quarn::status::kSuccess) {
        QUARN_LOG("Failed to post for get Task ID. Error: %s", quarn::status::text(posted));
        return posted;
    }
    if (!copy) {
        return quarn::status::kSuccess;  // answered without a body: no task to follow
    }
    if (!quarn::redfish_text::extractId(copy.get(), taskId, QUARN_NAME_SIZE)) {
        QUARN_LOG("POST: Failed to get Task ID");
        return quarn::status::kPostError;
    }
    return quarn::status::kSuccess;
}

// A system's boot progress as the BMC reports it.
namespace {
constexpr quarn::ReadRow kSystemRead{nullptr, "Quarnlib_RedfishInit failed", quarn::status::kRedfishInit,
                                     "Failed to get payload of %s", quarn::status::kTaskStatusGet};
}  // namespace

QuarnStatus Quarnlib_RedfishGetBootProgress(const char *systemId, char *lastState, char *oemLastState)
{
    const quarn::Fetched system = quarn::fetch(__func__, kSystemRead, quarn::redfish_path::system(systemId));
    if (!system) {
        return system.status;
    }
    quarn::redfish_text::copyMember(system.payload.get(), {"BootProgress/LastState"}, lastState, QUARN_NAME_SIZE);
    quarn::redfish_text::copyMember(system.payload.get(), {"BootProgress/OemLastState"}, oemLastState,
                                    QUARN_NAME_SIZE);
    return quarn::status::kSuccess;
}
