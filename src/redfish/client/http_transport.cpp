// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/http_transport.h"

#include <algorithm>

#include "core/clock.h"
#include "core/test_seam.h"
#include "redfish/client/request_batch.h"

namespace redfish {
namespace {

quarn::TestSeam<std::shared_ptr<HttpTransport>> &newServicesTransport()
{
    // A function-local static, so the seam holds curl from the first call on, whatever order the
    // statics of other files are set up in.
    static quarn::TestSeam<std::shared_ptr<HttpTransport>> transport{curlTransport()};
    return transport;
}

}  // namespace

Deadline deadlineAfter(std::chrono::seconds nominal)
{
    // A request needs some real time even when tests run the clock fast.
    const auto scaled = std::max<quarn::clock::Duration>(quarn::clock::scaled(nominal), std::chrono::seconds(2));
    // The two-second floor wins when a fast test clock shrinks the time: a nominal 60 s scaled to
    // 0.5 s still gives a deadline 2 s ahead.
    return std::chrono::steady_clock::now() + scaled;
}

void useTransportForNewServices(std::shared_ptr<HttpTransport> transport)
{
    // A null transport resets the seam to its curl default instead of storing an empty pointer.
    if (transport == nullptr) {
        newServicesTransport().reset();
    } else {
        newServicesTransport().set(std::move(transport));
    }
}

std::shared_ptr<HttpTransport> transportForNewServices() { return newServicesTransport().get(); }

}  // namespace redfish
