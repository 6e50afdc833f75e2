// SPDX-License-Identifier: Apache-2.0
// The event-stream format, whatever way the bytes are cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "redfish/client/event_stream_parser.h"

namespace redfish {
void PrintTo(const ServerSentEvent &e, std::ostream *out)
{
    *out << "{" << e.type << ", \"" << e.data << "\", id " << e.lastEventId << (e.tooLarge ? ", too large" : "") << "}";
}
}  // namespace redfish

namespace {

struct Seen {
    std::vector<redfish::ServerSentEvent> events;
    std::string lastEventId;
    long long retryMs = -1;
    size_t comments = 0;
};

Seen parseInPieces(const std::string &stream, const std::vector<size_t> &cuts, size_t largestEvent)
{
    redfish::EventStreamParser parser(largestEvent);
    Seen seen;
    size_t from = 0;
    auto take = [&](redfish::ServerSentEvent &&event) { seen.events.push_back(std::move(event)); };
    for (size_t cut : cuts) {
        parser.feed(std::string_view(stream).substr(from, cut - from), take);
        from = cut;
    }
    parser.feed(std::string_view(stream).substr(from), take);
    seen.lastEventId = parser.lastEventId();
    seen.retryMs = parser.retry() ? parser.retry()->count() : -1;
    seen.comments = parser.comments();
    return seen;
}

struct Case {
    const char *name;
    std::string stream;
    std::vector<redfish::ServerSentEvent> events;
    std::string lastEventId;
    long long retryMs;
    size_t comments;
    size_t largestEvent = redfish::kLargestEvent;
};

const std::string kPretty = "id: 7\n"
                            "data: {\n"
                            "data:   \"Id\": \"7\",\n"
                            "data:   \"Events\": []\n"
                            "data: }\n"
                            "\n";

const Case kCases[] = {
    {"OneLineEvents", "id: 1\ndata: {\"Id\": \"1\"}\n\nid: 2\ndata: {\"Id\": \"2\"}\n\n",
     {{"message", "{\"Id\": \"1\"}", "1"}, {"message", "{\"Id\": \"2\"}", "2"}}, "2", -1, 0},
    {"MultiLineDataJoinsWithNewlines", kPretty,
     {{"message", "{\n  \"Id\": \"7\",\n  \"Events\": []\n}", "7"}}, "7", -1, 0},
    {"EveryLineEnding", "data: a\r\ndata: b\rdata: c\n\r\n", {{"message", "a\nb\nc", ""}}, "", -1, 0},
    {"KeepAliveCommentsAndRetry", ": keep-alive\n\nretry: 5000\n: keep-alive\ndata: x\n\n",
     {{"message", "x", ""}}, "", 5000, 2},
    {"FieldsWithoutSpaceOrValue", "data:x\ndata\nevent:Alert\n\n", {{"Alert", "x\n", ""}}, "", -1, 0},
    {"UnknownFieldsAndBadRetryIgnored", "foo: bar\nretry: 12a\ndata: y\n\n", {{"message", "y", ""}}, "", -1, 0},
    {"NoDataNoEventButTheIdStays", "id: 9\n\nevent: x\n\ndata: z\n\n", {{"message", "z", "9"}}, "9", -1, 0},
    {"AnEmptyIdClearsIt", "id: 3\ndata: a\n\nid\ndata: b\n\n", {{"message", "a", "3"}, {"message", "b", ""}}, "", -1, 0},
    {"AnEventCutOffIsNotDispatched", "id: 1\ndata: whole\n\nid: 2\ndata: half", {{"message", "whole", "1"}}, "1", -1, 0},
    {"ByteOrderMarkDropped", "\xEF\xBB\xBF" "data: a\n\n", {{"message", "a", ""}}, "", -1, 0},
    // Held to 16 bytes: a line past it drops its event, whose other lines still count.
    {"ALineTooLongDropsItsEvent", "id: 1\ndata: 0123456789abcdef\nid: 2\nretry: 9\n\ndata: ok\n\n",
     {{"message", "", "2", true}, {"message", "ok", "2"}}, "2", 9, 0, 16},
    {"DataLinesTooLongTogether", "event: Alert\ndata: 01234567\ndata: 89\n\ndata: 0123456789\n\n",
     {{"Alert", "", "", true}, {"message", "0123456789", ""}}, "", -1, 0, 16},
    {"ACommentTooLongToo", ": keep-alive, and then some\n\n", {{"message", "", "", true}}, "", -1, 0, 16},
};

class EventStreamFormat : public ::testing::TestWithParam<Case> {};

TEST_P(EventStreamFormat, SameEventsWhereverTheBytesAreCut)
{
    const Case &c = GetParam();
    std::vector<std::vector<size_t>> cuttings = {{}};
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < c.stream.size(); ++i) {
        cuttings.push_back({i});
        everyByte.push_back(i);
    }
    cuttings.push_back(everyByte);
    for (const auto &cuts : cuttings) {
        const Seen seen = parseInPieces(c.stream, cuts, c.largestEvent);
        const std::string where = cuts.size() == 1 ? "cut at " + std::to_string(cuts[0]) : std::to_string(cuts.size()) + " cuts";
        EXPECT_EQ(seen.events, c.events) << where;
        EXPECT_EQ(seen.lastEventId, c.lastEventId) << where;
        EXPECT_EQ(seen.retryMs, c.retryMs) << where;
        EXPECT_EQ(seen.comments, c.comments) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, EventStreamFormat, ::testing::ValuesIn(kCases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(EventStreamParser, ARestartDropsTheHalfEventAndKeepsTheLastId)
{
    redfish::EventStreamParser parser;
    std::vector<redfish::ServerSentEvent> events;
    auto take = [&](redfish::ServerSentEvent &&event) { events.push_back(std::move(event)); };
    parser.feed("retry: 300\nid: 41\ndata: done\n\nid: 42\ndata: cut", take);
    parser.restart();
    parser.feed("data: next\n\n", take);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].data, "next");
    EXPECT_EQ(parser.lastEventId(), "41");  // 42 was cut off: a reconnect asks for it again
    EXPECT_EQ(parser.retry(), std::chrono::milliseconds(300));
}

}  // namespace
