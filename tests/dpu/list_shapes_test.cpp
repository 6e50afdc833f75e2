// SPDX-License-Identifier: Apache-2.0
// The shapes a BMC's DPU list takes, through the fixed list and the
// caller-sized array: more DPUs than the list holds, a member that cannot be
// read, a service without the vendor's OEM object.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dpu_bmc.h"

using dpu_test::DpuBmcTest;
using dpu_test::Vendor;
using testing_support::BmcSimulator;
using testing_support::FastClock;

namespace {

// One BMC layout that both the array call and the fixed list must handle, with what each should
// record and report.
struct Shape {
    const char *name;
    Vendor vendor;
    // This may be empty, as for three_dpus, which is why prepare tests it before calling.
    std::function<void(BmcSimulator &)> prepare;
    QuarnStatus status;
    std::vector<std::string> ids;  // every DPU the array call records, in order
    std::string failedMember;      // "" when nothing is left out
    std::string failureReason;     // the start of its reason
    const char *listLog;           // what the fixed list logs, or nullptr
};

// three_dpus has one DPU more than the fixed list holds, so the array records 2, 3 and 4 while the
// list logs that 4 was left out. In chassis_gone, Fujitsu's second system loses its chassis after
// 5 tries, so the ids skip "2" and become "1" and "3".
const Shape kShapes[] = {
    {"three_dpus", dpu_test::kLenovo, nullptr, 0, {"2", "3", "4"}, "", "",
     "The BMC lists 3 DPUs; the list holds 2, left out: 4"},
    {"unreadable_member", dpu_test::kContoso,
     [](BmcSimulator &bmc) {
         bmc.addFault(R"({"method": "GET", "path": "/redfish/v1/Systems/dpu0", "status": 500})");
     },
     1, {"dpu1"}, "/redfish/v1/Systems/dpu0", "not readable: HTTP 500", nullptr},
    {"chassis_gone", dpu_test::kFujitsu,
     [](BmcSimulator &bmc) {
         bmc.addFault(R"({"method": "GET", "path": "/redfish/v1/Chassis/DPU3", "status": 404})");
     },
     1, {"1", "3"}, "/redfish/v1/Systems/2", "chassis not read after 5 tries: HTTP 404", nullptr},
    {"standard_places", dpu_test::kContoso, dpu_test::standardPlacesOnly, 0, {"dpu0", "dpu1"}, "", "", nullptr},
};

class DpuListShapes : public DpuBmcTest, public ::testing::WithParamInterface<Shape> {
protected:
    // The log is cleared after setup, so only the inventory call's own lines can satisfy the later
    // contains checks.
    void prepare()
    {
        BmcSimulator &bmc = use(GetParam().vendor);
        if (GetParam().prepare) {
            GetParam().prepare(bmc);
        }
        log.clear();
    }

    void expectFailures()
    {
        const Shape &shape = GetParam();
        // A null buffer with capacity 0 only asks how many members were left out.
        const unsigned count = Quarnlib_DPUsInfoFailuresGet(nullptr, 0);
        ASSERT_EQ(count, shape.failedMember.empty() ? 0u : 1u) << log.joined();
        if (count == 1) {
            DpuInfoFailure failure;
            // The failure is filled with 'x' bytes first, so STREQ passes only if the library
            // wrote terminated texts into it.
            std::memset(&failure, 'x', sizeof failure);
            EXPECT_EQ(Quarnlib_DPUsInfoFailuresGet(&failure, 1), 1u);
            EXPECT_STREQ(failure.member, shape.failedMember.c_str());
            // rfind with start 0 succeeds only at position 0, so this checks that the reason
            // starts with the expected text.
            EXPECT_EQ(std::string(failure.reason).rfind(shape.failureReason, 0), 0u) << failure.reason;
            EXPECT_TRUE(log.contains("Systems member " + shape.failedMember + " left out of the DPU inventory: " +
                                     shape.failureReason))
                << log.joined();
        }
    }
};

TEST_P(DpuListShapes, ArrayRecordsEveryDpuAndNamesWhatWasLeftOut)
{
    FastClock fast(dpu_test::kFastClock);
    prepare();
    const Shape &shape = GetParam();
    // Eight slots hold every shape's DPUs. Found is preset to 99, so it must be written.
    std::vector<DpuInfo> records(8);
    unsigned found = 99;
    EXPECT_EQ(Quarnlib_GetDPUsInfoArray(records.data(), records.size(), &found), shape.status) << log.joined();
    ASSERT_EQ(found, shape.ids.size());
    for (size_t i = 0; i < shape.ids.size(); ++i) {
        EXPECT_EQ(records[i].id, shape.ids[i]);
    }
    expectFailures();

    // A smaller array is filled, and told how many there are. DPUs past its
    // end are only counted, so one that cannot be read counts too.
    if (shape.status != 0) {
        return;
    }
    DpuInfo one;
    std::memset(&one, 0, sizeof one);
    found = 0;
    // With capacity 1, three_dpus writes only "2", yet found must still be 3.
    Quarnlib_GetDPUsInfoArray(&one, 1, &found);
    EXPECT_EQ(found, shape.ids.size());
    EXPECT_EQ(one.id, shape.ids[0]);
    found = 0;
    EXPECT_EQ(Quarnlib_GetDPUsInfoArray(nullptr, 0, &found), shape.status);
    EXPECT_EQ(found, shape.ids.size()) << "capacity 0 counts";
}

TEST_P(DpuListShapes, FixedListKeepsItsTwoRecordsAndSaysWhatDidNotFit)
{
    FastClock fast(dpu_test::kFastClock);
    prepare();
    const Shape &shape = GetParam();
    auto list = std::make_unique<DpuInfoList>();
    std::memset(list.get(), 0, sizeof *list);
    EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), shape.status) << log.joined();
    // The fixed list keeps at most MAX_DPUS records. For three_dpus that gives count 2, and the
    // ids are compared only that far.
    ASSERT_EQ(list->count, std::min<size_t>(shape.ids.size(), MAX_DPUS));
    for (size_t i = 0; i < list->count; ++i) {
        EXPECT_EQ(list->dpus[i].id, shape.ids[i]);
    }
    expectFailures();
    if (shape.listLog != nullptr) {
        EXPECT_TRUE(log.contains(shape.listLog)) << log.joined();
    }
}

INSTANTIATE_TEST_SUITE_P(EachShape, DpuListShapes, ::testing::ValuesIn(kShapes),
                         [](const auto &info) { return std::string(info.param.name); });

class StandardPlaces : public DpuBmcTest {};

// Without the OEM object, the fields come from the standard Redfish resources. capabilities and
// sbdf stay empty here.
TEST_F(StandardPlaces, PciIdsComeFromTheLinkedPcieDevice)
{
    BmcSimulator &bmc = use(dpu_test::kContoso);
    dpu_test::standardPlacesOnly(bmc);
    DpuInfo records[2];
    unsigned found = 0;
    ASSERT_EQ(Quarnlib_GetDPUsInfoArray(records, 2, &found), 0u) << log.joined();
    const DpuInfo &dpu = records[0];
    EXPECT_STREQ(dpu.manufacturer, "Contoso");
    EXPECT_STREQ(dpu.serialNumber, "CNTDPU00A1");
    EXPECT_STREQ(dpu.bootStatus, "OSRunning");
    EXPECT_STREQ(dpu.osStatus, "OSServicesReady");
    EXPECT_STREQ(dpu.pciDeviceId, "0xa2d6");
    EXPECT_STREQ(dpu.pciVendorId, "0x15b3");
    EXPECT_STREQ(dpu.pciSubDeviceId, "0x51");
    EXPECT_STREQ(dpu.pciSubVendorId, "0x15b3");
    EXPECT_EQ(dpu.slot, 2);
    EXPECT_STREQ(dpu.capabilities, "") << "only the vendor's OEM object has them";
    EXPECT_STREQ(dpu.sbdf, "");
}

// DMTF's smart NIC: a DPU system with no OEM object and no PCIe device at all.
TEST_F(StandardPlaces, DmtfSmartNicIsListedWithoutWaitingForAPciDevice)
{
    ZEZODOVO_MOCKUP_OR_SKIP(mockup, "public-smartnic");
    // The mockup tree is served with Contoso's OEM path and name.
    use(Vendor{mockup.c_str(), 0, "Oem/Contoso", "Contoso"});
    DpuInfo record;
    unsigned found = 0;
    ASSERT_EQ(Quarnlib_GetDPUsInfoArray(&record, 1, &found), 0u) << log.joined();
    ASSERT_EQ(found, 1u);
    EXPECT_STREQ(record.id, "Card1-SoC");
    EXPECT_STREQ(record.model, "9900");
    EXPECT_STREQ(record.serialNumber, "637XR7568R4");
    EXPECT_STREQ(record.uuid, "2eb1a9f8-74f7-4f22-b085-b833dcf37300");
    // No PCIe device exists, so the PCI ids are empty. The log holds no retry line, so the call
    // did not wait for the device.
    EXPECT_STREQ(record.pciDeviceId, "");
    EXPECT_FALSE(log.contains("tries")) << log.joined();

    // Its state, without the optional SecureBoot.
    LastState last = LastState_OSRunning;
    OemLastState oemLast = OemLastState_OSHalted;
    EXPECT_EQ(Quarnlib_GetDpuBootProgress("Card1-SoC", &last, &oemLast), 0u) << log.joined();
    EXPECT_EQ(last, LastState_Unknown);
}

TEST_F(StandardPlaces, ArgumentsTheArrayCallRefuses)
{
    use(dpu_test::kContoso);
    unsigned found = 7;
    DpuInfo record;
    // A null found, or a null array with a nonzero capacity, is refused with 5, and found keeps
    // its preset 7.
    EXPECT_EQ(Quarnlib_GetDPUsInfoArray(&record, 1, nullptr), 5u);
    EXPECT_EQ(Quarnlib_GetDPUsInfoArray(nullptr, 1, &found), 5u);
    EXPECT_EQ(found, 7u);
}

}  // namespace
