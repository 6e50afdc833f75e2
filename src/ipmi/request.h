// SPDX-License-Identifier: Apache-2.0
// One IPMI exchange: the Linux driver's own request and receive records with
// the storage they point at. A command builds one on its stack, hands it to
// exchange() and reads fixed byte positions of the answer.
#pragma once

#include <linux/ipmi.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "zezodovo.h"

namespace quarn::ipmi {

inline constexpr uint8_t kNetFnApp = 0x06;
inline constexpr uint8_t kNetFnTransport = 0x0C;
inline constexpr uint8_t kNetFnGroupExtension = 0x2C;
inline constexpr uint8_t kNetFnOemGroup = 0x2E;
inline constexpr uint8_t kNetFnDellOem = 0x30;

inline constexpr size_t kMaxRequestData = 48;
inline constexpr size_t kResponseCapacity = 255;

class IpmiRequest {
public:
    IpmiRequest(uint8_t netfn, uint8_t cmd) : IpmiRequest(netfn, cmd, nullptr, 0) {}

    template <size_t N>
    IpmiRequest(uint8_t netfn, uint8_t cmd, const std::array<uint8_t, N> &data)
        : IpmiRequest(netfn, cmd, data.data(), N)
    {
        static_assert(N <= kMaxRequestData, "request data larger than any command of the library");
    }

    // The records point into this object: it stays where it was built.
    IpmiRequest(const IpmiRequest &) = delete;
    IpmiRequest &operator=(const IpmiRequest &) = delete;

    // Answers may carry bootstrap credentials: leave nothing behind on the stack.
    ~IpmiRequest();

    ipmi_req &request() { return request_; }
    const ipmi_req &request() const { return request_; }
    ipmi_recv &response() { return response_; }

    // Response byte 0 is the completion code; positions past the received
    // length read as zero because the buffer starts zero-filled.
    uint8_t completionCode() const { return responseData_[0]; }
    size_t received() const { return response_.msg.data_len; }
    uint8_t byte(size_t position) const { return responseData_.at(position); }
    const uint8_t *bytesFrom(size_t position) const { return &responseData_.at(position); }

private:
    IpmiRequest(uint8_t netfn, uint8_t cmd, const uint8_t *data, size_t length);

    ipmi_system_interface_addr destination_{};
    ipmi_system_interface_addr responseAddress_{};
    std::array<uint8_t, kMaxRequestData> requestData_{};
    std::array<uint8_t, kResponseCapacity> responseData_{};
    ipmi_req request_{};
    ipmi_recv response_{};
};

// Runs the one exchange of `request` (see sendReceive). An answer
// that passes its checks yet holds fewer than `answerLength` bytes (completion
// code included) is a failed receive: its missing bytes are no zeros to read.
QuarnStatus exchange(IpmiRequest &request, size_t answerLength = 1);

// The same check for a part of the answer read only in some cases.
QuarnStatus requireAnswerLength(const IpmiRequest &request, size_t answerLength);

// One request/response exchange with the BMC through "/dev/ipmi0", bounded
// at 20 seconds: the request is sent again after a short pause while the BMC
// answers busy (see answersBusy) and the bound leaves room. Returns 0, 1
// (completion code 0xC9 or 0xCC) or 24 to 31; the response fields hold what
// the driver delivered last, also after 31.
QuarnStatus sendReceive(ipmi_req &request, ipmi_recv &response);

}  // namespace quarn::ipmi
