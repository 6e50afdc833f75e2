// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/exchange_policy.h"

#include <algorithm>
#include <optional>

#include "core/clock.h"
#include "core/log.h"
#include "redfish/client/busy_answer.h"
#include "redfish/client/read_ahead.h"
#include "redfish/client/origin.h"
#include "redfish/client/root_cache.h"
#include "redfish/client/service.h"
#include "redfish/client/transport.h"

namespace redfish {
namespace {

// Every URL a request is about to go to passes here, whoever named it: the
// caller, or an answer (a member, a link, a next page, a redirect, a
// Location, a TaskMonitor). Only the BMC's own origin is asked; nothing at
// all is sent anywhere else. what: what named the URL, for the log.
bool atBmcOrigin(const Service &service, const std::string &url, const std::string &what)
{
    if (sameOrigin(service.baseUrl(), url)) {
        return true;
    }
    QUARN_LOG("%s refused: %s is not at the BMC's origin", what.c_str(), url.c_str());
    return false;
}

// One request, redirects not followed; a GET takes what was read ahead on the service.
HttpAnswer performRequest(const Service &service, const std::string &method, const std::string &url,
                          const std::string *jsonBody, Deadline deadline)
{
    std::optional<HttpAnswer> kept;
    if (method == "GET") {
        kept = takeReadAhead(service, url);
    }
    HttpAnswer answer =
        kept ? std::move(*kept) : service.transport().perform(service, HttpRequest{method, url, jsonBody, {}}, deadline);
    if (answer.certificateMismatch) {
        QUARN_LOG("Certificate of %s does not match the pinned fingerprint", service.baseUrl().c_str());
    }
    return answer;
}

bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Follows same-origin redirects; a 307/308 repeats the method and its body,
// a 303 (and a 301/302 after a POST) continues as a GET without a body.
HttpAnswer performFollowing(const Service &service, std::string method, std::string url,
                            const std::string *jsonBody, Deadline deadline)
{
    for (int hop = 0;; ++hop) {
        HttpAnswer answer = performRequest(service, method, url, jsonBody, deadline);
        if (answer.result != ExchangeResult::Answered || !isRedirect(answer.status) || answer.location.empty()) {
            return answer;
        }
        const std::string next = resolveLocation(url, answer.location);
        if (!atBmcOrigin(service, next.empty() ? answer.location : next, "Redirect of " + method + " " + url)) {
            HttpAnswer refused;
            refused.result = ExchangeResult::RedirectRefused;
            refused.reason = "redirect to " + answer.location + " refused: another origin";
            return refused;
        }
        if (hop == kMaxRedirects) {
            HttpAnswer looping;
            looping.reason = "more than " + std::to_string(kMaxRedirects) + " redirects";
            return looping;
        }
        if (answer.status == 303 || (method == "POST" && (answer.status == 301 || answer.status == 302))) {
            method = "GET";
            jsonBody = nullptr;
        }
        url = next;
    }
}

// A busy BMC's GET is asked again once, after the pause it names (busy_answer.h).
HttpAnswer performWaitingIfBusy(const Service &service, const std::string &method, const std::string &url,
                                const std::string *jsonBody, Deadline deadline,
                                const quarn::clock::Deadline &exchangeEnd)
{
    HttpAnswer answer = performFollowing(service, method, url, jsonBody, deadline);
    if (const auto pause = pauseForBusyAnswer(method, url, answer, exchangeEnd)) {
        quarn::clock::sleepFor(*pause);
        answer = performFollowing(service, method, url, jsonBody, deadline);
    }
    return answer;
}

bool isJsonContentType(const std::string &contentType)
{
    if (contentType.empty()) {
        return true;
    }
    std::string lower = contentType;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("application/json", 0) == 0;
}

// Why a body could not be read, with where the parser stopped.
std::string unreadable(const json_error_t &error)
{
    return std::string("body is not a JSON object or array: ") + error.text + " (line " + std::to_string(error.line) +
           ", column " + std::to_string(error.column) + ")";
}

// The answer as the caller sees it: a payload, or what went wrong.
Outcome outcomeOf(Service &service, const HttpAnswer &answer)
{
    Outcome outcome;
    outcome.exchange.result = answer.result;
    if (answer.result != ExchangeResult::Answered) {
        outcome.exchange.reason = answer.reason;
        return outcome;
    }
    outcome.status = static_cast<uint16_t>(answer.status);
    outcome.exchange.httpStatus = static_cast<unsigned>(answer.status);
    outcome.bodyBytes = answer.body.size();
    json_error_t error{};
    if (!answer.body.empty()) {
        if (isJsonContentType(answer.contentType)) {
            // Only an object or an array at top level counts.
            quarn::JsonRef json = quarn::JsonRef::adopt(json_loadb(answer.body.data(), answer.body.size(), 0, &error));
            outcome.payload = makeJsonPayload(std::move(json), &service);
        } else {
            outcome.payload = makeRawPayload(answer.body, answer.contentType, &service);
        }
    }
    const bool answered2xx = answer.status >= 200 && answer.status <= 299;
    // A 2xx without a body (204) succeeds with no payload; a body that
    // cannot be read does not.
    outcome.success = answered2xx && (outcome.payload || answer.body.empty());
    if (!outcome.payload && !answer.body.empty() && answer.status == 200) {
        outcome.exchange.unreadableBody = true;
        outcome.exchange.reason = unreadable(error);
    }
    if (!outcome.success && outcome.payload) {
        outcome.exchange.message = errorMessageIn(outcome.payload->json);
    }
    return outcome;
}

// A BMC that did not answer may be restarting, and one that refuses the
// credentials may have ended their session: either may come back with
// another service root.
void forgetRootIfInDoubt(const Service &service, const HttpAnswer &answer)
{
    if (answer.result != ExchangeResult::Answered || answer.status == 401) {
        forgetRoot(service.baseUrl());
    }
}

// Where a 202 names its task monitor in the body instead of in Location.
std::string taskMonitorOf(const Outcome &outcome)
{
    if (!outcome.payload) {
        return {};
    }
    const char *monitor = json_string_value(json_object_get(outcome.payload->json, "TaskMonitor"));
    return monitor != nullptr ? monitor : "";
}

}  // namespace

std::string errorMessageIn(json_t *body)
{
    json_t *error = json_object_get(body, "error");
    json_t *first = json_array_get(json_object_get(error, "@Message.ExtendedInfo"), 0);
    const char *message = json_string_value(json_object_get(first, "Message"));
    if (message == nullptr) {
        message = json_string_value(json_object_get(error, "message"));
    }
    return message != nullptr ? message : "";
}

Outcome exchange(Service &service, const char *method, const std::string &uri, const std::string *jsonBody)
{
    const Deadline deadline = deadlineAfter(kExchangeTimeLimit);
    const std::string url = urlBelow(service.baseUrl(), uri);
    if (!atBmcOrigin(service, url, method)) {
        Outcome refused;
        refused.exchange.result = ExchangeResult::RedirectRefused;
        refused.exchange.reason = url + " is not at the BMC's origin: nothing sent";
        return refused;
    }
    const quarn::clock::Deadline exchangeEnd(kExchangeTimeLimit);
    HttpAnswer answer = performWaitingIfBusy(service, method, url, jsonBody, deadline, exchangeEnd);
    Outcome outcome = outcomeOf(service, answer);
    forgetRootIfInDoubt(service, answer);
    outcome.authToken = answer.authToken;
    // A Location elsewhere names nothing of the BMC's: callers never see it.
    std::string located;
    if (!answer.location.empty()) {
        located = resolveLocation(url, answer.location);
        if (atBmcOrigin(service, located.empty() ? answer.location : located,
                        "Location of " + std::string(method) + " " + url)) {
            outcome.location = answer.location;
        } else {
            located.clear();
        }
    }
    // A 202 points at a task monitor: its state is what the caller wants. A
    // 201 already carries the new resource (and, for sessions, data a later
    // GET would not repeat), so it is followed only when it came without one.
    const bool followAccepted = outcome.status == 202;
    const bool followCreated = outcome.status == 201 && !outcome.payload;
    if (!followAccepted && !followCreated) {
        return outcome;
    }
    std::string next = std::move(located);
    if (next.empty() && followAccepted) {
        const std::string monitor = taskMonitorOf(outcome);
        const std::string monitorUrl = monitor.empty() ? "" : urlBelow(service.baseUrl(), monitor);
        if (!monitorUrl.empty() &&
            atBmcOrigin(service, monitorUrl, "TaskMonitor of " + std::string(method) + " " + url)) {
            next = monitorUrl;
        }
    }
    if (next.empty()) {
        // Nothing to follow at the BMC's origin: the answer itself stands.
        return outcome;
    }
    HttpAnswer followed = performWaitingIfBusy(service, "GET", next, nullptr, deadline, exchangeEnd);
    Outcome result = outcomeOf(service, followed);
    forgetRootIfInDoubt(service, followed);
    if (followAccepted && !result.success) {
        // The BMC took the request; an unreadable monitor must not make a
        // caller send it again.
        QUARN_LOG("Task monitor %s of the accepted %s %s could not be read (status %u); the request stands accepted",
                  next.c_str(), method, url.c_str(), static_cast<unsigned>(result.status));
        return outcome;
    }
    result.authToken = std::move(outcome.authToken);
    result.location = std::move(outcome.location);
    return result;
}

}  // namespace redfish
