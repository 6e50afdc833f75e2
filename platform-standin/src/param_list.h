// SPDX-License-Identifier: Apache-2.0
// KIX parameter lists: instance paths, set inputs and enumerated instance names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kovsys.h"

struct KIX_Param {
    bool isText = true;
    std::string text;
    int64_t number = 0;
};

struct KIX_ParamList {
    int kind = KIX_PARAM_LIST_INSTANCE;
    size_t capacity = 0;
    // An empty optional is a null entry, which enumerations may hand out.
    std::vector<std::optional<KIX_Param>> entries;
};

namespace kovsys {

// The texts of an instance path; nullopt when an entry is not a text.
std::optional<std::vector<std::string>> instanceNames(const KIX_ParamList *list);

}  // namespace kovsys
