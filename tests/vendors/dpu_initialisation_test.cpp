// SPDX-License-Identifier: Apache-2.0
// DPU initialisations against the simulator on loopback: the caller's record
// points at it; the platform stand-in gives the serial number (kovcli) and the
// key cache (a keyring of the test's own).
#include <gtest/gtest.h>
#include <jansson.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kovsys.h"
#include "platform/private_keyring.h"
#include "support/bmc_simulator.h"
#include "support/log_capture.h"
#include "support/scoped_vendor_spec.h"
#include "zezodovo.h"

namespace vendors_test {
namespace {

using testing_support::BmcSimulator;
using testing_support::FastClock;
using testing_support::LogCapture;
using testing_support::RecordedRequest;
using testing_support::ScopedVendorSpec;

// Serial number that kovcli reports for the DPU. It is also the default Redfish user of every
// simulator started by startBmc.
constexpr char kSerial[] = "SN-DPU-4711";
// Key cache name under which SetUp stores the 32-byte shared secret.
constexpr char kSharedSecretKey[] = "didov-bmc-cred-key";
// Key cache name the HPE initialisation reads its record from; the HPE failure log lines quote it.
constexpr char kHpeRecordKey[] = "bxesh-rmt-mbihb-jhqv";
// Never contacted: what the initialisations that ask no BMC are pointed at.
constexpr char kNoBmc[] = "https://127.0.0.1:1";

// Lets a null C string be compared and printed in assertion messages as "(null)" instead of
// causing undefined behaviour.
std::string text(const char *value) { return value != nullptr ? value : "(null)"; }

// Encodes through the library into a 512-byte buffer. Failure is reported as a non-fatal test
// failure, so the test goes on. The 32-byte secret from SetUp becomes 44 characters.
std::string base64(const std::string &bytes)
{
    char encoded[512] = {};
    size_t length = 0;
    EXPECT_TRUE(Kovsys_Base64Encode(bytes.data(), bytes.size(), encoded, sizeof encoded, &length));
    return encoded;
}

// ASSERT_EQ only returns from this helper; the calling test keeps running after a failed store.
void storeKey(const char *name, const std::string &value)
{
    ASSERT_EQ(TVK_KeyCacheAdd(name, "UndefinedKeyName", nullptr, "", value.data(), static_cast<uint32_t>(value.size()))
                  .status,
              TVK_OK);
}

// A fault whose answer is this status and exactly this body text.
std::string answerFault(const char *method, const char *path, int status, const std::string &body, int times = -1)
{
    // The "times" key is added only for positive counts, so the default of -1 leaves it out of the
    // fault.
    json_t *fault = json_pack("{s:s, s:s, s:i, s:s}", "method", method, "path", path, "status", status, "body",
                              body.c_str());
    if (times > 0) {
        json_object_set_new(fault, "times", json_integer(times));
    }
    char *rendered = json_dumps(fault, JSON_COMPACT);
    std::string result(rendered);
    std::free(rendered);
    json_decref(fault);
    return result;
}

// A JSON object of exactly `size` bytes, with an access token when given one.
std::string tokenAnswer(size_t size, const std::string &token)
{
    // size must be at least the head's length plus two. For example, size 300 with token "tok"
    // gives a 32-byte head, 266 'p' padding characters and the closing quote and brace, 300 bytes
    // in all.
    const std::string head = token.empty() ? R"({"token_type": "Bearer", "pad": ")"
                                           : R"({"access_token": ")" + token + R"(", "pad": ")";
    return head + std::string(size - head.size() - 2, 'p') + "\"}";
}

// Keeps the simulator's recorded requests whose method and path match exactly, in the order the
// simulator returns them.
std::vector<RecordedRequest> requestsTo(BmcSimulator &simulator, const std::string &method, const std::string &path)
{
    std::vector<RecordedRequest> matching;
    for (const auto &request : simulator.requests()) {
        if (request.method == method && request.path == path) {
            matching.push_back(request);
        }
    }
    return matching;
}

// A DPU whose platform provisioned a 32-byte shared secret and the serial number.
class DpuInitialisation : public testing_support::PrivateKeyringTest {
protected:
    // If the base fixture skipped the test, no serial or key is set. Otherwise the secret is the
    // bytes 0xA0 to 0xBF, stored raw in the key cache, while sharedSecret holds its Base64 form.
    void SetUp() override
    {
        PrivateKeyringTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        setSerialNumber(kSerial);
        std::string secret;
        for (int i = 0; i < 32; ++i) {
            secret.push_back(static_cast<char>(0xA0 + i));
        }
        storeKey(kSharedSecretKey, secret);
        sharedSecret = base64(secret);
    }
    void TearDown() override { unsetenv("KOVCLI_SERIAL_NUMBER"); }

    void setSerialNumber(const std::string &serial) { setenv("KOVCLI_SERIAL_NUMBER", serial.c_str(), 1); }

    // The vendor's BMC that knows the DPU's platform account; the record points at it.
    BmcSimulator &startBmc(const std::string &tree, const std::string &user = kSerial, std::string password = "")
    {
        testing_support::SimulatorOptions options;
        options.tree = tree;
        options.user = user;
        options.password = password.empty() ? sharedSecret : password;
        simulator = std::make_unique<BmcSimulator>(options);
        ScopedVendorSpec::set(spec->serverUrl, simulator->url().c_str());
        return *simulator;
    }

    ScopedVendorSpec spec;
    LogCapture log;
    std::string sharedSecret;  // as the BMC knows it: Base64
    std::unique_ptr<BmcSimulator> simulator;
};

TEST_F(DpuInitialisation, DellObtainsAnOAuthTokenAndUsesItAsBearer)
{
    BmcSimulator &bmc = startBmc("dell");

    // Dell success: only a token is kept, with no user name or password, and tokenType stays 0.
    ASSERT_EQ(Quarnlib_Init_DPU_Dell(), 0u) << log.joined();
    EXPECT_EQ(spec->vendorId, 674u);
    EXPECT_EQ(text(spec->oemPath), "Oem/Dell/DPUConfig");
    ASSERT_NE(spec->token, nullptr);
    EXPECT_EQ(spec->userName, nullptr);
    EXPECT_EQ(spec->password, nullptr);
    EXPECT_EQ(spec->tokenType, 0);

    const auto tokenRequests = requestsTo(bmc, "POST", "/oauth/token");
    ASSERT_EQ(tokenRequests.size(), 1u);
    const RecordedRequest &request = tokenRequests[0];
    EXPECT_EQ(request.body, R"({"grant_type": "client_credentials"})");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The same user agent as every request of the library.
    EXPECT_EQ(request.header("User-Agent").rfind("zezodovo/", 0), 0u) << request.header("User-Agent");
    // The Basic credentials are the serial number and the Base64 secret, so the encoded text
    // itself serves as the password.
    EXPECT_EQ(request.header("Authorization"), "Basic " + base64(std::string(kSerial) + ":" + sharedSecret));
    // The simulator's certificate is self-signed: the exchange worked without verifying it.
    const auto checks = requestsTo(bmc, "GET", "/redfish/v1/Systems");
    ASSERT_FALSE(checks.empty());
    // The last Systems check carries the token as a Bearer header, which shows the token that was
    // obtained is the one in use.
    EXPECT_EQ(checks.back().header("Authorization"), std::string("Bearer ") + spec->token);
    EXPECT_FALSE(log.contains(sharedSecret)) << log.joined();
}

// Table of token answers. A 200 answer under 300 bytes fails with 35 and logs its size, while
// exactly 300 bytes passes. A 401 gives 36 at 300 bytes but 35 at 100. Non-JSON text, or JSON
// without access_token, gives 37. Every failure is tried five times.
TEST_F(DpuInitialisation, TokenEndpointAnswerIsCheckedBeforeItsToken)
{
    BmcSimulator &bmc = startBmc("dell");
    const struct {
        const char *name;
        int status;
        std::string body;
        QuarnStatus result;
        const char *line;
    } cases[] = {
        {"200, 299 bytes", 200, tokenAnswer(299, "tok"), 35, "CURL Post Failed res:0 sz:299\n"},
        {"200, 300 bytes", 200, tokenAnswer(300, "tok"), 0, nullptr},
        {"401, 300 bytes", 401, tokenAnswer(300, ""), 36, nullptr},
        {"401, 100 bytes", 401, tokenAnswer(100, ""), 35, "CURL Post Failed res:0 sz:100\n"},
        {"200, 300 bytes of text", 200, std::string(300, 'x'), 37, nullptr},
        {"200, no access_token", 200, tokenAnswer(300, ""), 37, nullptr},
    };
    FastClock fast;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The request count below must cover only this case, so the simulator is reset before each
        // case and the new fault is added afterwards.
        bmc.reset();
        bmc.addFault(answerFault("POST", "/oauth/token", c.status, c.body));
        log.clear();
        char token[2048] = {};

        EXPECT_EQ(Quarnlib_OAuthDellTokenGen(sharedSecret.c_str(), kSerial, token), c.result) << log.joined();
        const size_t requests = requestsTo(bmc, "POST", "/oauth/token").size();
        if (c.result == 0) {
            EXPECT_STREQ(token, "tok");
            EXPECT_EQ(requests, 1u);
        } else {
            // After a failed attempt, token must be left empty so no partial value reaches the
            // caller.
            EXPECT_EQ(token[0], '\0');
            EXPECT_EQ(requests, 5u);
            EXPECT_TRUE(log.contains("Failed to get Dell OAuth Token. Retrying(5) \n")) << log.joined();
        }
        if (c.line != nullptr) {
            EXPECT_TRUE(log.contains(c.line)) << log.joined();
        }
        EXPECT_FALSE(log.contains(sharedSecret)) << log.joined();
    }

    // Without a server URL the function returns 1.
    ScopedVendorSpec::set(spec->serverUrl, nullptr);
    char token[2048] = {};
    EXPECT_EQ(Quarnlib_OAuthDellTokenGen(sharedSecret.c_str(), kSerial, token), 1u);
}

TEST_F(DpuInitialisation, TokenRequestKeepsThePinAndTheBmcsOrigin)
{
    BmcSimulator &bmc = startBmc("dell");
    FastClock fast;
    char token[2048] = {};

    // A pin that is not this BMC's certificate: no request is answered.
    const std::string wrongPin(64, 'a');
    ASSERT_EQ(Quarnlib_RedfishPinCertificate(bmc.url().c_str(), wrongPin.c_str()), 0u);
    EXPECT_EQ(Quarnlib_OAuthDellTokenGen(sharedSecret.c_str(), kSerial, token), 35u) << log.joined();
    EXPECT_TRUE(requestsTo(bmc, "POST", "/oauth/token").empty());
    ASSERT_EQ(Quarnlib_RedfishPinCertificate(bmc.url().c_str(), nullptr), 0u);

    // A redirect to another origin is not followed: the credentials stay with the BMC.
    BmcSimulator elsewhere;
    // Every token answer is a 307 pointing at a second simulator. All five attempts stay at the
    // first BMC, and the second records nothing.
    bmc.addFault(R"({"method": "POST", "path": "/oauth/token", "status": 307, "headers": {"Location": ")" +
                 elsewhere.url() + R"(/oauth/token"}})");
    EXPECT_EQ(Quarnlib_OAuthDellTokenGen(sharedSecret.c_str(), kSerial, token), 35u) << log.joined();
    EXPECT_EQ(requestsTo(bmc, "POST", "/oauth/token").size(), 5u);
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_TRUE(log.contains("refused")) << log.joined();
    EXPECT_EQ(token[0], '\0');
}

// Each token is obtained but then fails validation. Initialisation makes twelve token requests,
// returns 12, and leaves token and oemPath null while vendorId is already set.
TEST_F(DpuInitialisation, DellGivesUpWhenEveryTokenIsRefused)
{
    BmcSimulator &bmc = startBmc("dell");
    bmc.addFault(answerFault("POST", "/oauth/token", 200, tokenAnswer(400, "not-a-token-of-this-bmc")));
    FastClock fast;

    EXPECT_EQ(Quarnlib_Init_DPU_Dell(), 12u) << log.joined();
    EXPECT_EQ(requestsTo(bmc, "POST", "/oauth/token").size(), 12u);
    EXPECT_TRUE(log.contains("Getting Secret or Token Validation failed. Retrying:12 \n")) << log.joined();
    EXPECT_TRUE(log.contains("Failed with max retry 12. \n")) << log.joined();
    EXPECT_EQ(spec->vendorId, 674u);
    EXPECT_EQ(spec->token, nullptr);
    EXPECT_EQ(spec->oemPath, nullptr);
}

// For each vendor, an "Unspecified" serial number gives 45 and a removed shared secret gives 1,
// with the record's fields left null. The expected log texts differ in spacing from one vendor to
// another and are matched exactly.
TEST_F(DpuInitialisation, MissingPlatformAccountFailsBeforeAnyRequest)
{
    const struct {
        const char *vendor;
        QuarnStatus (*initialise)();
        uint32_t vendorId;
        const char *noSecret;
        const char *unspecifiedSerial;
    } vendors[] = {
        {"Dell", Quarnlib_Init_DPU_Dell, 674, "Failed to get UEFI shared secret: Failed\n",
         "Failed to get serial number ret:DPU Unspecified Serial Number \n"},
        {"Lenovo", Quarnlib_Init_DPU_Lenovo, 19046, "Failed to get UEFI shared secret:Failed \n",
         "Failed to get serial number ret: DPU Unspecified Serial Number \n"},
        {"Fujitsu", Quarnlib_Init_DPU_Fujitsu, 10368, "Failed to get UEFI shared secret:Failed \n",
         "Failed to get serial number ret: DPU Unspecified Serial Number \n"},
    };
    // The URL is never contacted, so any request the initialisation made would fail.
    ScopedVendorSpec::set(spec->serverUrl, kNoBmc);
    for (const auto &v : vendors) {
        SCOPED_TRACE(v.vendor);
        setSerialNumber("Unspecified");
        log.clear();
        EXPECT_EQ(v.initialise(), 45u);
        EXPECT_TRUE(log.contains(v.unspecifiedSerial)) << log.joined();
        EXPECT_EQ(spec->vendorId, v.vendorId);
        for (const char *field : {spec->oemPath, spec->userName, spec->password, spec->token}) {
            EXPECT_EQ(field, nullptr) << text(field);
        }

        setSerialNumber(kSerial);
        ASSERT_EQ(TVK_KeyCacheRemove(kSharedSecretKey).status, TVK_OK);
        log.clear();
        EXPECT_EQ(v.initialise(), 1u);
        EXPECT_TRUE(log.contains(v.noSecret)) << log.joined();
        EXPECT_EQ(spec->oemPath, nullptr);
        // SetUp runs again to restore the serial number and the removed secret before the next
        // vendor.
        SetUp();
    }
}

TEST_F(DpuInitialisation, HpeStoresTheKeyCacheRecordWithoutAskingTheBmc)
{
    // The user name fills its 32-byte field: no NUL before the password.
    const std::string user = "dpu-service-user-of-32-character";
    std::string record = user + "Dpu-Pass-1";
    record.resize(71, '\0');
    storeKey(kHpeRecordKey, record);
    ScopedVendorSpec::set(spec->serverUrl, kNoBmc);

    ASSERT_EQ(Quarnlib_Init_DPU_HPE(), 0u) << log.joined();
    EXPECT_EQ(spec->vendorId, 47196u);
    EXPECT_EQ(text(spec->oemPath), "Oem/Hpe");
    EXPECT_EQ(text(spec->userName), user);
    EXPECT_EQ(text(spec->password), "Dpu-Pass-1");
    // A successful HPE initialisation logs nothing.
    EXPECT_TRUE(log.lines().empty()) << log.joined();
}

// The record must be exactly 71 bytes. At 70 the length mismatch is logged, while 72 bytes or no
// record log the key cache failure. Each case gives up after 12 tries with 1 and null fields.
TEST_F(DpuInitialisation, HpeWaitsForARecordOfExactly71Bytes)
{
    const struct {
        const char *name;
        size_t length;  // 0: no record
        const char *line;
    } cases[] = {
        {"70 bytes", 70, "key length: 70 is not equal to expected token len 71"},
        {"72 bytes", 72, "Failed to get HPE authentication token from kernel keycache using key ID bxesh-rmt-mbihb-jhqv: "},
        {"no record", 0, "Failed to get HPE authentication token from kernel keycache using key ID bxesh-rmt-mbihb-jhqv: "},
    };
    ScopedVendorSpec::set(spec->serverUrl, kNoBmc);
    FastClock fast;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The return value is ignored because the record may not exist yet.
        TVK_KeyCacheRemove(kHpeRecordKey);
        if (c.length > 0) {
            storeKey(kHpeRecordKey, std::string(c.length, 'u'));
        }
        log.clear();

        EXPECT_EQ(Quarnlib_Init_DPU_HPE(), 1u);
        EXPECT_TRUE(log.contains(c.line)) << log.joined();
        EXPECT_TRUE(log.contains("Failed to get HPE token, retrying 12")) << log.joined();
        EXPECT_TRUE(log.contains("Failed to get token for HPE after 12 tries")) << log.joined();
        EXPECT_EQ(spec->vendorId, 47196u);
        for (const char *field : {spec->oemPath, spec->userName, spec->password}) {
            EXPECT_EQ(field, nullptr) << text(field);
        }
    }
}

TEST_F(DpuInitialisation, LenovoOpensASessionWithAnEscapedBody)
{
    // A double quote or backslash in the serial number stays inside its JSON text.
    for (const std::string &serial : {std::string(kSerial), std::string(R"(SN"4711\x)")}) {
        SCOPED_TRACE(serial);
        setSerialNumber(serial);
        BmcSimulator &bmc = startBmc("lenovo", serial);
        log.clear();

        ASSERT_EQ(Quarnlib_Init_DPU_Lenovo(), 0u) << log.joined();
        EXPECT_EQ(spec->vendorId, 19046u);
        EXPECT_EQ(text(spec->oemPath), "Oem/Lenovo");
        EXPECT_EQ(text(spec->userName), serial);
        EXPECT_EQ(text(spec->password), sharedSecret);
        EXPECT_EQ(spec->tokenType, 2);
        ASSERT_NE(spec->token, nullptr);
        ASSERT_NE(spec->sessionId, nullptr);

        const auto logins = requestsTo(bmc, "POST", "/redfish/v1/SessionService/Sessions");
        ASSERT_EQ(logins.size(), 1u);
        json_t *body = json_loads(logins[0].body.c_str(), 0, nullptr);
        ASSERT_NE(body, nullptr) << logins[0].body;
        EXPECT_EQ(json_object_size(body), 2u);
        EXPECT_EQ(text(json_string_value(json_object_get(body, "UserName"))), serial);
        EXPECT_EQ(text(json_string_value(json_object_get(body, "Password"))), sharedSecret);
        json_decref(body);
        EXPECT_EQ(requestsTo(bmc, "GET", "/redfish/v1/Systems").back().header("X-Auth-Token"), spec->token);
        EXPECT_FALSE(log.contains(sharedSecret)) << log.joined();
        // The fields are cleared so the next serial number starts from an empty record.
        for (char **field : {&spec->userName, &spec->password, &spec->token, &spec->sessionId}) {
            ScopedVendorSpec::set(*field, nullptr);
        }
    }
}

// Sessions are created but their tokens are refused. After twelve session requests the
// initialisation still returns 0, keeping the user name and no token. The last Systems request
// carries no X-Auth-Token.
TEST_F(DpuInitialisation, LenovoFallsBackToUserNameAndPasswordWhenTokensAreRefused)
{
    BmcSimulator &bmc = startBmc("lenovo");
    // Sessions are made, but their tokens are not ones the BMC accepts.
    bmc.addFault(answerFault("POST", "/redfish/v1/SessionService/Sessions", 201,
                             R"({"Id": "77", "Oem": {"Lenovo": {"TokenID": "not-a-session-token"}}})"));
    FastClock fast;

    ASSERT_EQ(Quarnlib_Init_DPU_Lenovo(), 0u) << log.joined();
    EXPECT_EQ(requestsTo(bmc, "POST", "/redfish/v1/SessionService/Sessions").size(), 12u);
    EXPECT_TRUE(log.contains("Failed with max retry 12. \n")) << log.joined();
    EXPECT_EQ(spec->token, nullptr);
    EXPECT_EQ(spec->sessionId, nullptr);
    EXPECT_EQ(spec->tokenType, 2);
    EXPECT_EQ(text(spec->userName), kSerial);
    EXPECT_EQ(text(spec->oemPath), "Oem/Lenovo");
    EXPECT_EQ(requestsTo(bmc, "GET", "/redfish/v1/Systems").back().header("X-Auth-Token"), "");
}

// Real sessions whose tokens arrive cut short (the BMC's are longer than the
// 2047 characters kept), so the BMC refuses each: every refused session is
// closed before the next is asked for.
TEST_F(DpuInitialisation, LenovoClosesEverySessionItsTokenWasRefusedFor)
{
    BmcSimulator &bmc = startBmc("lenovo");
    bmc.configure(R"({"session_token_length": 3000})");
    // Counts the Members of the session collection. A parse failure counts as 0.
    const auto openSessions = [&] {
        json_t *sessions = json_loads(bmc.resource("/redfish/v1/SessionService/Sessions").c_str(), 0, nullptr);
        const size_t open = json_array_size(json_object_get(sessions, "Members"));
        json_decref(sessions);
        return open;
    };
    ASSERT_EQ(openSessions(), 0u);
    FastClock fast;

    ASSERT_EQ(Quarnlib_Init_DPU_Lenovo(), 0u) << log.joined();

    EXPECT_EQ(requestsTo(bmc, "POST", "/redfish/v1/SessionService/Sessions").size(), 12u);
    // Zero open sessions after twelve logins means each refused session was deleted before the
    // next one was made.
    EXPECT_EQ(openSessions(), 0u);
    EXPECT_EQ(spec->token, nullptr);
    EXPECT_FALSE(log.contains("Delete session")) << log.joined();
}

// With a password the BMC rejects, both vendors return 12, leave every credential field null and
// never ask for a session.
TEST_F(DpuInitialisation, RefusedPlatformAccountClearsTheFields)
{
    const struct {
        const char *tree;
        QuarnStatus (*initialise)();
        uint32_t vendorId;
    } vendors[] = {
        {"lenovo", Quarnlib_Init_DPU_Lenovo, 19046},
        {"fujitsu", Quarnlib_Init_DPU_Fujitsu, 10368},
    };
    for (const auto &v : vendors) {
        SCOPED_TRACE(v.tree);
        BmcSimulator &bmc = startBmc(v.tree, kSerial, "another-secret");

        EXPECT_EQ(v.initialise(), 12u) << log.joined();
        EXPECT_EQ(spec->vendorId, v.vendorId);
        for (const char *field : {spec->oemPath, spec->userName, spec->password, spec->token, spec->sessionId}) {
            EXPECT_EQ(field, nullptr) << text(field);
        }
        // No session is asked for with an account the BMC refuses.
        EXPECT_TRUE(requestsTo(bmc, "POST", "/redfish/v1/SessionService/Sessions").empty());
    }
}

TEST_F(DpuInitialisation, FujitsuUsesThePlatformAccountWithoutASession)
{
    BmcSimulator &bmc = startBmc("fujitsu");

    ASSERT_EQ(Quarnlib_Init_DPU_Fujitsu(), 0u) << log.joined();
    EXPECT_EQ(spec->vendorId, 10368u);
    EXPECT_EQ(text(spec->oemPath), "Oem/ts_fujitsu");
    EXPECT_EQ(text(spec->userName), kSerial);
    EXPECT_EQ(text(spec->password), sharedSecret);
    EXPECT_EQ(spec->token, nullptr);
    // Fujitsu makes exactly one Systems request, with no session and no token.
    EXPECT_EQ(requestsTo(bmc, "GET", "/redfish/v1/Systems").size(), 1u);
}

TEST_F(DpuInitialisation, LenovoPasswordChangeIntervalIsSentAsANumber)
{
    BmcSimulator &bmc = startBmc("lenovo");
    ScopedVendorSpec::set(spec->userName, kSerial);
    ScopedVendorSpec::set(spec->password, sharedSecret.c_str());
    // Zero, negative and positive hour counts must all appear as bare JSON numbers. Requests are
    // cleared each time so exactly one PATCH is found.
    for (const int hours : {0, -3, 72}) {
        SCOPED_TRACE(hours);
        bmc.clearRequests();
        ASSERT_EQ(Quarnlib_BMCUpdatePWChangeIntervalLenovo(hours), 0u) << log.joined();
        const auto patches = requestsTo(bmc, "PATCH", "/redfish/v1/AccountService");
        ASSERT_EQ(patches.size(), 1u);
        EXPECT_EQ(patches[0].body,
                  R"({"Oem":{"Lenovo":{"MinimumPasswordChangeIntervalHours":)" + std::to_string(hours) + "}}}");
    }
}

// With no record at all, each of the eight initialisations returns 5. The previous record is put
// back afterwards.
TEST(VendorInitialisations, RefuseToRunWithoutARecord)
{
    VendorSpec *const previous = vendorSpec;
    vendorSpec = nullptr;
    for (QuarnStatus (*initialise)() : {Quarnlib_Init_x86_Dell, Quarnlib_Init_x86_HPE, Quarnlib_Init_x86_Lenovo,
                                        Quarnlib_Init_x86_Fujitsu, Quarnlib_Init_DPU_Dell, Quarnlib_Init_DPU_HPE,
                                        Quarnlib_Init_DPU_Lenovo, Quarnlib_Init_DPU_Fujitsu}) {
        EXPECT_EQ(initialise(), 5u);
    }
    vendorSpec = previous;
}

}  // namespace
}  // namespace vendors_test
