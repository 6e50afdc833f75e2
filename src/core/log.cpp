// SPDX-License-Identifier: Apache-2.0
#include "core/log.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/test_seam.h"
#include "zezodovo.h"

namespace quarn::log {
namespace {

// Guards only handler and handlerData.
std::mutex sinkMutex;  // guards the program's handler
TestSeam<Sink> testSink{Sink{}};
QuarnLogHandler handler = nullptr;
void *handlerData = nullptr;

// The program's handler sees the line whichever sink took it.
void handOver(const std::string &line)
{
    // The handler is copied under the lock and called outside it. A handler that calls
    // Quarnlib_SetLogHandler therefore does not deadlock on sinkMutex.
    QuarnLogHandler current = nullptr;
    void *data = nullptr;
    {
        std::lock_guard lock(sinkMutex);
        current = handler;
        data = handlerData;
    }
    if (current != nullptr) {
        current(line.c_str(), data);
    }
}

// The exported call the caller made on this thread, when one is under way.
thread_local const char *exportedCall = nullptr;

std::string formatLine(const char *function, int line, const char *format, va_list args)
{
    // Lines name what the caller called, not the internal function that wrote them.
    if (exportedCall != nullptr) {
        function = exportedCall;
    }
    char prefix[256];
    // The prefix is cut at 255 characters.
    std::snprintf(prefix, sizeof prefix, "zezodovo:%s:%d: ", function, line);
    std::string message(prefix);
    va_list measure;
    // vsnprintf uses up a va_list, so the measuring pass runs on a copy. That leaves args intact
    // for the real write into a buffer of length + 1 bytes.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // An empty or failing format leaves only the prefix.
    if (length > 0) {
        std::vector<char> body(static_cast<size_t>(length) + 1);
        std::vsnprintf(body.data(), body.size(), format, args);
        message.append(body.data(), static_cast<size_t>(length));
    }
    return message;
}

void emit(const std::string &message)
{
    // A test sink takes the place of syslog. The program's handler receives the line in both
    // cases.
    testSink.with([&](const Sink &sink) {
        if (sink) {
            sink(message);
        } else {
            syslog(LOG_ERR, "%s", message.c_str());
        }
    });
    handOver(message);
}

}  // namespace

void write(const char *function, int line, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = formatLine(function, line, format, args);
    va_end(args);
    emit(message);
}

void writeWithDetail(const char *function, int line, const std::string &detail, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string message = formatLine(function, line, format, args);
    va_end(args);
    if (!detail.empty()) {
        // A space is added only when the message does not already end in a space or newline. So
        // "Failed\n" followed by detail D becomes "Failed\nD".
        if (!message.empty() && message.back() != ' ' && message.back() != '\n') {
            message += ' ';
        }
        message += detail;
    }
    emit(message);
}

void setSinkForTesting(Sink sink)
{
    testSink.set(std::move(sink));
}

// Only the outermost exported call on a thread sets the name. Nested exported calls keep the outer
// name, and only the outer one's destructor clears it.
ExportedCall::ExportedCall(const char *name) : outer_(exportedCall == nullptr)
{
    if (outer_) {
        exportedCall = name;
    }
}

ExportedCall::~ExportedCall()
{
    if (outer_) {
        exportedCall = nullptr;
    }
}

}  // namespace quarn::log

// Passing nullptr stops the handover. userData is handed back unchanged with every line.
void Quarnlib_SetLogHandler(QuarnLogHandler handler, void *userData)
{
    QUARN_EXPORTED_CALL();
    std::lock_guard lock(quarn::log::sinkMutex);
    quarn::log::handler = handler;
    quarn::log::handlerData = userData;
}
