/*
 * Runs the gtest suite only when underFakeDevice accepts argv, else exits 1.
 */
#include <gtest/gtest.h>

#include "under_fake_device.h"

int main(int argc, char **argv)
{
    if (!accounts_test::underFakeDevice(argv)) {
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
