// SPDX-License-Identifier: Apache-2.0
#include "ipmi/request.h"

#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"

namespace quarn::ipmi {

// bmcAddr is copied byte for byte into the driver's address record, so the two sizes must match.
static_assert(sizeof(QuarnIpmiSystemInterfaceAddr) == sizeof(ipmi_system_interface_addr),
              "bmcAddr must have the driver's system-interface address layout");

IpmiRequest::IpmiRequest(uint8_t netfn, uint8_t cmd, const uint8_t *data, size_t length)
{
    // Each request carries its own copy of the address, so request_.addr points into this object
    // rather than at shared storage.
    std::memcpy(&destination_, &bmcAddr, sizeof destination_);
    // Skips the copy for the no-data constructor, which passes a null pointer with length 0.
    if (length > 0) {
        std::memcpy(requestData_.data(), data, length);
    }

    request_.addr = reinterpret_cast<unsigned char *>(&destination_);
    request_.addr_len = sizeof destination_;
    // checkBelongs compares the answer's message id with this value.
    request_.msgid = 0;
    request_.msg.netfn = netfn;
    request_.msg.cmd = cmd;
    request_.msg.data = requestData_.data();
    request_.msg.data_len = static_cast<unsigned short>(length);

    response_.addr = reinterpret_cast<unsigned char *>(&responseAddress_);
    response_.addr_len = sizeof responseAddress_;
    response_.msg.data = responseData_.data();
    // On input this is the room for the answer; the driver replaces it with the received length,
    // which received() returns.
    response_.msg.data_len = kResponseCapacity;
}

// explicit_bzero is used so the wipe of possible credentials is not optimised away.
IpmiRequest::~IpmiRequest() { explicit_bzero(responseData_.data(), responseData_.size()); }

QuarnStatus exchange(IpmiRequest &request, size_t answerLength)
{
    const QuarnStatus status = sendReceive(request.request(), request.response());
    // The length check runs only after a successful exchange; a failed status passes through
    // unchanged.
    return status == quarn::status::kSuccess ? requireAnswerLength(request, answerLength) : status;
}

QuarnStatus requireAnswerLength(const IpmiRequest &request, size_t answerLength)
{
    if (request.received() >= answerLength) {
        return quarn::status::kSuccess;
    }
    // netfn + 1 is logged, the netfn that answers carry.
    QUARN_LOG("IPMI Response too short: netfn:%x cmd:%x dlen:%zu, expected %zu \n",
              request.request().msg.netfn + 1u, request.request().msg.cmd, request.received(), answerLength);
    return quarn::status::kIpmiReceive;
}

}  // namespace quarn::ipmi
