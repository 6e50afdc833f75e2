// SPDX-License-Identifier: Apache-2.0
// A simulated vendor BMC for the DPU tests, and the VendorSpec that points at it.
#pragma once

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/bmc_simulator.h"
#include "support/log_capture.h"
#include "support/scoped_vendor_spec.h"
#include "zezodovo.h"

namespace dpu_test {

struct Vendor {
    const char *tree;
    uint32_t vendorId;
    const char *oemPath;
    const char *oemName;
};

inline constexpr Vendor kContoso{"contoso", 0, "Oem/Contoso", "Contoso"};
inline constexpr Vendor kDell{"dell", 674, "Oem/Dell/DPUConfig", "Dell"};
inline constexpr Vendor kHpe{"hpe", 47196, "Oem/Hpe", "Hpe"};
inline constexpr Vendor kLenovo{"lenovo", 19046, "Oem/Lenovo", "Lenovo"};
inline constexpr Vendor kFujitsu{"fujitsu", 10368, "Oem/ts_fujitsu", "ts_fujitsu"};

// The generic contoso tree under each vendor's library rules, for what does
// not depend on the BMC's own shapes.
namespace as_vendor {
inline constexpr Vendor kAsDell{"contoso", 674, "Oem/Contoso", "Dell"};
inline constexpr Vendor kAsHpe{"contoso", 47196, "Oem/Contoso", "Hpe"};
inline constexpr Vendor kAsLenovo{"contoso", 19046, "Oem/Contoso", "Lenovo"};
inline constexpr Vendor kAsFujitsu{"contoso", 10368, "Oem/Contoso", "ts_fujitsu"};
}  // namespace as_vendor

inline void PrintTo(const Vendor &vendor, std::ostream *out) { *out << vendor.tree; }

// Speeds up retries and polls while a request's 60-second wait still leaves
// 600 ms of real time, enough for a busy machine.
inline constexpr double kFastClock = 0.01;

// One simulator per tree for the whole program: starting one costs a second.
inline testing_support::BmcSimulator &simulatorFor(const std::string &tree)
{
    static std::map<std::string, std::unique_ptr<testing_support::BmcSimulator>> running;
    auto &simulator = running[tree];
    if (!simulator) {
        testing_support::SimulatorOptions options;
        options.tree = tree;
        simulator = std::make_unique<testing_support::BmcSimulator>(options);
    }
    return *simulator;
}

struct JsonDeleter {
    void operator()(json_t *value) const { json_decref(value); }
};
using Json = std::unique_ptr<json_t, JsonDeleter>;

inline Json parseJson(const std::string &text) { return Json(json_loads(text.c_str(), 0, nullptr)); }

// Rewrites one resource of the simulator's tree in place.
template <class Edit>
void editResource(testing_support::BmcSimulator &simulator, const std::string &uri, Edit edit)
{
    Json resource = parseJson(simulator.resource(uri));
    ASSERT_TRUE(resource) << uri;
    edit(resource.get());
    char *text = json_dumps(resource.get(), JSON_COMPACT);
    simulator.setResource(uri, text);
    std::free(text);
}

// dpu0 of the contoso tree as a BMC without the vendor's OEM object shows it:
// its PCIe device linked from the system, the ids in the device's function.
inline void standardPlacesOnly(testing_support::BmcSimulator &bmc)
{
    const std::string device = "/redfish/v1/Systems/dpu0/PCIeDevices/slot2";
    editResource(bmc, "/redfish/v1/Systems/dpu0", [&](json_t *dpu) {
        json_object_del(dpu, "Oem");
        json_object_set_new(dpu, "PCIeDevices", json_pack("[{s:s}]", "@odata.id", device.c_str()));
    });
    bmc.setResource(device, R"({"@odata.id": ")" + device + R"(", "Id": "slot2",
        "PCIeFunctions": {"@odata.id": ")" + device + R"(/PCIeFunctions"}})");
    bmc.setResource(device + "/PCIeFunctions", R"({"@odata.id": ")" + device + R"(/PCIeFunctions",
        "Members": [{"@odata.id": ")" + device + R"(/PCIeFunctions/0"}], "Members@odata.count": 1})");
    bmc.setResource(device + "/PCIeFunctions/0", R"({"@odata.id": ")" + device + R"(/PCIeFunctions/0", "Id": "0",
        "DeviceId": "0xA2D6", "VendorId": "0x15B3", "SubsystemId": "0x0051", "SubsystemVendorId": "0x15B3"})");
}

// The contoso tree under another vendor's rules: its DPUs get the settings
// that vendor's BMC has, so that the library's PATCHes find what they change
// (a BMC refuses properties it does not have).
inline void addVendorSettings(testing_support::BmcSimulator &simulator, const Vendor &vendor)
{
    if (std::string(vendor.tree) != "contoso" || std::string(vendor.oemName) == "Contoso") {
        return;
    }
    const bool dell = std::string(vendor.oemName) == "Dell";
    for (const char *dpu : {"/redfish/v1/Systems/dpu0", "/redfish/v1/Systems/dpu1"}) {
        editResource(simulator, dpu, [&](json_t *system) {
            json_t *settings = dell ? json_pack("{s:{s:s, s:i, s:s, s:i}}", "DPUConfig", "DPUTrust", "Disabled",
                                                "OSInstallationTimeout", 30, "DPUBootSynchronization", "Disabled",
                                                "OSReadyTimeout", 10)
                                    : json_pack("{s:{s:i}}", "IntegrationConfig", "OsReadyTimeout", 600);
            json_object_set_new(json_object_get(system, "Oem"), vendor.oemName, settings);
        });
    }
}

// Every test starts from the tree as loaded, with an initialised VendorSpec.
class DpuBmcTest : public ::testing::Test {
protected:
    testing_support::BmcSimulator &use(const Vendor &vendor)
    {
        testing_support::BmcSimulator &simulator = simulatorFor(vendor.tree);
        simulator.reset();
        spec->vendorId = vendor.vendorId;
        testing_support::ScopedVendorSpec::set(spec->serverUrl, simulator.url().c_str());
        testing_support::ScopedVendorSpec::set(spec->oemPath, vendor.oemPath);
        testing_support::ScopedVendorSpec::set(spec->oemName, vendor.oemName);
        addVendorSettings(simulator, vendor);
        return simulator;
    }

    // Reads of a collection's member by id: the member's own GET, or the
    // collection's filtered for that id.
    static size_t reads(testing_support::BmcSimulator &simulator, const std::string &collection, const std::string &id)
    {
        size_t count = sent(simulator, "GET", collection + "/" + id).size();
        for (auto &request : sent(simulator, "GET", collection)) {
            count += request.query.find("%27" + id + "%27") != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // Requests with this method whose path ends with the suffix.
    static std::vector<testing_support::RecordedRequest> sent(testing_support::BmcSimulator &simulator,
                                                              const std::string &method, const std::string &suffix)
    {
        std::vector<testing_support::RecordedRequest> found;
        for (auto &request : simulator.requests()) {
            if (request.method == method && request.path.size() >= suffix.size() &&
                request.path.compare(request.path.size() - suffix.size(), suffix.size(), suffix) == 0) {
                found.push_back(request);
            }
        }
        return found;
    }

    testing_support::ScopedVendorSpec spec;
    testing_support::LogCapture log;
};

// Two JSON texts hold the same value (member order and blanks aside).
inline ::testing::AssertionResult sameJson(const std::string &actual, const std::string &expected)
{
    Json a = parseJson(actual);
    Json e = parseJson(expected);
    if (a && e && json_equal(a.get(), e.get())) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "sent " << actual << "\nexpected " << expected;
}

}  // namespace dpu_test
