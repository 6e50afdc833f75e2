// SPDX-License-Identifier: Apache-2.0
// The kept service root never hides a change of the BMC: the simulated BMC
// changes behind the library's back (through the control interface directly,
// which leaves the kept root alone), and the next read sees each change.
#include <jansson.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine_fixture.h"

namespace redfish_engine_test {
namespace {

using ServiceRootChanges = EngineTest;

int rootReads(testing_support::BmcSimulator &bmc)
{
    int count = 0;
    for (const auto &request : bmc.requests()) {
        count += request.method == "GET" && request.path == "/redfish/v1/" ? 1 : 0;
    }
    return count;
}

// Changes the BMC without telling the library, as a firmware update would.
void putBehindTheLibrary(testing_support::BmcSimulator &bmc, const std::string &uri, const std::string &json)
{
    bmc.control("PUT", "/_sim/resource?path=" + uri, json);
    ASSERT_EQ(bmc.lastStatus(), 200) << uri;
}

void changeRootBehindTheLibrary(testing_support::BmcSimulator &bmc, const char *member, json_t *value)
{
    json_t *root = json_loads(bmc.resource("/redfish/v1").c_str(), 0, nullptr);
    ASSERT_NE(root, nullptr);
    json_object_set_new(root, member, value);
    char *text = json_dumps(root, 0);
    putBehindTheLibrary(bmc, "/redfish/v1", text);
    std::free(text);
    json_decref(root);
}

json_t *link(const char *uri) { return json_pack("{s:s}", "@odata.id", uri); }

std::string vendorName()
{
    char vendor[64] = {};
    Quarnlib_RedfishBmcVendorNameGet(vendor);
    return vendor;
}

std::string jobState(const char *id)
{
    char status[64] = {}, state[64] = {}, message[256] = {};
    if (Quarnlib_RedfishGetTaskStatusDell(id, status, state, message) != 0) {
        return "";
    }
    return state;
}

TEST_F(ServiceRootChanges, EachChangeIsSeenByTheNextRead)
{
    struct Case {
        const char *name;
        std::function<void()> change;
        std::function<std::string()> read;
        std::string before, after;
    };
    const Case cases[] = {
        {"a new link in the root",
         [] {
             putBehindTheLibrary(*simulator, "/redfish/v1/Fabrics",
                                 R"({"@odata.id": "/redfish/v1/Fabrics", "Id": "Fabrics", "Members": []})");
             changeRootBehindTheLibrary(*simulator, "Fabrics", link("/redfish/v1/Fabrics"));
         },
         [] { return passthru("/Fabrics").find("\"Id\": \"Fabrics\"") != std::string::npos ? "read" : ""; }, "",
         "read"},
        {"another Vendor", [] { changeRootBehindTheLibrary(*simulator, "Vendor", json_string("Contoso Next")); },
         vendorName, "Contoso", "Contoso Next"},
        {"a job service",
         [] {
             putBehindTheLibrary(*simulator, "/redfish/v1/JobService",
                                 R"({"@odata.id": "/redfish/v1/JobService", "Id": "JobService",
                                     "Jobs": {"@odata.id": "/redfish/v1/JobService/Jobs"}})");
             putBehindTheLibrary(*simulator, "/redfish/v1/JobService/Jobs",
                                 R"({"@odata.id": "/redfish/v1/JobService/Jobs",
                                     "Members": [{"@odata.id": "/redfish/v1/JobService/Jobs/JID_1"}]})");
             putBehindTheLibrary(*simulator, "/redfish/v1/JobService/Jobs/JID_1",
                                 R"({"@odata.id": "/redfish/v1/JobService/Jobs/JID_1", "Id": "JID_1",
                                     "JobState": "Completed", "JobStatus": "OK"})");
             changeRootBehindTheLibrary(*simulator, "JobService", link("/redfish/v1/JobService"));
         },
         [] { return jobState("JID_1"); }, "", "Completed"},
    };
    ASSERT_NE(passthru("/Systems"), "");  // the root is kept from here on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(), c.before);
        c.change();
        EXPECT_EQ(c.read(), c.after);
    }
    // The common read still takes the kept root.
    simulator->clearRequests();
    EXPECT_NE(passthru("/Systems[0]"), "");
    EXPECT_EQ(rootReads(*simulator), 0);
}

// A BMC that does not answer or refuses the credentials may come back with
// another root; one that answers an error keeps it.
TEST_F(ServiceRootChanges, AFailedExchangeDropsTheRootAnErrorDoesNot)
{
    struct Case {
        const char *fault;
        int rootReadsAfter;
    };
    const Case cases[] = {
        {R"({"method": "GET", "path": "/redfish/v1/Systems", "drop": true})", 1},
        {R"({"method": "GET", "path": "/redfish/v1/Systems", "status": 401})", 1},
        {R"({"method": "GET", "path": "/redfish/v1/Systems", "status": 500})", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_NE(passthru("/Systems"), "");
        simulator->control("POST", "/_sim/faults", c.fault);  // leaves the kept root alone
        QuarnStatus status = 0;
        passthru("/Systems", &status);
        EXPECT_EQ(status, 1u);
        simulator->control("DELETE", "/_sim/faults");
        simulator->clearRequests();
        EXPECT_NE(passthru("/Chassis"), "");
        EXPECT_EQ(rootReads(*simulator), c.rootReadsAfter);
    }
}

}  // namespace
}  // namespace redfish_engine_test
