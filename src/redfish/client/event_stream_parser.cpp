// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/event_stream_parser.h"

#include <limits>

namespace redfish {
namespace {

// A UTF-8 byte order mark; feed() drops it only when it is the first three bytes of the stream.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool allDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

// Carriage-return state and the partial line are members, so a CR at the end of one feed and its
// LF at the start of the next still end just one line.
void EventStreamParser::feed(std::string_view bytes, const OnEvent &onEvent)
{
    for (char c : bytes) {
        if (afterCarriageReturn_ && c == '\n') {
            afterCarriageReturn_ = false;
            continue;
        }
        afterCarriageReturn_ = c == '\r';
        if (c == '\r' || c == '\n') {
            takeLine(line_, onEvent);
            line_.clear();
            continue;
        }
        // The limit counts the line being read plus the data already held. With a limit of 10 and
        // 6 data bytes held, the fifth byte of a line is dropped and the whole line is discarded
        // when it ends.
        if (line_.size() + data_.size() >= largestEvent_) {
            lineTooLong_ = true;
            continue;
        }
        line_ += c;
        // The check runs once the first line reaches three bytes. A shorter first line ends
        // through takeLine(), which sets started_, so a later line is never checked.
        if (!started_ && line_.size() == kByteOrderMark.size()) {
            started_ = true;
            if (line_ == kByteOrderMark) {
                line_.clear();
            }
        }
    }
}

void EventStreamParser::restart()
{
    line_.clear();
    lineTooLong_ = false;
    afterCarriageReturn_ = false;
    started_ = false;
    data_.clear();
    type_.clear();
    dataSeen_ = false;
    tooLarge_ = false;
    // Any id named by the unfinished event is discarded by going back to the last dispatched id.
    idBuffer_ = lastEventId_;
}

void EventStreamParser::takeLine(std::string_view line, const OnEvent &onEvent)
{
    started_ = true;
    if (lineTooLong_) {
        // Whatever field it was, the event is dropped; its id and advice still count.
        lineTooLong_ = false;
        tooLarge_ = true;
        data_.clear();
        return;
    }
    // A blank line ends the event block.
    if (line.empty()) {
        dispatch(onEvent);
        return;
    }
    if (line.front() == ':') {
        ++comments_;
        return;
    }
    const size_t colon = line.find(':');
    const std::string_view field = line.substr(0, colon);
    // For "data: hi" the field is "data" and the value is "hi", with one leading space removed. A
    // bare "data" line has no colon and adds an empty line to the data.
    std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') {
        value.remove_prefix(1);
    }
    if (field == "data") {
        data_.append(value).push_back('\n');
        dataSeen_ = true;
    } else if (field == "event") {
        type_ = value;
    } else if (field == "id") {
        if (value.find('\0') == std::string_view::npos) {
            idBuffer_ = value;
        }
    } else if (field == "retry") {
        // digits10 for long long is 18, so a value of up to 18 digits always fits stoll. For
        // example, "retry: 3000" becomes 3000 ms, while a 19-digit value or a negative number is
        // ignored.
        if (allDigits(value) && value.size() < std::numeric_limits<long long>::digits10) {
            retry_ = std::chrono::milliseconds(std::stoll(std::string(value)));
        }
    }
}

void EventStreamParser::dispatch(const OnEvent &onEvent)
{
    // The id is committed even for a block that dispatches nothing, such as one holding only an
    // "id:" line.
    lastEventId_ = idBuffer_;
    if (!dataSeen_ && !tooLarge_) {
        type_.clear();
        return;
    }
    ServerSentEvent event;
    event.tooLarge = tooLarge_;
    if (!tooLarge_) {
        // Every data line appended a newline, and dataSeen_ guarantees at least one, so data_ is
        // not empty here.
        data_.pop_back();  // the newline after the last "data:" line
        event.data = std::move(data_);
    }
    // With no "event:" line, the event keeps its default type "message".
    if (!type_.empty()) {
        event.type = std::move(type_);
    }
    event.lastEventId = lastEventId_;
    data_.clear();
    type_.clear();
    dataSeen_ = false;
    tooLarge_ = false;
    onEvent(std::move(event));
}

}  // namespace redfish
