#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "under_fake_device.h"

int main(int argc, char **argv)
{
    if (!accounts_test::underFakeDevice(argv)) {
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The Redfish client may still be releasing a service on its own thread
    // after the last answer; the exit's leak check must not catch it midway.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return result;
}
