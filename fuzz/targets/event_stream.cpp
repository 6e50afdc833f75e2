// SPDX-License-Identifier: Apache-2.0
// A BMC's text/event-stream bytes through the stream parser and the event
// watch. Input: byte 0 holds how many piece lengths follow (bits 0-2, one
// byte each, used in turn) and whether a byte giving the largest event to
// hold comes before them (bit 7; else the library's limit); the rest is the
// stream. The parser must read it the same whole, in those pieces and byte
// by byte. The watch reads it over the in-memory transport, one connection
// per NUL-separated part served in those pieces (a piece of 0 is a quiet
// read), then the BMC refuses the next one: its events, Rereads and
// Last-Event-IDs must be those of the parts read whole in a row. Any
// difference aborts.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "redfish/client/client.h"
#include "redfish/client/event_stream_parser.h"
#include "redfish/client/event_watch.h"
#include "redfish/client/service.h"
#include "support/fake_transport.h"
#include "support/ipmi_answers.h"

namespace {

using redfish::EventStreamParser;
using redfish::ServerSentEvent;
using Wake = redfish::EventWatch::Wake;

void require(bool holds)
{
    if (!holds) {
        __builtin_trap();
    }
}

// Piece lengths used in turn; with none, or only zeros, the bytes come whole.
class Pieces {
public:
    explicit Pieces(std::vector<size_t> lengths) : lengths_(std::move(lengths))
    {
        if (std::all_of(lengths_.begin(), lengths_.end(), [](size_t n) { return n == 0; })) {
            lengths_.clear();
        }
    }

    // The next length, at most `left`; 0 stands for an empty piece.
    size_t next(size_t left)
    {
        if (lengths_.empty()) {
            return left;
        }
        return std::min(lengths_[turn_++ % lengths_.size()], left);
    }

private:
    std::vector<size_t> lengths_;
    size_t turn_ = 0;
};

struct Input {
    size_t largestEvent = redfish::kLargestEvent;
    std::vector<size_t> pieces;
    std::string_view stream;
};

Input inputOf(const uint8_t *data, size_t size)
{
    Input input;
    if (size == 0) {
        return input;  // an empty stream: each connection ends at once
    }
    size_t at = 1;
    if ((data[0] & 0x80) != 0 && at < size) {
        input.largestEvent = data[at++];
    }
    const size_t count = std::min<size_t>(data[0] & 7, size - at);
    input.pieces.assign(data + at, data + at + count);
    at += count;
    input.stream = std::string_view(reinterpret_cast<const char *>(data) + at, size - at);
    return input;
}

struct Parsed {
    std::vector<ServerSentEvent> events;
    std::string lastEventId;
    std::optional<std::chrono::milliseconds> retry;
    size_t comments = 0;

    bool operator==(const Parsed &) const = default;
};

// pieces: nullopt for one byte at a time.
Parsed parse(const Input &input, std::optional<Pieces> pieces)
{
    EventStreamParser parser(input.largestEvent);
    Parsed parsed;
    auto take = [&](ServerSentEvent &&event) { parsed.events.push_back(std::move(event)); };
    const std::string_view stream = input.stream;
    for (size_t at = 0; at < stream.size();) {
        const size_t length = pieces ? pieces->next(stream.size() - at) : 1;
        parser.feed(stream.substr(at, length), take);
        at += length;
    }
    parsed.lastEventId = parser.lastEventId();
    parsed.retry = parser.retry();
    parsed.comments = parser.comments();
    return parsed;
}

bool without(std::string_view text, std::string_view banned)
{
    return text.find_first_of(banned) == std::string_view::npos;
}

void checkParser(const Input &input)
{
    using namespace std::string_view_literals;
    const Parsed whole = parse(input, Pieces({}));
    require(parse(input, Pieces(input.pieces)) == whole);
    require(parse(input, std::nullopt) == whole);
    for (const ServerSentEvent &event : whole.events) {
        require(without(event.data, "\r"sv));
        require(event.data.size() < std::max<size_t>(input.largestEvent, 1));  // held within the limit
        require(!event.tooLarge || event.data.empty());
        require(without(event.type, "\r\n"sv) && !event.type.empty());
        require(without(event.lastEventId, "\r\n\0"sv));
    }
    require(without(whole.lastEventId, "\r\n\0"sv));

    // Read again on a new connection: the same events, the id and advice kept.
    EventStreamParser parser(input.largestEvent);
    std::vector<ServerSentEvent> again;
    auto take = [&](ServerSentEvent &&event) { again.push_back(std::move(event)); };
    parser.feed(input.stream, take);
    parser.restart();
    again.clear();
    parser.feed(input.stream, take);
    require(again.size() == whole.events.size());
    for (size_t i = 0; i < again.size(); ++i) {
        const ServerSentEvent &first = whole.events[i];
        require(again[i].data == first.data && again[i].type == first.type && again[i].tooLarge == first.tooLarge);
    }
    require(parser.lastEventId() == whole.lastEventId && parser.retry() == whole.retry);
}

// One connection's body, served in pieces; then the stream ends.
class PartStream final : public redfish::ByteStream {
public:
    PartStream(std::string part, Pieces pieces) : part_(std::move(part)), pieces_(std::move(pieces)) {}

    Read read(std::string &bytes, redfish::Deadline) override
    {
        if (at_ == part_.size()) {
            return Read::Ended;
        }
        const size_t length = pieces_.next(part_.size() - at_);
        if (length == 0) {
            return Read::Quiet;
        }
        bytes.append(part_, at_, length);
        at_ += length;
        return Read::Bytes;
    }
    std::string reason() const override { return "the part ended"; }

private:
    std::string part_;
    Pieces pieces_;
    size_t at_ = 0;
};

// The in-memory transport, streams added: each part once, then refusal.
class StreamingTransport final : public testing_support::FakeTransport {
public:
    void serveParts(std::vector<std::string> parts, std::vector<size_t> pieces)
    {
        parts_ = std::move(parts);
        pieces_ = std::move(pieces);
        lastEventIds.clear();
    }

    std::unique_ptr<redfish::ByteStream> openStream(const redfish::Service &, const redfish::HttpRequest &request,
                                                    redfish::Deadline, redfish::Deadline,
                                                    redfish::HttpAnswer &head) override
    {
        constexpr std::string_view kLastEventId = "Last-Event-ID: ";
        std::optional<std::string> lastEventId;
        for (const std::string &header : request.headers) {
            if (header.starts_with(kLastEventId)) {
                require(!lastEventId);
                lastEventId = header.substr(kLastEventId.size());
            }
        }
        const size_t part = lastEventIds.size();
        lastEventIds.push_back(lastEventId);
        if (part >= parts_.size()) {
            head = testing_support::noAnswer(redfish::ExchangeResult::ConnectFailed, "no more streams");
            return nullptr;
        }
        head = testing_support::httpAnswer(200);
        head.contentType = "text/event-stream";
        return std::make_unique<PartStream>(parts_[part], Pieces(pieces_));
    }

    std::vector<std::optional<std::string>> lastEventIds;  // of each stream asked for

private:
    std::vector<std::string> parts_;
    std::vector<size_t> pieces_;
};

const auto transport = std::make_shared<StreamingTransport>();
redfish::ServicePtr service;

void setUpOnce()
{
    fuzz_support::silenceLog();
    quarn::clock::setSpeedForTesting(1e-6);  // a retry: advice of 60 s sleeps 60 us
    const redfish::Authentication basic{redfish::kAuthBasic, "fuzz", "Fuzz-Pass-42", nullptr};
    redfish::useTransportForNewServices(transport);
    service = redfish::makeService("https://127.0.0.1:1", nullptr, &basic);
    require(service != nullptr);
}

std::vector<std::string> partsOf(std::string_view stream)
{
    std::vector<std::string> parts;
    for (size_t at = 0; at <= stream.size();) {
        const size_t end = std::min(stream.find('\0', at), stream.size());
        parts.emplace_back(stream.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

struct Delivered {
    bool reread;
    std::string data;
};

void checkWatch(const Input &input)
{
    const std::vector<std::string> parts = partsOf(input.stream);
    transport->serveParts(parts, input.pieces);
    // The watch's time never runs out here: it ends when the BMC refuses a stream.
    const auto far = std::chrono::steady_clock::now() + std::chrono::hours(1);
    redfish::EventWatch watch(*service, "/redfish/v1/EventService/SSE", far, input.largestEvent);
    std::vector<Delivered> delivered;
    std::vector<std::string> origins;
    // Each wake takes a piece, an event or a stream: more means the watch spins.
    const size_t mostWakes = 10 * input.stream.size() + 64;
    for (size_t wakes = 0;; ++wakes) {
        require(wakes < mostWakes);
        const size_t before = watch.connections();
        const Wake wake = watch.next(far, origins);
        if (wake == Wake::Failed) {
            break;
        }
        if (watch.connections() > std::max<size_t>(before, 1)) {
            // A new stream: what came while none was open is unknown.
            require(wake == Wake::Reread && watch.eventData().empty());
        } else if (wake != Wake::Quiet) {
            delivered.push_back({wake == Wake::Reread, watch.eventData()});
        }
    }

    // The streams opened, read whole one after another.
    require(transport->lastEventIds.size() == watch.connections());
    require(!transport->lastEventIds[0]);
    EventStreamParser parser(input.largestEvent);
    std::vector<ServerSentEvent> expected;
    for (size_t part = 0; part < std::min(watch.connections(), parts.size()); ++part) {
        if (part > 0) {
            parser.restart();
        }
        parser.feed(parts[part], [&](ServerSentEvent &&event) { expected.push_back(std::move(event)); });
        if (part + 1 < transport->lastEventIds.size()) {
            const std::optional<std::string> &asked = transport->lastEventIds[part + 1];
            require(parser.lastEventId().empty() ? !asked : asked == parser.lastEventId());
        }
    }
    require(delivered.size() == expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        require(delivered[i].data == expected[i].data);
        require(!expected[i].tooLarge || delivered[i].reread);  // it may have been about anything
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (setUpOnce(), true);
    (void)ready;
    const Input input = inputOf(data, size);
    checkParser(input);
    checkWatch(input);
    return 0;
}
