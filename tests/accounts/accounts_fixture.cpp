// SPDX-License-Identifier: Apache-2.0
#include "accounts_fixture.h"

#include <jansson.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace accounts_test {
namespace {
// Lets a std::unique_ptr release a jansson value by dropping its reference, so each parsed or
// packed value below is freed on every return path.
struct JsonDeleter {
    void operator()(json_t *value) const { json_decref(value); }
};
using Json = std::unique_ptr<json_t, JsonDeleter>;
}  // namespace

// A function-local static: one WholeBmc is built on first call and kept for the whole test binary.
// Every test shares it, so per-test state comes only from the reset in SetUp.
WholeBmc &sharedBmc()
{
    static WholeBmc bmc;
    return bmc;
}

std::string AccountsTest::addAccount(const std::string &user, const std::string &password)
{
    Json body(json_pack("{s:s, s:s, s:s}", "UserName", user.c_str(), "Password", password.c_str(), "RoleId",
                        "Administrator"));
    // json_dumps returns heap text that is released with std::free once the POST has been sent.
    char *text = json_dumps(body.get(), JSON_COMPACT);
    const std::string answer = bmc().asAdministrator("POST", kAccountsUri, text);
    std::free(text);
    Json account(json_loads(answer.c_str(), 0, nullptr));
    const char *id = json_string_value(json_object_get(account.get(), "Id"));
    // Drops the POST from the request record, so writes() and writeRequests() in a test see only
    // what the code under test sent after the account existed.
    bmc().clearRequests();
    // Returns "" when the answer has no string Id, for example when it does not parse and
    // json_loads yields null.
    return id != nullptr ? id : "";
}

bool AccountsTest::accountExists(const std::string &user)
{
    const auto names = bmc().accountNames();
    return std::find(names.begin(), names.end(), user) != names.end();
}

std::vector<Request> AccountsTest::writeRequests()
{
    std::vector<Request> result;
    for (auto &request : bmc().requests()) {
        if (request.method != "GET") {
            result.push_back(std::move(request));
        }
    }
    return result;
}

std::vector<std::string> AccountsTest::writes()
{
    std::vector<std::string> result;
    for (const auto &request : writeRequests()) {
        result.push_back(request.method + " " + request.path);
    }
    return result;
}

}  // namespace accounts_test
