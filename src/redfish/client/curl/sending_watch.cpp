// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/curl/sending_watch.h"

namespace redfish {

SendingWatch::SendingWatch(CURL *handle, const std::string &method) : mayRepeat_(method == "GET")
{
    // Called once a connection is ready, right before the request goes out;
    // a second call within one transfer is libcurl sending it again.
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &SendingWatch::beforeSending);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, this);
}

int SendingWatch::beforeSending(void *user, char *, char *, int, int)
{
    auto *watch = static_cast<SendingWatch *>(user);
    if (++watch->sendings_ > 1 && !watch->mayRepeat_) {
        watch->repeatStopped_ = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

bool SendingWatch::answerLost(bool answerStarted, CURLcode code) const
{
    // A time-out keeps its own name, though its outcome is as unknown.
    return !mayRepeat_ && sendings_ > 0 && !answerStarted && code != CURLE_OPERATION_TIMEDOUT;
}

std::string SendingWatch::lostReason(const std::string &curlReason) const
{
    std::string reason = "the connection ended after the request was sent, before an answer";
    if (!repeatStopped_) {
        reason += " (" + curlReason + ")";  // else curl's words are only about the stop
    }
    return reason + "; not sent again";
}

}  // namespace redfish
