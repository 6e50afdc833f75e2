// SPDX-License-Identifier: Apache-2.0
// Each test: a lock folder and firewall state of its own, a key cache of its
// own, the suite's BMC afresh, log lines captured. Whatever a test left
// initialised is cleaned up after it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/whole_bmc.h"
#include "support/log_capture.h"

namespace lifecycle_test {

// The suite's BMC: on port 443 of every address inside the private network,
// else on a free loopback port (full initialisations are then skipped).
testing_support::WholeBmc &sharedBmc();

class LifecycleTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The lock file's bytes; "absent" when there is none.
    std::string lockBytes() const;
    void writeLock(const std::string &bytes) const;
    std::string lockPath() const;

    // The httpClient ruleset's client count as kovcli keeps it ("" before any change).
    std::string firewallClients() const;
    void setFirewallClients(const std::string &count) const;

    void useBmc(const std::string &ipmiScript) { sharedBmc().reset(ipmiScript); }
    // Skips the test unless the BMC answers at the addresses the library derives.
    void requirePrivateNetwork();

    std::string directory_;
    testing_support::LogCapture log;
};

}  // namespace lifecycle_test
