// SPDX-License-Identifier: Apache-2.0
// The library against one simulated BMC (contoso tree, user "reader"), with
// the captured log and a helper to read a path through Quarnlib_Passthru.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/bmc_simulator.h"
#include "support/log_capture.h"
#include "support/scoped_vendor_spec.h"
#include "zezodovo.h"

namespace redfish_engine_test {

// Credentials the simulator is built with; useBasic hands the library kUser and kPassword, and
// useToken adds kToken on top of them.
inline constexpr const char *kUser = "reader";
inline constexpr const char *kPassword = "s3cret pass";
inline constexpr const char *kToken = "bearer-token-1";

class EngineTest : public ::testing::Test {
protected:
    // One simulator serves every test of the suite; it is created once here, and SetUp resets it
    // so that faults and resources set by one test do not reach the next.
    static void SetUpTestSuite()
    {
        testing_support::SimulatorOptions options;
        options.user = kUser;
        options.password = kPassword;
        options.token = kToken;
        simulator = new testing_support::BmcSimulator(options);
    }
    static void TearDownTestSuite()
    {
        delete simulator;
        simulator = nullptr;
    }
    // reset must come before useBasic, which reads simulator->url(); each test therefore starts on
    // a reset BMC with basic credentials.
    void SetUp() override
    {
        simulator->reset();
        useBasic();
    }
    // Setting token to nullptr is what turns a token left by an earlier useToken back into plain
    // user and password.
    void useBasic()
    {
        testing_support::ScopedVendorSpec::set(spec->serverUrl, simulator->url().c_str());
        testing_support::ScopedVendorSpec::set(spec->userName, kUser);
        testing_support::ScopedVendorSpec::set(spec->password, kPassword);
        testing_support::ScopedVendorSpec::set(spec->token, nullptr);
    }
    // Server URL, user and password stay as useBasic left them; only the token and its type
    // change.
    void useToken()
    {
        testing_support::ScopedVendorSpec::set(spec->token, kToken);
        spec->tokenType = 0;
    }

    // Quarnlib_Passthru's text, "" when it failed (status in `status`).
    static std::string passthru(const char *path, QuarnStatus *status = nullptr)
    {
        // The buffer is zero-filled and passed with no length, so an answer must fit in 8192
        // bytes. A failed call and a successful empty answer both give "", so callers that must
        // tell them apart pass `status`.
        std::unique_ptr<char[]> buffer(new char[8192]());
        const QuarnStatus result = Quarnlib_Passthru(path, buffer.get());
        if (status != nullptr) {
            *status = result;
        }
        return result == 0 ? buffer.get() : "";
    }

    // Each call reads the library's record again, so two calls around another library call can
    // differ.
    static QuarnExchangeInfo lastExchange()
    {
        QuarnExchangeInfo info;
        Quarnlib_LastExchangeGet(&info);
        return info;
    }

    // Shared by the whole suite. `spec` and `log` belong to the test object, which gtest builds
    // anew for each test.
    static testing_support::BmcSimulator *simulator;
    testing_support::ScopedVendorSpec spec;
    testing_support::LogCapture log;
};

inline testing_support::BmcSimulator *EngineTest::simulator = nullptr;

// A second simulator plays another host: whatever reaches it is a fault.
class TwoOriginsTest : public EngineTest {
protected:
    // The base setup runs first so that `simulator` exists; the second simulator gets default
    // options. TearDownTestSuite undoes these steps in reverse order.
    static void SetUpTestSuite()
    {
        EngineTest::SetUpTestSuite();
        other = new testing_support::BmcSimulator();
    }
    static void TearDownTestSuite()
    {
        delete other;
        other = nullptr;
        EngineTest::TearDownTestSuite();
    }
    // Clearing the other host's recorded requests after its reset means an empty-requests check
    // sees only what the current test sent.
    void SetUp() override
    {
        EngineTest::SetUp();
        other->reset();
        other->clearRequests();
    }

    static testing_support::BmcSimulator *other;
};

inline testing_support::BmcSimulator *TwoOriginsTest::other = nullptr;

}  // namespace redfish_engine_test
