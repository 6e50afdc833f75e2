// SPDX-License-Identifier: Apache-2.0
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace quarnctl {

// terminal_ settles once whether lines are redrawn in place; start_ is where the elapsed time
// counts from.
Progress::Progress() : terminal_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() { done(); }

void Progress::show(int percent, const std::string &message)
{
    // On a terminal every call redraws so the elapsed time moves on; elsewhere a line is written
    // only when percent or message differs from the last call.
    const bool changed = percent != percent_ || message != message_;
    percent_ = percent;
    message_ = message;
    if (terminal_ || changed) {
        draw();
    }
}

void Progress::done()
{
    // Only a drawn in-place line needs ending; plain output already ends each line, and a second
    // done adds no second newline.
    if (terminal_ && drawn_) {
        std::fputc('\n', stderr);
    }
    drawn_ = false;
}

void Progress::draw()
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
    char head[64];
    // Minutes are not wrapped into hours: 3725 s shows as [62:05].
    std::snprintf(head, sizeof head, "[%02lld:%02lld]", static_cast<long long>(elapsed / 60),
                  static_cast<long long>(elapsed % 60));
    std::string line = head;
    if (percent_ >= 0) {
        line += " " + std::to_string(percent_) + "%";
    }
    if (!message_.empty()) {
        line += " " + message_;
    }
    if (terminal_) {
        // Back to the line's start and clear it; the message is cut to the usual width.
        std::fprintf(stderr, "\r\033[K%.100s", line.c_str());
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace quarnctl
