// SPDX-License-Identifier: Apache-2.0
#include "cred/accounts_bodies.h"

#include <cstring>

#include "core/json_body.h"

namespace quarn::accounts {
namespace {
constexpr char kRole[] = "Administrator";
}  // namespace

std::optional<std::string> accountCreationBody(const char *userName, const char *password, bool lenovo)
{
    if (userName == nullptr || password == nullptr) {
        return std::nullopt;
    }
    // "s" refuses texts that are not UTF-8, so nothing is sent half-built.
    JsonRef body = JsonRef::adopt(
        json_pack("{s:b, s:s, s:s, s:s}", "Enabled", 1, "RoleId", kRole, "UserName", userName, "Password", password));
    // For the vendor flag an Oem object is added to the body, and json_object_set_new takes the
    // packed value even when it fails. A non-zero result, including one from a failed inner pack,
    // gives none. A null body from a failed outer pack goes on to renderJsonBody.
    if (body && lenovo &&
        json_object_set_new(body.get(), "Oem", json_pack("{s:{s:b}}", "Lenovo", "NoPasswordChangeInterval", 1)) !=
            0) {
        return std::nullopt;
    }
    return renderJsonBody(body);
}

std::optional<std::string> credentialBootstrappingBody(bool enable)
{
    // Jansson's "b" takes an int, so the flag is passed as 1 or 0. Enabling gives
    // {"CredentialBootstrapping":{"Enabled":true}}.
    return renderJsonBody(JsonRef::adopt(json_pack("{s:{s:b}}", "CredentialBootstrapping", "Enabled", enable ? 1 : 0)));
}

}  // namespace quarn::accounts
