// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/read_ahead.h"

#include "redfish/client/origin.h"
#include "redfish/client/service.h"

namespace redfish {
namespace {

thread_local ReadAhead *innermost = nullptr;

}  // namespace

ReadAhead::ReadAhead(Service &service) : service_(service), outer_(innermost) { innermost = this; }

ReadAhead::~ReadAhead() { innermost = outer_; }

void ReadAhead::fetch(const std::vector<std::string> & /*uris*/) {}

void ReadAhead::follow(const std::vector<redfishPayload *> & /*starts*/, const std::vector<std::string> & /*paths*/) {}

void ReadAhead::keep(const std::string &uri, HttpAnswer answer)
{
    const std::string url = urlBelow(service_.baseUrl(), uri);
    if (sameOrigin(service_.baseUrl(), url)) {
        kept_.insert_or_assign(url, std::move(answer));
    }
}

std::optional<HttpAnswer> takeReadAhead(const std::string &url)
{
    for (ReadAhead *scope = innermost; scope != nullptr; scope = scope->outer_) {
        auto found = scope->kept_.find(url);
        if (found == scope->kept_.end()) {
            continue;
        }
        if (found->second.status >= 200 && found->second.status <= 299) {
            return found->second;
        }
        HttpAnswer once = std::move(found->second);
        scope->kept_.erase(found);
        return once;
    }
    return std::nullopt;
}

}  // namespace redfish
