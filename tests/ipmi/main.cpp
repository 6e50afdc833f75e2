// SPDX-License-Identifier: Apache-2.0
// The suite runs with the fake IPMI device preloaded (see under_fake_device.h).
#include <gtest/gtest.h>

#include "support/under_fake_device.h"

int main(int argc, char **argv)
{
    if (!testing_support::underFakeDevice(argv)) {
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
