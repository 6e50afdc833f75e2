// DPU inventory through the library against simulated BMCs over real HTTPS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "dpu_bmc.h"

using dpu_test::DpuBmcTest;
using dpu_test::editResource;
using testing_support::BmcSimulator;
using testing_support::FastClock;

namespace {

struct ExpectedDpu {
    const char *id, *manufacturer, *model, *serialNumber, *health, *capabilities;
    const char *osName, *osVersion, *osVendor, *osStatus, *bootStatus;
    const char *pciDeviceId, *pciVendorId, *pciSubDeviceId, *pciSubVendorId;
    int slot;
    const char *sbdf, *sku, *uuid, *fqdd;
};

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
    EXPECT_TRUE(std::all_of(std::begin(actual.reserved), std::end(actual.reserved), [](char c) { return c == 0; }));
}

std::unique_ptr<DpuInfoList> emptyList()
{
    auto list = std::make_unique<DpuInfoList>();
    std::memset(list.get(), 0, sizeof *list);
    return list;
}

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
    ASSERT_EQ(Quarnlib_GetDPUsInfo(list.get()), 0u) << log.joined();
    ASSERT_EQ(list->count, 2);
    expectRecord(list->dpus[0], kContosoDpu0);
    expectRecord(list->dpus[1], kContosoDpu1);
}

TEST_F(GenericInventory, OneSystemIsTheServerAloneAndIsNotRead)
{
    BmcSimulator &bmc = use(dpu_test::kContoso);
    editResource(bmc, "/redfish/v1/Systems", [](json_t *systems) {
        json_array_remove(json_object_get(systems, "Members"), 2);
        json_array_remove(json_object_get(systems, "Members"), 1);
    });
    auto list = emptyList();
    list->count = 7;
    EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), 0u);
    EXPECT_EQ(list->count, 0);
    EXPECT_TRUE(sent(bmc, "GET", "/Systems/1").empty());
}

TEST_F(GenericInventory, StopsAfterTwoDpusWithoutFetchingAThird)
{
    BmcSimulator &bmc = use(dpu_test::kContoso);
    bmc.setResource("/redfish/v1/Systems/dpu2",
                    R"({"@odata.id": "/redfish/v1/Systems/dpu2", "Id": "dpu2", "SystemType": "DPU"})");
    editResource(bmc, "/redfish/v1/Systems", [](json_t *systems) {
        json_array_append_new(json_object_get(systems, "Members"),
                              json_pack("{s:s}", "@odata.id", "/redfish/v1/Systems/dpu2"));
    });
    auto list = emptyList();
    EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), 0u);
    EXPECT_EQ(list->count, 2);
    EXPECT_STREQ(list->dpus[1].id, "dpu1");
    EXPECT_TRUE(sent(bmc, "GET", "/Systems/dpu2").empty());
}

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
            json_object_set_new(dpu, "SystemType", json_loads(c.systemType, JSON_DECODE_ANY, nullptr));
        });
        auto list = emptyList();
        EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), 0u);
        ASSERT_EQ(list->count, c.isDpu ? 2 : 1);
        EXPECT_STREQ(list->dpus[0].id, c.isDpu ? "dpu0" : "dpu1");
    }
}

TEST_F(GenericInventory, AwkwardShapesOfRealBmcs)
{
    BmcSimulator &bmc = use(dpu_test::kContoso);
    editResource(bmc, "/redfish/v1/Systems/dpu0", [](json_t *dpu) {
        json_object_set_new(dpu, "Id", json_integer(7));
        json_object_set_new(dpu, "SerialNumber", json_string("  CNTDPU00A1    "));
        json_t *kernel = json_object_get(json_object_get(json_object_get(json_object_get(dpu, "Oem"), "Contoso"),
                                                         "OperatingSystem"),
                                         "Kernel");
        json_object_set_new(kernel, "Name", json_string("VMware DIDov 8.0.3"));
    });
    editResource(bmc, "/redfish/v1/Systems/dpu0/PCIDevices/1", [](json_t *device) {
        json_object_set_new(device, "DeviceID", json_string("0xA2D6"));
        json_object_del(device, "VendorID");
        json_object_set_new(device, "SubsystemDeviceID", json_integer(4129));
    });
    editResource(bmc, "/redfish/v1/Chassis/dpu0", [](json_t *chassis) {
        json_t *location = json_object_get(json_object_get(chassis, "Location"), "PartLocation");
        json_object_set_new(location, "LocationType", json_string("Bay"));
    });
    editResource(bmc, "/redfish/v1/Chassis/dpu1", [](json_t *chassis) {
        json_t *location = json_object_get(json_object_get(chassis, "Location"), "PartLocation");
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
    EXPECT_EQ(Quarnlib_GetDpuUefiSecBoot(first.id, &secureBoot), 0u) << log.joined();
}

TEST_F(GenericInventory, MissingLinkedResourcesAreRetriedPerDpuThenTheDpuIsLeftOut)
{
    FastClock fast;
    BmcSimulator &bmc = use(dpu_test::kContoso);
    // dpu0's chassis link leads nowhere; dpu1's PCI device answers on the fourth try.
    editResource(bmc, "/redfish/v1/Systems/dpu0", [](json_t *dpu) {
        json_t *chassis = json_array_get(json_object_get(json_object_get(dpu, "Links"), "Chassis"), 0);
        json_object_set_new(chassis, "@odata.id", json_string("/redfish/v1/Chassis/gone"));
    });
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

TEST_F(GenericInventory, PciDeviceThatNeverAnswersDropsTheDpu)
{
    FastClock fast;
    BmcSimulator &bmc = use(dpu_test::kContoso);
    bmc.addFault(R"({"method": "GET", "path": "/redfish/v1/Systems/dpu0/PCIDevices/1", "status": 404})");
    auto list = emptyList();
    EXPECT_EQ(Quarnlib_RedfishGetAllDPUsInfo(list.get()), 1u);
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->dpus[0].id, "dpu1");
    EXPECT_EQ(sent(bmc, "GET", "/Systems/dpu0/PCIDevices/1").size(), 5u);
    EXPECT_TRUE(log.contains("Failed to get pciDevPayload after 5 tries, exiting")) << log.joined();
}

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

    testing_support::ScopedVendorSpec::set(spec->oemPath, nullptr);
    EXPECT_EQ(Quarnlib_GetDPUsInfo(list.get()), 1u);
    EXPECT_TRUE(log.contains("smartNicInvPath is invalid"));
    EXPECT_EQ(list->count, 9);
}

}  // namespace
