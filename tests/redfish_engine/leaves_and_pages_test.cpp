// SPDX-License-Identifier: Apache-2.0
// Leaves of every JSON type, paged collections and the process-wide service root.
#include <jansson.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine_fixture.h"

namespace redfish_engine_test {
namespace {

using Leaves = EngineTest;
using Pages = EngineTest;
using ServiceRoot = EngineTest;

int countRequests(testing_support::BmcSimulator &bmc, const std::string &path)
{
    int count = 0;
    for (const auto &request : bmc.requests()) {
        count += request.method == "GET" && request.path == path ? 1 : 0;
    }
    return count;
}

TEST_F(Leaves, EveryTypeIsWrappedUnderItsName)
{
    std::string system = simulator->resource("/redfish/v1/Systems/1");
    json_t *json = json_loads(system.c_str(), 0, nullptr);
    ASSERT_NE(json, nullptr);
    json_object_set_new(json, "Nothing", json_null());
    json_object_set_new(json, "Ratio", json_real(2.5));
    char *text = json_dumps(json, 0);
    simulator->setResource("/redfish/v1/Systems/1", text);
    std::free(text);
    json_decref(json);

    struct Case {
        const char *path;
        const char *rendered;  // compact form of the pretty text
        const char *string;    // Quarnlib_RedfishGetValueString, nullptr for none
    };
    const Case cases[] = {
        {"/SessionService/SessionTimeout", R"({"SessionTimeout":1800})", nullptr},
        {"/AccountService/Accounts[0]/Enabled", R"({"Enabled":true})", nullptr},
        {"/Systems[0]/Nothing", R"({"Nothing":null})", nullptr},
        {"/Systems[0]/Ratio", R"({"Ratio":2.5})", nullptr},
        {"/Systems[0]/Id", R"({"Id":"1"})", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string pretty = passthru(c.path);
        std::string compact;
        for (char ch : pretty) {
            if (ch != ' ' && ch != '\n') {
                compact += ch;
            }
        }
        EXPECT_EQ(compact, c.rendered);
        char *value = Quarnlib_RedfishGetValueString(c.path);
        EXPECT_EQ(value != nullptr, c.string != nullptr);
        if (value != nullptr && c.string != nullptr) {
            EXPECT_STREQ(value, c.string);
        }
        std::free(value);
    }
    bool enabled = false;
    EXPECT_EQ(Quarnlib_RedfishGetValueBoolean("/AccountService/Accounts[0]/Enabled", &enabled), 0u);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(Quarnlib_RedfishGetValueBoolean("/SessionService/SessionTimeout", &enabled), 21u);
}

TEST_F(Pages, ATwoPageCollectionReadsWhole)
{
    simulator->configure(R"({"page_size": 2})");
    // dpu1 is the third member: on the second page.
    EXPECT_NE(passthru("/Systems[2]").find("\"Id\": \"dpu1\""), std::string::npos);
    EXPECT_NE(passthru("/Systems[Id=dpu1]").find("\"Id\": \"dpu1\""), std::string::npos);
    const std::string collection = passthru("/Systems");
    EXPECT_NE(collection.find("/redfish/v1/Systems/dpu1"), std::string::npos);
    EXPECT_EQ(collection.find("nextLink"), std::string::npos);

    // A walk of every member: the account search.
    simulator->configure(R"({"page_size": 1})");
    char accountId[64] = {};
    ASSERT_EQ(Quarnlib_RedfishBmcGetAccountId("operator", accountId), 0u);
    EXPECT_STREQ(accountId, "2");
}

TEST_F(Pages, ALoopOfPagesEnds)
{
    std::string systems = simulator->resource("/redfish/v1/Systems");
    json_t *json = json_loads(systems.c_str(), 0, nullptr);
    ASSERT_NE(json, nullptr);
    json_object_set_new(json, "Members@odata.nextLink", json_string("/redfish/v1/Systems"));
    char *text = json_dumps(json, 0);
    simulator->setResource("/redfish/v1/Systems", text);
    std::free(text);
    json_decref(json);
    simulator->clearRequests();
    EXPECT_NE(passthru("/Systems[0]"), "");
    EXPECT_LE(countRequests(*simulator, "/redfish/v1/Systems"), 2);
}

TEST_F(ServiceRoot, ReadOncePerBmcAndCredentialsAndAgainWhenStale)
{
    passthru("/Systems");
    simulator->clearRequests();
    EXPECT_NE(passthru("/Systems[Id=dpu0]"), "");
    EXPECT_NE(passthru("/Chassis"), "");
    EXPECT_EQ(countRequests(*simulator, "/redfish/v1/"), 0);
    // [Id=x]: one filtered read of the collection, the member in it.
    simulator->clearRequests();
    passthru("/Systems[Id=dpu1]");
    EXPECT_EQ(simulator->requests().size(), 1u);

    useToken();  // other credentials: the root is read again
    simulator->clearRequests();
    EXPECT_NE(passthru("/Systems"), "");
    EXPECT_EQ(countRequests(*simulator, "/redfish/v1/"), 1);

    // A link from the cached root that answers 404 makes the root be read again.
    simulator->addFault(R"({"method": "GET", "path": "/redfish/v1/Chassis", "status": 404, "times": 1})");
    passthru("/Systems");
    simulator->clearRequests();
    EXPECT_NE(passthru("/Chassis"), "");
    EXPECT_EQ(countRequests(*simulator, "/redfish/v1/"), 1);
}

// A plain URI is the resource itself, not a root, and a read of the root or
// of a property in it must see the BMC as it is now: each asks the BMC,
// although the root is kept.
TEST_F(ServiceRoot, PlainUrisAndRootReadsAskTheBmcEveryTime)
{
    struct Case {
        const char *name;
        std::function<bool()> read;
        const char *asked;  // the resource the BMC is asked for
    };
    const auto read = [](const char *path) { return [path] { return !passthru(path).empty(); }; };
    const Case cases[] = {
        {"plain URI", read("/redfish/v1/Systems/dpu0"), "/redfish/v1/Systems/dpu0"},
        {"plain URI of the root", read("/redfish/v1/"), "/redfish/v1/"},
        {"the root", read("/"), "/redfish/v1/"},
        {"a root property", read("/Vendor"), "/redfish/v1/"},
        {"the vendor name",
         [] {
             char vendor[64] = {};
             return Quarnlib_RedfishBmcVendorNameGet(vendor) == 0 && std::string(vendor) == "Contoso";
         },
         "/redfish/v1/"},
        {"the OEM name",
         [] {
             char oem[64] = {};
             return Quarnlib_RedfishBmcOemNameGet(oem) == 0 && oem[0] != '\0';
         },
         "/redfish/v1/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(passthru("/Systems"), "");  // the root is kept from here on
        EXPECT_TRUE(c.read());
        simulator->clearRequests();
        EXPECT_TRUE(c.read());
        EXPECT_EQ(countRequests(*simulator, c.asked), 1);
    }
}

}  // namespace
}  // namespace redfish_engine_test
