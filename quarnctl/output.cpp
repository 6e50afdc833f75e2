// SPDX-License-Identifier: Apache-2.0
#include "output.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace quarnctl {
namespace {

// Text form of a record value: strings as they are, booleans as "yes" or "no", integers in
// decimal; any other JSON type, or a null value, shows as empty text.
std::string shownValue(const json_t *value)
{
    if (json_is_string(value)) {
        return json_string_value(value);
    }
    if (json_is_true(value)) {
        return "yes";
    }
    if (json_is_false(value)) {
        return "no";
    }
    if (json_is_integer(value)) {
        return std::to_string(json_integer_value(value));
    }
    return "";
}

}  // namespace

Field textField(const char *key, const char *label, const std::string &text)
{
    // json_stringn takes the length, so the whole text is used; jansson gives null for text that
    // is not valid UTF-8, and such a value shows as empty text.
    return {key, label, JsonPtr(json_stringn(text.data(), text.size()))};
}

Field flagField(const char *key, const char *label, bool flag) { return {key, label, JsonPtr(json_boolean(flag))}; }

Field numberField(const char *key, const char *label, long long number)
{
    return {key, label, JsonPtr(json_integer(number))};
}

// Example: "0XA2DC" gives "0xa2dc"; "0x" alone, "" and "12g" come back unchanged because the
// digits part is empty or not all hex.
std::string hexId(const std::string &text)
{
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); })) {
        return text;
    }
    std::transform(digits.begin(), digits.end(), digits.begin(), [](unsigned char c) { return std::tolower(c); });
    return "0x" + digits;
}

void printJson(const json_t *value)
{
    // Indented by two spaces with keys in insertion order; if jansson cannot dump the value,
    // nothing is printed.
    char *text = json_dumps(value, JSON_PRESERVE_ORDER | JSON_INDENT(2));
    if (text != nullptr) {
        std::printf("%s\n", text);
        std::free(text);
    }
}

void printRecord(bool json, const std::vector<Field> &fields)
{
    if (json) {
        JsonPtr object(json_object());
        for (const Field &field : fields) {
            // json_object_set takes its own reference, so the fields keep theirs; a repeated key
            // keeps the later value.
            json_object_set(object.get(), field.key.c_str(), field.value.get());
        }
        printJson(object.get());
        return;
    }
    // Width is the longest label plus its colon: labels "vendor" and "vendor id" give 10, so
    // "vendor:" is padded to 10 and one space follows before each value.
    size_t width = 0;
    for (const Field &field : fields) {
        width = std::max(width, field.label.size() + 1);
    }
    for (const Field &field : fields) {
        const std::string label = field.label + ":";
        std::printf("%-*s %s\n", static_cast<int>(width), label.c_str(), shownValue(field.value.get()).c_str());
    }
}

void printTable(const std::vector<std::string> &headers, const std::vector<std::vector<std::string>> &rows)
{
    std::vector<size_t> widths;
    for (const std::string &header : headers) {
        widths.push_back(header.size());
    }
    for (const auto &row : rows) {
        // Cells beyond the header count are ignored for widths and for printing; a row shorter
        // than the header simply ends early.
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    auto printRow = [&](const std::vector<std::string> &cells) {
        std::string line;
        for (size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
            line += cells[i];
            // Each cell but the row's last is padded to its column width plus two spaces, so no
            // line ends in blanks; widths[i] is never below the cell's size, as it is the column's
            // maximum.
            if (i + 1 < cells.size()) {
                line.append(widths[i] - cells[i].size() + 2, ' ');
            }
        }
        std::printf("%s\n", line.c_str());
    };
    printRow(headers);
    for (const auto &row : rows) {
        printRow(row);
    }
}

// By hand, so a secret is not copied into buffers nobody wipes.
std::string jsonString(const std::string &text)
{
    std::string quoted = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

}  // namespace quarnctl
