// SPDX-License-Identifier: Apache-2.0
// The connection of one fake device to the responder process that plays the BMC.
// Line protocol over a Unix stream socket, hex bytes in lower case:
//   OPEN                        -> OK | ERR <errno>
//   REQ <netfn> <cmd> <data|->  -> RSP <netfn> <cmd> <data|-> [msgid=<n>] | NONE | FAIL <errno>
// NONE: the BMC never answers; FAIL: the driver refuses the send with errno.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fake_ipmi {

struct Answer {
    uint8_t netfn = 0;
    uint8_t cmd = 0;
    std::vector<uint8_t> data;
    std::optional<long> msgid;  // set only when the responder overrides the echo
};

struct Outcome {
    std::optional<Answer> answer;  // none: never answered
    int refusal = 0;               // non-zero: the send fails with this errno
};

class ResponderLink {
public:
    // Connects and asks to open; on failure errno says why (ENOENT: no responder).
    static std::optional<ResponderLink> open(const std::string &socketPath);

    ResponderLink(ResponderLink &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ResponderLink &operator=(ResponderLink &&) = delete;
    ResponderLink(const ResponderLink &) = delete;
    ~ResponderLink();

    // What became of one request; a responder that is gone never answers.
    Outcome request(uint8_t netfn, uint8_t cmd, const std::vector<uint8_t> &data);

private:
    explicit ResponderLink(int fd) : fd_(fd) {}
    bool sendLine(const std::string &line);
    std::optional<std::string> readLine();

    int fd_;
};

}  // namespace fake_ipmi
