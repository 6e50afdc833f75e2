// SPDX-License-Identifier: Apache-2.0
// A BMC's event stream followed on the calling thread for the length of one
// wait: opened, read, reopened after it drops with the last event's id (so a
// BMC that keeps its events replays what was missed), and closed when the
// watch ends. It tells when events may have been missed, so the caller reads
// the resource again rather than trust what came.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "redfish/client/event_stream_parser.h"
#include "redfish/client/outcome.h"
#include "redfish/client/transport.h"

namespace redfish {

class EventWatch {
public:
    // uri: the BMC's ServerSentEventUri, a "$filter=..." query added where
    // the caller chose one. Nothing is sent before the first next().
    EventWatch(Service &service, std::string uri, Deadline endBy, size_t largestEvent = kLargestEvent);
    ~EventWatch();
    EventWatch(const EventWatch &) = delete;
    EventWatch &operator=(const EventWatch &) = delete;

    enum class Wake {
        Event,   // an event came; origins: the OriginOfCondition of each of its records
        Reread,  // events may have been missed (a new stream, the BMC's buffer exceeded, an event
                 // too large to hold): read again
        Quiet,   // nothing came by `until`, or the watch's time is up
        Failed,  // the BMC serves no stream, refused it, or it failed twice running: poll instead
    };
    Wake next(Deadline until, std::vector<std::string> &origins);

    // The data of the event the last next() returned for, "" when none.
    const std::string &eventData() const { return eventData_; }
    // Why the watch failed, ending with what the BMC said.
    const std::string &reason() const { return reason_; }
    // Streams opened, the first one included.
    size_t connections() const { return connections_; }

private:
    bool connect();
    bool over() const;  // the watch's time is up
    Wake failed();

    Service &service_;
    std::string url_;
    Deadline endBy_;
    std::unique_ptr<ByteStream> stream_;
    EventStreamParser parser_;
    std::vector<ServerSentEvent> events_;
    std::string eventData_;
    size_t failuresRunning_ = 0;
    size_t connections_ = 0;
    bool failed_ = false;
    std::string reason_;
};

// The BMC's event stream (EventService.ServerSentEventUri), read through the kept root.
struct EventStreamLookup {
    std::optional<std::string> uri;  // none when the event service names none or could not be read
    bool eventServiceRead = false;   // the event service itself was read
    ExchangeRecord exchange;         // how its read ended
};
EventStreamLookup findEventStream(Service &service);

}  // namespace redfish
