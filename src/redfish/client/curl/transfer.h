// SPDX-License-Identifier: Apache-2.0
// One request set up on an easy handle and its answer read back: the same
// code whether the request goes alone or together with others.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "redfish/client/transport.h"
#include "redfish/client/curl/sending_watch.h"

namespace redfish {

class Transfer {
public:
    // Sets every option of the request on the handle: a reset one, or one
    // whose last request had the same method and a body as this one has or
    // not (what such requests set differently is set here each time). The
    // body, when given, must outlive the transfer.
    Transfer(const Service &service, CURL *handle, const std::string &method, const std::string &url,
             const std::string *jsonBody, Deadline deadline);
    // Leaves the handle with no pointer into this object.
    ~Transfer();
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    CURL *handle() const { return handle_; }
    void addRequestHeaders(const std::vector<std::string> &lines);
    // The body goes to sink as it arrives, not into the answer, without a
    // size limit; a sink returning false ends the transfer.
    void streamBodyTo(std::function<bool(std::string_view)> sink) { sink_ = std::move(sink); }
    // The answer's status line and headers have all come.
    bool headArrived() const { return headArrived_; }
    // The answer, once the handle's transfer ended with code.
    HttpAnswer finish(CURLcode code);

    // The transfer a handle runs, from inside libcurl's callbacks.
    static Transfer *of(CURL *handle);

private:
    struct HeaderListDeleter {
        void operator()(curl_slist *list) const { curl_slist_free_all(list); }
    };

    static size_t collectBody(char *data, size_t size, size_t count, void *user);
    static size_t collectHeader(char *data, size_t size, size_t count, void *user);
    static CURLcode installPin(CURL *handle, void *sslContext, void *);
    void addHeader(const std::string &line);

    CURL *handle_;
    std::string pin_;
    std::unique_ptr<curl_slist, HeaderListDeleter> headers_;
    char errorText_[CURL_ERROR_SIZE] = "";
    HttpAnswer answer_;
    bool overflow_ = false;
    bool answerStarted_ = false;  // a status line came
    bool pinMismatch_ = false;    // set by the handshake of a connection this transfer made
    bool headArrived_ = false;
    long headStatus_ = 0;
    std::function<bool(std::string_view)> sink_;
    SendingWatch sendings_;
};

}  // namespace redfish
