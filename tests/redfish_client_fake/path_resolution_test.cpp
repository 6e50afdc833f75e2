// SPDX-License-Identifier: Apache-2.0
// Paths resolved from the service root by following links: names, indexes,
// "[Id=x]" (asked of the BMC with a filter where its root offers one), nested
// names with dots, and each failure with the step and the reason in the record.
#include <string>
#include <vector>

#include "fake_bmc.h"
#include "redfish/client/query_negotiation.h"

namespace redfish_fake_test {
namespace {

using redfish::ExchangeResult;
using testing_support::httpAnswer;
using testing_support::noAnswer;

class PathResolution : public FakeBmc {};

struct Resolves {
    const char *path;
    const char *payload;  // the caller's payload, keys sorted
};

TEST_F(PathResolution, ResolvesNamesIndexesIdsAndDots)
{
    const Resolves cases[] = {
        {"/Systems[2]/Id", R"({"Id":"dpu1"})"},
        {"/Systems[Id=dpu0]/Model", R"({"Model":"Contoso SmartNIC 200"})"},
        {"/Systems[0]/Status.Health", R"({"Status.Health":"OK"})"},
        {"/Systems[0]/Status/Health", R"({"Health":"OK"})"},
        {"/Systems[0]/Links/Chassis[0]/Id", R"({"Id":"1"})"},
        {"/Systems[Id=1]/BootProgress", R"({"LastState":"OSRunning"})"},
        {"/AccountService/Accounts[Id=2]/Id", R"({"Id":"2"})"},
    };
    for (const Resolves &c : cases) {
        SCOPED_TRACE(c.path);
        const Read got = read(c.path);
        EXPECT_TRUE(got.success);
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(got.text(), c.payload);
    }
}

struct DoesNotResolve {
    const char *path;
    const char *reason;  // the record's, for a step that did not resolve
};

TEST_F(PathResolution, AStepThatDoesNotResolveIsNamedInTheRecord)
{
    const DoesNotResolve cases[] = {
        {"/Systems[3]", "index 3 is past the 3 members of /redfish/v1/Systems"},
        {"/Systems[Id=nope]", R"(no member with Id "nope" among 3 members of /redfish/v1/Systems)"},
        {"/Systems[0]/Nope", R"(no property "Nope" in /redfish/v1/Systems/1)"},
        {"/Systems[0]/Id/More", R"(no property "More" in /redfish/v1/Systems/1#/Id: a string, not an object)"},
        {"/Systems[0]/Status.Nope", R"(no property "Nope" in /redfish/v1/Systems/1#/Status)"},
        {"/Systems[0]/PowerState[0]", "no index 0 in /redfish/v1/Systems/1#/PowerState: a string, not a collection or an array"},
    };
    for (const DoesNotResolve &c : cases) {
        SCOPED_TRACE(c.path);
        const Read got = read(c.path);
        EXPECT_FALSE(got.success);
        EXPECT_EQ(got.status, 200);  // the last answered status
        EXPECT_EQ(got.record.result, ExchangeResult::NotResolved);
        EXPECT_EQ(got.record.httpStatus, 200u);
        EXPECT_EQ(got.record.reason, c.reason);
    }
}

TEST_F(PathResolution, AFailedReadOnTheWayIsTheRecordItself)
{
    transport->setResource("/redfish/v1/Systems/dpu1", "");
    Read got = read("/Systems[2]");
    EXPECT_FALSE(got.success);
    EXPECT_EQ(got.status, 404);
    EXPECT_EQ(got.record.result, ExchangeResult::Answered);
    EXPECT_EQ(got.record.httpStatus, 404u);
    EXPECT_EQ(got.record.message, "no such resource");

    transport->script("GET", "/redfish/v1/Systems/1", {noAnswer(ExchangeResult::TimedOut, "timed out after 60 s")});
    got = read("/Systems[0]/Id");
    EXPECT_FALSE(got.success);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.record.result, ExchangeResult::TimedOut);
    EXPECT_EQ(got.record.reason, "timed out after 60 s");
}

TEST_F(PathResolution, AMemberByIdComesInOneFilteredRead)
{
    // The BMC filters and expands: the member comes whole in the one answer.
    const std::string filtered = "/redfish/v1/Systems?" + redfish::idFilterQuery("dpu1") + "&$expand=.($levels=1)";
    EXPECT_EQ(read("/Systems[Id=dpu1]/Id").text(), R"({"Id":"dpu1"})");
    EXPECT_EQ(askedAfterRoot(), std::vector<std::string>{"GET " + filtered});
}

TEST_F(PathResolution, ARefusedFilterFallsBackToTheCollection)
{
    // Both forms of the filter refused: the collection is read, its members whole.
    const std::string filter = "/redfish/v1/Systems?" + redfish::idFilterQuery("dpu1");
    const std::string expanded = "$expand=.($levels=1)";
    for (const std::string &target : {filter + "&" + expanded, filter}) {
        transport->script("GET", target, {httpAnswer(400, R"({"error": {"message": "no"}})")});
    }
    const Read got = read("/Systems[Id=dpu1]/Id");
    EXPECT_TRUE(got.success);
    EXPECT_EQ(got.text(), R"({"Id":"dpu1"})");
    EXPECT_EQ(askedAfterRoot(), (std::vector<std::string>{"GET " + filter + "&" + expanded, "GET " + filter,
                                                          "GET /redfish/v1/Systems?" + expanded}));

    // Refusals are kept with the root: the next search asks none of them again.
    freshBmc();
    EXPECT_EQ(read("/Systems[Id=dpu0]/Id").text(), R"({"Id":"dpu0"})");
    EXPECT_EQ(transport->asked(), std::vector<std::string>{"GET /redfish/v1/Systems?" + expanded});
}

}  // namespace
}  // namespace redfish_fake_test
