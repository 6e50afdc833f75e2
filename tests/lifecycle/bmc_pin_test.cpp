// SPDX-License-Identifier: Apache-2.0
// The host pins its BMC: the certificate fingerprint the BMC names over IPMI
// holds for every Redfish exchange until the last clean-up.
#include <jansson.h>

#include <string>

#include "lifecycle_fixture.h"
#include "redfish/certificate_pins.h"
#include "zezodovo.h"

namespace lifecycle_test {
namespace {

class BmcPinTest : public LifecycleTest {
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        if (!IsSkipped()) {
            requirePrivateNetwork();
        }
    }

    // The simulator's own certificate fingerprint, as it reports it.
    static std::string presentedFingerprint()
    {
        json_t *info = json_loads(sharedBmc().control("GET", "/_sim/info").c_str(), 0, nullptr);
        const char *hex = json_string_value(json_object_get(info, "certificate_sha256"));
        std::string fingerprint = hex != nullptr ? hex : "";
        json_decref(info);
        return fingerprint;
    }

    // A Dell BMC whose Get Certificate Fingerprint answers these bytes.
    static std::string fingerprintAnswer(const std::string &data)
    {
        return R"({"vendor": "dell", "rules": [{"netfn": "0x2c", "cmd": "0x01", "prefix": "52",
                   "replies": [{"data": ")" +
               data + R"("}]}]})";
    }
};

constexpr const char *kHostBmc = "https://127.0.0.1";

TEST_F(BmcPinTest, MatchingCertificateIsPinnedUntilTheLastCleanup)
{
    const std::string presented = presentedFingerprint();
    ASSERT_EQ(presented.size(), 64u);

    ASSERT_EQ(Quarnlib_Init(), 0u) << log.joined();
    EXPECT_EQ(quarn::certificate_pins::pinnedFor(kHostBmc), presented);
    char name[64] = {};
    EXPECT_EQ(Quarnlib_RedfishBmcVendorNameGet(name), 0u) << log.joined();
    EXPECT_FALSE(log.contains("not pinned")) << log.joined();

    ASSERT_EQ(Quarnlib_Init(), 0u);
    ASSERT_EQ(Quarnlib_Cleanup(), 0u);
    EXPECT_EQ(quarn::certificate_pins::pinnedFor(kHostBmc), presented);  // one holder left
    ASSERT_EQ(Quarnlib_Cleanup(), 0u);
    EXPECT_EQ(quarn::certificate_pins::pinnedFor(kHostBmc), "");
}

// Another certificate than the one the BMC named: nothing reaches it, the
// initialisation fails and the pin goes with it.
TEST_F(BmcPinTest, ForeignCertificateFailsEveryExchange)
{
    useBmc(R"({"vendor": "dell", "fingerprint": ")" + std::string(64, 'a') + R"("})");

    EXPECT_NE(Quarnlib_Init(), 0u);

    EXPECT_TRUE(log.contains("Certificate of https://127.0.0.1 does not match the pinned fingerprint")) << log.joined();
    EXPECT_EQ(quarn::certificate_pins::pinnedFor(kHostBmc), "");
    EXPECT_EQ(vendorSpec, nullptr);
    EXPECT_TRUE(sharedBmc().requests().empty());
}

// A Dell BMC names its fingerprint only once bootstrapping is on: the
// bootstrap account is checked over a pinned connection all the same.
TEST_F(BmcPinTest, FingerprintNamedOnlyWhileBootstrappingIsOnStillGuardsTheAccount)
{
    const std::string presented = presentedFingerprint();
    const struct {
        const char *name;
        std::string fingerprint;
        bool accepted;
    } cases[] = {
        {"Matching", presented, true},
        {"Foreign", std::string(64, 'a'), false},
    };
    for (const auto &c : cases) {
        log.clear();
        useBmc(R"({"vendor": "dell", "bootstrap_enabled": false, "fingerprint": ")" + c.fingerprint + R"("})");

        EXPECT_EQ(Quarnlib_Init() == 0u, c.accepted) << c.name << log.joined();

        EXPECT_EQ(quarn::certificate_pins::pinnedFor(kHostBmc), c.accepted ? presented : "") << c.name;
        EXPECT_EQ(sharedBmc().requests().empty(), !c.accepted) << c.name;
        EXPECT_FALSE(log.contains("not pinned")) << c.name << log.joined();
        if (c.accepted) {
            ASSERT_EQ(Quarnlib_Cleanup(), 0u) << c.name;
        }
    }
}

// A BMC that does not name a SHA-256 fingerprint is used unpinned, as before.
TEST_F(BmcPinTest, BmcWithoutAFingerprintIsUsedUnpinned)
{
    const struct {
        const char *name;
        std::string answer;
    } cases[] = {
        {"CompletionCode", "c1"},
        {"OtherAlgorithm", "00 52 02 " + std::string(64, '0')},
    };
    for (const auto &c : cases) {
        log.clear();
        useBmc(fingerprintAnswer(c.answer));

        ASSERT_EQ(Quarnlib_Init(), 0u) << c.name << log.joined();

        EXPECT_EQ(quarn::certificate_pins::pinnedFor(kHostBmc), "") << c.name;
        EXPECT_TRUE(log.contains("BMC gave no SHA-256 certificate fingerprint over IPMI")) << c.name;
        EXPECT_TRUE(log.contains("Redfish with https://127.0.0.1 is not pinned")) << c.name;
        ASSERT_EQ(Quarnlib_Cleanup(), 0u) << c.name;
    }
}

}  // namespace
}  // namespace lifecycle_test
