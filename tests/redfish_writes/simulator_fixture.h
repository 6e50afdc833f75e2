// SPDX-License-Identifier: Apache-2.0
// One simulator per test program, reset before every test, and a VendorSpec
// record that points at it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/bmc_simulator.h"
#include "support/log_capture.h"
#include "support/scoped_vendor_spec.h"

namespace redfish_writes_test {

inline constexpr const char *kUser = "root";
inline constexpr const char *kPassword = "calvin-42";

// Starting the simulator takes about a second: every test of the program shares one.
class SharedSimulator : public ::testing::Environment {
public:
    static testing_support::BmcSimulator &get()
    {
        if (!simulator_) {
            testing_support::SimulatorOptions options;
            options.user = kUser;
            options.password = kPassword;
            simulator_ = std::make_unique<testing_support::BmcSimulator>(options);
        }
        return *simulator_;
    }
    void TearDown() override { simulator_.reset(); }

private:
    static inline std::unique_ptr<testing_support::BmcSimulator> simulator_;
};

class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simulator_ = &SharedSimulator::get();
        simulator_->reset();
        spec_ = std::make_unique<testing_support::ScopedVendorSpec>();
        testing_support::ScopedVendorSpec::set((*spec_)->serverUrl, simulator_->url().c_str());
        testing_support::ScopedVendorSpec::set((*spec_)->userName, kUser);
        testing_support::ScopedVendorSpec::set((*spec_)->password, kPassword);
    }
    void TearDown() override { spec_.reset(); }

    testing_support::BmcSimulator &bmc() { return *simulator_; }
    VendorSpec &spec() { return **spec_; }

    // Requests of one method the simulator received (GETs of the service root included).
    long count(const std::string &method, const std::string &path = "")
    {
        const auto requests = simulator_->requests();
        return std::count_if(requests.begin(), requests.end(), [&](const auto &request) {
            return request.method == method && (path.empty() || request.path == path);
        });
    }

    testing_support::LogCapture log_;

private:
    testing_support::BmcSimulator *simulator_ = nullptr;
    std::unique_ptr<testing_support::ScopedVendorSpec> spec_;
};

}  // namespace redfish_writes_test
