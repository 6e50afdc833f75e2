// SPDX-License-Identifier: Apache-2.0
// The single account operations against the simulated BMC, as its administrator.
#include <jansson.h>

#include <memory>

#include "accounts_fixture.h"
#include "zezodovo.h"

namespace accounts_test {
namespace {

// json_decref drops the parsed body's reference when a Json goes out of scope, so a failed
// assertion does not leak it.
struct JsonDeleter {
    void operator()(json_t *value) const { json_decref(value); }
};
using Json = std::unique_ptr<json_t, JsonDeleter>;

using AccountOperationsTest = AccountsTest;

// lenovoOem says whether the posted body must carry Oem.Lenovo.NoPasswordChangeInterval as true.
struct CreationCase {
    const char *name;
    uint32_t vendorId;
    const char *userName;
    const char *password;
    bool lenovoOem;
};

class AccountCreationTest : public AccountsTest, public testing::WithParamInterface<CreationCase> {};

// Texts travel as JSON strings: a quotation mark or backslash in them cannot
// add or change a property of the body.
TEST_P(AccountCreationTest, PostsOneEscapedAdministratorAccount)
{
    // Setting vendorId before the call selects which vendor's body the library builds.
    const CreationCase &c = GetParam();
    spec->vendorId = c.vendorId;

    // The add must send exactly one write request, and that request must be a POST to the accounts
    // collection.
    ASSERT_EQ(Quarnlib_BMCAddAccount(c.userName, c.password), 0u);

    const auto posted = writeRequests();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].method, "POST");
    EXPECT_EQ(posted[0].path, kAccountsUri);
    // A null error pointer is fine here; a body that does not parse fails the next assertion and
    // prints the raw text.
    Json body(json_loads(posted[0].body.c_str(), 0, nullptr));
    ASSERT_TRUE(body) << posted[0].body;
    EXPECT_TRUE(json_is_true(json_object_get(body.get(), "Enabled")));
    EXPECT_STREQ(json_string_value(json_object_get(body.get(), "RoleId")), "Administrator");
    EXPECT_STREQ(json_string_value(json_object_get(body.get(), "UserName")), c.userName);
    EXPECT_STREQ(json_string_value(json_object_get(body.get(), "Password")), c.password);
    // json_object_get returns null for a missing key or a non-object, so for vendors without the
    // Oem block the chain ends in null and json_is_true reads false.
    json_t *exemption = json_object_get(json_object_get(json_object_get(body.get(), "Oem"), "Lenovo"),
                                        "NoPasswordChangeInterval");
    EXPECT_EQ(json_is_true(exemption), c.lenovoOem);
    // The property count pins the body to four keys, or five with the Oem block. An unescaped
    // quote in the third case's password would have added a RoleId of ReadOnly or broken the
    // parse.
    EXPECT_EQ(json_object_size(body.get()), c.lenovoOem ? 5u : 4u) << posted[0].body;

    // The account logs in with exactly these texts.
    signOut();
    EXPECT_EQ(Quarnlib_ValidateRFCredentials(c.userName, c.password), 0u);
}

// The lambda returns each case's name, so the test names read as the vendor or the quoting case.
INSTANTIATE_TEST_SUITE_P(
    Vendors, AccountCreationTest,
    testing::Values(CreationCase{"Dell", kDell, "svc-plain", "Plain-Pass-123", false},
                    CreationCase{"Lenovo", kLenovo, "svc-lenovo", "Plain-Pass-123", true},
                    CreationCase{"QuotesInTexts", kFujitsu, "svc\"\\name", "Pass\", \"RoleId\": \"ReadOnly", false}),
    [](const testing::TestParamInfo<CreationCase> &info) { return info.param.name; });

TEST_F(AccountOperationsTest, AddReportsARefusedPost)
{
    // An account with this name already exists, so the second add's POST is refused by the
    // simulated BMC.
    addAccount("svc-taken", "Taken-Pass-123");

    EXPECT_EQ(Quarnlib_BMCAddAccount("svc-taken", "Other-Pass-123"), 19u);
    EXPECT_TRUE(log.contains("Failed to POST Permanent Account Creation Task. Error: POST command to BMC returned "
                             "error, retry"));
}

TEST_F(AccountOperationsTest, UpdateChangesThePasswordOfTheAccountWithThatId)
{
    const std::string id = addAccount("svc-update", "Old-Password-1");

    // The update addresses the account by its Id. The test then checks that the only write was one
    // PATCH on that account's URI.
    ASSERT_EQ(Quarnlib_BMCUpdateAccount(id.c_str(), "New-Password-2"), 0u);

    EXPECT_EQ(writes(), std::vector<std::string>{"PATCH " + std::string(kAccountsUri) + "/" + id});
    signOut();
    // The old password must now be rejected and the new one accepted.
    EXPECT_EQ(Quarnlib_ValidateRFCredentials("svc-update", "Old-Password-1"), 12u);
    EXPECT_EQ(Quarnlib_ValidateRFCredentials("svc-update", "New-Password-2"), 0u);
}

TEST_F(AccountOperationsTest, UpdateSendsNothingForAnIdThatWouldNameAnotherResource)
{
    addAccount("svc-update", "Old-Password-1");

    // The first id tries to close the bracket and climb to another resource, the second adds a
    // path segment, and the third names no account. Each is refused before any write.
    for (const char *id : {"2]/../../Managers[Id=iDRAC.Embedded.1", "2/Roles", "9999"}) {
        EXPECT_EQ(Quarnlib_BMCUpdateAccount(id, "New-Password-2"), 16u) << id;
        EXPECT_TRUE(log.contains(std::string("Failed to PATCH update password at /AccountService/Accounts[Id=") + id))
            << id;
    }
    // Across all three ids, not one write request may reach the BMC.
    EXPECT_TRUE(writes().empty());
}

TEST_F(AccountOperationsTest, DeleteRemovesTheAccountFoundByItsName)
{
    const std::string id = addAccount("svc-delete", "Delete-Pass-1");

    // The account is looked up by its user name, and the DELETE goes to the URI of the Id found.
    ASSERT_EQ(Quarnlib_BMCDeleteAccount("svc-delete"), 0u);

    EXPECT_EQ(writes(), std::vector<std::string>{"DELETE " + std::string(kAccountsUri) + "/" + id});
    EXPECT_FALSE(accountExists("svc-delete"));
}

TEST_F(AccountOperationsTest, DeleteOfAnUnknownUserSendsNoDelete)
{
    // An unknown name stops at the lookup: no DELETE is sent, and the log names the user.
    EXPECT_EQ(Quarnlib_BMCDeleteAccount("nobody-here"), 48u);

    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(log.contains("Failed to GET Account Id, account does not exist: nobody-here \n"));
}

TEST_F(AccountOperationsTest, DeleteReportsAFailedLookupAndARefusedDelete)
{
    const std::string id = addAccount("svc-delete", "Delete-Pass-1");
    // The fault answers 500 to the DELETE on that one account. The lookup still succeeds, and the
    // returned status differs from a lookup failure.
    bmc().addFault(R"({"method": "DELETE", "path": ")" + std::string(kAccountsUri) + "/" + id + R"(", "status": 500})");

    EXPECT_EQ(Quarnlib_BMCDeleteAccount("svc-delete"), 22u);
    EXPECT_TRUE(log.contains("Failed to DELETE account with id: /AccountService/Accounts[Id=" + id +
                             "]. Error: DELETE command"));

    // With the collection GET failing too, the call stops at the lookup and reports that status
    // instead.
    bmc().addFault(R"({"method": "GET", "path": "/redfish/v1/AccountService/Accounts", "status": 500})");
    EXPECT_EQ(Quarnlib_BMCDeleteAccount("svc-delete"), 17u);
    EXPECT_TRUE(log.contains("Failed to GET Account Id. Error: Failed to send GET command to BMC"));
}

struct PermanentCase {
    const char *name;
    uint32_t vendorId;
    bool exists;
    // methods lists the expected write requests by method, in the order they are sent.
    std::vector<std::string> methods;
};

class PermanentAccountTest : public AccountsTest, public testing::WithParamInterface<PermanentCase> {};

// Fujitsu BMCs get an existing account made anew; the others take a new password.
TEST_P(PermanentAccountTest, LeavesTheAccountWithThePassword)
{
    const PermanentCase &c = GetParam();
    spec->vendorId = c.vendorId;
    if (c.exists) {
        addAccount("svc-perm", "Old-Password-1");
    }

    // The call must succeed whether the account existed or not; the vendor decides which writes it
    // takes.
    ASSERT_EQ(Quarnlib_BMCCreatePermAccount("svc-perm", "New-Password-2"), 0u);

    std::vector<std::string> methods;
    for (const auto &request : writeRequests()) {
        methods.push_back(request.method);
    }
    EXPECT_EQ(methods, c.methods);
    signOut();
    // Whichever writes were made, the account must end up accepting the new password.
    EXPECT_EQ(Quarnlib_ValidateRFCredentials("svc-perm", "New-Password-2"), 0u);
}

// An existing account is deleted and posted anew for one vendor, patched for the others. An absent
// account gets a single POST.
INSTANTIATE_TEST_SUITE_P(
    Vendors, PermanentAccountTest,
    testing::Values(PermanentCase{"FujitsuExisting", kFujitsu, true, {"DELETE", "POST"}},
                    PermanentCase{"DellExisting", kDell, true, {"PATCH"}},
                    PermanentCase{"LenovoExisting", kLenovo, true, {"PATCH"}},
                    PermanentCase{"FujitsuAbsent", kFujitsu, false, {"POST"}},
                    PermanentCase{"HpeAbsent", kHpe, false, {"POST"}}),
    [](const testing::TestParamInfo<PermanentCase> &info) { return info.param.name; });

TEST_F(AccountOperationsTest, CreatePermanentFailsWithTheLookupAndTheAdd)
{
    // "times": 1 fails only the first lookup. The second call's lookup works, and its POST fails
    // on the 200-character password instead.
    bmc().addFault(R"({"method": "GET", "path": "/redfish/v1/AccountService/Accounts", "status": 500, "times": 1})");
    EXPECT_EQ(Quarnlib_BMCCreatePermAccount("svc-perm", "New-Password-2"), 17u);
    EXPECT_TRUE(log.contains("Failed to GET Account Id. Error: Failed to send GET command to BMC"));

    // Longer than the account service allows.
    EXPECT_EQ(Quarnlib_BMCCreatePermAccount("svc-perm", std::string(200, 'p').c_str()), 19u);
    EXPECT_TRUE(log.contains("Failed to add account for user: svc-perm. Error: POST command to BMC returned error"));
}

TEST_F(AccountOperationsTest, CredentialBootstrappingIsSwitchedOnTheFirstHostInterface)
{
    const std::string hostInterface = "/redfish/v1/Managers/iDRAC.Embedded.1/HostInterfaces/Host.1";
    // false runs first, then true. Clearing the requests each time means only the current
    // iteration's PATCH is checked.
    for (const bool enable : {false, true}) {
        bmc().clearRequests();
        ASSERT_EQ(Quarnlib_RedfishCredBootstrapSet(enable), 0u);

        const auto patched = writeRequests();
        ASSERT_EQ(patched.size(), 1u);
        EXPECT_EQ(patched[0].path, hostInterface);
        // The body must match byte for byte, compact, with just the CredentialBootstrapping
        // object.
        EXPECT_EQ(patched[0].body, enable ? R"({"CredentialBootstrapping":{"Enabled":true}})"
                                          : R"({"CredentialBootstrapping":{"Enabled":false}})");
        // The simulated BMC's stored resource must show the flag as patched, not only the request.
        Json resource(json_loads(bmc().resource(hostInterface).c_str(), 0, nullptr));
        EXPECT_EQ(json_is_true(json_object_get(json_object_get(resource.get(), "CredentialBootstrapping"), "Enabled")),
                  enable);
    }
}

TEST_F(AccountOperationsTest, CredentialBootstrappingReportsWhatFailed)
{
    // Failing the Managers GET once stops the call before any PATCH. The next call then reaches
    // the PATCH and meets its 400 fault.
    bmc().addFault(R"({"method": "GET", "path": "/redfish/v1/Managers", "status": 500, "times": 1})");
    EXPECT_EQ(Quarnlib_RedfishCredBootstrapSet(true), 17u);
    EXPECT_TRUE(log.contains("Failed to GET HostInterface ID. Error: Failed to send GET command to BMC"));

    bmc().addFault(R"({"method": "PATCH", "path": "/redfish/v1/Managers/iDRAC.Embedded.1/HostInterfaces/Host.1",
                       "status": 400})");
    EXPECT_EQ(Quarnlib_RedfishCredBootstrapSet(true), 20u);
    EXPECT_TRUE(log.contains("Failed to PATCH Credential Bootstrapping at "
                             "/Managers[Id=iDRAC.Embedded.1]/HostInterfaces[Id=Host.1]. Error: PATCH command"));
}

TEST_F(AccountOperationsTest, ValidationKeepsAcceptedCredentialsAndClearsRefusedOnes)
{
    addAccount("svc-valid", "Valid-Pass-1");
    signOut();

    ASSERT_EQ(Quarnlib_ValidateRFCredentials("svc-valid", "Valid-Pass-1"), 0u);
    // Accepted credentials are stored in spec as the texts given.
    EXPECT_STREQ(spec->userName, "svc-valid");
    EXPECT_STREQ(spec->password, "Valid-Pass-1");

    signOut();
    EXPECT_EQ(Quarnlib_ValidateRFCredentials("svc-valid", "Wrong-Pass-1"), 12u);
    // A refused login leaves neither text behind in spec: both become null.
    EXPECT_EQ(spec->userName, nullptr);
    EXPECT_EQ(spec->password, nullptr);
    EXPECT_TRUE(log.contains("Failed to validate account credentials\n"));
}

}  // namespace
}  // namespace accounts_test
