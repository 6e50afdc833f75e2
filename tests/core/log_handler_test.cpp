// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "zezodovo.h"

namespace {

void keep(const char *line, void *userData) { static_cast<std::vector<std::string> *>(userData)->push_back(line); }

}  // namespace

// The program's handler sees each line as logged, beside the test capture;
// removing it stops the calls.
TEST(LogHandler, SeesEveryLineUntilRemoved)
{
    testing_support::LogCapture capture;
    std::vector<std::string> seen;
    Quarnlib_SetLogHandler(keep, &seen);
    char result[8192] = {};
    EXPECT_EQ(Quarnlib_Passthru(nullptr, result), 5u);
    Quarnlib_SetLogHandler(nullptr, nullptr);
    EXPECT_EQ(Quarnlib_Passthru(nullptr, result), 5u);

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("zezodovo:Quarnlib_Passthru:", 0), 0u) << seen[0];
    EXPECT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0], seen[0]);
}
