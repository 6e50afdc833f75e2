// SPDX-License-Identifier: Apache-2.0
// Each test: the suite's BMC afresh, a key cache of its own, vendorSpec
// pointing at the BMC as its administrator, log lines captured.
#pragma once

#include <gtest/gtest.h>
#include <keyutils.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/scoped_vendor_spec.h"
#include "support/whole_bmc.h"

namespace accounts_test {

using testing_support::Request;
using testing_support::WholeBmc;

inline constexpr char kAccountsUri[] = "/redfish/v1/AccountService/Accounts";
inline constexpr char kServiceUser[] = "tvx-nimbrel-rf";
inline constexpr char kPasswordKey[] = "quarn-kov-bmc-password-data";
inline constexpr uint32_t kDell = 674, kHpe = 47196, kLenovo = 19046, kFujitsu = 10368;

WholeBmc &sharedBmc();

class AccountsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (keyctl_join_session_keyring(nullptr) < 0) {
            GTEST_SKIP() << "kernel keyring unavailable: " << std::strerror(errno);
        }
        bmc().reset(ipmiScript());
        testing_support::ScopedVendorSpec::set(spec->serverUrl, bmc().url().c_str());
        signInAsAdministrator();
        bmc().clearRequests();
    }

    // The IPMI side's state for this test.
    virtual std::string ipmiScript() const { return R"({"vendor": "dell"})"; }

    WholeBmc &bmc() { return sharedBmc(); }

    void signInAsAdministrator()
    {
        testing_support::ScopedVendorSpec::set(spec->userName, bmc().options().user.c_str());
        testing_support::ScopedVendorSpec::set(spec->password, bmc().options().password.c_str());
    }
    void signOut()
    {
        testing_support::ScopedVendorSpec::set(spec->userName, nullptr);
        testing_support::ScopedVendorSpec::set(spec->password, nullptr);
    }

    // An account made through the BMC's administrator; returns its Id.
    std::string addAccount(const std::string &user, const std::string &password);
    bool accountExists(const std::string &user);

    // "METHOD path" of every request but reads, in order.
    std::vector<std::string> writes();
    std::vector<Request> writeRequests();

    testing_support::ScopedVendorSpec spec;
    testing_support::LogCapture log;
};

// Retry pauses of 5 s take 250 ms; a Redfish answer may still take 3 s.
class FastRetries : public testing_support::FastClock {
public:
    FastRetries() : FastClock(0.05) {}
};

}  // namespace accounts_test
