// SPDX-License-Identifier: Apache-2.0
// The text/event-stream format a BMC's event service speaks, read as the HTML
// standard defines it: lines end in CRLF, LF or CR; "data:" lines join with
// a newline; "id:" is remembered across events (and connections) for a
// reconnect's Last-Event-ID; "retry:" sets the reconnection delay; lines
// starting with ":" are comments (keep-alives). Bytes may arrive split
// anywhere, even between a CR and its LF. An event is held only to a size.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "redfish/client/limits.h"

namespace redfish {

struct ServerSentEvent {
    std::string type = "message";  // "event:", when the BMC names one
    std::string data;              // the "data:" lines joined by "\n"
    std::string lastEventId;       // the stream's last id when the event was dispatched
    bool tooLarge = false;         // it grew past the parser's limit: its data was dropped

    bool operator==(const ServerSentEvent &) const = default;
};

class EventStreamParser {
public:
    using OnEvent = std::function<void(ServerSentEvent &&)>;

    // largestEvent: the bytes an event may hold, its data and the line being read.
    explicit EventStreamParser(size_t largestEvent = kLargestEvent) : largestEvent_(largestEvent) {}

    // Reads what arrived; each event complete by its end goes to onEvent.
    void feed(std::string_view bytes, const OnEvent &onEvent);

    // A new connection: a half-read event is dropped, with any id it named;
    // the last id dispatched and the reconnection delay are kept.
    void restart();

    // The id for a reconnect's Last-Event-ID: set when an event block ends,
    // so an event cut off is asked for again.
    const std::string &lastEventId() const { return lastEventId_; }
    std::optional<std::chrono::milliseconds> retry() const { return retry_; }
    // Comments seen since the stream began: a BMC's keep-alives.
    size_t comments() const { return comments_; }

private:
    void takeLine(std::string_view line, const OnEvent &onEvent);
    void dispatch(const OnEvent &onEvent);

    size_t largestEvent_;
    std::string line_;
    bool lineTooLong_ = false;          // its rest was dropped: the line is not read
    bool afterCarriageReturn_ = false;  // a LF right after it ends no further line
    bool started_ = false;              // a leading byte order mark is dropped once
    std::string data_;
    std::string type_;
    bool dataSeen_ = false;
    bool tooLarge_ = false;
    std::string idBuffer_;
    std::string lastEventId_;
    std::optional<std::chrono::milliseconds> retry_;
    size_t comments_ = 0;
};

}  // namespace redfish
