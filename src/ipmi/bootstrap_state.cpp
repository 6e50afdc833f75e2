// SPDX-License-Identifier: Apache-2.0
// Switching the BMC's credential bootstrapping on and off: Dell and Fujitsu
// OEM commands, and the dispatch by vendor.
#include "core/status_codes.h"
#include "core/log.h"
#include "ipmi/bootstrap.h"
#include "ipmi/request.h"
#include "ipmi/vendor_id.h"

namespace {

using namespace quarn::ipmi;
using namespace quarn::status;

constexpr uint8_t kDellBootstrap = 0xD0;
constexpr uint8_t kFujitsuOem = 0xE0;
// Position of the state byte in each vendor's answer; query() therefore requires one byte more, 9
// for Dell and 6 for Fujitsu.
constexpr size_t kDellState = 8;
constexpr size_t kFujitsuState = 5;

// Binds a vendor profile to the netfn and command it accepts, so send() and query() can check the
// vendor before sending.
struct StateCommand {
    const quarn::VendorProfile &vendor;
    uint8_t netfn;
    uint8_t cmd;
};

const StateCommand kDell{quarn::dellProfile(), kNetFnDellOem, kDellBootstrap};
const StateCommand kFujitsu{quarn::fujitsuProfile(), kNetFnOemGroup, kFujitsuOem};

// Fujitsu's IANA number, which its requests start with.
std::array<uint8_t, 3> fujitsuIana() { return quarn::ianaBytes(quarn::fujitsuProfile().ianaNumber); }

template <size_t N>
QuarnStatus send(const StateCommand &command, const std::array<uint8_t, N> &data)
{
    // requireVendor runs its own Get Device ID exchange, so each command costs two exchanges;
    // another vendor yields kNotSupported and a failed read kFailed.
    const QuarnStatus gate = requireVendor(command.vendor);
    if (gate != kSuccess) {
        return gate;
    }
    IpmiRequest request(command.netfn, command.cmd, data);
    // Default answer length 1: only the completion code must be present.
    return exchange(request);
}

template <size_t N>
QuarnStatus query(const StateCommand &command, const std::array<uint8_t, N> &data, size_t position, uint8_t *state)
{
    const QuarnStatus gate = requireVendor(command.vendor);
    if (gate != kSuccess) {
        return gate;
    }
    IpmiRequest request(command.netfn, command.cmd, data);
    const QuarnStatus status = exchange(request, position + 1);
    // Any value other than 1 is reported as 0, for example 2 becomes 0.
    if (status == kSuccess) {
        *state = request.byte(position) == 1 ? 1 : 0;
    }
    return status;
}

// Keeps only the low 8 bits, for example 0x101 becomes 0x01 and -1 becomes 0xFF.
uint8_t lowByte(int32_t state) { return static_cast<uint8_t>(state & 0xFF); }

// Unlike the vendor gate, a failed vendor read passes through unchanged.
template <class DellCommand, class FujitsuCommand>
QuarnStatus byVendor(DellCommand dell, FujitsuCommand fujitsu)
{
    const quarn::VendorProfile *vendor = nullptr;
    // For a known vendor this read comes before the gate inside dell() or fujitsu() reads it
    // again, so a dispatched command costs three exchanges.
    const QuarnStatus status = readVendor(vendor);
    if (status != kSuccess) {
        return status;
    }
    // A read that succeeds with no known profile is treated like a vendor without a command and
    // ends in kNotSupported.
    switch (vendor != nullptr ? vendor->bootstrapCommand : quarn::BootstrapCommand::None) {
    case quarn::BootstrapCommand::DellOem:
        return dell();
    case quarn::BootstrapCommand::FujitsuOem:
        return fujitsu();
    case quarn::BootstrapCommand::None:
        break;
    }
    return kNotSupported;
}

}  // namespace

QuarnStatus quarn::ipmi::dellBootstrapStateSet(int32_t state)
{
    // The ninth byte carries the requested state; the get request starts with 0x01 instead and has
    // no trailing value bytes.
    return send(kDell, std::array<uint8_t, 9>{0x00, 0x43, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, lowByte(state)});
}

QuarnStatus Quarnlib_IpmiDellBootstrapCredStateSet(int32_t state)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::dellBootstrapStateSet(state);
}

QuarnStatus quarn::ipmi::dellBootstrapStateGet(uint8_t *state)
{
    return query(kDell, std::array<uint8_t, 6>{0x01, 0x43, 0x03, 0x00, 0x00, 0x00}, kDellState, state);
}

QuarnStatus Quarnlib_IpmiDellBootstrapCredStateGet(uint8_t *state)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::dellBootstrapStateGet(state);
}

// Fujitsu requests start with Fujitsu's IANA number, then get (01) or set (02).
QuarnStatus quarn::ipmi::fujitsuBootstrapStateSet(int32_t state)
{
    const auto iana = fujitsuIana();
    // The three IANA bytes come first, then the set operation 02 and the item bytes, with the
    // state last.
    return send(kFujitsu,
                std::array<uint8_t, 9>{iana[0], iana[1], iana[2], 0x02, 0x00, 0x2A, 0x18, 0x01, lowByte(state)});
}

QuarnStatus Quarnlib_IpmiFujitsuBootstrapCredStateSet(int32_t state)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::fujitsuBootstrapStateSet(state);
}

QuarnStatus quarn::ipmi::fujitsuBootstrapStateGet(uint8_t *state)
{
    const auto iana = fujitsuIana();
    // The state is read from byte 5 of the answer.
    return query(kFujitsu, std::array<uint8_t, 7>{iana[0], iana[1], iana[2], 0x01, 0x00, 0x2A, 0x18}, kFujitsuState,
                 state);
}

QuarnStatus Quarnlib_IpmiFujitsuBootstrapCredStateGet(uint8_t *state)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::fujitsuBootstrapStateGet(state);
}

QuarnStatus quarn::ipmi::bootstrapStateSet(uint8_t state)
{
    // The uint8_t state widens to the int32_t parameters, so lowByte() returns it unchanged.
    return byVendor([state] { return dellBootstrapStateSet(state); },
                    [state] { return fujitsuBootstrapStateSet(state); });
}

QuarnStatus Quarnlib_IpmiBootstrapCredStateSet(uint8_t state)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::bootstrapStateSet(state);
}

QuarnStatus quarn::ipmi::bootstrapStateGet(uint8_t *state)
{
    // Only the pointer is captured; the chosen vendor function writes through it on success.
    return byVendor([state] { return dellBootstrapStateGet(state); },
                    [state] { return fujitsuBootstrapStateGet(state); });
}

QuarnStatus Quarnlib_IpmiBootstrapCredStateGet(uint8_t *state)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::bootstrapStateGet(state);
}
