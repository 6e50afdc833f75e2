// SPDX-License-Identifier: Apache-2.0
#include "zezodovo.h"

#include <cstring>
#include <span>

namespace {

// In every table each row's value equals its index. valueToText depends on that, because it looks
// a row up by position.
constexpr EnumStrEntry kTaskStatus[] = {{0, "OK"}, {1, "Critical"}, {2, "Warning"}};

constexpr EnumStrEntry kTaskState[] = {
    {0, "Completed"}, {1, "New"},          {2, "Running"},     {3, "Pending"},
    {4, "Killed"},    {5, "Cancelled"},    {6, "Cancelling"},  {7, "Exception"},
    {8, "Interrupted"}, {9, "Starting"},   {10, "Stopping"},   {11, "Suspended"},
};

constexpr EnumStrEntry kLastState[] = {
    {0, "Unknown"}, {1, "OSBootStarted"}, {2, "OSRunning"}, {3, "OEM"}};

constexpr EnumStrEntry kOemLastState[] = {
    {0, "Unknown"}, {1, "OSServicesReady"}, {2, "OSServicesOffline"}, {3, "OSHalted"}, {4, "OSHalting"}};

constexpr EnumStrEntry kDpuResetReason[] = {
    {0, "Unknown"}, {1, "BmcTriggered"}, {2, "OSCrash"}, {3, "OSTriggered"}, {4, "Thermal"}, {5, "Watchdog"}};

constexpr EnumStrEntry kSidOemVendorVal[] = {
    {0, "Unknown"}, {1, "Dell"}, {2, "HPE"}, {3, "Lenovo"}, {4, "ts_fujitsu"}};

// Prefix match over the row's length: BMCs append to these words, and the
// first row whose text the input begins with wins.
int32_t textToValue(std::span<const EnumStrEntry> table, const char *text, int32_t noMatch)
{
    // A null text counts as no match.
    if (text == nullptr) {
        return noMatch;
    }
    // Matching is case-sensitive, so "ok" gives -1. "OSServicesReadyNow" gives 1 through the
    // "OSServicesReady" row. No row in the shown tables is a prefix of another, so row order
    // decides nothing here.
    for (const EnumStrEntry &row : table) {
        if (std::strncmp(text, row.text, std::strlen(row.text)) == 0) {
            return row.value;
        }
    }
    return noMatch;
}

const char *valueToText(std::span<const EnumStrEntry> table, uint32_t value)
{
    // Any value past the table's end gives "Unknown", the same text as row 0 of most tables.
    // kTaskStatus has the word "Unknown" in none of its rows, but it has no converter in this
    // direction.
    if (value >= table.size()) {
        return "Unknown";
    }
    return table[value].text;
}

}  // namespace

int32_t TaskStatusStrToEnum(const char *text) { return textToValue(kTaskStatus, text, -1); }
int32_t TaskStateStrToEnum(const char *text) { return textToValue(kTaskState, text, -1); }
// The state lookups fall back to 0, which is the "Unknown" row. The task lookups use -1, which no
// row holds.
int32_t LastStateStrToEnum(const char *text) { return textToValue(kLastState, text, 0); }
int32_t OemLastStateStrToEnum(const char *text) { return textToValue(kOemLastState, text, 0); }

const char *LastStateEnumToStr(uint32_t value) { return valueToText(kLastState, value); }
const char *OemLastStateEnumToStr(uint32_t value) { return valueToText(kOemLastState, value); }
const char *DpuResetReasonEnumToString(uint32_t value) { return valueToText(kDpuResetReason, value); }
const char *SidOemVendorValEnumToStr(uint32_t value) { return valueToText(kSidOemVendorVal, value); }
