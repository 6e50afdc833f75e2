// SPDX-License-Identifier: Apache-2.0
// Reads that do not depend on each other, made together before the code that
// needs them asks. A walk over a collection names what it will read (the
// members, or links below each member); the read-ahead GETs those together on
// the calling thread, and a GET of one of them through the same service while
// the scope lasts (exchange_policy.cpp) takes the kept answer instead of
// asking the BMC again. The answer becomes an outcome where it is taken, so
// callers see what the plain reads would have given them.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "redfish/client/client.h"
#include "redfish/client/limits.h"
#include "redfish/client/transport.h"

namespace redfish {

// A scope for kept answers on a service; scopes nest, and an answer is kept
// until the scope that fetched it ends.
class ReadAhead {
public:
    explicit ReadAhead(Service &service);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // GETs each URI not already at hand: paths below the service's base URL,
    // or URLs at its origin (others are left to the plain read, which refuses them).
    void fetch(const std::vector<std::string> &uris);

    // Resolves each path (the syntax of getPayloadForPathString) below each
    // start as far as the answers at hand allow, fetching the links one level
    // needs together, level after level, until each path is resolved or stops
    // at a read that failed. A path also stops, for the plain read to go on,
    // at a filter ("[Id=1]") and at a collection answered in pages.
    void follow(const std::vector<redfishPayload *> &starts, const std::vector<std::string> &paths);

    // Keeps an answer that came with another (a member inside an expanded
    // collection) as the answer to a GET of uri, kept as a fetched one is.
    void keep(const std::string &uri, HttpAnswer answer);

    // The answer kept for url in the service's scopes, left there; nullptr when none.
    static const HttpAnswer *atHand(const Service &service, const std::string &url);

private:
    friend std::optional<HttpAnswer> takeReadAhead(const Service &service, const std::string &url);

    Service &service_;
    std::map<std::string, HttpAnswer> kept_;  // by URL
};

// The kept answer to a GET of url in the service's scopes. A 2xx answer is
// kept for the scope; any other is given once, so a retry asks the BMC.
std::optional<HttpAnswer> takeReadAhead(const Service &service, const std::string &url);

}  // namespace redfish
