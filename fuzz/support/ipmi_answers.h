// SPDX-License-Identifier: Apache-2.0
// The IPMI device of the fuzz targets: each exchange takes the next queued
// answer, as the driver would deliver it, and goes through the library's own
// answer checks. With no answer queued the device is missing.
#pragma once

#include <cstdint>
#include <vector>

namespace fuzz_support {

struct IpmiAnswer {
    bool otherMessageId = false;
    bool otherNetFn = false;
    bool otherCmd = false;
    std::vector<uint8_t> data;  // completion code first; at most 255 bytes are delivered
};

void queueIpmiAnswer(IpmiAnswer answer);
void clearIpmiAnswers();

// Drops the library's log lines: syslog is no place for a fuzzer's millions.
void silenceLog();

}  // namespace fuzz_support
