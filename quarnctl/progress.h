// SPDX-License-Identifier: Apache-2.0
// Progress of a long wait on stderr: on a terminal one line redrawn in place
// (elapsed time, percent, latest message); otherwise a plain line whenever
// the state changes.
#pragma once

#include <chrono>
#include <string>

namespace quarnctl {

class Progress {
public:
    Progress();
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // percent < 0: not reported.
    void show(int percent, const std::string &message);
    // Ends the line in place so what follows starts on its own line.
    void done();

private:
    void draw();

    bool terminal_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    int percent_ = -1;
    std::string message_;
};

}  // namespace quarnctl
