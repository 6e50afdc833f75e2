// SPDX-License-Identifier: Apache-2.0
// KIX set operations: only the TPM driver's NV read, answered from the
// description's "tpm" member. Without it the host has no TPM.
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_description.h"
#include "kix_records.h"
#include "param_list.h"

namespace kovsys {
namespace {

// "nvIndexes" maps an index ("0x85F57864" or decimal) to its data in hex.
json_t *findNvIndex(const json_t *tpm, int64_t index)
{
    const char *key;
    json_t *data;
    // Walks the members of "nvIndexes" in the order the object yields them and returns the first
    // whose key names the index.
    json_object_foreach(const_cast<json_t *>(json_object_get(tpm, "nvIndexes")), key, data) {
        // Base 0 reads "0x85F57864" as hex and "12" as decimal, but also "010" as octal 8; both
        // sides are cut to 32 bits, so index 0x100000005 matches the key "5".
        if (static_cast<uint32_t>(std::strtoull(key, nullptr, 0)) == static_cast<uint32_t>(index)) {
            return data;
        }
    }
    return nullptr;
}

// Writes at most capacity bytes and ignores any digits past that point; null text or an odd digit
// count fails before any byte is written or length is touched.
TVK_ReturnStatus decodeHex(const char *hex, uint8_t *out, size_t capacity, uint32_t &length)
{
    const size_t digits = hex == nullptr ? 0 : std::strlen(hex);
    if (hex == nullptr || digits % 2 != 0) {
        return TVK_BAD_DESCRIPTION;
    }
    length = 0;
    for (size_t i = 0; i < digits && length < capacity; i += 2) {
        // Parsing one pair at a time keeps strtoul from reading into the next byte; for "4g" it
        // stops at "g", so end is not the terminator and the text is rejected.
        const char pair[3] = {hex[i], hex[i + 1], '\0'};
        char *end;
        out[length++] = static_cast<uint8_t>(std::strtoul(pair, &end, 16));
        if (*end != '\0') {
            return TVK_BAD_DESCRIPTION;
        }
    }
    return TVK_OK;
}

TVK_ReturnStatus readNvIndex(const KIX_ParamList *instance, const KIX_ParamList *input, uint8_t *record,
                             uint32_t size)
{
    // The instance path must be exactly the one text "tpmdriver", and the input a single numeric
    // entry, the NV index.
    const auto names = instanceNames(instance);
    if (!names || *names != std::vector<std::string>{"tpmdriver"} || input == nullptr ||
        input->entries.size() != 1 || !input->entries[0] ||
        input->entries[0]->isText) {
        return TVK_BAD_PARAM;
    }
    // The record is a 4-byte length followed by 512 data bytes, 516 in all.
    if (size < KIX_TPM_NV_RECORD_SIZE) {
        return TVK_LIMIT_EXCEEDED;
    }
    JsonPtr root;
    if (const TVK_ReturnStatus status = loadHostDescription(root); status != TVK_OK) {
        return status;
    }
    const json_t *tpm = json_object_get(root.get(), "tpm");
    if (tpm == nullptr) {
        return TVK_NO_TPM;
    }
    if (const TVK_ReturnStatus status = injectedFailure(tpm); status != TVK_OK) {
        return status;
    }
    const json_t *data = findNvIndex(tpm, input->entries[0]->number);
    if (data == nullptr) {
        return TVK_NOT_FOUND;
    }
    // Zeroing first leaves every byte past the decoded data at zero.
    std::memset(record, 0, KIX_TPM_NV_RECORD_SIZE);
    uint32_t length = 0;
    const TVK_ReturnStatus status =
        decodeHex(json_string_value(data), record + sizeof length, KIX_TPM_NV_DATA_MAX, length);
    // The length is stored even when decoding fails: an odd digit count leaves 0, a bad pair
    // leaves the count of bytes written up to and including it. It is copied in host byte order.
    std::memcpy(record, &length, sizeof length);
    return status;
}

}  // namespace
}  // namespace kovsys

extern "C" TVK_ReturnStatus KIX_Set(KIX_NodeId node, KIX_ParamList *instance, KIX_ParamList *input, void *buffer,
                                    uint32_t size)
{
    // A null buffer is refused before the node is looked at; every node but the TPM driver is then
    // unsupported.
    if (buffer == nullptr) {
        return TVK_BAD_PARAM;
    }
    if (node != KIX_NODE_ID_TPM_DRIVER) {
        return TVK_NOT_SUPPORTED;
    }
    return kovsys::noThrow([&] { return kovsys::readNvIndex(instance, input, static_cast<uint8_t *>(buffer), size); });
}
