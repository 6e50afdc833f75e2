// SPDX-License-Identifier: Apache-2.0
// Request bodies built as JSON values, so outside text is always escaped.
#pragma once

#include <jansson.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/json_ref.h"

namespace quarn {

// Compact text of a body; nullopt when there is no body or it cannot be rendered.
// The temporary rendering is wiped: bodies carry passwords.
inline std::optional<std::string> renderJsonBody(const JsonRef &body)
{
    if (!body) {
        return std::nullopt;
    }
    char *text = json_dumps(body.get(), JSON_COMPACT);
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string rendered(text);
    explicit_bzero(text, rendered.size());
    std::free(text);
    return rendered;
}

}  // namespace quarn
