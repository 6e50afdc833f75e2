// SPDX-License-Identifier: Apache-2.0
// Reads and writes, on the calling thread.
#include "redfish/client/client.h"

#include <string>

#include "redfish/client/exchange_policy.h"
#include "redfish/client/query_negotiation.h"
#include "redfish/client/patch_refusal.h"
#include "redfish/client/path_resolver.h"
#include "redfish/client/read_ahead.h"
#include "redfish/client/redfish_keys.h"
#include "redfish/client/service.h"

namespace redfish {
namespace {

// A call that could not start: nothing was sent.
Outcome notSent(std::string reason)
{
    // Tagging the reason with "nothing sent" lets a log tell a refused call from one that failed
    // on the wire.
    Outcome outcome;
    outcome.exchange.result = ExchangeResult::Failed;
    outcome.exchange.reason = std::move(reason) + ": nothing sent";
    return outcome;
}

}  // namespace

Outcome read(Service &service, const Steps &steps) { return resolveFromRoot(service, steps); }

Outcome readCollection(Service &service, const Steps &steps, ReadAhead &ahead)
{
    CollectionRead read(service, ahead);
    // Passing the CollectionRead by reference lets the resolver fill this instance, so kept()
    // afterwards lists the members that came in the collection's own answer.
    Outcome outcome = resolveFromRoot(service, steps, std::ref(read));
    // Members are queued only when the collection resolved and has a payload.
    if (outcome.success && outcome.payload) {
        std::vector<std::string> members;
        size_t index = 0;
        json_t *member = nullptr;
        json_array_foreach(json_object_get(outcome.payload->json, kMembers), index, member)
        {
            // Members without a link URI are skipped, and so are members already kept. For
            // example, if all 10 members came expanded, nothing is left to fetch.
            if (const char *uri = linkUri(member); uri != nullptr && read.kept().count(uri) == 0) {
                members.emplace_back(uri);
            }
        }
        // The remaining members are read together, so later member reads find them without a round
        // trip.
        ahead.fetch(members);
    }
    return outcome;
}

Outcome readBelow(const redfishPayload &payload, const Steps &steps)
{
    return resolveBelow(payload.service, payload.json, steps);
}

Outcome readBelow(const redfishPayload &payload, const char *relativePath)
{
    // A null path, or one starting with '/', is not relative and is refused, as is anything
    // parsePath cannot parse.
    const auto steps = relativePath != nullptr && relativePath[0] != '/' ? parsePath(relativePath) : std::nullopt;
    if (!steps) {
        return notSent("malformed relative path");
    }
    return readBelow(payload, *steps);
}

Outcome readMember(const redfishPayload &payload, size_t index)
{
    // A single Index step sends the member read through the same resolver as any readBelow.
    PathStep step;
    step.selector = PathStep::Selector::Index;
    step.index = index;
    return readBelow(payload, Steps{step});
}

const char *methodName(Method method)
{
    switch (method) {
    case Method::Patch:
        return "PATCH";
    case Method::Post:
        return "POST";
    case Method::Delete:
        return "DELETE";
    }
    // A value outside the enum gives "".
    return "";
}

Outcome write(Service &service, Method method, const std::string &uri, const std::string *jsonBody)
{
    if (uri.empty()) {
        // Refused before the body is looked at.
        return notSent("the target names no URI to write to");
    }
    // DELETE sends no body, even when jsonBody is given.
    const bool needsBody = method != Method::Delete;
    // Only JSON objects and arrays are sent; the PATCH's is kept to judge its answer by.
    quarn::JsonRef sent;
    if (needsBody) {
        if (jsonBody == nullptr) {
            return notSent("no body");
        }
        // The parse only validates and keeps the body for judging. The caller's text itself is
        // what gets sent.
        sent = quarn::JsonRef::adopt(json_loadb(jsonBody->data(), jsonBody->size(), 0, nullptr));
        if (!sent) {
            return notSent("the body is not a JSON object or array");
        }
    }
    // A write goes out once, and its answer is never asked for again.
    Outcome outcome = exchange(service, methodName(method), uri, needsBody ? jsonBody : nullptr);
    if (method != Method::Patch || !outcome.success || !outcome.payload) {
        // POST, DELETE, failed writes and answers without a payload are returned as the exchange
        // made them.
        return outcome;
    }
    // A 2xx that refuses a property the PATCH set did not do what was asked.
    std::string refusal = patchRefusal(sent.get(), outcome.payload->json);
    if (!refusal.empty()) {
        // The HTTP status stays as answered. Only success flips, and the refusal replaces the
        // message. For example, a 200 to PATCH {"A":1} whose messages refuse A fails here.
        outcome.success = false;
        outcome.exchange.message = std::move(refusal);
    }
    return outcome;
}

}  // namespace redfish
