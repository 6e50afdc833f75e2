// SPDX-License-Identifier: Apache-2.0
// The suite runs with the fake IPMI device preloaded and inside a network
// namespace of its own, entered before any thread starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/under_fake_device.h"
#include "private_network.h"

int main(int argc, char **argv)
{
    if (!testing_support::underFakeDevice(argv)) {
        return 1;
    }
    if (const std::string problem = vendors_test::enterPrivateNetwork(); !problem.empty()) {
        std::fprintf(stderr, "host initialisation tests will be skipped: %s\n", problem.c_str());
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
