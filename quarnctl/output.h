// SPDX-License-Identifier: Apache-2.0
// What quarnctl prints on stdout: records and tables as text or as JSON (one
// object per command, camelCase keys, hex ids "0x" and lower case).
#pragma once

#include <jansson.h>

#include <memory>
#include <string>
#include <vector>

namespace quarnctl {

struct JsonDeleter {
    void operator()(json_t *value) const { json_decref(value); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

// One named value of a record: the JSON key and the label of the text form.
struct Field {
    std::string key;
    std::string label;
    JsonPtr value;
};

Field textField(const char *key, const char *label, const std::string &text);
Field flagField(const char *key, const char *label, bool flag);
Field numberField(const char *key, const char *label, long long number);

// "0xa2dc" from "A2DC", "0xA2DC" or "0xa2dc"; other texts unchanged.
std::string hexId(const std::string &text);

// Text: "label: value" lines, values aligned. JSON: one object.
void printRecord(bool json, const std::vector<Field> &fields);

// Text: a header and rows, each column as wide as its widest cell.
void printTable(const std::vector<std::string> &headers, const std::vector<std::vector<std::string>> &rows);

// Prints a JSON value (compact keys order kept) and a newline.
void printJson(const json_t *value);

// A JSON string literal of text, for request bodies built from outside text.
std::string jsonString(const std::string &text);

}  // namespace quarnctl
