// SPDX-License-Identifier: Apache-2.0
// Query negotiation: the queries built from what a service root offers, and what an answer says of a form.
#include <gtest/gtest.h>

#include <string>

#include "core/json_ref.h"
#include "redfish/client/query_negotiation.h"

namespace {

quarn::JsonRef rootWith(const char *features)
{
    const std::string text = std::string(R"({"@odata.id": "/redfish/v1/", "ProtocolFeaturesSupported": )") + features + "}";
    return quarn::JsonRef::adopt(json_loads(text.c_str(), 0, nullptr));
}

}  // namespace

TEST(QueryFeatures, MembersAreExpandedInAFormTheRootOffers)
{
    struct Case {
        const char *features;
        const char *query;  // "" for none
    };
    const Case cases[] = {
        {R"({"ExpandQuery": {"NoLinks": true, "ExpandAll": true, "Levels": true, "MaxLevels": 6}})",
         "$expand=.($levels=1)"},
        {R"({"ExpandQuery": {"NoLinks": true, "Levels": false}})", "$expand=."},
        {R"({"ExpandQuery": {"NoLinks": false, "ExpandAll": true, "Levels": true}})", "$expand=*($levels=1)"},
        {R"({"ExpandQuery": {"Links": true, "Levels": true}})", ""},  // "~" never reaches members
        {R"({"ExpandQuery": {"NoLinks": "yes"}})", ""},
        {R"({"FilterQuery": true})", ""},
        {"null", ""},
    };
    for (const Case &c : cases) {
        quarn::JsonRef root = rootWith(c.features);
        ASSERT_TRUE(root) << c.features;
        const auto expansion = redfish::memberExpansion(redfish::queryFeaturesOf(root.get()));
        EXPECT_EQ(expansion ? expansion->query : "", c.query) << c.features;
    }
}

TEST(QueryFeatures, AWithdrawnFormIsNotAsked)
{
    quarn::JsonRef root = rootWith(R"({"ExpandQuery": {"NoLinks": true, "ExpandAll": true}, "FilterQuery": true})");
    redfish::QueryFeatures features = redfish::queryFeaturesOf(root.get());
    EXPECT_TRUE(features.filter);
    features.withdraw(redfish::QueryForm::ExpandNoLinks);
    features.withdraw(redfish::QueryForm::Filter);
    EXPECT_FALSE(features.filter);
    EXPECT_EQ(redfish::memberExpansion(features)->query, "$expand=*");
    features.withdraw(redfish::QueryForm::ExpandAll);
    EXPECT_FALSE(redfish::memberExpansion(features));
}

TEST(QueryFeatures, AnIdFilterKeepsTheIdOneLiteral)
{
    struct Case {
        const char *id;
        const char *query;
    };
    const Case cases[] = {
        {"A2", "$filter=Id%20eq%20%27A2%27"},
        {"it's", "$filter=Id%20eq%20%27it%27%27s%27"},
        {"a&b=c#d", "$filter=Id%20eq%20%27a%26b%3Dc%23d%27"},
        {"", "$filter=Id%20eq%20%27%27"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(redfish::idFilterQuery(c.id), c.query) << c.id;
    }
    EXPECT_EQ(redfish::withQuery("/redfish/v1/Systems", "$expand=."), "/redfish/v1/Systems?$expand=.");
    EXPECT_EQ(redfish::withQuery("/redfish/v1/Systems?$skip=2", "$expand=."), "/redfish/v1/Systems?$skip=2&$expand=.");
}

TEST(QueryVerdicts, OneAnswerRuleForEveryQuery)
{
    using redfish::QueryVerdict;
    struct Case {
        bool success;
        uint16_t status;
        bool unreadableBody;
        QueryVerdict verdict;
    };
    const Case cases[] = {
        {true, 200, false, QueryVerdict::Served},
        {false, 404, false, QueryVerdict::RefusedIfFound},
        {false, 400, false, QueryVerdict::Refused},
        {false, 405, false, QueryVerdict::Refused},
        {false, 501, false, QueryVerdict::Refused},
        {false, 401, false, QueryVerdict::Unauthorized},
        {false, 500, false, QueryVerdict::AnswerFailed},
        {false, 200, true, QueryVerdict::AnswerFailed},
        {false, 503, false, QueryVerdict::Failed},  // busy: it may expand again
        {false, 0, false, QueryVerdict::Failed},    // not answered
    };
    for (const Case &c : cases) {
        redfish::Outcome answer;
        answer.success = c.success;
        answer.status = c.status;
        answer.exchange.unreadableBody = c.unreadableBody;
        EXPECT_EQ(redfish::verdictOn(answer), c.verdict) << c.status << (c.unreadableBody ? " unreadable" : "");
    }
}
