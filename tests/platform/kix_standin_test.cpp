// SPDX-License-Identifier: Apache-2.0
// The stand-in's KIX tree, read from a small simulated host.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kovsys.h"
#include "platform/simulated_host.h"

namespace {

using testing_support::SimulatedHost;

// Lets unique_ptr free param lists through the KIX API.
struct ListDeleter {
    void operator()(KIX_ParamList *list) const { KIX_ParamListDestroy(list); }
};
using List = std::unique_ptr<KIX_ParamList, ListDeleter>;

// One string per name gives an instance path; an empty list is the root. Failed adds are recorded
// as test failures, but the list is still returned.
List path(std::initializer_list<const char *> names)
{
    List list(KIX_ParamListCreate(KIX_PARAM_LIST_INSTANCE, static_cast<int>(names.size())));
    for (const char *name : names) {
        EXPECT_EQ(KIX_ParamListAddString(list.get(), name), TVK_OK);
    }
    return list;
}

// The names of a list node's instances; "<null>" marks a null entry.
std::vector<std::string> enumerate(KIX_NodeId node, KIX_ParamList *instance, TVK_ReturnStatus &status)
{
    KIX_ParamList *raw = nullptr;
    status = KIX_GetInstanceListAlloc(node, instance, &raw);
    // The list is owned from here on, whatever status the call returned.
    List list(raw);
    std::vector<std::string> names;
    for (int32_t i = 0; i < KIX_ParamListUsedCount(list.get()); ++i) {
        // A null string becomes "<null>", so null elements of the host's JSON arrays keep their
        // place in the result.
        const char *name = KIX_ParamGetString(KIX_ParamListGetParam(list.get(), static_cast<uint32_t>(i)));
        names.push_back(name == nullptr ? "<null>" : name);
    }
    return names;
}

// The null pNic and null uplink cover null entries; vmnic9's capability is an object, not a
// number, to provoke a failure.
const char kHost[] = R"({
  "pNics": [{"name": "vmnic0"}, null, {"name": "vusb0", "CAP_BMC_NIC": 1},
            {"name": "vmnic9", "CAP_BMC_NIC": {"status": 195887105}}],
  "portsets": [{"name": "vSwitch0", "uplinks": ["vmnic0", null]}],
  "tcpipStacks": {"defaultTcpipStack": [
    {"name": "vmk1", "uplinks": ["vusb0"], "portgroup": "BMC Network", "ipv4": "169.254.0.2",
     "ipv6": [{"name": "fe80::2", "origin": 256}]}]},
  "dmi": {"skuNumber": "3ABC"},
  "tpm": {"nvIndexes": {"0x85F57864": "00ff41"}}
})";

}  // namespace

TEST(KixStandIn, EnumeratesInstancesInOrderWithNullEntries)
{
    // The host object lives to the end of the test; its destructor unsets the variable and removes
    // the temporary file.
    const auto host = SimulatedHost::fromJson(kHost);
    TVK_ReturnStatus status;
    // The root list keeps JSON order, the null entry included at index 1.
    EXPECT_EQ(enumerate(KIX_NODE_net_pNics, path({}).get(), status),
              (std::vector<std::string>{"vmnic0", "<null>", "vusb0", "vmnic9"}));
    EXPECT_EQ(status, TVK_OK);
    EXPECT_EQ(enumerate(KIX_NODE_net_portsets_uplinks, path({"vSwitch0"}).get(), status),
              (std::vector<std::string>{"vmnic0", "<null>"}));
    // IPv6 addresses need a two-level path: the stack, then the vNic.
    EXPECT_EQ(enumerate(KIX_NODE_net_tcpip_instances_vNics_v6_addresses,
                        path({"defaultTcpipStack", "vmk1"}).get(), status),
              std::vector<std::string>{"fe80::2"});
    // An unknown portset is TVK_NOT_FOUND rather than an empty list.
    enumerate(KIX_NODE_net_portsets_uplinks, path({"vSwitch9"}).get(), status);
    EXPECT_EQ(status, TVK_NOT_FOUND);
}

TEST(KixStandIn, ValueNodesFillTheirRecords)
{
    const auto host = SimulatedHost::fromJson(kHost);
    uint8_t capability = 7;
    // vmnic0 has no capability in the JSON; it reads as 0 with TVK_OK, overwriting the 7.
    EXPECT_EQ(KIX_Get(KIX_NODE_net_pNics_hwCapabilities_CAP_BMC_NIC, path({"vmnic0"}).get(), &capability, 1), TVK_OK);
    EXPECT_EQ(capability, 0);
    EXPECT_EQ(KIX_Get(KIX_NODE_net_pNics_hwCapabilities_CAP_BMC_NIC, path({"vusb0"}).get(), &capability, 1), TVK_OK);
    EXPECT_EQ(capability, 1);
    // A capability that is not a plain number makes the read fail.
    EXPECT_EQ(KIX_Get(KIX_NODE_net_pNics_hwCapabilities_CAP_BMC_NIC, path({"vmnic9"}).get(), &capability, 1),
              TVK_FAILURE);

    uint8_t summary[68];
    // Filled with 0xEE beforehand; the origin is read as a 4-byte word at offset 60 of the 68-byte
    // summary and must equal the JSON's 256.
    std::memset(summary, 0xEE, sizeof summary);
    ASSERT_EQ(KIX_Get(KIX_NODE_net_tcpip_instances_vNics_v6_addresses_summary,
                      path({"defaultTcpipStack", "vmk1", "fe80::2"}).get(), summary, sizeof summary),
              TVK_OK);
    uint32_t origin;
    std::memcpy(&origin, summary + 60, sizeof origin);
    EXPECT_EQ(origin, 256u);

    // The dotted text in the JSON comes back as four bytes in the order written.
    const uint8_t expectedIpv4[4] = {169, 254, 0, 2};
    uint8_t ipv4[4] = {};
    ASSERT_EQ(KIX_Get(KIX_NODE_net_tcpip_instances_vNics_v4_ipaddr, path({"defaultTcpipStack", "vmk1"}).get(), ipv4,
                      sizeof ipv4),
              TVK_OK);
    EXPECT_EQ(std::memcmp(ipv4, expectedIpv4, 4), 0);

    char dmi[401];
    // Filled with 0x55 beforehand; the SKU text lands NUL-terminated at offset 273, and byte 0
    // reads zero, so fields not in the JSON are cleared.
    std::memset(dmi, 0x55, sizeof dmi);
    ASSERT_EQ(KIX_Get(KIX_NODE_hardware_bios_dmiInfo, nullptr, dmi, sizeof dmi), TVK_OK);
    EXPECT_STREQ(dmi + 273, "3ABC");
    EXPECT_EQ(dmi[0], 0);
    // 400 bytes, one short of the 401 above, is refused with TVK_LIMIT_EXCEEDED.
    EXPECT_EQ(KIX_Get(KIX_NODE_hardware_bios_dmiInfo, nullptr, dmi, 400), TVK_LIMIT_EXCEEDED);

    // A path of the wrong depth is refused rather than guessed at.
    EXPECT_EQ(KIX_Get(KIX_NODE_net_tcpip_instances_vNics_portgroup, path({"vmk1"}).get(), dmi, 128), TVK_BAD_PARAM);
}

TEST(KixStandIn, TpmDriverAnswersNvReadsThroughSet)
{
    const auto host = SimulatedHost::fromJson(kHost);
    List input(KIX_ParamListCreate(KIX_PARAM_LIST_INPUT, 1));
    // The index's 32-bit pattern is passed as a signed 32-bit value widened to int64, so it
    // arrives sign-extended.
    ASSERT_EQ(KIX_ParamListAddInt(input.get(), int64_t{static_cast<int32_t>(0x85F57864u)}), TVK_OK);
    uint8_t record[516];
    ASSERT_EQ(KIX_Set(5006, path({"tpmdriver"}).get(), input.get(), record, sizeof record), TVK_OK);
    uint32_t length;
    // The record starts with a 4-byte length; the hex text "00ff41" gives 3, followed by the bytes
    // 0x00, 0xFF, 0x41.
    std::memcpy(&length, record, sizeof length);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(record[4], 0x00);
    EXPECT_EQ(record[5], 0xFF);
    EXPECT_EQ(record[6], 0x41);

    // Constructing noTpm unsets the variable while host still lives, so this read sees no TPM;
    // host's temporary file is still removed when it goes out of scope.
    const auto noTpm = SimulatedHost::empty();
    EXPECT_EQ(KIX_Set(5006, path({"tpmdriver"}).get(), input.get(), record, sizeof record), 0xBAD00EAu);
}

TEST(KixStandIn, EmptyTreeWithoutAHostDescription)
{
    const auto host = SimulatedHost::empty();
    TVK_ReturnStatus status;
    // Without a description, enumerating the root is an empty list with TVK_OK, but a named
    // instance is TVK_NOT_FOUND.
    EXPECT_TRUE(enumerate(KIX_NODE_net_pNics, path({}).get(), status).empty());
    EXPECT_EQ(status, TVK_OK);
    uint8_t capability;
    EXPECT_EQ(KIX_Get(KIX_NODE_net_pNics_hwCapabilities_CAP_BMC_NIC, path({"vmnic0"}).get(), &capability, 1),
              TVK_NOT_FOUND);
    char date[21];
    const char *own = nullptr;
    // With no description the signature check passes.
    EXPECT_EQ(KIX_CheckSig(date, sizeof date, &own), TVK_OK);
}

TEST(KixStandIn, SignatureMismatchReportsBothBuildDates)
{
    const auto host = SimulatedHost::fromJson(
        R"({"signature": {"match": false, "kernelBuildDate": "Mar  3 2031 04:05:06 and more",
                          "libraryBuildDate": "Jan  1 2030 00:00:00"}})");
    char date[21];
    const char *own = nullptr;
    // On a mismatch the kernel's build text is copied into date and own points at the library's.
    EXPECT_EQ(KIX_CheckSig(date, sizeof date, &own), TVK_SIGNATURE_MISMATCH);
    // All 21 bytes are compared: the copy is cut to the buffer, ends with a space and carries no
    // terminator.
    EXPECT_EQ(std::string(date, sizeof date), std::string("Mar  3 2031 04:05:06 ", 21));
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own, "Jan  1 2030 00:00:00");
}

TEST(KixStandIn, ParamListsKeepTheirCapacityAndOrder)
{
    // Capacity 2: the third add is refused with TVK_LIMIT_EXCEEDED and the used count stays 2.
    List list(KIX_ParamListCreate(KIX_PARAM_LIST_INSTANCE, 2));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(KIX_ParamListAddString(list.get(), "a"), TVK_OK);
    EXPECT_EQ(KIX_ParamListAddInt(list.get(), -5), TVK_OK);
    EXPECT_EQ(KIX_ParamListAddString(list.get(), "c"), TVK_LIMIT_EXCEEDED);
    EXPECT_EQ(KIX_ParamListUsedCount(list.get()), 2);
    EXPECT_STREQ(KIX_ParamGetString(KIX_ParamListGetParam(list.get(), 0)), "a");
    // An int parameter has no string form, so it reads as null.
    EXPECT_EQ(KIX_ParamGetString(KIX_ParamListGetParam(list.get(), 1)), nullptr);
    // Removing the last parameter frees a slot, so the next add succeeds and takes index 1.
    KIX_ParamListRemoveLastParam(list.get());
    EXPECT_EQ(KIX_ParamListAddString(list.get(), "c"), TVK_OK);
    EXPECT_STREQ(KIX_ParamGetString(KIX_ParamListGetParam(list.get(), 1)), "c");
    // An index past the used count gives null.
    EXPECT_EQ(KIX_ParamListGetParam(list.get(), 2), nullptr);
    // 7 is not an accepted list kind, so creation returns null.
    EXPECT_EQ(KIX_ParamListCreate(7, 1), nullptr);
}
