// SPDX-License-Identifier: Apache-2.0
#include "cred/password.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/test_seam.h"
#include "kovsys.h"
#include "zezodovo.h"

namespace quarn::cred {
namespace {

// The four classes every password draws from, one forced character each.
constexpr const char *kClasses[4] = {
    "-./:=@[]^_{}~",
    "0123456789",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "abcdefghijklmnopqrstuvwxyz",
};

constexpr int32_t kDefaultMinimum = 8;
constexpr int32_t kLongestPassword = 64;

TestSeam<RandomSource> randomSource{nullptr};

bool fillRandom(size_t count, void *buffer)
{
    const RandomSource source = randomSource.get();
    return source != nullptr ? source(count, buffer) : Kovsys_RandomBytes(count, buffer);
}

char pick(int classIndex, unsigned value)
{
    const char *text = kClasses[classIndex];
    return text[value % std::strlen(text)];
}

}  // namespace

PasswordLimits passwordLimits(uint32_t bmcMinimum, uint32_t bmcMaximum)
{
    const uint32_t minimum = bmcMinimum < static_cast<uint32_t>(kDefaultMinimum) ? kDefaultMinimum : bmcMinimum;
    const uint32_t maximum = bmcMaximum == 0 ? kLongestPassword : std::min<uint32_t>(bmcMaximum, kLongestPassword);
    return {static_cast<int32_t>(std::min<uint32_t>(minimum, INT32_MAX)), static_cast<int32_t>(maximum)};
}

void setRandomSourceForTesting(RandomSource source) { randomSource.set(source); }

}  // namespace quarn::cred

// The minimum does not shape the password: it is always as long as the maximum.
QuarnStatus quarn::cred::generatePassword(int32_t /*minLength*/, int32_t maxLength, char *password)
{
    // Fewer than four characters leave no place for one of each class.
    if (password == nullptr || maxLength < 4) {
        QUARN_LOG("Invalid password length %d or buffer, minimum length: 4", static_cast<int>(maxLength));
        return quarn::status::kInvalidInput;
    }
    const auto length = static_cast<size_t>(maxLength);
    auto *bytes = reinterpret_cast<unsigned char *>(password);
    if (!quarn::cred::fillRandom(length + 4, bytes)) {
        QUARN_LOG("Failed to generate random bits.");
        return quarn::status::kFailed;
    }
    for (size_t i = 0; i < length; ++i) {
        const unsigned r = bytes[i];
        password[i] = quarn::cred::pick(static_cast<int>(r % 4), r / 4);
    }
    // Class k lands at a position congruent to k modulo 4, so no forced
    // character overwrites another.
    const size_t slots = length / 4;
    for (int k = 0; k < 4; ++k) {
        const unsigned r = bytes[length + static_cast<size_t>(k)];
        password[static_cast<size_t>(k) + 4 * ((r % 16) % slots)] = quarn::cred::pick(k, r / 16);
    }
    password[length] = '\0';
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_BMCGenPassword(int32_t minLength, int32_t maxLength, char *password)
{
    QUARN_EXPORTED_CALL();
    return quarn::cred::generatePassword(minLength, maxLength, password);
}
