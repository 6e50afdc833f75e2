// SPDX-License-Identifier: Apache-2.0
// Every IPMI command of the library against answers of any length and shape:
// input byte 0 picks the command, then each answer is a flags byte (bit 0
// another message id, bit 1 another netfn, bit 2 another cmd), a length byte
// and that many bytes, completion code first. Caller buffers have exactly
// their documented sizes, so a read or write past them is reported.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "support/ipmi_answers.h"
#include "zezodovo.h"

namespace {

using fuzz_support::IpmiAnswer;

template <class T>
std::unique_ptr<T[]> buffer(size_t count)
{
    return std::make_unique<T[]>(count);
}

void runCommand(uint8_t which)
{
    auto byte = buffer<uint8_t>(1);
    auto vendorId = buffer<uint32_t>(1);
    auto info = buffer<VUSBInfo>(1);
    auto fingerprint = buffer<uint8_t>(32);
    auto user = buffer<char>(17);
    auto password = buffer<char>(17);
    switch (which % 14) {
    case 0: Quarnlib_IpmiVendorIDGet(vendorId.get()); break;
    case 1: Quarnlib_IpmiVUSBInfoGet(info.get()); break;
    case 2: Quarnlib_IpmiVUSBStateGet(byte.get()); break;
    case 3: Quarnlib_IpmiFujitsuVUSBStateGet(byte.get()); break;
    case 4: Quarnlib_IpmiDellVUSBStateGet(info.get()); break;
    case 5: Quarnlib_IpmiDellVUSBEnable(); break;
    case 6: Quarnlib_IpmiDellBootstrapCredStateSet(which); break;
    case 7: Quarnlib_IpmiDellBootstrapCredStateGet(byte.get()); break;
    case 8: Quarnlib_IpmiFujitsuBootstrapCredStateSet(which); break;
    case 9: Quarnlib_IpmiFujitsuBootstrapCredStateGet(byte.get()); break;
    case 10: Quarnlib_IpmiBootstrapCredStateSet(which & 1); break;
    case 11: Quarnlib_IpmiBootstrapCredStateGet(byte.get()); break;
    case 12: Quarnlib_IpmiCertFpGet(fingerprint.get()); break;
    default: Quarnlib_IpmiBootstrapAccountCredGet(user.get(), password.get()); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool silenced = (fuzz_support::silenceLog(), true);
    (void)silenced;
    if (size == 0) {
        return 0;
    }
    fuzz_support::clearIpmiAnswers();
    size_t at = 1;
    while (at + 2 <= size) {
        IpmiAnswer answer;
        answer.otherMessageId = (data[at] & 1) != 0;
        answer.otherNetFn = (data[at] & 2) != 0;
        answer.otherCmd = (data[at] & 4) != 0;
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        answer.data.assign(data + at + 2, data + at + 2 + length);
        fuzz_support::queueIpmiAnswer(std::move(answer));
        at += 2 + length;
    }
    runCommand(data[0]);
    return 0;
}
