// SPDX-License-Identifier: Apache-2.0
// Shell commands whose first output line the library needs, and the DPU's
// serial number from the platform tool.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/log.h"
#include "core/status_codes.h"
#include "host/platform_data.h"
#include "zezodovo.h"

namespace {

// The pipe is closed with pclose on every return of systemData, including the early ones after
// popen succeeded.
struct PipeCloser {
    void operator()(FILE *pipe) const { pclose(pipe); }
};
using Pipe = std::unique_ptr<FILE, PipeCloser>;

// A fixed command line: nothing from outside ever enters it.
constexpr char kSerialNumberCommand[] =
    R"(kovcli hardware platform get | grep "Serial" | head -1 | awk -F': ' '{print $2}')";

// The size of the caller's serial-number buffer that dpuSerialNumber assumes. It is also the
// length handed to systemData.
constexpr int32_t kSerialNumberSize = 64;

}  // namespace

// Runs the command through the shell and reads its first output line. The line is copied into
// output without its newline, at most length bytes.
QuarnStatus quarn::kix::systemData(const char *command, char *output, int32_t length)
{
    // A null command or a non-positive length is refused before anything runs. This returns
    // kInvalidInput rather than kFailed.
    if (command == nullptr || length <= 0) {
        QUARN_LOG("Quarnlib_GetSystemData: invalid command or output length %d.\n", static_cast<int>(length));
        return quarn::status::kInvalidInput;
    }
    const Pipe pipe(popen(command, "r"));
    if (!pipe) {
        QUARN_LOG("Quarnlib_GetSystemData: Failed to open command pipe.\n");
        return quarn::status::kFailed;
    }
    if (output == nullptr) {
        QUARN_LOG("Quarnlib_GetSystemData: NULL output data pointer.\n");
        return quarn::status::kFailed;
    }
    const size_t size = static_cast<size_t>(length);
    // One extra byte lets fgets keep `length` characters plus its terminator. For example, length
    // 64 reads up to 64 characters of the line.
    const std::unique_ptr<char[]> line(new (std::nothrow) char[size + 1]);
    if (!line) {
        QUARN_LOG("Quarnlib_GetSystemData: Failed to allocate the line buffer.\n");
        return quarn::status::kNoMemory;
    }
    // A command that prints nothing hits end of file at once. That counts as a failure and leaves
    // output untouched.
    if (std::fgets(line.get(), static_cast<int>(size + 1), pipe.get()) == nullptr) {
        return quarn::status::kFailed;
    }
    // strcspn finds the first newline, or the terminator when the line was cut before its newline.
    line[std::strcspn(line.get(), "\n")] = '\0';
    // strncpy pads shorter lines with NULs up to size. A line of exactly size characters leaves
    // output without a terminator, which is why dpuSerialNumber terminates the buffer itself.
    std::strncpy(output, line.get(), size);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_GetSystemData(const char *command, char *output, int32_t length)
{
    QUARN_EXPORTED_CALL();
    return quarn::kix::systemData(command, output, length);
}

QuarnStatus quarn::kix::dpuSerialNumber(char *serialNumber)
{
    if (serialNumber == nullptr) {
        QUARN_LOG("serialNumber variable is NULL\n");
        return quarn::status::kFailed;
    }
    // The buffer is cleaned up and checked below whatever systemData returned, and its status is
    // only logged here.
    const QuarnStatus status = systemData(kSerialNumberCommand, serialNumber, kSerialNumberSize);
    // A line of 64 characters or more fills the buffer: keep it a terminated string.
    serialNumber[kSerialNumberSize - 1] = '\0';
    serialNumber[std::strcspn(serialNumber, "\n")] = '\0';
    if (status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to get serial number:%s \n", quarn::status::text(status));
    }
    // "Unspecified" anywhere in the line gives kUnspecifiedSerial. This takes priority over any
    // status systemData returned.
    if (std::strstr(serialNumber, "Unspecified") != nullptr) {
        QUARN_LOG("No DPU SerialNumber:%s \n", serialNumber);
        return quarn::status::kUnspecifiedSerial;
    }
    return status;
}

QuarnStatus Quarnlib_DpuGetSerialNumber(char *serialNumber)
{
    QUARN_EXPORTED_CALL();
    return quarn::kix::dpuSerialNumber(serialNumber);
}
