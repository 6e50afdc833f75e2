// SPDX-License-Identifier: Apache-2.0
// libcurl sends a request again, on a new connection, when a reused one ends
// before any answer. A GET may go twice; a write that reached the BMC once may
// have acted, so its second sending is stopped and its answer counts as lost.
// Writes keep using kept-alive connections: no TLS handshake is added.
#pragma once

#include <curl/curl.h>

#include <string>

namespace redfish {

class SendingWatch {
public:
    // Watches the handle's next transfer; it must outlive that transfer.
    SendingWatch(CURL *handle, const std::string &method);
    SendingWatch(const SendingWatch &) = delete;
    SendingWatch &operator=(const SendingWatch &) = delete;

    // Whether a transfer that failed before any answer leaves the outcome
    // unknown: a write whose request went out.
    bool answerLost(bool answerStarted, CURLcode code) const;
    // Why, for the exchange record; curlReason is curl's own account.
    std::string lostReason(const std::string &curlReason) const;

private:
    static int beforeSending(void *user, char *, char *, int, int);

    bool mayRepeat_;
    int sendings_ = 0;
    bool repeatStopped_ = false;
};

}  // namespace redfish
