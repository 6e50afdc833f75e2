// SPDX-License-Identifier: Apache-2.0
// A walk over the members of one collection that costs round trips by level,
// not by member: the members come with the collection or together, and the
// links the walk names below them are read together, level after level.
#pragma once

#include <string>
#include <vector>

#include "redfish/client/read_ahead.h"
#include "redfish/service_init.h"

namespace quarn {

// While it lives, plain reads of what it read take the kept answers, so the
// walk reads as it would one request at a time.
class CollectionAhead {
public:
    explicit CollectionAhead(redfish::Service *service) : service_(service), ahead_(*service) {}

    // getCollection of path; nullptr on failure (logged as getPayload).
    PayloadPtr read(const char *path) { return getCollection(service_, path, ahead_); }

    // Reads each path below each member as far as it leads, each level's
    // links together.
    void follow(const std::vector<redfishPayload *> &members, const std::vector<std::string> &paths)
    {
        if (!members.empty() && !paths.empty()) {
            ahead_.follow(members, paths);
        }
    }

private:
    redfish::Service *service_;
    redfish::ReadAhead ahead_;
};

}  // namespace quarn
