// SPDX-License-Identifier: Apache-2.0
// The service account's lifecycle: the stored password reused while it works,
// else a new one set through an IPMI bootstrap account and stored.
#include <jansson.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "accounts_fixture.h"
#include "cred/key_cache.h"
#include "zezodovo.h"

namespace accounts_test {
namespace {

// The first of the two bootstrap names the Lenovo script offers; the tests expect this one to be
// used and then deleted.
constexpr char kBootstrapUser[] = "bootstrap-a";
// The 16-character prefix plus 48 's' gives 64 characters, the same length as generated passwords;
// the ShortValue case cuts it to 20 to trip the length check.
const std::string kStoredPassword = "Stored-Password-" + std::string(48, 's');  // as long as the key holds

struct JsonDeleter {
    void operator()(json_t *value) const { json_decref(value); }
};
using Json = std::unique_ptr<json_t, JsonDeleter>;

// Yields "" when the body does not parse, the field is absent or it is not a string, so a failed
// lookup never compares equal to a real password.
std::string bodyText(const Request &request, const char *name)
{
    Json body(json_loads(request.body.c_str(), 0, nullptr));
    const char *value = json_string_value(json_object_get(body.get(), name));
    return value != nullptr ? value : "";
}

class ServiceAccountTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        // The base SetUp skips when there is no kernel keyring; GTEST_SKIP only returns from that
        // function, so this check keeps the rest of setup from running.
        if (IsSkipped()) {
            return;
        }
        // The host initialisation calls in with no credentials but the BMC's URL.
        spec->vendorId = kLenovo;
        // Clears userName and password, so the library must find or create the service account's
        // credentials itself.
        signOut();
    }

    std::string ipmiScript() const override
    {
        return R"({"vendor": "lenovo", "bootstrap_user_names": ["bootstrap-a", "bootstrap-b"]})";
    }

    static void storeKey(const std::string &value)
    {
        // A fatal assertion in a void helper returns only from the helper, not from the calling
        // test.
        ASSERT_EQ(quarn::keycache::add(kPasswordKey, value.data(), static_cast<uint32_t>(value.size())), TVK_OK);
    }
    // The stored value, "" when the key does not exist.
    static std::string storedKey()
    {
        char value[128] = {};
        uint32_t length = 0;
        // A failed get, including a missing key, reads as ""; length receives the byte count
        // actually stored.
        if (quarn::keycache::get(kPasswordKey, value, sizeof value, &length) != TVK_OK) {
            return "";
        }
        return std::string(value, length);
    }

    bool bootstrapAccountRequested()
    {
        const auto sent = bmc().ipmiRequests();
        // rfind(prefix, 0) == 0 is a prefix test on each recorded IPMI request's text.
        return std::any_of(sent.begin(), sent.end(), [](const std::string &r) { return r.rfind("2c 02", 0) == 0; });
    }
};

TEST_F(ServiceAccountTest, FirstUseCreatesTheAccountDeletesTheBootstrapAccountAndStoresThePassword)
{
    ASSERT_EQ(Quarnlib_ValidateAndUpdateRFAccPasswd(), 0u);

    ASSERT_STREQ(spec->userName, kServiceUser);
    ASSERT_NE(spec->password, nullptr);
    const std::string password = spec->password;
    // The generator's length is checked exactly: 64.
    EXPECT_EQ(password.size(), 64u);  // the BMC allows more; the generator stops at 64
    EXPECT_EQ(storedKey(), password);
    EXPECT_TRUE(accountExists(kServiceUser));
    EXPECT_FALSE(accountExists(kBootstrapUser));

    // Exactly two writes: the POST creating the service account, then the DELETE that removes the
    // bootstrap account checked above.
    const auto sent = writeRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method + " " + sent[0].path, "POST " + std::string(kAccountsUri));
    EXPECT_EQ(bodyText(sent[0], "Password"), password);
    EXPECT_NE(sent[0].body.find(R"("Oem":{"Lenovo":{"NoPasswordChangeInterval":true}})"), std::string::npos);
    EXPECT_EQ(sent[1].method, "DELETE");
    // The generated password must not appear in any captured log line.
    EXPECT_EQ(log.joined().find(password), std::string::npos) << "the password reached the log";
}

TEST_F(ServiceAccountTest, AStoredPasswordThatStillWorksChangesNothing)
{
    // The BMC account and the key cache hold the same password, so validation should succeed with
    // no writes and no bootstrap account.
    addAccount(kServiceUser, kStoredPassword);
    storeKey(kStoredPassword);

    ASSERT_EQ(Quarnlib_ValidateAndUpdateRFAccPasswd(), 0u);

    EXPECT_STREQ(spec->userName, kServiceUser);
    EXPECT_EQ(std::string(spec->password), kStoredPassword);
    EXPECT_TRUE(writes().empty());
    EXPECT_FALSE(bootstrapAccountRequested());
    EXPECT_EQ(storedKey(), kStoredPassword);
}

// name becomes the instance's test-name suffix, storedValue is what the key cache holds, and
// message is a log line the failed check must produce.
struct RotationCase {
    const char *name;
    std::string storedValue;
    const char *message;
};

class PasswordRotationTest : public ServiceAccountTest, public testing::WithParamInterface<RotationCase> {};

TEST_P(PasswordRotationTest, AStoredPasswordThatCannotServeIsReplaced)
{
    // The BMC keeps kStoredPassword while the key holds a different value, so the stored one
    // cannot be used and the library must re-key.
    addAccount(kServiceUser, kStoredPassword);
    storeKey(GetParam().storedValue);

    ASSERT_EQ(Quarnlib_ValidateAndUpdateRFAccPasswd(), 0u);

    EXPECT_TRUE(log.contains(GetParam().message));
    const std::string password = spec->password;
    EXPECT_NE(password, kStoredPassword);
    EXPECT_EQ(storedKey(), password);
    std::vector<std::string> methods;
    for (const auto &request : writeRequests()) {
        methods.push_back(request.method);
    }
    // The existing account is PATCHed rather than POSTed, then the bootstrap account is deleted.
    EXPECT_EQ(methods, (std::vector<std::string>{"PATCH", "DELETE"}));
    signOut();
    // After rotation the old password is refused with 12, QUARN_STATUS_AUTH_FAILED.
    EXPECT_EQ(Quarnlib_ValidateRFCredentials(kServiceUser, kStoredPassword.c_str()), 12u);
}

INSTANTIATE_TEST_SUITE_P(
    StoredValues, PasswordRotationTest,
    testing::Values(RotationCase{"Refused", std::string(64, 'x'), "Failed to validate key cache credentials"},
                    RotationCase{"ShortValue", kStoredPassword.substr(0, 20),
                                 "Expected and retrieved password lengths don't match."}),
    [](const testing::TestParamInfo<RotationCase> &info) { return info.param.name; });

class BootstrapDisabledTest : public ServiceAccountTest {
    std::string ipmiScript() const override { return R"({"vendor": "lenovo", "bootstrap_enabled": false})"; }
};

TEST_F(BootstrapDisabledTest, NothingIsCreatedOrStored)
{
    // 32 is QUARN_STATUS_BOOTSTRAP_DISABLED; nothing may be written, stored or signed in.
    EXPECT_EQ(Quarnlib_ValidateAndUpdateRFAccPasswd(), 32u);

    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(storedKey(), "");
    EXPECT_EQ(spec->userName, nullptr);
    // The expected line keeps the space before the newline, since contains matches the text
    // exactly.
    EXPECT_TRUE(log.contains("Failed to create IPMI bootstrap account: Credential bootstrapping via IPMI command is "
                             "disabled \n"));
    EXPECT_TRUE(log.contains("Failed to setup Tanvex BMC account: Credential bootstrapping"));
}

TEST_F(ServiceAccountTest, ABootstrapAccountThatRedfishRefusesEndsTheSetup)
{
    // The bootstrap user's first Redfish login is refused, so setup stops with 12, AUTH_FAILED,
    // before any write.
    bmc().refuseLogins(kBootstrapUser, 1);

    EXPECT_EQ(Quarnlib_SetupTanvexAccount(), 12u);

    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(spec->userName, nullptr);
    EXPECT_TRUE(log.contains("Failed to validate bootstrap account credentials: Failed to authenticate with BMC\n"));
}

TEST_F(ServiceAccountTest, EachRefusedNewPasswordIsReplacedByAnother)
{
    // Scales retry pauses to 0.05 of their length for the rest of this test.
    FastRetries fast;
    // Three refusals give one POST, three PATCHes and the DELETE. The set holds four distinct
    // passwords, one per body, and the last accepted one is spec->password.
    bmc().refuseLogins(kServiceUser, 3);

    ASSERT_EQ(Quarnlib_SetupTanvexAccount(), 0u);

    // Created once, then re-keyed with a fresh password after each refusal.
    const auto sent = writeRequests();
    std::vector<std::string> methods;
    std::set<std::string> passwords;
    for (const auto &request : sent) {
        methods.push_back(request.method);
        if (request.method != "DELETE") {
            passwords.insert(bodyText(request, "Password"));
        }
    }
    EXPECT_EQ(methods, (std::vector<std::string>{"POST", "PATCH", "PATCH", "PATCH", "DELETE"}));
    EXPECT_EQ(passwords.size(), 4u);
    EXPECT_TRUE(passwords.count(spec->password));
    EXPECT_STREQ(spec->userName, kServiceUser);
    EXPECT_FALSE(accountExists(kBootstrapUser));
}

TEST_F(ServiceAccountTest, TenRefusedPasswordsGiveUpAndDeleteTheBootstrapAccount)
{
    FastRetries fast;
    // Ten refusals use up every try: the result is 1, QUARN_STATUS_FAILED. Credentials stay null,
    // nothing is stored, and the bootstrap account is still deleted.
    bmc().refuseLogins(kServiceUser, 10);

    EXPECT_EQ(Quarnlib_ValidateAndUpdateRFAccPasswd(), 1u);

    EXPECT_TRUE(log.contains("Failed to get BMC Tanvex account credentials after 10 tries, exiting\n"));
    EXPECT_TRUE(log.contains("Failed to setup Tanvex BMC account: Failed\n"));
    EXPECT_FALSE(accountExists(kBootstrapUser));
    EXPECT_EQ(spec->userName, nullptr);
    EXPECT_EQ(spec->password, nullptr);
    EXPECT_EQ(storedKey(), "");
}

}  // namespace
}  // namespace accounts_test
