// SPDX-License-Identifier: Apache-2.0
#include "task_watch.h"

#include <cstdlib>
#include <memory>

#include "output.h"
#include "zezodovo.h"

namespace quarnctl {
namespace {

struct FreeDeleter {
    // The library's payload text is released with std::free when the unique_ptr goes out of scope,
    // on every return from readResource.
    void operator()(char *text) const { std::free(text); }
};

JsonPtr readResource(const std::string &path)
{
    const std::unique_ptr<char, FreeDeleter> text(Quarnlib_RedfishGetPayloadString(path.c_str()));
    // A failed read (null text) and unparsable text both give an empty JsonPtr, so callers cannot
    // tell the two apart.
    return JsonPtr(text ? json_loads(text.get(), 0, nullptr) : nullptr);
}

std::string textAt(const json_t *object, const char *key)
{
    // json_object_get gives null for a missing key or a null or non-object value, and
    // json_string_value gives null for anything but a string, so every such case becomes "".
    const char *text = json_string_value(json_object_get(object, key));
    return text != nullptr ? text : "";
}

}  // namespace

TaskDetails readTaskDetails(const std::string &taskId)
{
    TaskDetails details;
    // The task service is tried first; only when that read yields nothing is the job with the same
    // id read.
    JsonPtr task = readResource("/Tasks/Tasks[Id=" + taskId + "]");
    if (!task) {
        task = readResource("/JobService/Jobs[Id=" + taskId + "]");
    }
    if (!task) {
        return details;
    }
    // Only an integer counts: a missing, string or real PercentComplete leaves percent at -1.
    if (const json_t *percent = json_object_get(task.get(), "PercentComplete"); json_is_integer(percent)) {
        details.percent = static_cast<int>(json_integer_value(percent));
    }
    const json_t *messages = json_object_get(task.get(), "Messages");
    // json_array_size is 0 for a null or non-array value, so this check also covers a task that
    // has no Messages.
    const size_t count = json_array_size(messages);
    if (count > 0) {
        details.latestMessage = textAt(json_array_get(messages, count - 1), "Message");
    }
    // The task's own Message is used when there are no messages or when the last one has no
    // Message string.
    if (details.latestMessage.empty()) {
        details.latestMessage = textAt(task.get(), "Message");
    }
    return details;
}

std::string SystemState::describe() const
{
    std::string text = "PowerState " + (powerState.empty() ? std::string("?") : powerState);
    if (!lastState.empty() || !oemLastState.empty()) {
        text += ", LastState " + (lastState.empty() ? std::string("?") : lastState) + ", OemLastState " +
                (oemLastState.empty() ? std::string("?") : oemLastState);
    }
    return text;
}

SystemState readSystemState(const std::string &systemId)
{
    SystemState state;
    const JsonPtr system = readResource("/Systems[Id=" + systemId + "]");
    if (!system) {
        return state;
    }
    // read is set once the resource parses, even if every field below turns out to be missing.
    state.read = true;
    state.powerState = textAt(system.get(), "PowerState");
    const json_t *progress = json_object_get(system.get(), "BootProgress");
    state.lastState = textAt(progress, "LastState");
    state.oemLastState = textAt(progress, "OemLastState");
    // Only the key's presence counts; its value is not looked at.
    state.offersSecureBoot = json_object_get(system.get(), "SecureBoot") != nullptr;
    return state;
}

}  // namespace quarnctl
