// SPDX-License-Identifier: Apache-2.0
#include "redfish/members.h"

#include <cstring>

#include "core/text.h"
#include "redfish/client/payload.h"
#include "redfish/exchange_detail.h"

namespace quarn::redfish_text {

namespace {

// Notes the exchange for Quarnlib_LastExchangeGet only when one was made. It drops the payload of
// a failed outcome, so a payload is present only on success.
redfish::Outcome noted(redfish::Outcome outcome)
{
    if (outcome.exchange.result != redfish::ExchangeResult::None) {
        redfish_exchange::note(outcome.exchange);
    }
    if (!outcome.success) {
        outcome.payload.reset();
    }
    return outcome;
}

}  // namespace

redfish::Outcome below(redfishPayload *payload, const char *relativePath)
{
    // A null payload gives a default Outcome and notes nothing.
    return payload != nullptr ? noted(redfish::readBelow(*payload, relativePath)) : redfish::Outcome{};
}

redfish::Outcome memberAt(redfishPayload *collection, size_t index)
{
    return collection != nullptr ? noted(redfish::readMember(*collection, index)) : redfish::Outcome{};
}

size_t memberCount(redfishPayload *collection) { return redfish::getCollectionSize(collection); }

int integerOf(redfishPayload *value) { return redfish::getPayloadIntValue(value); }

const char *linkOf(json_t *entry) { return redfish::linkUri(entry); }

std::optional<std::string> member(redfishPayload *payload, TextProperty property)
{
    // The views are copied into strings because the C reads need terminated text, and name() is a
    // substring that need not be terminated.
    const std::string path(property.path);
    redfish::PayloadPtr found = below(payload, path.c_str()).payload;
    if (!found) {
        return std::nullopt;
    }
    const std::string name(property.name());
    // For "BootProgress/LastState", the sub-payload at that whole path is read and its "LastState"
    // member taken; an array gives its element 0 whatever the name.
    json_t *value = redfish::isPayloadArray(found.get()) ? json_array_get(found->json, 0)
                                                         : json_object_get(found->json, name.c_str());
    if (!json_is_string(value)) {
        return std::nullopt;
    }
    // The length is passed so that a string holding an embedded NUL is kept whole.
    return std::string(json_string_value(value), json_string_length(value));
}

bool copyMember(redfishPayload *payload, TextProperty property, char *buffer, size_t size)
{
    const auto text = member(payload, property);
    if (!text) {
        return false;
    }
    copyBounded(buffer, size, *text);
    return true;
}

bool extractId(redfishPayload *payload, char *buffer, size_t size)
{
    if (buffer == nullptr || size == 0) {
        return false;
    }
    // Zeroing first means a failed copy leaves an empty buffer, so an empty Id fails just like an
    // absent one.
    std::memset(buffer, 0, size);
    copyMember(payload, kId, buffer, size);
    return buffer[0] != '\0';
}

}  // namespace quarn::redfish_text
