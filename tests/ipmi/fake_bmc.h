// SPDX-License-Identifier: Apache-2.0
// The BMC behind the fake IPMI device: one responder process for the whole
// suite, reset to a script's state before each test.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace ipmi_test {

class FakeBmc {
public:
    FakeBmc();
    ~FakeBmc();
    FakeBmc(const FakeBmc &) = delete;
    FakeBmc &operator=(const FakeBmc &) = delete;

    // Starts the BMC afresh in the state a script (JSON) gives and empties the log.
    void reset(const std::string &script);

    // The requests received since the last reset: "netfn cmd data..." in hex.
    std::vector<std::string> requests() const;

    const std::string &socketPath() const { return socketPath_; }
    const std::string &directory() const { return directory_; }

private:
    std::string directory_;
    std::string socketPath_;
    std::string logPath_;
    pid_t pid_ = -1;
};

// The suite's responder; FAKE_IPMI_SOCKET points at it while the suite runs.
FakeBmc &sharedBmc();

// Each test starts with a Dell BMC in its default state.
class IpmiTest : public testing::Test {
protected:
    void SetUp() override { use(R"({"vendor": "dell"})"); }
    void use(const std::string &script) { sharedBmc().reset(script); }
    std::vector<std::string> requests() const { return sharedBmc().requests(); }
};

struct ProgramResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end with the fake device preloaded and the shared BMC behind it.
ProgramResult runUnderFake(const std::vector<std::string> &argv);

// The captured lines without their "zezodovo:<function>:<line>: " prefix.
std::vector<std::string> logMessages(const testing_support::LogCapture &log);

// The number of descriptors this process holds.
size_t openDescriptors();

}  // namespace ipmi_test
