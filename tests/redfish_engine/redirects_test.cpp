// SPDX-License-Identifier: Apache-2.0
// Redirects: followed within the BMC's origin, refused to any other, and
// nothing (no credential, no body) reaches the other origin.
#include <string>

#include "engine_fixture.h"

namespace redfish_engine_test {
namespace {

// Faked answers that send a request elsewhere through a Location header.
class Redirects : public TwoOriginsTest {
protected:
    // Builds a fault answering `method path` with `status` and the given Location.
    static std::string redirect(const char *method, const char *path, int status, const std::string &location)
    {
        return std::string(R"({"method": ")") + method + R"(", "path": ")" + path + R"(", "status": )" +
               std::to_string(status) + R"(, "headers": {"Location": ")" + location + R"("}})";
    }
};

// Covers a 302 and a 307 redirect, each with basic and with token credentials.
TEST_F(Redirects, AnotherOriginReceivesNothing)
{
    const std::string elsewhere = other->url() + "/redfish/v1/Systems";
    for (int status : {302, 307}) {
        for (bool token : {false, true}) {
            SCOPED_TRACE(std::to_string(status) + (token ? " token" : " basic"));
            simulator->clearFaults();
            simulator->addFault(redirect("GET", "/redfish/v1/Systems", status, elsewhere));
            // useBasic clears the token left by the previous iteration, so the basic case really
            // runs without it.
            useBasic();
            if (token) {
                useToken();
            }
            log.clear();
            QuarnStatus result = 0;
            EXPECT_EQ(passthru("/Systems", &result), "");
            // 1 is the status the library returns for the refused redirect.
            EXPECT_EQ(result, 1u);
            EXPECT_TRUE(log.contains("refused")) << log.joined();
            EXPECT_TRUE(log.contains(elsewhere)) << log.joined();
            EXPECT_EQ(lastExchange().result, QUARN_EXCHANGE_REDIRECT_REFUSED);
        }
        // A session login re-posts no password elsewhere.
        simulator->clearFaults();
        // The session login is redirected elsewhere; it must fail, and the check after the loops
        // shows the password body never reached the other host.
        simulator->addFault(redirect("POST", "/redfish/v1/SessionService/Sessions", status,
                                     other->url() + "/redfish/v1/SessionService/Sessions"));
        useBasic();
        char sessionId[64] = {};
        char token[2048] = {};
        const std::string body = std::string(R"({"UserName": ")") + kUser + R"(", "Password": ")" + kPassword + "\"}";
        EXPECT_NE(Quarnlib_RedfishBMCTokenGet("/SessionService/Sessions", body.c_str(), sessionId, token), 0u);
    }
    // Checked once, after every status and credential combination.
    EXPECT_TRUE(other->requests().empty()) << other->requestsJson();
}

TEST_F(Redirects, SameOriginIsFollowedAndRepeatsTheBody)
{
    // A relative and an absolute Location on the BMC itself.
    simulator->addFault(redirect("GET", "/redfish/v1/Chassis", 301, "/redfish/v1/Systems"));
    // A 301 to a relative Location: the Chassis read returns the body of the Systems collection.
    EXPECT_NE(passthru("/Chassis").find("/redfish/v1/Systems/1"), std::string::npos);

    // "times": 1 makes only the first PATCH redirect, so the repeated PATCH is answered normally;
    // the Location is absolute but names the BMC's own URL.
    simulator->addFault(R"({"method": "PATCH", "path": "/redfish/v1/Systems/1", "status": 307, "times": 1,
                            "headers": {"Location": ")" +
                        simulator->url() + R"(/redfish/v1/Systems/1"}})");
    simulator->clearRequests();
    ASSERT_EQ(Quarnlib_RedfishPatch("/Systems[Id=1]", "AssetTag", "moved"), 0u);
    int patches = 0;
    for (const auto &request : simulator->requests()) {
        if (request.method == "PATCH") {
            ++patches;
            EXPECT_NE(request.body.find("moved"), std::string::npos);
            EXPECT_FALSE(request.header("Authorization").empty());
        }
    }
    // Two PATCHes, the original and the repeat, each carrying the body and an Authorization
    // header.
    EXPECT_EQ(patches, 2);
    EXPECT_NE(simulator->resource("/redfish/v1/Systems/1").find("moved"), std::string::npos);
}

// The Location names the same path, so every request is redirected again; the library must stop
// and report FAILED with "redirects" in the reason.
TEST_F(Redirects, ALoopOfRedirectsEnds)
{
    simulator->addFault(redirect("GET", "/redfish/v1/Systems", 302, "/redfish/v1/Systems"));
    EXPECT_EQ(passthru("/Systems"), "");
    EXPECT_EQ(lastExchange().result, QUARN_EXCHANGE_FAILED);
    EXPECT_NE(std::string(lastExchange().reason).find("redirects"), std::string::npos);
}

}  // namespace
}  // namespace redfish_engine_test
