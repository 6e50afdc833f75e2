// SPDX-License-Identifier: Apache-2.0
// Table lines for the README's performance section, appended to the file named
// by BENCH_MARKDOWN (nothing when unset), beside the plain rows on stdout.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace bench {

__attribute__((format(printf, 1, 2))) inline void markdown(const char *format, ...)
{
    const char *path = std::getenv("BENCH_MARKDOWN");
    if (path == nullptr || *path == '\0') {
        return;
    }
    FILE *out = std::fopen(path, "a");
    if (out == nullptr) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(out, format, arguments);
    va_end(arguments);
    std::fputc('\n', out);
    std::fclose(out);
}

}  // namespace bench
