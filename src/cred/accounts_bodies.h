// SPDX-License-Identifier: Apache-2.0
// The JSON bodies of the account requests. Built with Jansson, so a user name
// or password stays one JSON string value whatever characters it holds.
#pragma once

#include <optional>
#include <string>

namespace quarn::accounts {

// None when a text is not valid UTF-8 (JSON cannot carry it) or memory runs out.
// Lenovo accounts are created exempt from the password change interval.
std::optional<std::string> accountCreationBody(const char *userName, const char *password, bool lenovo);
std::optional<std::string> credentialBootstrappingBody(bool enable);

}  // namespace quarn::accounts
