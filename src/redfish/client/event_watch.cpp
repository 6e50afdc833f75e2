// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/event_watch.h"

#include <jansson.h>

#include <algorithm>

#include "core/clock.h"
#include "core/json_ref.h"
#include "redfish/client/limits.h"
#include "redfish/client/origin.h"
#include "redfish/client/path_resolver.h"
#include "redfish/client/redfish_keys.h"
#include "redfish/client/service.h"
#include "redfish/client/exchange_policy.h"

namespace redfish {
namespace {

// A stream that fails this many times running is given up for polling.
constexpr size_t kFailuresBeforePolling = 2;

// This is a prefix test, so "text/event-stream; charset=utf-8" also matches.
bool isEventStream(const std::string &contentType)
{
    return contentType.rfind("text/event-stream", 0) == 0;
}

// What the BMC said in an error body, for the reason.
std::string bmcMessage(const HttpAnswer &head)
{
    std::string said = "HTTP " + std::to_string(head.status);
    // When the body is not JSON, the loaded value is null and no message is found, so the result
    // is only "HTTP" and the status, for example "HTTP 503".
    quarn::JsonRef body = quarn::JsonRef::adopt(json_loads(head.body.c_str(), 0, nullptr));
    if (const std::string message = errorMessageIn(body.get()); !message.empty()) {
        said += ": " + message;
    }
    return said;
}

// The origins an event's records name; false when the event is not a Redfish
// event, or one of its records tells that the BMC lost events.
bool originsOf(const std::string &data, std::vector<std::string> &origins)
{
    // Data that is not JSON, or has no "Events" array, returns false, which makes the caller
    // reread.
    quarn::JsonRef event = quarn::JsonRef::adopt(json_loads(data.c_str(), 0, nullptr));
    json_t *records = json_object_get(event.get(), "Events");
    if (!json_is_array(records)) {
        return false;
    }
    size_t index = 0;
    json_t *record = nullptr;
    json_array_foreach(records, index, record)
    {
        const char *messageId = json_string_value(json_object_get(record, "MessageId"));
        const std::string id = messageId != nullptr ? messageId : "";
        // Any MessageId that ends in "EventBufferExceeded" counts, whatever registry prefix comes
        // before it.
        if (id.size() >= 19 && id.compare(id.size() - 19, 19, "EventBufferExceeded") == 0) {
            return false;
        }
        // A record without a string OriginOfCondition id is skipped. The event still counts,
        // possibly with no origins.
        const char *origin = json_string_value(json_object_get(json_object_get(record, "OriginOfCondition"), kOdataId));
        if (origin != nullptr) {
            origins.emplace_back(origin);
        }
    }
    return true;
}

}  // namespace

// The service is retained for the watch's whole life and released in the destructor.
EventWatch::EventWatch(Service &service, std::string uri, Deadline endBy, size_t largestEvent)
    : service_(service), url_(urlBelow(service.baseUrl(), uri)), endBy_(endBy), parser_(largestEvent)
{
    service_.retain();
}

EventWatch::~EventWatch()
{
    // The stream is closed before the service is released, so it ends while the service is still
    // retained.
    stream_.reset();  // the BMC allows few: closed on every way out
    service_.release();
}

bool EventWatch::over() const { return std::chrono::steady_clock::now() >= endBy_; }

// failed_ is never cleared, so every later next() call returns Failed without sending anything.
EventWatch::Wake EventWatch::failed()
{
    stream_.reset();
    failed_ = true;
    return Wake::Failed;
}

bool EventWatch::connect()
{
    // The BMC's retry advice is honoured only before a reopen. It is capped by
    // kLongestReconnectPause and shortened to fit the time left. For example, when the scaled
    // advice is 4 s and 1 s is left, the share is 0.25 and a quarter of the advice is slept.
    if (connections_ > 0) {
        // The BMC's advice on when to come back, within the wait.
        const auto advice = std::min<std::chrono::milliseconds>(parser_.retry().value_or(std::chrono::milliseconds(0)),
                                                                kLongestReconnectPause);
        const auto left = endBy_ - std::chrono::steady_clock::now();
        if (advice.count() > 0 && left.count() > 0) {
            const double share = std::min(1.0, std::chrono::duration<double>(left).count() /
                                                   std::chrono::duration<double>(quarn::clock::scaled(advice)).count());
            quarn::clock::sleepFor(std::chrono::duration_cast<quarn::clock::Duration>(advice * share));
        }
    }
    HttpRequest request{"GET", url_, nullptr, {"Accept: text/event-stream"}};
    if (!parser_.lastEventId().empty()) {
        request.headers.push_back("Last-Event-ID: " + parser_.lastEventId());
    }
    HttpAnswer head;
    // Opening must answer within kStreamHeadLimit and never after the watch ends. Reading may go
    // on kStreamOutlastsWatch past endBy_.
    const Deadline headBy = std::min(endBy_, deadlineAfter(kStreamHeadLimit));
    stream_ = service_.transport().openStream(service_, request, headBy, endBy_ + kStreamOutlastsWatch, head);
    // The count rises even when the open is refused, so the next connect() pauses first.
    ++connections_;
    // The parser is reset on every open, keeping the last id and the retry advice.
    parser_.restart();
    if (!stream_) {
        // When the BMC answered, its status and message give the reason. Otherwise the transport's
        // reason is used.
        const std::string said = head.result == ExchangeResult::Answered ? bmcMessage(head) : head.reason;
        reason_ = "the event stream " + url_ + " was refused: " + said;
        return false;
    }
    if (!isEventStream(head.contentType)) {
        stream_.reset();
        reason_ = "the event stream " + url_ + " answered " + head.contentType + ", not text/event-stream";
        return false;
    }
    return true;
}

EventWatch::Wake EventWatch::next(Deadline until, std::vector<std::string> &origins)
{
    origins.clear();
    eventData_.clear();
    if (failed_) {
        return Wake::Failed;
    }
    // The stream is first opened lazily, on the first next() call.
    if (connections_ == 0 && !connect()) {
        return over() ? Wake::Quiet : failed();  // no stream, or the BMC refused it
    }
    // No stream after the first connection means an earlier call ended it as the watch's time ran
    // out.
    if (!stream_) {
        return Wake::Quiet;  // the watch's time ran out with its stream
    }
    for (;;) {
        // One feed can complete several events. They are handed out one per call before any more
        // bytes are read.
        if (!events_.empty()) {
            ServerSentEvent event = std::move(events_.front());
            events_.erase(events_.begin());
            failuresRunning_ = 0;
            eventData_ = std::move(event.data);
            // An event that was too large, or that is not a Redfish event, or that reports lost
            // events, all become Reread.
            return !event.tooLarge && originsOf(eventData_, origins) ? Wake::Event : Wake::Reread;
        }
        std::string bytes;
        switch (stream_->read(bytes, until)) {
        case ByteStream::Read::Bytes:
            parser_.feed(bytes, [this](ServerSentEvent &&event) { events_.push_back(std::move(event)); });
            break;
        case ByteStream::Read::Quiet:
            return Wake::Quiet;
        case ByteStream::Read::Ended:
            reason_ = "the event stream " + url_ + " ended: " + stream_->reason();
            stream_.reset();
            // failuresRunning_ counts ends and refusals with no event in between. After the first
            // end, one reopen is tried. If it is refused, or if the new stream also ends before
            // any event, the result is Failed.
            while (!over() && ++failuresRunning_ < kFailuresBeforePolling) {
                if (connect()) {
                    // Each successful reopen reports Reread.
                    return Wake::Reread;  // what happened while no stream was open is unknown
                }
            }
            // A stream that ends or cannot be had once the time is up has not failed.
            return over() ? Wake::Quiet : failed();
        }
    }
}

EventStreamLookup findEventStream(Service &service)
{
    const std::optional<std::vector<PathStep>> steps = parsePath("/EventService");
    Outcome outcome = resolveFromRoot(service, *steps);
    EventStreamLookup lookup;
    lookup.eventServiceRead = outcome.success;
    lookup.exchange = std::move(outcome.exchange);
    // A uri is reported only when the event service was read with a payload. An empty
    // ServerSentEventUri counts as none.
    json_t *uri = outcome.success && outcome.payload
                      ? json_object_get(outcome.payload->json, "ServerSentEventUri")
                      : nullptr;
    if (json_is_string(uri) && json_string_length(uri) > 0) {
        lookup.uri = json_string_value(uri);
    }
    return lookup;
}

}  // namespace redfish
