// SPDX-License-Identifier: Apache-2.0
// What a DPU inventory costs a slow BMC: the requests it makes, and how many
// of them wait for one another (the root, the systems collection with or
// without its members, then each level of the DPUs' links, four reads at a time).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dpu_bmc.h"

using dpu_test::DpuBmcTest;
using dpu_test::Vendor;
using testing_support::BmcSimulator;
using testing_support::FastClock;
using testing_support::RecordedRequest;

namespace {

// Long enough that requests sent one after another never overlap, and that
// the handshakes of connections opened for requests sent together end first,
// even on a loaded machine.
constexpr int kLatencyMs = 300;

struct RoundTrips {
    const char *name;
    Vendor vendor;
    const char *profile;  // the simulator's query profile
    unsigned capacity;    // records of the array call; 0: Quarnlib_GetDPUsInfo
    size_t requests;      // every GET, the root's included
    size_t depthAfterRoot;
    std::function<void(BmcSimulator &)> prepare;
};

// Expanding profiles answer the members with the collection; "none" makes the
// members one more level. Each level of links past four reads costs one more.
const RoundTrips kRoundTrips[] = {
    // root, systems; then 2 PCI device lists and 2 chassis; then 2 PCI devices.
    {"contoso_expanded", dpu_test::kContoso, "contoso", 0, 8, 3, nullptr},
    {"contoso_one_by_one", dpu_test::kContoso, "none", 0, 11, 4, nullptr},
    {"contoso_array", dpu_test::kContoso, "contoso", 8, 8, 3, nullptr},
    // Everything in the systems' OEM object.
    {"dell_expanded", dpu_test::kDell, "dell", 0, 2, 1, nullptr},
    {"dell_one_by_one", dpu_test::kDell, "none", 0, 5, 2, nullptr},
    {"dell_array", dpu_test::kDell, "dell", 8, 2, 1, nullptr},
    {"hpe_expanded", dpu_test::kHpe, "hpe", 0, 8, 3, nullptr},
    {"hpe_array_one_by_one", dpu_test::kHpe, "none", 8, 11, 4, nullptr},
    // Three DPUs: the list's two are filled, the third only judged.
    {"lenovo_list", dpu_test::kLenovo, "lenovo", 0, 8, 3, nullptr},
    // The array fills all three: six reads at the first level of links.
    {"lenovo_array", dpu_test::kLenovo, "lenovo", 8, 11, 4, nullptr},
    {"fujitsu_list", dpu_test::kFujitsu, "fujitsu", 0, 8, 3, nullptr},
    {"fujitsu_array_one_by_one", dpu_test::kFujitsu, "none", 8, 15, 5, nullptr},
    // dpu0's device, its function list and its function: one level more.
    {"standard_places", dpu_test::kContoso, "contoso", 8, 9, 4, dpu_test::standardPlacesOnly},
};

void PrintTo(const RoundTrips &row, std::ostream *out) { *out << row.name; }

struct Listing {
    QuarnStatus status = 0;
    std::vector<DpuInfo> records;
};

Listing listDpus(unsigned capacity)
{
    Listing listing;
    if (capacity == 0) {
        auto list = std::make_unique<DpuInfoList>();
        std::memset(list.get(), 0, sizeof *list);
        listing.status = Quarnlib_GetDPUsInfo(list.get());
        listing.records.assign(list->dpus, list->dpus + list->count);
        return listing;
    }
    listing.records.assign(capacity, DpuInfo{});
    unsigned found = 0;
    listing.status = Quarnlib_GetDPUsInfoArray(listing.records.data(), capacity, &found);
    listing.records.resize(std::min(found, capacity));
    return listing;
}

bool sameRecords(const std::vector<DpuInfo> &a, const std::vector<DpuInfo> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(DpuInfo)) == 0;
}

// The requests as the simulator logged them, with when each was read and
// answered (ms after the first was read) and its connection, for a failure message.
std::string listed(const std::vector<RecordedRequest> &requests)
{
    const double first = requests.empty() ? 0 : requests.front().started;
    std::string text;
    for (const RecordedRequest &request : requests) {
        char when[64];
        std::snprintf(when, sizeof when, "%6.0f..%6.0f ms ", (request.started - first) * 1000,
                      (request.answered - first) * 1000);
        text += "\n  " + std::string(when) + request.method + " " + request.path +
                (request.query.empty() ? "" : "?" + request.query) + "  from " + request.peer;
    }
    return text;
}

class InventoryRoundTrips : public DpuBmcTest, public ::testing::WithParamInterface<RoundTrips> {
protected:
    BmcSimulator &prepare(const char *profile, int latencyMs)
    {
        BmcSimulator &bmc = use(GetParam().vendor);
        if (GetParam().prepare) {
            GetParam().prepare(bmc);
        }
        bmc.configure(R"({"query_profile": ")" + std::string(profile) +
                      R"(", "latency_ms": )" + std::to_string(latencyMs) + "}");
        bmc.clearRequests();
        return bmc;
    }
};

TEST_P(InventoryRoundTrips, EachResourceOnceAndEachLevelTogether)
{
    const RoundTrips &expected = GetParam();
    // What the BMC answers one resource at a time: the records to match.
    prepare("none", 0);
    const Listing reference = listDpus(expected.capacity);
    ASSERT_EQ(reference.status, 0u) << log.joined();

    BmcSimulator &bmc = prepare(expected.profile, kLatencyMs);
    const Listing listing = listDpus(expected.capacity);
    EXPECT_EQ(listing.status, 0u) << log.joined();
    EXPECT_TRUE(sameRecords(listing.records, reference.records));

    const std::vector<RecordedRequest> requests = bmc.requests();
    const std::string sent = listed(requests);
    std::map<std::string, int> reads;
    for (const RecordedRequest &request : requests) {
        EXPECT_EQ(request.method, "GET");
        ++reads[request.path];
    }
    EXPECT_EQ(reads.count("/redfish/v1/") + reads.count("/redfish/v1"), 1u) << sent;
    for (const auto &[path, count] : reads) {
        EXPECT_EQ(count, 1) << path << " read again:" << sent;
    }
    EXPECT_EQ(requests.size(), expected.requests) << sent;
    EXPECT_EQ(testing_support::sequentialDepth(requests), 1 + expected.depthAfterRoot) << sent;
}

INSTANTIATE_TEST_SUITE_P(EachTreeAndProfile, InventoryRoundTrips, ::testing::ValuesIn(kRoundTrips),
                         [](const auto &info) { return std::string(info.param.name); });

class DmtfSmartNic : public DpuBmcTest {};

// DMTF's smart NIC serves no query options: the root, the systems, both
// members together, then the DPU's chassis.
TEST_F(DmtfSmartNic, ListedInFourRoundTrips)
{
    ZEZODOVO_MOCKUP_OR_SKIP(mockup, "public-smartnic");
    BmcSimulator &bmc = use(Vendor{mockup.c_str(), 0, "Oem/Contoso", "Contoso"});
    bmc.configure(R"({"latency_ms": )" + std::to_string(kLatencyMs) + "}");
    bmc.clearRequests();
    for (unsigned capacity : {0u, 1u}) {
        SCOPED_TRACE(capacity);
        const Listing listing = listDpus(capacity);
        EXPECT_EQ(listing.status, 0u) << log.joined();
        ASSERT_EQ(listing.records.size(), 1u);
        EXPECT_STREQ(listing.records[0].id, "Card1-SoC");
        EXPECT_EQ(listing.records[0].slot, 0) << "its chassis is in slot 0";
        const std::vector<RecordedRequest> requests = bmc.requests();
        // The root is kept from the first call to the second.
        EXPECT_EQ(requests.size(), capacity == 0 ? 5u : 4u) << listed(requests);
        EXPECT_EQ(testing_support::sequentialDepth(requests), capacity == 0 ? 4u : 3u) << listed(requests);
        bmc.clearRequests();
    }
}

class MembersJudgedFirst : public DpuBmcTest {};

// Failures are noted in collection order although every member is judged
// before the first DPU is filled.
TEST_F(MembersJudgedFirst, FailuresKeepTheOrderOfTheMembers)
{
    FastClock fast(dpu_test::kFastClock);
    BmcSimulator &bmc = use(dpu_test::kLenovo);
    bmc.configure(R"({"query_profile": "none"})");
    // Systems/2 is filled and left out; Systems/3 cannot be read at all.
    bmc.addFault(R"({"method": "GET", "path": "/redfish/v1/Chassis/Slot1", "status": 404})");
    bmc.addFault(R"({"method": "GET", "path": "/redfish/v1/Systems/3", "status": 500})");
    log.clear();
    const Listing listing = listDpus(8);
    EXPECT_EQ(listing.status, 1u);
    ASSERT_EQ(listing.records.size(), 1u);
    EXPECT_STREQ(listing.records[0].id, "4");

    DpuInfoFailure failures[2];
    ASSERT_EQ(Quarnlib_DPUsInfoFailuresGet(failures, 2), 2u);
    EXPECT_STREQ(failures[0].member, "/redfish/v1/Systems/2");
    EXPECT_EQ(std::string(failures[0].reason).rfind("chassis not read after 5 tries: HTTP 404", 0), 0u);
    EXPECT_STREQ(failures[1].member, "/redfish/v1/Systems/3");
    EXPECT_EQ(std::string(failures[1].reason).rfind("not readable: HTTP 500", 0), 0u);

    const std::string lines = log.joined();
    const size_t chassis = lines.find("Failed to get chassisPayload after 5 tries");
    const size_t leftOut = lines.find("Systems member /redfish/v1/Systems/2 left out");
    const size_t unreadable = lines.find("Systems member /redfish/v1/Systems/3 left out");
    ASSERT_NE(unreadable, std::string::npos) << lines;
    EXPECT_LT(chassis, leftOut) << lines;
    EXPECT_LT(leftOut, unreadable) << lines;
    EXPECT_EQ(sent(bmc, "GET", "/Chassis/Slot1").size(), 5u) << "each try asks the BMC";
}

}  // namespace
