// SPDX-License-Identifier: Apache-2.0
#include "param_list.h"

#include <new>

extern "C" {

// Only the two list kinds and a non-negative capacity are accepted; capacity 0 gives a list on
// which every add returns TVK_LIMIT_EXCEEDED.
KIX_ParamList *KIX_ParamListCreate(int kind, int capacity)
{
    if ((kind != KIX_PARAM_LIST_INPUT && kind != KIX_PARAM_LIST_INSTANCE) || capacity < 0) {
        return nullptr;
    }
    // The nothrow form hands a C caller null on allocation failure instead of throwing.
    auto *list = new (std::nothrow) KIX_ParamList;
    if (list != nullptr) {
        list->kind = kind;
        list->capacity = static_cast<size_t>(capacity);
    }
    return list;
}

TVK_ReturnStatus KIX_ParamListAddString(KIX_ParamList *list, const char *text)
{
    if (list == nullptr || text == nullptr) {
        return TVK_BAD_PARAM;
    }
    // Capacity, not the vector, bounds the list; a full list is left as it was.
    if (list->entries.size() >= list->capacity) {
        return TVK_LIMIT_EXCEEDED;
    }
    try {
        // The text is copied into the entry's std::string, so the caller's buffer need not outlive
        // the call.
        list->entries.emplace_back(KIX_Param{true, text, 0});
    } catch (const std::bad_alloc &) {
        return TVK_NO_MEMORY;
    }
    return TVK_OK;
}

TVK_ReturnStatus KIX_ParamListAddInt(KIX_ParamList *list, int64_t value)
{
    if (list == nullptr) {
        return TVK_BAD_PARAM;
    }
    if (list->entries.size() >= list->capacity) {
        return TVK_LIMIT_EXCEEDED;
    }
    try {
        list->entries.emplace_back(KIX_Param{false, {}, value});
    } catch (const std::bad_alloc &) {
        return TVK_NO_MEMORY;
    }
    return TVK_OK;
}

void KIX_ParamListRemoveLastParam(KIX_ParamList *list)
{
    if (list != nullptr && !list->entries.empty()) {
        list->entries.pop_back();
    }
}

int32_t KIX_ParamListUsedCount(const KIX_ParamList *list)
{
    return list == nullptr ? 0 : static_cast<int32_t>(list->entries.size());
}

KIX_Param *KIX_ParamListGetParam(KIX_ParamList *list, uint32_t index)
{
    // Null entries and indexes past the end both give null.
    if (list == nullptr || index >= list->entries.size() || !list->entries[index]) {
        return nullptr;
    }
    return &*list->entries[index];
}

const char *KIX_ParamGetString(const KIX_Param *param)
{
    if (param == nullptr) {
        return nullptr;
    }
    // A numeric entry gives null, not an empty text.
    return param->isText ? param->text.c_str() : nullptr;
}

void KIX_ParamListDestroy(KIX_ParamList *list) { delete list; }

}  // extern "C"

namespace kovsys {

std::optional<std::vector<std::string>> instanceNames(const KIX_ParamList *list)
{
    std::vector<std::string> names;
    if (list == nullptr) {
        // A null list reads as an empty path, not as nullopt.
        return names;
    }
    for (const auto &entry : list->entries) {
        // One null or numeric entry makes the whole result nullopt.
        if (!entry || !entry->isText) {
            return std::nullopt;
        }
        names.push_back(entry->text);
    }
    return names;
}

}  // namespace kovsys
