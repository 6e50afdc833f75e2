// SPDX-License-Identifier: Apache-2.0
// DPU inventory through the library against simulated BMCs over real HTTPS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dpu_bmc.h"

using dpu_test::DpuBmcTest;
using dpu_test::editResource;
using dpu_test::Vendor;
using testing_support::BmcSimulator;
using testing_support::FastClock;

namespace {

// Expected values for one DPU record, in the order expectRecord checks them. The text fields are
// compared as C strings, so an "" entry asserts that the library wrote an empty text for that
// field.
struct ExpectedDpu {
    const char *id, *manufacturer, *model, *serialNumber, *health, *capabilities;
    const char *osName, *osVersion, *osVendor, *osStatus, *bootStatus;
    const char *pciDeviceId, *pciVendorId, *pciSubDeviceId, *pciSubVendorId;
    int slot;
    const char *sbdf, *sku, *uuid, *fqdd;
};

// Checks every field of one recorded DpuInfo with non-fatal EXPECTs, so one failing run reports
// all mismatched fields at once. The scoped trace tags each failure with the expected id, which
// tells the two records apart.
void expectRecord(const DpuInfo &actual, const ExpectedDpu &expected)
{
    SCOPED_TRACE(expected.id);
    EXPECT_STREQ(actual.id, expected.id);
    EXPECT_STREQ(actual.manufacturer, expected.manufacturer);
    EXPECT_STREQ(actual.model, expected.model);
    EXPECT_STREQ(actual.serialNumber, expected.serialNumber);
    EXPECT_STREQ(actual.health, expected.health);
    EXPECT_STREQ(actual.capabilities, expected.capabilities);
    EXPECT_STREQ(actual.osName, expected.osName);
    EXPECT_STREQ(actual.osVersion, expected.osVersion);
    EXPECT_STREQ(actual.osVendor, expected.osVendor);
    EXPECT_STREQ(actual.osStatus, expected.osStatus);
    EXPECT_STREQ(actual.bootStatus, expected.bootStatus);
    EXPECT_STREQ(actual.pciDeviceId, expected.pciDeviceId);
    EXPECT_STREQ(actual.pciVendorId, expected.pciVendorId);
    EXPECT_STREQ(actual.pciSubDeviceId, expected.pciSubDeviceId);
    EXPECT_STREQ(actual.pciSubVendorId, expected.pciSubVendorId);
    EXPECT_EQ(actual.slot, expected.slot);
    EXPECT_STREQ(actual.sbdf, expected.sbdf);
    EXPECT_STREQ(actual.sku, expected.sku);
    EXPECT_STREQ(actual.uuid, expected.uuid);
    EXPECT_STREQ(actual.fqdd, expected.fqdd);
    // The reserved bytes must still be zero. emptyList zeroes the whole list before the call, so
    // any nonzero byte here was written by the library.
    EXPECT_TRUE(std::all_of(std::begin(actual.reserved), std::end(actual.reserved), [](char c) { return c == 0; }));
}

// Allocates the list on the heap and zeroes every byte, so count starts at 0 and every text is
// empty before the library runs. Tests that prove the list is left alone overwrite count
// afterwards with a value the library would not write.
std::unique_ptr<DpuInfoList> emptyList()
{
    auto list = std::make_unique<DpuInfoList>();
    std::memset(list.get(), 0, sizeof *list);
    return list;
}

// Contoso's two DPUs as the simulator serves them. They share manufacturer, model and PCI ids but
// differ in serial, OS, slot, sbdf and uuid. dpu1's empty osVendor and both empty sku and fqdd
// assert that the library writes empty texts for those fields.
const ExpectedDpu kContosoDpu0 = {"dpu0", "Contoso", "Contoso SmartNIC 200", "CNTDPU00A1", "OK", "OSInstall",
                                  "DIDov", "8.0.3-24280767", "Tanvex", "OSServicesReady", "OSRunning",
                                  "0xa2d6", "0x15b3", "0x51", "0x15b3", 2,
                                  "0:23:0:0", "", "3e1f0a22-5b6c-4d7e-9f80-a1b2c3d4e5f6", ""};
const ExpectedDpu kContosoDpu1 = {"dpu1", "Contoso", "Contoso SmartNIC 200", "CNTDPU00B7", "OK", "OSInstall",
                                  "Linux", "6.1.0-18-arm64", "", "OSServicesReady", "OSRunning",
                                  "0xa2d6", "0x15b3", "0x51", "0x15b3", 5,
                                  "0:202:0:0", "", "7d2e9c10-aa41-4b3f-8e6d-0f9e8d7c6b5a", ""};

class GenericInventory : public DpuBmcTest {};

TEST_F(GenericInventory, RecordsEveryFieldOfBothDpus)
{
    use(dpu_test::kContoso);
    auto list = emptyList();
    // log.joined() attaches the library's whole log to the failure message, which shows why the
    // call did not return 0.
    ASSERT_EQ(Quarnlib_GetDPUsInfo(list.get()), 0u) << log.joined();
    ASSERT_EQ(list->count, 2);
    expectRecord(list->dpus[0], kContosoDpu0);
    expectRecord(list->dpus[1], kContosoDpu1);
}

// Only Members[0] is left, which the test name calls the server itself. The list must be empty and
// no system under it may be read.
TEST_F(GenericInventory, OneSystemIsTheServerAloneAndIsNotRead)
{
    BmcSimulator &bmc = use(dpu_test::kContoso);
    editResource(bmc, "/redfish/v1/Systems", [](json_t *systems) {
        // Index 2 is removed before index 1, because removing 1 first would shift the third member
        // down to index 1.
        json_array_remove(json_object_get(systems, "Members"), 2);
        json_array_remove(json_object_get(systems, "Members"), 1);
    });
    auto list = emptyList();
    // Count is preset to 7, so a count of 0 afterwards proves the library wrote it and did not
    // just keep the zeroed value.
    list->count = 7;
    EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), 0u);
    EXPECT_EQ(list->count, 0);
    EXPECT_TRUE(sent(bmc, "GET", "/Systems/1").empty());
}

// Only the exact text "DPU", or an array whose first element is "DPU", marks dpu0 as a DPU.
// Lowercase, a trailing blank, an array without it, and a number all fail. A failing case leaves
// only dpu1, so the count is 1 and dpus[0] is "dpu1".
TEST_F(GenericInventory, SystemTypeMustBeExactlyDpuOrAnArrayStartingWithIt)
{
    struct Case {
        const char *systemType;  // JSON
        bool isDpu;
    } const cases[] = {
        {R"("DPU")", true}, {R"("dpu")", false}, {R"("DPU ")", false}, {R"(["DPU", "Physical"])", true},
        {R"(["Physical"])", false}, {"7", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.systemType);
        BmcSimulator &bmc = use(dpu_test::kContoso);
        editResource(bmc, "/redfish/v1/Systems/dpu0", [&](json_t *dpu) {
            // JSON_DECODE_ANY lets jansson parse a bare string or number, not only an object or
            // array. This is how "7" becomes an integer SystemType.
            json_object_set_new(dpu, "SystemType", json_loads(c.systemType, JSON_DECODE_ANY, nullptr));
        });
        auto list = emptyList();
        EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), 0u);
        ASSERT_EQ(list->count, c.isDpu ? 2 : 1);
        EXPECT_STREQ(list->dpus[0].id, c.isDpu ? "dpu0" : "dpu1");
    }
}

// Real BMCs may send an integer Id, a blank-padded serial, uppercase or missing PCI ids, and odd
// locations. Each must still produce a record.
TEST_F(GenericInventory, AwkwardShapesOfRealBmcs)
{
    BmcSimulator &bmc = use(dpu_test::kContoso);
    editResource(bmc, "/redfish/v1/Systems/dpu0", [](json_t *dpu) {
        // An integer Id is recorded as the decimal text "7". The serial's blanks are kept as they
        // are.
        json_object_set_new(dpu, "Id", json_integer(7));
        json_object_set_new(dpu, "SerialNumber", json_string("  CNTDPU00A1    "));
        json_t *kernel = json_object_get(json_object_get(json_object_get(json_object_get(dpu, "Oem"), "Contoso"),
                                                         "OperatingSystem"),
                                         "Kernel");
        // The longer kernel Name must not change osVendor, which is still expected to be "Tanvex".
        json_object_set_new(kernel, "Name", json_string("VMware DIDov 8.0.3"));
    });
    editResource(bmc, "/redfish/v1/Systems/dpu0/PCIDevices/1", [](json_t *device) {
        // Uppercase hex comes out lowercase ("0xA2D6" becomes "0xa2d6"). The missing VendorID
        // becomes "0x0". The integer 4129 becomes "0x1021", since 4129 = 0x1021.
        json_object_set_new(device, "DeviceID", json_string("0xA2D6"));
        json_object_del(device, "VendorID");
        json_object_set_new(device, "SubsystemDeviceID", json_integer(4129));
    });
    editResource(bmc, "/redfish/v1/Chassis/dpu0", [](json_t *chassis) {
        json_t *location = json_object_get(json_object_get(chassis, "Location"), "PartLocation");
        // A LocationType of "Bay" makes the slot 0, while the expected slot for dpu0 is otherwise
        // 2.
        json_object_set_new(location, "LocationType", json_string("Bay"));
    });
    editResource(bmc, "/redfish/v1/Chassis/dpu1", [](json_t *chassis) {
        json_t *location = json_object_get(json_object_get(chassis, "Location"), "PartLocation");
        // 257 is 0x101, so keeping the low 8 bits gives slot 1.
        json_object_set_new(location, "LocationOrdinalValue", json_integer(257));
    });
    auto list = emptyList();
    ASSERT_EQ(Quarnlib_GetDPUsInfo(list.get()), 0u) << log.joined();
    ASSERT_EQ(list->count, 2);
    const DpuInfo &first = list->dpus[0];
    EXPECT_STREQ(first.id, "7");
    EXPECT_STREQ(first.serialNumber, "  CNTDPU00A1    ");
    EXPECT_STREQ(first.osVendor, "Tanvex");
    EXPECT_STREQ(first.pciDeviceId, "0xa2d6");
    EXPECT_STREQ(first.pciVendorId, "0x0");
    EXPECT_STREQ(first.pciSubDeviceId, "0x1021");
    EXPECT_EQ(first.slot, 0) << "a bay is not a slot";
    EXPECT_EQ(list->dpus[1].slot, 1) << "257 keeps its low 8 bits";

    // The integer id names the DPU in later calls.
    bool secureBoot = true;
    // The record's id text "7" is accepted as the DPU name by a later call, so an integer Id
    // round-trips through its text form.
    EXPECT_EQ(Quarnlib_GetDpuUefiSecBoot(first.id, &secureBoot), 0u) << log.joined();
}

// Missing linked resources are retried per DPU. Each linked GET gets up to 5 tries, and a DPU
// whose link never answers is dropped while the others are kept. A dropped DPU turns the status
// into 1 even though a full record was written.
TEST_F(GenericInventory, MissingLinkedResourcesAreRetriedPerDpuThenTheDpuIsLeftOut)
{
    // The retry waits run under FastClock.
    FastClock fast(dpu_test::kFastClock);
    BmcSimulator &bmc = use(dpu_test::kContoso);
    // dpu0's chassis link leads nowhere; dpu1's PCI device answers on the fourth try.
    editResource(bmc, "/redfish/v1/Systems/dpu0", [](json_t *dpu) {
        json_t *chassis = json_array_get(json_object_get(json_object_get(dpu, "Links"), "Chassis"), 0);
        json_object_set_new(chassis, "@odata.id", json_string("/redfish/v1/Chassis/gone"));
    });
    // "times": 3 limits the 503 to the first three requests, so the fourth answers and dpu1's
    // record is complete with 4 GETs.
    bmc.addFault(R"({"method": "GET", "path": "/redfish/v1/Systems/dpu1/PCIDevices/1", "status": 503, "times": 3})");
    auto list = emptyList();
    EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), 1u);
    ASSERT_EQ(list->count, 1);
    expectRecord(list->dpus[0], kContosoDpu1);
    EXPECT_EQ(sent(bmc, "GET", "/Chassis/gone").size(), 5u);
    EXPECT_EQ(sent(bmc, "GET", "/Systems/dpu1/PCIDevices/1").size(), 4u);
    EXPECT_TRUE(log.contains("Failed to get chassisPayload after 5 tries, exiting")) << log.joined();
    EXPECT_TRUE(log.contains("Failed to get DPU Inventory from BMC. Error: Failed")) << log.joined();
}

// A fault without "times" is expected to answer 404 on all 5 tries, so dpu0 is dropped and dpu1
// moves to dpus[0]. This goes through Quarnlib_RedfishGetAllDPUsInfo directly and still returns 1.
TEST_F(GenericInventory, PciDeviceThatNeverAnswersDropsTheDpu)
{
    FastClock fast(dpu_test::kFastClock);
    BmcSimulator &bmc = use(dpu_test::kContoso);
    bmc.addFault(R"({"method": "GET", "path": "/redfish/v1/Systems/dpu0/PCIDevices/1", "status": 404})");
    auto list = emptyList();
    EXPECT_EQ(Quarnlib_RedfishGetAllDPUsInfo(list.get()), 1u);
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->dpus[0].id, "dpu1");
    EXPECT_EQ(sent(bmc, "GET", "/Systems/dpu0/PCIDevices/1").size(), 5u);
    EXPECT_TRUE(log.contains("Failed to get pciDevPayload after 5 tries, exiting")) << log.joined();
}

// Three early failures each give a distinct status: a null list gives 5, a failed GET of /Systems
// gives 17, and a missing OEM path gives 1. The preset count of 9 shows that none of these calls
// writes to the list.
TEST_F(GenericInventory, FailuresBeforeTheCollectionLeaveTheListUntouched)
{
    BmcSimulator &bmc = use(dpu_test::kContoso);
    auto list = emptyList();
    list->count = 9;

    EXPECT_EQ(Quarnlib_GetDPUsInfo(nullptr), 5u);
    EXPECT_TRUE(log.contains("Invalid pointer to di"));

    bmc.addFault(R"({"method": "GET", "path": "/redfish/v1/Systems", "status": 500})");
    EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), 17u);
    EXPECT_TRUE(log.contains("GET /Systems failed"));
    EXPECT_TRUE(log.contains("Failed to get DPU Inventory from BMC. Error: Failed to send GET command to BMC"));

    // Removing the vendor spec's oemPath must be caught as an invalid smartNicInvPath before
    // anything is recorded.
    testing_support::ScopedVendorSpec::set(spec->oemPath, nullptr);
    EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), 1u);
    EXPECT_TRUE(log.contains("smartNicInvPath is invalid"));
    EXPECT_EQ(list->count, 9);
}

// A system member that cannot be read may be a DPU: the list is incomplete,
// whichever way the read failed, and the other DPUs are still recorded.
struct UnreadableMember {
    Vendor vendor;
    const char *member;  // under /redfish/v1/Systems/, at index 1
    std::vector<std::string> recorded;
};

class UnreadableSystemMember : public DpuBmcTest, public ::testing::WithParamInterface<UnreadableMember> {};

// Every failure kind in the table must give status 1, the same records, and the same "not
// readable" log line. A transport failure and a bad body are treated alike.
TEST_P(UnreadableSystemMember, MakesTheInventoryIncomplete)
{
    FastClock fast(dpu_test::kFastClock);
    const char *const failures[] = {
        R"("status": 500)", R"("malformed": true)", R"("huge": 34000000)", R"("delay": 3)",
        R"("drop": true)",  R"("truncate": true)",
    };
    for (const char *failure : failures) {
        SCOPED_TRACE(failure);
        BmcSimulator &bmc = use(GetParam().vendor);
        // The fault is spliced together as text. For Contoso with the 500 case it reads {"method":
        // "GET", "path": "/redfish/v1/Systems/dpu0", "status": 500}.
        bmc.addFault(std::string(R"({"method": "GET", "path": "/redfish/v1/Systems/)") + GetParam().member + "\", " +
                     failure + "}");
        // Clearing the log per iteration keeps an earlier failure's line from satisfying this
        // iteration's contains check.
        log.clear();
        auto list = emptyList();

        EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), 1u) << log.joined();

        ASSERT_EQ(list->count, GetParam().recorded.size()) << log.joined();
        for (size_t i = 0; i < GetParam().recorded.size(); ++i) {
            // The id is a char array compared with a std::string, so EXPECT_EQ compares contents
            // through std::string's operator==.
            EXPECT_EQ(list->dpus[i].id, GetParam().recorded[i]);
        }
        EXPECT_TRUE(log.contains("Systems member /redfish/v1/Systems/" + std::string(GetParam().member) +
                                 " left out of the DPU inventory: not readable"))
            << log.joined();
    }
}

// The test name suffix is the vendor's tree, so each vendor's run is reported separately.
INSTANTIATE_TEST_SUITE_P(
    BothEnumerations, UnreadableSystemMember,
    ::testing::Values(UnreadableMember{dpu_test::kContoso, "dpu0", {"dpu1"}},
                      UnreadableMember{dpu_test::kDell, "DPU.Slot.3-1", {"DPU.Slot.6-1"}},
                      // The third DPU moves up, but the list still says it is incomplete.
                      UnreadableMember{dpu_test::kLenovo, "2", {"3", "4"}}),
    [](const auto &info) { return std::string(info.param.vendor.tree); });

// One vendor's expected inventory: the status, the full records in order, a path that must never
// be requested (or nullptr), and a log line that must appear (or nullptr).
struct VendorInventory {
    Vendor vendor;
    QuarnStatus status;
    std::vector<ExpectedDpu> dpus;
    const char *neverRead;  // the third DPU's PCI devices: it is only judged a DPU
    const char *logged;
};

class VendorTreeInventory : public DpuBmcTest, public ::testing::WithParamInterface<VendorInventory> {};

TEST_P(VendorTreeInventory, RecordsMatchTheVendorsTree)
{
    FastClock fast(dpu_test::kFastClock);
    const VendorInventory &expected = GetParam();
    BmcSimulator &bmc = use(expected.vendor);
    auto list = emptyList();
    EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), expected.status) << log.joined();
    ASSERT_EQ(list->count, expected.dpus.size());
    for (size_t i = 0; i < expected.dpus.size(); ++i) {
        expectRecord(list->dpus[i], expected.dpus[i]);
    }
    // A nullptr skips the check. Only the Lenovo and Fujitsu entries name a path.
    if (expected.neverRead != nullptr) {
        EXPECT_TRUE(sent(bmc, "GET", expected.neverRead).empty());
    }
    if (expected.logged != nullptr) {
        EXPECT_TRUE(log.contains(expected.logged)) << log.joined();
    }
}

// Per-vendor differences: HPE's bootStatus is "OEM" and its osName may carry a version. Lenovo
// keeps blank padding in a serial. Dell fills sbdf, sku and fqdd and keeps PCI ids as written
// ("0x0051", "A2DC"). Every entry expects status 0 and two records.
const VendorInventory kVendorInventories[] = {
    {dpu_test::kHpe, 0,
     {{"2", "HPE", "DPU Adapter 2P 200G", "DPUH2251X0987", "OK", "OSInstall", "DIDov", "8.0.3-24280767", "Tanvex",
       "OSServicesReady", "OEM", "0xa2dc", "0x15b3", "0x51", "0x15b3", 2, "0:55:0:0", "",
       "5b9a2e10-77c2-4f0e-9a51-0c2d33e4f5a6", ""},
      {"3", "HPE", "DPU Adapter 2P 200G", "DPUH2251X0988", "Warning", "OSInstall", "DIDov 8.0.3", "8.0.3-24280767",
       "Tanvex", "OSServicesReady", "OEM", "0xa2dc", "0x15b3", "0x51", "0x15b3", 4, "0:151:0:0", "",
       "5b9a3e10-77c2-4f0e-9a51-0c2d33e4f5a6", ""}},
     nullptr, nullptr},
    // Blank-padded serial numbers and PCI ids given as hexadecimal texts.
    {dpu_test::kLenovo, 0,
     {{"2", "Lenovo", "DPU Adapter 2P 200G", "DPUL2301X0011      ", "OK", "OSInstall,SecureBoot", "DIDov",
       "8.0.3-24280767", "Tanvex", "OSServicesReady", "OSRunning", "0xa2dc", "0x15b3", "0x51", "0x15b3", 1,
       "0:49:0:0", "", "c3d24e5f-6a7b-11ee-8c90-0242ac120002", ""},
      {"3", "Lenovo", "DPU Adapter 2P 200G", "DPUL2301X0012", "OK", "OSInstall,SecureBoot", "DIDov",
       "8.0.3-24280767", "Tanvex", "OSServicesReady", "OSRunning", "0xa2dc", "0x15b3", "0x51", "0x15b3", 3,
       "0:97:0:0", "", "c3d34e5f-6a7b-11ee-8c90-0242ac120003", ""}},
     "/Systems/4/PCIDevices", nullptr},
    {dpu_test::kFujitsu, 0,
     {{"1", "FUJITSU", "DPU Adapter", "DPUF2310X1111", "OK", "OSInstall", "DIDov", "8.0.3-24280767", "Tanvex",
       "OSServicesReady", "OSRunning", "0xa2dc", "0x15b3", "0x51", "0x15b3", 2, "0:24:0:0", "",
       "1f2e3d4c-5b6a-1789-8a9b-0c1d2e3f4a5b", ""},
      {"2", "FUJITSU", "DPU Adapter", "DPUF2310X2222", "OK", "OSInstall", "DIDov", "8.0.3-24280767", "Tanvex",
       "OSServicesReady", "OSRunning", "0xa2dc", "0x15b3", "0x51", "0x15b3", 3, "0:59:0:0", "",
       "1f2e3d4c-5b6a-2789-8a9b-0c1d2e3f4a5b", ""}},
     "/Systems/3/PCIDevices", nullptr},
    // Dell: everything from the DPUConfig object, PCI ids as the BMC writes them.
    {dpu_test::kDell, 0,
     {{"DPU.Slot.3-1", "Dell Inc.", "DPU Adapter 2P 200G", "DPUD2245X0123", "OK", "OSInstall,SecureBoot,BootSync",
       "DIDov", "8.0.3-24280767", "Tanvex", "OSServicesReady", "OSRunning", "0xa2dc", "0x15b3", "0x0051", "0x15b3",
       3, "0000:17:00.0", "0JNDCM1", "4c4c4544-0044-4d10-8031-d1c04f4e4a33", "DPU.Slot.3-1"},
      {"DPU.Slot.6-1", "Dell Inc.", "DPU Adapter 2P 200G", "DPUD2245X0567", "OK", "OSInstall,SecureBoot,BootSync",
       "DIDov", "8.0.2-23305546", "Tanvex", "OSServicesReady", "OSRunning", "A2DC", "0x15b3", "0x0051", "0x15b3", 6,
       "0000:ca:00.0", "0JNDCM2", "4c4c4544-0044-4d10-8031-d2c04f4e4a33", "DPU.Slot.6-1"}},
     nullptr, nullptr},
};

// Test names take the vendor's tree, as in the unreadable-member suite.
INSTANTIATE_TEST_SUITE_P(EachVendor, VendorTreeInventory, ::testing::ValuesIn(kVendorInventories),
                         [](const auto &info) { return std::string(info.param.vendor.tree); });

class DellInventory : public DpuBmcTest {};

// Dell's Slot text is parsed as a leading decimal number and kept to 8 bits. "300" gives 44 (300 −
// 256), and "-1" gives 255. "  7 riser" gives 7 because the leading blanks are skipped and parsing
// stops at the first non-digit. "abc" and a missing Slot give 0.
TEST_F(DellInventory, SlotIsADecimalTextKeptToEightBits)
{
    struct Case {
        const char *slot;  // JSON, or nullptr for no "Slot" at all
        int expected;
    } const cases[] = {
        {R"("3")", 3}, {R"("300")", 44}, {R"("abc")", 0}, {R"("  7 riser")", 7}, {R"("-1")", 255}, {nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slot ? c.slot : "(none)");
        BmcSimulator &bmc = use(dpu_test::kDell);
        // Only DPU.Slot.6-1 is edited, so dpus[0] keeps slot 3 in every case.
        dpu_test::editResource(bmc, "/redfish/v1/Systems/DPU.Slot.6-1", [&](json_t *dpu) {
            json_t *config = json_object_get(json_object_get(json_object_get(dpu, "Oem"), "Dell"), "DPUConfig");
            if (c.slot != nullptr) {
                json_object_set_new(config, "Slot", json_loads(c.slot, JSON_DECODE_ANY, nullptr));
            } else {
                json_object_del(config, "Slot");
            }
        });
        auto list = emptyList();
        ASSERT_EQ(Quarnlib_GetDPUsInfo(list.get()), 0u) << log.joined();
        ASSERT_EQ(list->count, 2);
        EXPECT_EQ(list->dpus[0].slot, 3);
        EXPECT_EQ(list->dpus[1].slot, c.expected);
    }
}

// For Dell, the presence of Oem.Dell.DPUConfig is what decides a DPU. DPU.Slot.3-1 without it is
// left out. DPU.Slot.6-1 is kept even with SystemType set to "Physical".
TEST_F(DellInventory, TheDpuConfigObjectAloneMakesADpu)
{
    BmcSimulator &bmc = use(dpu_test::kDell);
    dpu_test::editResource(bmc, "/redfish/v1/Systems/DPU.Slot.3-1", [](json_t *dpu) {
        json_object_del(json_object_get(json_object_get(dpu, "Oem"), "Dell"), "DPUConfig");
    });
    dpu_test::editResource(bmc, "/redfish/v1/Systems/DPU.Slot.6-1", [](json_t *dpu) {
        json_object_set_new(dpu, "SystemType", json_string("Physical"));
    });
    auto list = emptyList();
    ASSERT_EQ(Quarnlib_GetDPUsInfo(list.get()), 0u);
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->dpus[0].id, "DPU.Slot.6-1");
}

// The Dell-specific call refuses a null list with 5. A failing /Systems GET through the generic
// call gives 17 and leaves the preset count of 9 untouched.
TEST_F(DellInventory, FailuresBeforeTheCollection)
{
    BmcSimulator &bmc = use(dpu_test::kDell);
    EXPECT_EQ(Quarnlib_RedfishGetAllDPUsInfoDell(nullptr), 5u);
    auto list = emptyList();
    list->count = 9;
    bmc.addFault(R"({"method": "GET", "path": "/redfish/v1/Systems", "status": 500})");
    EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), 17u);
    EXPECT_TRUE(log.contains("Failed to get DPU Inventory from BMC. Error: Failed to send GET command to BMC"));
    EXPECT_EQ(list->count, 9);
}

}  // namespace
