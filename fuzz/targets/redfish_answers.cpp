// SPDX-License-Identifier: Apache-2.0
// Redfish answers of any status, headers and body through the whole client
// layer: reads, writes, inventory, tasks, sessions and accounts, served in
// order by the in-memory transport (redirects, follow-ups, paging and reads
// made together run as they would against a BMC). Input: byte 0 picks the
// call; the rest is a list of answers separated by NUL bytes, each
// "STATUS|LOCATION|TOKEN|TYPE|RETRY-AFTER\n" then its body. Past the last
// answer the BMC stops answering.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "redfish/client/root_cache.h"
#include "support/fake_transport.h"
#include "support/ipmi_answers.h"
#include "zezodovo.h"

namespace {

const auto transport = std::make_shared<testing_support::FakeTransport>();

// Takes the text up to the next '|' and drops it with the bar from line; with no bar left the rest
// is taken and line becomes empty, so absent fields read "". E.g. "200|/x" yields "200", then
// "/x", then "".
std::string field(std::string_view &line)
{
    const size_t bar = line.find('|');
    std::string value(line.substr(0, bar));
    line = bar == std::string_view::npos ? std::string_view{} : line.substr(bar + 1);
    return value;
}

redfish::HttpAnswer parseAnswer(std::string_view text)
{
    redfish::HttpAnswer answer;
    // Only the first line is the head; with no newline the whole text is head and the body stays
    // empty.
    const size_t newline = text.find('\n');
    std::string_view head = text.substr(0, newline);
    answer.body = newline == std::string_view::npos ? "" : std::string(text.substr(newline + 1));
    answer.result = redfish::ExchangeResult::Answered;
    // strtol gives 0 for a non-number; % 1000 keeps the last three digits, e.g. "12345" becomes
    // 345, while a sign stays.
    answer.status = std::strtol(field(head).c_str(), nullptr, 10) % 1000;  // curl reads three digits
    answer.location = field(head);
    answer.authToken = field(head);
    answer.contentType = field(head);
    answer.retryAfter = field(head);
    return answer;
}

// Duplicated because the record owns each string it holds; NULL stays NULL.
char *owned(const char *text) { return text != nullptr ? strdup(text) : nullptr; }

void setUpOnce()
{
    fuzz_support::silenceLog();
    // Pauses such as Retry-After waits pass a millionth as fast, so retries do not stall the
    // fuzzer.
    quarn::clock::setSpeedForTesting(1e-6);
    redfish::useTransportForNewServices(transport);
    // calloc gives the zero-filled record the header expects, and 674 makes vendor checks see a
    // Dell BMC.
    vendorSpec = static_cast<VendorSpec *>(std::calloc(1, sizeof(VendorSpec)));
    vendorSpec->vendorId = 674;
    vendorSpec->serverUrl = owned("https://127.0.0.1:1");
    vendorSpec->oemPath = owned("Oem/Lenovo");
    vendorSpec->userName = owned("fuzz");
    vendorSpec->password = owned("Fuzz-Pass-42");
}

constexpr const char *kPaths[] = {"/Systems[0]", "/Systems[Id=1]/BootProgress/LastState", "/Chassis",
                                  "/AccountService/Accounts[1]/Enabled", "/SessionService/SessionTimeout"};

void runCall(uint8_t which)
{
    // Bits 5-7 of which pick the path (modulo 5) and bits 0-3 the call; e.g. 0x41 is 65, giving
    // path 2 "/Chassis" and call 1.
    const char *path = kPaths[(which / 32) % std::size(kPaths)];
    // Each buffer has exactly the size the header documents for its call, so any write past it
    // leaves the allocation and is reported.
    auto text = std::make_unique<char[]>(8192);
    auto id = std::make_unique<char[]>(64);
    auto state = std::make_unique<char[]>(64);
    auto status = std::make_unique<char[]>(64);
    auto message = std::make_unique<char[]>(256);
    auto token = std::make_unique<char[]>(2048);
    auto list = std::make_unique<DpuInfoList>();
    bool flag = false;
    uint32_t low = 0, high = 0;
    switch (which % 16) {
    case 0: Quarnlib_Passthru(path, text.get()); break;
    // The string comes back on the heap and is the caller's to free.
    case 1: std::free(Quarnlib_RedfishGetValueString(path)); break;
    case 2: Quarnlib_RedfishGetValueBoolean(path, &flag); break;
    case 3: Quarnlib_RedfishGetAllDPUsInfo(list.get()); break;
    case 4: Quarnlib_RedfishGetAllDPUsInfoDell(list.get()); break;
    case 5: Quarnlib_RedfishPost("/Systems[0]/Actions/#ComputerSystem.Reset", R"({"ResetType": "On"})", id.get()); break;
    case 6: Quarnlib_RedfishPostAsyncTaskIdGet("/UpdateService/Actions/#UpdateService.SimpleUpdate", R"({"ImageURI": "x"})", id.get()); break;
    case 7: Quarnlib_RedfishPatchAsync("/Systems[0]", R"({"AssetTag": "fuzz"})", id.get()); break;
    case 8: Quarnlib_RedfishDeleteAsync("/TaskService/Tasks[Id=1]", id.get()); break;
    case 9: Quarnlib_RedfishGetTaskStatus("1", status.get(), state.get()); break;
    case 10: Quarnlib_RedfishGetTaskStatusDell("JID_1", status.get(), state.get(), message.get()); break;
    case 11: Quarnlib_RedfishBMCTokenGet("/SessionService/Sessions", R"({"UserName": "u", "Password": "p"})", id.get(), token.get()); break;
    case 12: Quarnlib_RedfishBmcGetAccountId("fuzz", id.get()); break;
    case 13: Quarnlib_BMCAddAccount("fuzz-user", "Fuzz-Pass-42"); break;
    case 14: Quarnlib_RedfishGetBootProgress("1", state.get(), status.get()); break;
    default: Quarnlib_RedfishGetPasswordLen(&low, &high); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (setUpOnce(), true);
    (void)ready;
    if (size == 0) {
        return 0;
    }
    std::vector<redfish::HttpAnswer> answers;
    const std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    // Running to at == size keeps a final empty piece, so "a\0" yields two answers, "a" and "",
    // and an empty rest still yields one.
    for (size_t at = 0; at <= rest.size();) {
        const size_t end = std::min(rest.find('\0', at), rest.size());
        answers.push_back(parseAnswer(rest.substr(at, end - at)));
        at = end + 1;
    }
    // Clearing the transport and the kept service roots stops one run's cached root from skipping
    // exchanges and shifting which answer each request of the next run receives.
    transport->reset();
    transport->serveInOrder(std::move(answers));
    redfish::forgetAllRootsForTesting();
    runCall(data[0]);
    return 0;
}
