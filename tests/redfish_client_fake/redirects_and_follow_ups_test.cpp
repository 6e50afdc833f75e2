// SPDX-License-Identifier: Apache-2.0
// One exchange as the transport sees it: redirects followed within the BMC's
// origin and never asked of another, the GET that follows a 201 or a 202, and
// a busy BMC asked again once.
#include <string>
#include <vector>

#include "fake_bmc.h"

namespace redfish_fake_test {
namespace {

using redfish::ExchangeResult;
using testing_support::FakeRequest;
using testing_support::httpAnswer;

class Exchanges : public FakeBmc {
protected:
    // Only the BMC was asked, each time with the credentials.
    void expectOnlyTheBmcAsked() const
    {
        for (const FakeRequest &request : transport->requests()) {
            // rfind(kBmc, 0) == 0 holds only when the URL begins with the BMC's origin; every
            // request must also carry the Basic credentials for "reader".
            EXPECT_EQ(request.url.rfind(kBmc, 0), 0u) << request.url;
            EXPECT_EQ(request.credentials, "Basic reader") << request.url;
        }
    }
};

// A redirect answer has an empty body and only a Location header.
redfish::HttpAnswer redirect(long status, const std::string &location) { return httpAnswer(status, "", location); }

struct Redirect {
    const char *method;
    long status;
    const char *location;
    std::vector<std::string> asked;
    const char *bodies;  // what each request carried, joined by "|"
};

TEST_F(Exchanges, SameOriginRedirectsAreFollowed)
{
    const std::string body = R"({"AssetTag":"moved"})";
    // A relative or same-origin absolute Location is followed; 307 keeps the method and resends
    // the body, while 302 and 303 after a POST turn into a GET without a body.
    const Redirect cases[] = {
        {"GET", 301, "/redfish/v1/Systems/1", {"GET /redfish/v1/Chassis/1", "GET /redfish/v1/Systems/1"}, "|"},
        {"GET", 307, "https://bmc.test/redfish/v1/Systems/1", {"GET /redfish/v1/Chassis/1", "GET /redfish/v1/Systems/1"}, "|"},
        {"PATCH", 307, "/redfish/v1/Systems/1", {"PATCH /redfish/v1/Chassis/1", "PATCH /redfish/v1/Systems/1"},
         R"({"AssetTag":"moved"}|{"AssetTag":"moved"})"},
        {"POST", 303, "/redfish/v1/Systems/1", {"POST /redfish/v1/Chassis/1", "GET /redfish/v1/Systems/1"},
         R"({"AssetTag":"moved"}|)"},
        {"POST", 302, "/redfish/v1/Systems/1", {"POST /redfish/v1/Chassis/1", "GET /redfish/v1/Systems/1"},
         R"({"AssetTag":"moved"}|)"},
    };
    for (const Redirect &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status));
        transport->reset();
        transport->script(c.method, "/redfish/v1/Chassis/1", {redirect(c.status, c.location)});
        // Both methods are answered at the target, so whichever method the redirect keeps gets a
        // 200.
        for (const char *method : {"GET", "PATCH"}) {
            transport->script(method, "/redfish/v1/Systems/1", {httpAnswer(200, R"({"Id": "1"})")});
        }
        const redfish::Outcome outcome =
            send(c.method, "/redfish/v1/Chassis/1", std::string(c.method) == "GET" ? nullptr : &body);
        EXPECT_TRUE(outcome.success);
        EXPECT_EQ(outcome.status, 200);
        EXPECT_EQ(transport->asked(), c.asked);
        const std::vector<FakeRequest> requests = transport->requests();
        std::string bodies;
        // Joins the bodies with "|"; for POST 303 that is the PATCH body, then "|", then an empty
        // GET body, which gives {"AssetTag":"moved"}|.
        for (size_t i = 0; i < requests.size(); ++i) {
            bodies += (i == 0 ? "" : "|") + requests[i].body;
        }
        EXPECT_EQ(bodies, c.bodies);
        expectOnlyTheBmcAsked();
    }
}

TEST_F(Exchanges, AnotherOriginIsNeverAsked)
{
    for (long status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        transport->reset();
        transport->script("GET", "/redfish/v1/Systems", {redirect(status, std::string(kElsewhere) + "/redfish/v1/Systems")});
        const redfish::Outcome outcome = send("GET", "/redfish/v1/Systems");
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(record.result, ExchangeResult::RedirectRefused);
        // The single request asked is the original one: a Location in another origin is refused
        // without being sent.
        EXPECT_EQ(record.reason, "redirect to https://elsewhere.test/redfish/v1/Systems refused: another origin");
        EXPECT_EQ(transport->asked(), std::vector<std::string>{"GET /redfish/v1/Systems"});
    }
    // A URL the caller names elsewhere: nothing is sent at all.
    transport->reset();
    // An absolute URL in another origin is refused before any request is made.
    EXPECT_FALSE(send("GET", std::string(kElsewhere) + "/redfish/v1/Systems").success);
    EXPECT_EQ(record.result, ExchangeResult::RedirectRefused);
    EXPECT_TRUE(transport->requests().empty());
}

TEST_F(Exchanges, ALoopOfRedirectsEnds)
{
    // The redirect points to its own target, so it repeats until the limit is hit: the original
    // request plus five followed ones gives six requests.
    transport->script("GET", "/redfish/v1/Systems", {redirect(302, "/redfish/v1/Systems")});
    EXPECT_FALSE(send("GET", "/redfish/v1/Systems").success);
    EXPECT_EQ(record.result, ExchangeResult::Failed);
    EXPECT_EQ(record.reason, "more than 5 redirects");
    EXPECT_EQ(transport->requests().size(), 6u);
}

struct FollowUp {
    const char *name;
    redfish::HttpAnswer answer;  // to the POST
    std::vector<std::string> asked;
    bool success;
    uint16_t status;
    const char *location;  // what the caller sees
};

TEST_F(Exchanges, CreatedAndAcceptedAreFollowedAtTheBmcOnly)
{
    const std::string task = "/redfish/v1/TaskService/Tasks/7";
    const std::string monitor = "/redfish/v1/TaskService/TaskMonitors/7";
    const std::string post = "POST /redfish/v1/Systems";
    // A 201 or 202 with a same-origin Location and no body is followed by a GET, whose 200 becomes
    // the outcome. A monitor named only in the body is followed but gives no location. A Location
    // in another origin is neither followed nor shown. A failed follow-up leaves the 202 standing.
    const FollowUp cases[] = {
        {"201 without a body: its Location is read", httpAnswer(201, "", task), {post, "GET " + task}, true, 200,
         "/redfish/v1/TaskService/Tasks/7"},
        {"201 with the new resource: nothing more", httpAnswer(201, R"({"Id": "7"})", task), {post}, true, 201,
         "/redfish/v1/TaskService/Tasks/7"},
        {"202: its Location is read", httpAnswer(202, "", task), {post, "GET " + task}, true, 200,
         "/redfish/v1/TaskService/Tasks/7"},
        {"202 naming its TaskMonitor in the body", httpAnswer(202, R"({"TaskMonitor": ")" + monitor + R"("})"),
         {post, "GET " + monitor}, true, 200, ""},
        {"202 with a Location elsewhere: not followed, not shown",
         httpAnswer(202, "", std::string(kElsewhere) + task), {post}, true, 202, ""},
        {"201 with a Location elsewhere", httpAnswer(201, "", std::string(kElsewhere) + task), {post}, true, 201, ""},
        {"202 whose monitor cannot be read stands accepted", httpAnswer(202, "", "/redfish/v1/TaskService/Tasks/8"),
         {post, "GET /redfish/v1/TaskService/Tasks/8"}, true, 202, "/redfish/v1/TaskService/Tasks/8"},
    };
    const std::string body = R"({"Name": "new"})";
    for (const FollowUp &c : cases) {
        SCOPED_TRACE(c.name);
        transport->reset();
        // Every follow-up target is scripted in each case, so any GET the client makes has an
        // answer; Tasks/8 answers 500 to test the failed follow-up.
        transport->script("POST", "/redfish/v1/Systems", {c.answer});
        transport->script("GET", task, {httpAnswer(200, R"({"Id": "7", "TaskState": "Running"})")});
        transport->script("GET", monitor, {httpAnswer(200, R"({"Id": "7", "TaskState": "Running"})")});
        transport->script("GET", "/redfish/v1/TaskService/Tasks/8", {httpAnswer(500)});
        const redfish::Outcome outcome = send("POST", "/redfish/v1/Systems", &body);
        EXPECT_EQ(outcome.success, c.success);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.location, c.location);
        EXPECT_EQ(transport->asked(), c.asked);
        expectOnlyTheBmcAsked();
    }
}

TEST_F(Exchanges, ABusyBmcIsAskedAgainOnceWhenItSaysWhen)
{
    // Retry-After "1" is a named pause of one second, which the FastClock shortens to 10 ms.
    redfish::HttpAnswer busy = httpAnswer(503);
    busy.retryAfter = "1";
    transport->script("GET", "/redfish/v1/Systems", {busy, httpAnswer(200, R"({"Members": []})")});
    EXPECT_TRUE(send("GET", "/redfish/v1/Systems").success);
    EXPECT_EQ(transport->requests().size(), 2u);

    transport->reset();
    transport->script("GET", "/redfish/v1/Systems", {busy});
    EXPECT_EQ(send("GET", "/redfish/v1/Systems").status, 503);
    // A second 503 is not retried again: one retry per exchange.
    EXPECT_EQ(transport->requests().size(), 2u);  // once again, not more

    transport->reset();
    transport->script("GET", "/redfish/v1/Systems", {httpAnswer(503), httpAnswer(200, "{}")});
    // Without Retry-After the 503 is final, even though a 200 is scripted as the next answer.
    EXPECT_EQ(send("GET", "/redfish/v1/Systems").status, 503);  // no Retry-After: not asked again
    EXPECT_EQ(transport->requests().size(), 1u);
}

}  // namespace
}  // namespace redfish_fake_test
