// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "support/under_fake_device.h"
#include "private_network.h"

int main(int argc, char **argv)
{
    if (!testing_support::underFakeDevice(argv)) {
        return 1;
    }
    // Still one thread: the namespace then holds every thread and child to come.
    lifecycle_test::enterPrivateNetwork();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
