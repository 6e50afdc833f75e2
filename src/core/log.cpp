#include "core/log.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "zezodovo.h"

namespace quarn::log {
namespace {

std::mutex sinkMutex;
Sink testSink;
QuarnLogHandler handler = nullptr;
void *handlerData = nullptr;

// The program's handler sees the line whichever sink took it.
void handOver(const std::string &line)
{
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

}  // namespace

void write(const char *function, int line, const char *format, ...)
{
    char prefix[256];
    std::snprintf(prefix, sizeof prefix, "zezodovo:%s:%d: ", function, line);

    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string message(prefix);
    if (length > 0) {
        std::vector<char> body(static_cast<size_t>(length) + 1);
        std::vsnprintf(body.data(), body.size(), format, args);
        message.append(body.data(), static_cast<size_t>(length));
    }
    va_end(args);

    {
        std::lock_guard lock(sinkMutex);
        if (testSink) {
            testSink(message);
        } else {
            syslog(LOG_ERR, "%s", message.c_str());
        }
    }
    handOver(message);
}

void setSinkForTesting(Sink sink)
{
    std::lock_guard lock(sinkMutex);
    testSink = std::move(sink);
}

}  // namespace quarn::log

void Quarnlib_SetLogHandler(QuarnLogHandler handler, void *userData)
{
    std::lock_guard lock(quarn::log::sinkMutex);
    quarn::log::handler = handler;
    quarn::log::handlerData = userData;
}
