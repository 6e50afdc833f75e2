// SPDX-License-Identifier: Apache-2.0
// Collections: every page of one answered in pages, and the members brought
// in the collection's own answer where the root offers an expansion, with the
// rules for a BMC that refuses, fails or ignores the query.
#include <string>
#include <vector>

#include "fake_bmc.h"
#include "redfish/client/read_ahead.h"

namespace redfish_fake_test {
namespace {

using testing_support::httpAnswer;

// The collection under test, also used as the nextLink target of the second page to make the
// paging loop back to the first.
constexpr const char *kSystems = "/redfish/v1/Systems";
// The first page's nextLink points here; each case either sets a resource at this path or scripts
// it to answer 500.
constexpr const char *kSecondPage = "/redfish/v1/Systems/Page2";

class Collections : public FakeBmc {};

// Builds a member reference; member("dpu0") gives {"@odata.id": "/redfish/v1/Systems/dpu0"}, so
// pages can be written out by hand.
std::string member(const std::string &id) { return R"({"@odata.id": "/redfish/v1/Systems/)" + id + R"("})"; }

// One shape of the second page, with the expected outcome of reading the whole collection and its
// member count once the pages are merged.
struct Paging {
    const char *name;
    std::string secondPage;  // "" for a page that cannot be read
    bool success;
    uint16_t status;
    size_t members;
};

TEST_F(Collections, PagesAreReadUntilTheLastOrALoop)
{
    // With member "1" on the first page: two pages give 1 + 2 = 3 members; a loop adds dpu0 and
    // then stops at the link back, giving 2; a failing page fails the whole read with its status,
    // 500.
    const Paging cases[] = {
        {"two pages", R"({"Members": [)" + member("dpu0") + "," + member("dpu1") + "]}", true, 200, 3},
        {"a loop back to the first", R"({"Members": [)" + member("dpu0") + R"(], "Members@odata.nextLink": ")" +
                                         kSystems + R"("})",
         true, 200, 2},
        {"a page that fails", "", false, 500, 0},
    };
    // Restores the tree, then overwrites the Systems collection with a first page holding one
    // member and a link to the second page; an empty secondPage scripts a 500 there instead.
    auto twoPages = [&](const std::string &secondPage) {
        freshBmc();
        transport->setResource(kSystems, R"({"@odata.id": "/redfish/v1/Systems", "Members": [)" + member("1") +
                                             R"(], "Members@odata.nextLink": ")" + kSecondPage + R"("})");
        if (secondPage.empty()) {
            transport->script("GET", kSecondPage, {httpAnswer(500)});
        } else {
            transport->setResource(kSecondPage, secondPage);
        }
    };
    for (const Paging &c : cases) {
        SCOPED_TRACE(c.name);
        twoPages(c.secondPage);
        const Read got = read("/Systems");
        EXPECT_EQ(got.success, c.success);
        EXPECT_EQ(got.status, c.status);
        if (c.success) {
            ASSERT_TRUE(got.payload);
            // All pages end up in one Members array, and the next-page link is gone, so the caller
            // sees a single page.
            EXPECT_EQ(json_array_size(json_object_get(got.payload->json, "Members")), c.members);
            EXPECT_EQ(json_object_get(got.payload->json, "Members@odata.nextLink"), nullptr);
        }
    }
    // An index past the first page is found on the second.
    twoPages(cases[0].secondPage);
    // Indexes count across pages: "1" is index 0 on the first page, and dpu0 and dpu1 are indexes
    // 1 and 2 on the second.
    EXPECT_EQ(read("/Systems[2]/Id").text(), R"({"Id":"dpu1"})");
}

struct Expansion {
    const char *name;
    // A single entry such as a 400 replaces the tree's answer to the first expansion form for that
    // one request.
    std::vector<redfish::HttpAnswer> answers;  // to the first expansion asked; none: the tree expands
    std::vector<std::string> asked;            // by the first collection read and its member reads
    uint16_t status;
    const char *nextAsks;  // the first request of the next collection read
};

TEST_F(Collections, ExpansionFallsBackAsTheBmcAnswers)
{
    // The two expansion forms are tried in this order, and the plain read is the last fallback.
    const std::string expandDot = "GET /redfish/v1/Systems?$expand=.($levels=1)";
    const std::string expandAll = "GET /redfish/v1/Systems?$expand=*($levels=1)";
    const std::string plain = "GET /redfish/v1/Systems";
    const std::vector<std::string> members = {"GET /redfish/v1/Systems/1", "GET /redfish/v1/Systems/dpu0",
                                              "GET /redfish/v1/Systems/dpu1"};
    // Builds the expected request list: the expansion asked, then the plain collection read if one
    // is made, then one read for each of the three members.
    auto then = [&](std::vector<std::string> first, bool plainRead) {
        if (plainRead) {
            first.push_back(plain);
        }
        first.insert(first.end(), members.begin(), members.end());
        return first;
    };
    const Expansion cases[] = {
        {"expanded: no member read", {}, {expandDot}, 200, expandDot.c_str()},
        {"refused: the next form", {httpAnswer(400)}, then({expandDot}, true), 200, expandAll.c_str()},
        {"404, yet the collection is there: the next form", {httpAnswer(404)}, then({expandDot}, true), 200,
         expandAll.c_str()},
        {"failed: plain from then on", {httpAnswer(500)}, then({expandDot}, true), 200, plain.c_str()},
        {"busy: expanded again later", {httpAnswer(503)}, then({expandDot}, true), 200, expandDot.c_str()},
        {"credentials refused: no plain read", {httpAnswer(401)}, {expandDot}, 401, expandDot.c_str()},
    };
    for (const Expansion &c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        freshBmc();
        // substr(4) drops the "GET " prefix to leave the target the transport scripts by.
        if (!c.answers.empty()) {
            transport->script("GET", expandDot.substr(4), c.answers);
        }
        {
            redfish::ReadAhead ahead(*service);
            Read got;
            got.take(redfish::readCollection(*service, *redfish::parsePath("/Systems"), ahead));
            EXPECT_EQ(got.status, c.status);
            if (got.success) {
                // After a successful collection read all three members must be readable, either
                // from the expanded payload or by a read of their own.
                for (size_t i = 0; i < 3; ++i) {
                    EXPECT_TRUE(redfish::readMember(*got.payload, i).success) << i;
                }
            }
        }
        // The requests are checked only after the scope closes, so every read made under the
        // ReadAhead is counted.
        EXPECT_EQ(askedAfterRoot(), c.asked);

        // The root and what it learned about the expansion are not forgotten here, so the next
        // read's first request shows the form kept: "*" after a 400 or 404, plain after a 500, "."
        // again after a 503 or a 401.
        freshBmc();
        redfish::ReadAhead ahead(*service);
        Read next;
        next.take(redfish::readCollection(*service, *redfish::parsePath("/Systems"), ahead));
        ASSERT_FALSE(askedAfterRoot().empty());
        EXPECT_EQ(askedAfterRoot().front(), c.nextAsks);
    }
}

// A 200 to the expansion that holds only references is taken as the plain collection, and the
// member is then read by itself.
TEST_F(Collections, AnIgnoredExpansionIsThePlainCollection)
{
    transport->script("GET", "/redfish/v1/Systems?$expand=.($levels=1)",
                      {httpAnswer(200, R"({"@odata.id": "/redfish/v1/Systems", "Members": [)" + member("1") + "]}")});
    redfish::ReadAhead ahead(*service);
    Read got;
    got.take(redfish::readCollection(*service, *redfish::parsePath("/Systems"), ahead));
    EXPECT_TRUE(got.success);
    EXPECT_EQ(askedAfterRoot(), (std::vector<std::string>{"GET /redfish/v1/Systems?$expand=.($levels=1)",
                                                          "GET /redfish/v1/Systems/1"}));

    // The form is not asked again: the next read tries the other one.
    freshBmc();
    redfish::ReadAhead next(*service);
    got.take(redfish::readCollection(*service, *redfish::parsePath("/Systems"), next));
    ASSERT_FALSE(transport->asked().empty());
    EXPECT_EQ(transport->asked().front(), "GET /redfish/v1/Systems?$expand=*($levels=1)");
}

}  // namespace
}  // namespace redfish_fake_test
