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

// Test seam: while a sink is set, lines go to it instead of syslog.
using Sink = std::function<void(const std::string &line)>;
void setSinkForTesting(Sink sink);

}  // namespace quarn::log

#define QUARN_LOG(...) ::quarn::log::write(__func__, __LINE__, __VA_ARGS__)
