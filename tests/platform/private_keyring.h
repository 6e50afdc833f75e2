// SPDX-License-Identifier: Apache-2.0
// Gives the test its own session keyring, so key cache tests neither see nor
// leave keys of anyone else. Skips the test where the kernel keyring is off.
#pragma once

#include <gtest/gtest.h>
#include <keyutils.h>

#include <cerrno>
#include <cstring>

namespace testing_support {

class PrivateKeyringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (keyctl_join_session_keyring(nullptr) < 0) {
            GTEST_SKIP() << "kernel keyring unavailable: " << std::strerror(errno);
        }
    }
};

}  // namespace testing_support
