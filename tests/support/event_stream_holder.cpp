// SPDX-License-Identifier: Apache-2.0
#include "support/event_stream_holder.h"

#include <curl/curl.h>

#include <chrono>

namespace testing_support {

// The reader thread starts in the member initializer. stop_ and status_ are declared before
// reader_, so they already exist when run reads them.
EventStreamHolder::EventStreamHolder(const std::string &url) : reader_([this, url] { run(url); })
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls status_, which run sets to 200 once the head ends or data arrives, to the answer's
    // status when it is not 200, or to -1 when the transfer ends with neither. After 5 s the
    // constructor returns with status 0.
    while (status_ == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

EventStreamHolder::~EventStreamHolder()
{
    // A set stop_ makes the progress callback return nonzero, which aborts curl_easy_perform. join
    // then waits for run to clean up the handle.
    stop_ = true;
    reader_.join();
}

void EventStreamHolder::run(const std::string &url)
{
    CURL *handle = curl_easy_init();
    if (handle == nullptr) {
        status_ = -1;
        return;
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, +[](char *, size_t size, size_t count, void *self) {
        auto *holder = static_cast<EventStreamHolder *>(self);
        if (holder->status_ == 0) {
            holder->status_ = 200;
        }
        return size * count;
    });
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, +[](char *data, size_t size, size_t count, void *self) {
        auto *holder = static_cast<EventStreamHolder *>(self);
        const std::string line(data, size * count);
        // The header callback sees one line at a time, and a bare "\r\n" ends the head. A
        // refusal's status line comes first, so status_ is no longer 0 here.
        if (line == "\r\n" && holder->status_ == 0) {
            holder->status_ = 200;  // the head came; a refusal's status is set below
        }
        // For "HTTP/1.1 503 Service Unavailable\r\n", atol after the first space gives 503. A 200
        // status line leaves status_ at 0 until the blank line.
        if (line.rfind("HTTP/", 0) == 0 && line.size() > 12) {
            const long status = std::atol(line.c_str() + line.find(' ') + 1);
            if (status != 200) {
                holder->status_ = status;
            }
        }
        return size * count;
    });
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    // Enables the transfer-info callback, which libcurl keeps calling while the stream is silent,
    // so stop_ is still noticed.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION,
                     +[](void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
                         return static_cast<EventStreamHolder *>(self)->stop_ ? 1 : 0;
                     });
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_perform(handle);
    // The transfer ended, aborted or failed, before any head or data arrived.
    if (status_ == 0) {
        status_ = -1;
    }
    curl_easy_cleanup(handle);
}

}  // namespace testing_support
