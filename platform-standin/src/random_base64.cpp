// SPDX-License-Identifier: Apache-2.0
// The platform's random source and Base64 encoder.
#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "kovsys.h"

extern "C" {

bool Kovsys_RandomBytes(size_t count, void *buffer)
{
    if (buffer == nullptr && count > 0) {
        return false;
    }
    auto *out = static_cast<uint8_t *>(buffer);
    size_t filled = 0;
    // getrandom may return fewer bytes than asked, so the loop asks again for the rest; an
    // interrupted call is retried, and any other error returns false with the buffer partly
    // filled.
    while (filled < count) {
        const ssize_t got = getrandom(out + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

bool Kovsys_Base64Encode(const void *source, size_t sourceLength, char *destination, size_t destinationSize,
                         size_t *encodedLength)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The length bound keeps the size computed below from overflowing size_t.
    if ((source == nullptr && sourceLength > 0) || destination == nullptr ||
        sourceLength > (SIZE_MAX - 1) / 4 * 3 - 2) {
        return false;
    }
    // Every started group of three bytes becomes four characters: 5 bytes give (5 + 2) / 3 * 4 =
    // 8.
    const size_t needed = (sourceLength + 2) / 3 * 4;
    // One more byte is needed for the terminator: 8 characters need a size of at least 9.
    if (needed >= destinationSize) {
        return false;
    }
    const auto *in = static_cast<const uint8_t *>(source);
    char *out = destination;
    for (size_t i = 0; i < sourceLength; i += 3) {
        const size_t left = sourceLength - i;
        // Missing bytes of the last group count as zero and their characters become '='; one byte
        // left yields two characters and "==".
        const uint32_t group = (uint32_t{in[i]} << 16) | (left > 1 ? uint32_t{in[i + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{in[i + 2]} : 0);
        *out++ = kAlphabet[(group >> 18) & 0x3F];
        *out++ = kAlphabet[(group >> 12) & 0x3F];
        *out++ = left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        *out++ = left > 2 ? kAlphabet[group & 0x3F] : '=';
    }
    *out = '\0';
    // The reported length leaves out the terminator.
    if (encodedLength != nullptr) {
        *encodedLength = needed;
    }
    return true;
}

// The stand-in has no optional features to switch; the call exists so the
// library's start-up matches the real platform's.
void Kovsys_FeatureStateInit(void) {}

}  // extern "C"
