// SPDX-License-Identifier: Apache-2.0
// Collections read with their members in one answer, and members found by Id
// with a filter, where the BMC's root offers that: as few requests as the BMC
// allows, the same payloads and records as plain reads, and a form the BMC
// refused not asked again until its root is forgotten. Against the simulator
// in each BMC's query profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "redfish/client/client.h"
#include "redfish/client/outcome.h"
#include "redfish/client/payload.h"
#include "redfish/client/read_ahead.h"
#include "redfish/client/root_cache.h"
#include "support/bmc_simulator.h"
#include "support/client_read.h"
#include "support/scoped_vendor_spec.h"
#include "zezodovo.h"

using redfish::PayloadPtr;
using testing_support::BmcSimulator;
using testing_support::RecordedRequest;

namespace {

constexpr const char *kAllProfiles[] = {"contoso", "dell",       "hpe",          "lenovo",
                                        "fujitsu", "opensource", "opensource-full", "none"};

bool expandsCollections(const std::string &profile) { return profile != "opensource" && profile != "none"; }

using Read = testing_support::ClientRead;

// What a member read gives: the payload and the record it leaves.
struct MemberRead {
    PayloadPtr payload;
    redfish::ExchangeRecord record;
};

void expectSameJson(const PayloadPtr &plain, const PayloadPtr &read, const std::string &what)
{
    ASSERT_TRUE(plain && read) << what;
    EXPECT_TRUE(json_equal(plain->json, read->json)) << what;
}

void expectSameRecord(const redfish::ExchangeRecord &plain, const redfish::ExchangeRecord &read,
                      const std::string &what)
{
    EXPECT_EQ(plain.result, read.result) << what;
    EXPECT_EQ(plain.httpStatus, read.httpStatus) << what;
    EXPECT_EQ(plain.reason, read.reason) << what;
    EXPECT_EQ(plain.message, read.message) << what;
}

size_t countWithQuery(const std::vector<RecordedRequest> &requests, const std::string &option)
{
    size_t count = 0;
    for (const auto &request : requests) {
        count += request.query.find(option) != std::string::npos ? 1 : 0;
    }
    return count;
}

class CollectionQueries : public ::testing::Test {
protected:
    static void SetUpTestSuite() { simulator = new BmcSimulator(); }
    static void TearDownTestSuite()
    {
        delete simulator;
        simulator = nullptr;
    }
    void SetUp() override
    {
        simulator->reset();
        redfish::forgetAllRootsForTesting();
        owned = redfish::makeService(simulator->url().c_str(), nullptr, nullptr);
        service = owned.get();
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override
    {
        owned.reset();
        redfish::forgetAllRootsForTesting();
    }

    // The profile in use, its root read and kept, the request log empty.
    void useProfile(const std::string &profile)
    {
        simulator->configure(R"({"query_profile": ")" + profile + R"("})");
        redfish::forgetServiceRoot(*service);
        ASSERT_TRUE(path("/").success);
        simulator->clearRequests();
    }

    // Changes the BMC behind the kept root's back.
    static void keepingTheRoot(const std::string &config) { simulator->control("POST", "/_sim/config", config); }

    Read path(const char *text)
    {
        Read read;
        const auto steps = redfish::parsePath(text);
        EXPECT_TRUE(steps) << text;
        if (steps) {
            read.take(redfish::read(*service, *steps));
        }
        return read;
    }

    Read collection(const char *text, redfish::ReadAhead &ahead)
    {
        Read read;
        const auto steps = redfish::parsePath(text);
        EXPECT_TRUE(steps) << text;
        if (steps) {
            read.take(redfish::readCollection(*service, *steps, ahead));
        }
        return read;
    }

    static std::vector<MemberRead> members(const Read &collection)
    {
        std::vector<MemberRead> read;
        const size_t size = redfish::getCollectionSize(collection.payload.get());
        for (size_t index = 0; index < size; ++index) {
            redfish::Outcome member = redfish::readMember(*collection.payload, index);
            read.push_back({member.success ? std::move(member.payload) : nullptr, std::move(member.exchange)});
        }
        return read;
    }

    // The collection and its members as plain reads give them.
    struct Plain {
        Read collection;
        std::vector<MemberRead> members;
    };
    Plain plainRead(const char *text)
    {
        Plain plain{path(text), {}};
        plain.members = members(plain.collection);
        return plain;
    }

    void expectSameAsPlain(const Plain &plain, const Read &collection, const std::vector<MemberRead> &read,
                           const std::string &what)
    {
        EXPECT_EQ(plain.collection.success, collection.success) << what;
        EXPECT_EQ(plain.collection.status, collection.status) << what;
        expectSameJson(plain.collection.payload, collection.payload, what + " collection");
        expectSameRecord(plain.collection.record, collection.record, what + " collection");
        ASSERT_EQ(plain.members.size(), read.size()) << what;
        for (size_t i = 0; i < read.size(); ++i) {
            expectSameJson(plain.members[i].payload, read[i].payload, what + " member " + std::to_string(i));
            expectSameRecord(plain.members[i].record, read[i].record, what + " member " + std::to_string(i));
        }
    }

    // Members whose URIs do not end with their ids: "/Systems/node-a" is "A1".
    void addUnnamedMembers()
    {
        simulator->setResource("/redfish/v1/Systems/node-a",
                               R"({"@odata.id": "/redfish/v1/Systems/node-a", "@odata.type": "#ComputerSystem.v1_20_0.ComputerSystem",
                                   "Id": "A1", "Name": "first node"})");
        simulator->setResource("/redfish/v1/Systems/node-b",
                               R"({"@odata.id": "/redfish/v1/Systems/node-b", "@odata.type": "#ComputerSystem.v1_20_0.ComputerSystem",
                                   "Id": "A2", "Name": "second node"})");
    }

    static BmcSimulator *simulator;
    redfish::ServicePtr owned;
    redfish::Service *service = nullptr;
};

BmcSimulator *CollectionQueries::simulator = nullptr;

}  // namespace

TEST_F(CollectionQueries, MembersComeWithTheCollectionWhereTheBmcExpandsIt)
{
    for (const char *profile : kAllProfiles) {
        useProfile(profile);
        const Plain plain = plainRead("/Systems");
        const size_t size = plain.members.size();
        ASSERT_GE(size, 3u) << profile;
        simulator->clearRequests();

        redfish::ReadAhead ahead(*service);
        const Read read = collection("/Systems", ahead);
        const std::vector<MemberRead> memberReads = members(read);
        const auto requests = simulator->requests();
        EXPECT_EQ(requests.size(), expandsCollections(profile) ? 1u : 1u + size) << profile;
        EXPECT_EQ(countWithQuery(requests, "$expand"), expandsCollections(profile) ? 1u : 0u) << profile;
        expectSameAsPlain(plain, read, memberReads, profile);
    }
}

TEST_F(CollectionQueries, EachPageOfAPagedCollectionComesExpanded)
{
    simulator->configure(R"({"page_size": 2})");
    useProfile("contoso");
    const Plain plain = plainRead("/Systems");
    ASSERT_EQ(plain.members.size(), 3u);
    simulator->clearRequests();

    redfish::ReadAhead ahead(*service);
    const Read read = collection("/Systems", ahead);
    const std::vector<MemberRead> memberReads = members(read);
    const auto requests = simulator->requests();
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(countWithQuery(requests, "$expand"), 2u);
    expectSameAsPlain(plain, read, memberReads, "paged");
}

TEST_F(CollectionQueries, ARefusedExpansionFallsBackAndIsNotAskedAgainUntilTheRootIsForgotten)
{
    struct Case {
        const char *name;
        const char *profile;  // in use once the root is kept: the root still offers expansion
        bool answerIsThePlainCollection;  // the query was ignored, not refused
    };
    const Case cases[] = {
        {"refused with 400", "opensource", false},
        {"ignored: an unexpanded 200", "none", true},
    };
    for (const Case &c : cases) {
        useProfile("contoso");
        const Plain plain = plainRead("/Systems");
        keepingTheRoot(std::string(R"({"query_profile": ")") + c.profile + R"("})");
        // The root offers "." and "*": each is asked once, then neither.
        const char *asked[] = {"$expand=.($levels=1)", "$expand=*($levels=1)", nullptr};
        for (const char *query : asked) {
            simulator->clearRequests();
            redfish::ReadAhead ahead(*service);
            const Read read = collection("/Systems", ahead);
            const std::vector<MemberRead> memberReads = members(read);
            const auto requests = simulator->requests();
            const size_t plainRequests = 1 + plain.members.size();
            const size_t extra = query != nullptr && !c.answerIsThePlainCollection ? 1 : 0;
            ASSERT_EQ(requests.size(), plainRequests + extra) << c.name;
            EXPECT_EQ(countWithQuery(requests, "$expand"), query != nullptr ? 1u : 0u) << c.name;
            if (query != nullptr) {
                EXPECT_EQ(requests[0].query, query) << c.name;
            }
            expectSameAsPlain(plain, read, memberReads, c.name);
        }
        simulator->configure(R"({"query_profile": "contoso"})");
        redfish::forgetServiceRoot(*service);
        simulator->clearRequests();
        redfish::ReadAhead ahead(*service);
        const Read read = collection("/Systems", ahead);
        EXPECT_TRUE(read.success) << c.name;
        EXPECT_EQ(simulator->requests().size(), 2u) << c.name << ": the root, then the expanded collection";
    }
}

TEST_F(CollectionQueries, AMemberByIdComesThroughAFilterOrTheExpandedCollection)
{
    struct Case {
        const char *profile;
        size_t requests;  // after the kept root, for the collection and the member
    };
    // Plain: the collection, then each member until the match (the fifth).
    // A filter with the members whole, or the collection expanded: one answer.
    const Case cases[] = {
        {"contoso", 1},
        {"dell", 1},
        {"hpe", 1},
        {"lenovo", 1},
        {"fujitsu", 1},  // no filter: the expanded collection
        {"opensource", 6},
        {"opensource-full", 1},
        {"none", 6},
    };
    addUnnamedMembers();
    useProfile("none");
    const Read plainFound = path("/Systems[Id=A2]");
    ASSERT_TRUE(plainFound.success);
    const Read plainMissing = path("/Systems[Id=A3]");
    ASSERT_FALSE(plainMissing.success);
    EXPECT_EQ(plainMissing.record.result, redfish::ExchangeResult::NotResolved);
    for (const Case &c : cases) {
        useProfile(c.profile);
        const Read found = path("/Systems[Id=A2]");
        EXPECT_EQ(simulator->requests().size(), c.requests) << c.profile;
        EXPECT_EQ(found.status, plainFound.status) << c.profile;
        expectSameJson(plainFound.payload, found.payload, c.profile);
        expectSameRecord(plainFound.record, found.record, c.profile);

        const Read missing = path("/Systems[Id=A3]");
        EXPECT_FALSE(missing.success) << c.profile;
        EXPECT_EQ(missing.status, plainMissing.status) << c.profile;
        expectSameRecord(plainMissing.record, missing.record, c.profile);
    }
}

TEST_F(CollectionQueries, AFilterTheBmcIgnoresOrRefusesIsNotAskedAgain)
{
    struct Search {
        size_t filters, expansions, requests;
    };
    struct Case {
        const char *profile;  // what the BMC serves now, under the kept root that offers everything
        std::vector<Search> searches;
    };
    const Case cases[] = {
        {"none",
         {
             // The filter with its members whole (ignored), its first member,
             // then the collection with "$expand=." (ignored, so it is the
             // plain one) and the other members in order.
             {1, 2, 7},
             {0, 1, 6},  // the collection with "$expand=*" (ignored), every member in order
             {0, 0, 6},  // nothing asked: plain reads
         }},
        {"opensource",
         {
             // 400 to the filter with members whole, to the filter alone and
             // to "$expand=.", then the plain collection and every member.
             {2, 2, 9},
             {0, 1, 7},  // "$expand=*" refused as well
             {0, 0, 6},
         }},
    };
    addUnnamedMembers();
    for (const Case &c : cases) {
        useProfile("contoso");
        const Read plain = path("/Systems[Id=A2]");
        ASSERT_TRUE(plain.success);
        keepingTheRoot(std::string(R"({"query_profile": ")") + c.profile + "\"}");
        for (const Search &search : c.searches) {
            simulator->clearRequests();
            const Read found = path("/Systems[Id=A2]");
            expectSameJson(plain.payload, found.payload, c.profile);
            const auto requests = simulator->requests();
            EXPECT_EQ(countWithQuery(requests, "$filter"), search.filters) << c.profile;
            EXPECT_EQ(countWithQuery(requests, "$expand"), search.expansions) << c.profile;
            EXPECT_EQ(requests.size(), search.requests) << c.profile;
        }
    }
}

TEST_F(CollectionQueries, AnAccountSearchReadsTheAccountsInOneRequestWhereTheBmcExpands)
{
    testing_support::ScopedVendorSpec spec;
    testing_support::ScopedVendorSpec::set(spec->serverUrl, simulator->url().c_str());
    for (const char *profile : kAllProfiles) {
        useProfile(profile);
        char accountId[QUARN_NAME_SIZE] = "";
        ASSERT_EQ(Quarnlib_RedfishBmcGetAccountId("operator", accountId), 0u) << profile;
        EXPECT_STREQ(accountId, "2") << profile;
        // The root of the search's own service first. Plain: the collection,
        // then the accounts in order until "operator", the second.
        EXPECT_EQ(simulator->requests().size(), expandsCollections(profile) ? 2u : 4u) << profile;
    }
}

TEST_F(CollectionQueries, AnExpandedReadTheBmcFailsIsReadPlainlyAtOnce)
{
    struct Case {
        int status;
        bool expandsNext;  // a busy BMC may expand again; a failing one is read plainly
    };
    for (const Case c : {Case{503, true}, Case{500, false}}) {
        const std::string name = std::to_string(c.status);
        useProfile("contoso");
        const Plain plain = plainRead("/Systems");
        simulator->control("POST", "/_sim/faults",
                           R"({"method": "GET", "path": "/redfish/v1/Systems", "status": )" + name + R"(, "times": 1})");
        simulator->clearRequests();
        {
            redfish::ReadAhead ahead(*service);
            const Read read = collection("/Systems", ahead);
            expectSameAsPlain(plain, read, members(read), name);
        }
        const auto requests = simulator->requests();
        ASSERT_GE(requests.size(), 2u) << name;
        EXPECT_EQ(requests[0].query, "$expand=.($levels=1)") << name;
        EXPECT_EQ(requests[1].path, "/redfish/v1/Systems") << name;
        EXPECT_EQ(requests[1].query, "") << name;

        simulator->clearRequests();
        redfish::ReadAhead ahead(*service);
        EXPECT_TRUE(collection("/Systems", ahead).success) << name;
        EXPECT_EQ(countWithQuery(simulator->requests(), "$expand"), c.expandsNext ? 1u : 0u) << name;
    }
}

TEST_F(CollectionQueries, AMemberTheBmcCannotReadInsideTheAnswerFailsOnItsOwn)
{
    const char *fault = R"({"method": "GET", "path": "/redfish/v1/Systems/dpu0", "status": 500})";
    useProfile("contoso");
    simulator->control("POST", "/_sim/faults", fault);
    const Plain plain = plainRead("/Systems");
    ASSERT_FALSE(plain.members[1].payload);

    // Its error stands beside its link: the member is read on its own.
    simulator->clearRequests();
    {
        redfish::ReadAhead ahead(*service);
        const Read read = collection("/Systems", ahead);
        const std::vector<MemberRead> memberReads = members(read);
        EXPECT_EQ(simulator->requests().size(), 2u);
        EXPECT_FALSE(memberReads[1].payload);
        expectSameRecord(plain.members[1].record, memberReads[1].record, "failed member");
        for (size_t i : {0u, 2u}) {
            expectSameJson(plain.members[i].payload, memberReads[i].payload, "member " + std::to_string(i));
        }
    }

    // The whole answer fails with the member's status: the collection is
    // read plainly at once, and so is the next.
    keepingTheRoot(R"({"query_profile": "dell"})");
    simulator->clearRequests();
    redfish::ReadAhead ahead(*service);
    EXPECT_TRUE(collection("/Systems", ahead).success);
    const Read read = collection("/Systems", ahead);
    const std::vector<MemberRead> memberReads = members(read);
    const auto requests = simulator->requests();
    EXPECT_EQ(countWithQuery(requests, "$expand"), 1u);
    EXPECT_EQ(requests.size(), 3u + plain.members.size());
    ASSERT_EQ(memberReads.size(), plain.members.size());
    EXPECT_FALSE(memberReads[1].payload);
    expectSameRecord(plain.members[1].record, memberReads[1].record, "failed member, plain");
}
