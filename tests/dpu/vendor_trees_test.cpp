// SPDX-License-Identifier: Apache-2.0
// The DPU calls against each vendor's simulated BMC as that vendor shapes it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dpu_bmc.h"

using dpu_test::DpuBmcTest;
using dpu_test::Vendor;
using testing_support::BmcSimulator;
using testing_support::FastClock;

namespace {

// Each instance runs against one vendor's simulated BMC tree, and the instance name comes from the
// parameter's tree field given in the instantiation below.
class VendorTrees : public DpuBmcTest, public ::testing::WithParamInterface<Vendor> {};

// Shutdown with each BMC's own answer to the reset, followed to the end.
TEST_P(VendorTrees, ShutdownIsFollowedUntilTheDpuIsDown)
{
    // The clock object lives for the whole test body, so every library call below, the polling
    // loop included, runs under it.
    FastClock fast(dpu_test::kFastClock);
    const Vendor vendor = GetParam();
    use(vendor);
    char dpuId[128] = {};
    {
        auto list = std::make_unique<DpuInfoList>();
        // The status is only required to be at most 1, so a status of 1 is accepted as long as at
        // least one DPU is listed.
        ASSERT_LE(Quarnlib_GetDPUsInfo(list.get()), 1u);
        ASSERT_GE(list->count, 1);
        // The id is copied out so the list can be freed at the end of this block, before the
        // shutdown calls use the id.
        std::strcpy(dpuId, list->dpus[0].id);
    }
    char taskId[64] = {};
    ASSERT_EQ(Quarnlib_DpuShutdown(dpuId, taskId), 0u) << log.joined();
    // For the two vendors named here the shutdown must hand back the fixed internal task id; for
    // every other vendor the id must differ from it.
    const bool withoutTask = vendor.vendorId == dpu_test::kHpe.vendorId || vendor.vendorId == dpu_test::kLenovo.vendorId;
    EXPECT_EQ(std::string(taskId) == "InternalQuarnTaskID", withoutTask) << taskId;
    int32_t state = 1;
    std::string message;
    // state starts at 1, so at least one status call is always made; polling stops once state
    // leaves 1 or after ten calls, keeping the last message for the failure report.
    for (int poll = 0; poll < 10 && state == 1; ++poll) {
        char text[512] = {};
        ASSERT_EQ(Quarnlib_GetDpuShutdownStatus(dpuId, taskId, &state, text), 0u) << log.joined();
        message = text;
    }
    EXPECT_EQ(state, 0) << message;
}

TEST_P(VendorTrees, ImageInstallationRunsToCompletion)
{
    FastClock fast(dpu_test::kFastClock);
    const Vendor vendor = GetParam();
    BmcSimulator &bmc = use(vendor);
    auto list = std::make_unique<DpuInfoList>();
    ASSERT_LE(Quarnlib_GetDPUsInfo(list.get()), 1u);
    EXPECT_EQ(Quarnlib_ImageDpu(list->dpus[0].id, "http://127.0.0.1:8080/didov.iso", 45), 0u) << log.joined();
    // Whatever the vendor, installation must send exactly one SimpleUpdate POST to the simulator.
    EXPECT_EQ(sent(bmc, "POST", "/UpdateService/Actions/UpdateService.SimpleUpdate").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EachVendor, VendorTrees,
                         ::testing::Values(dpu_test::kDell, dpu_test::kHpe, dpu_test::kLenovo, dpu_test::kFujitsu),
                         [](const auto &info) { return std::string(info.param.tree); });

}  // namespace
