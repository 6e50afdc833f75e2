// SPDX-License-Identifier: Apache-2.0
// The one logging entry point: "zezodovo:<function>:<line>: <message>" to syslog at LOG_ERR.
#pragma once

#include <functional>
#include <string>

namespace quarn::log {

void write(const char *function, int line, const char *format, ...) __attribute__((format(printf, 3, 4)));

// The same line with `detail` after the formatted text; "" adds nothing.
void writeWithDetail(const char *function, int line, const std::string &detail, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// Marks an exported call for the lines written while it runs: they name it,
// whichever internal function writes them. The outermost call wins, so a
// log handler or callback that calls back into the library keeps its caller's name.
class ExportedCall {
public:
    explicit ExportedCall(const char *name);
    ~ExportedCall();
    ExportedCall(const ExportedCall &) = delete;
    ExportedCall &operator=(const ExportedCall &) = delete;

private:
    bool outer_;
};

// Test seam: while a sink is set, lines go to it instead of syslog.
using Sink = std::function<void(const std::string &line)>;
void setSinkForTesting(Sink sink);

}  // namespace quarn::log

#define QUARN_LOG(...) ::quarn::log::write(__func__, __LINE__, __VA_ARGS__)
// The first statement of every exported function.
#define QUARN_EXPORTED_CALL() const ::quarn::log::ExportedCall quarnExportedCall_(__func__)
