// DPUs behind the BMC: inventory, power, boot state and image installation.
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "commands.h"
#include "zezodovo.h"

namespace quarnctl {
namespace {

int badUsage(const char *text)
{
    std::fprintf(stderr, "usage: quarnctl [options] dpu %s\n", text);
    return 1;
}

// The library picks its DPU behaviour by vendor; learn it from the BMC, as
// initialisation would.
struct KnownVendor {
    const char *name;  // as the service root's "Vendor" spells it
    uint32_t id;
};
constexpr KnownVendor kVendors[] = {{"Dell", 674}, {"HPE", 47196}, {"Lenovo", 19046}, {"Fujitsu", 10368}};

QuarnStatus installDpuVendorSpec(const Options &options)
{
    if (!installVendorSpec(options)) {
        return 0;  // prepared by init or --dpu, which know the vendor
    }
    char vendor[64] = {};
    char oem[64] = {};
    QuarnStatus status = Quarnlib_RedfishBmcVendorNameGet(vendor);
    if (status == 0) {
        status = Quarnlib_RedfishBmcOemNameGet(oem);
    }
    if (status != 0) {
        return status;
    }
    for (const KnownVendor &known : kVendors) {
        if (strcasecmp(vendor, known.name) == 0) {
            vendorSpec->vendorId = known.id;
        }
    }
    const std::string oemPath = vendorSpec->vendorId == 674 ? "Oem/Dell/DPUConfig" : std::string("Oem/") + oem;
    vendorSpec->oemPath = strdup(oemPath.c_str());
    vendorSpec->oemName = strdup(oem);
    vendorSpec->vendorName = strdup(vendor);
    return 0;
}

std::string jsonString(const char *text)
{
    std::string quoted = "\"";
    for (const char *c = text; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += *c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += *c;
        }
    }
    return quoted + "\"";
}

void printJson(const DpuInfoList &list)
{
    std::printf("[");
    for (uint16_t i = 0; i < list.count; ++i) {
        const DpuInfo &d = list.dpus[i];
        const std::pair<const char *, const char *> fields[] = {
            {"id", d.id},
            {"manufacturer", d.manufacturer},
            {"model", d.model},
            {"serialNumber", d.serialNumber},
            {"health", d.health},
            {"capabilities", d.capabilities},
            {"osName", d.osName},
            {"osVersion", d.osVersion},
            {"osVendor", d.osVendor},
            {"osStatus", d.osStatus},
            {"bootStatus", d.bootStatus},
            {"pciDeviceId", d.pciDeviceId},
            {"pciVendorId", d.pciVendorId},
            {"pciSubDeviceId", d.pciSubDeviceId},
            {"pciSubVendorId", d.pciSubVendorId},
            {"sbdf", d.sbdf},
            {"sku", d.sku},
            {"uuid", d.uuid},
            {"fqdd", d.fqdd},
        };
        std::printf("%s\n  {", i == 0 ? "" : ",");
        for (const auto &[name, value] : fields) {
            std::printf("\"%s\": %s, ", name, jsonString(value).c_str());
        }
        std::printf("\"slot\": %u}", static_cast<unsigned>(d.slot));
    }
    std::printf("%s]\n", list.count == 0 ? "" : "\n");
}

void printTable(const DpuInfoList &list)
{
    std::printf("%-20s %-24s %-16s %4s  %-10s %-18s %-16s %s\n", "ID", "MODEL", "SERIAL", "SLOT", "SBDF", "OS",
                "BOOT", "OS STATUS");
    for (uint16_t i = 0; i < list.count; ++i) {
        const DpuInfo &d = list.dpus[i];
        const std::string os = std::string(d.osName) + (d.osVersion[0] ? " " : "") + d.osVersion;
        std::printf("%-20.128s %-24.64s %-16.64s %4u  %-10.64s %-18s %-16.64s %.64s\n", d.id, d.model, d.serialNumber,
                    static_cast<unsigned>(d.slot), d.sbdf, os.c_str(), d.bootStatus, d.osStatus);
    }
}

int runList(const Options &options, const std::vector<std::string> &args)
{
    const bool json = args.size() == 1 && args[0] == "--json";
    if (!args.empty() && !json) {
        return badUsage("list [--json]");
    }
    QuarnStatus status = installDpuVendorSpec(options);
    auto list = std::make_unique<DpuInfoList>();
    std::memset(list.get(), 0, sizeof *list);
    if (status == 0) {
        status = Quarnlib_GetDPUsInfo(list.get());
    }
    // A DPU left out still leaves the others worth showing.
    if (status == 0 || status == 1) {
        json ? printJson(*list) : printTable(*list);
    }
    return finish(status);
}

// Follows a shutdown until the DPU is down, the shutdown failed, or the wait ends.
int followShutdown(const std::string &id, const char *taskId)
{
    constexpr auto kPause = std::chrono::seconds(2);
    constexpr int kMaxPolls = 300;
    std::string lastMessage;
    for (int poll = 0; poll < kMaxPolls; ++poll) {
        int32_t state = 0;
        char message[512] = {};
        const QuarnStatus status = Quarnlib_GetDpuShutdownStatus(id.c_str(), taskId, &state, message);
        if (status != 0) {
            return finish(status);
        }
        if (message != lastMessage) {
            std::printf("  %s\n", message);
            std::fflush(stdout);
            lastMessage = message;
        }
        if (state == QUARN_DPU_SHUTDOWN_DONE) {
            std::printf("DPU %s is shut down\n", id.c_str());
            return 0;
        }
        if (state == QUARN_DPU_SHUTDOWN_FAILED) {
            std::fprintf(stderr, "quarnctl: shutdown of DPU %s failed\n", id.c_str());
            return 1;
        }
        std::this_thread::sleep_for(kPause);
    }
    std::fprintf(stderr, "quarnctl: DPU %s did not finish shutting down in time\n", id.c_str());
    return 1;
}

int runShutdown(const Options &options, const std::vector<std::string> &args)
{
    const bool wait = args.size() == 2 && args[1] == "--wait";
    if (args.size() != 1 && !wait) {
        return badUsage("shutdown ID [--wait]");
    }
    QuarnStatus status = installDpuVendorSpec(options);
    char taskId[64] = {};
    if (status == 0) {
        status = Quarnlib_DpuShutdown(args[0].c_str(), taskId);
    }
    if (status != 0) {
        return finish(status);
    }
    if (std::strcmp(taskId, QUARN_INTERNAL_TASK_ID) == 0) {
        std::printf("shutdown requested; the BMC runs no task, following boot progress\n");
    } else {
        std::printf("shutdown requested; task %s\n", taskId);
    }
    return wait ? followShutdown(args[0], taskId) : 0;
}

int runRestart(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return badUsage("restart ID");
    }
    QuarnStatus status = installDpuVendorSpec(options);
    char taskId[64] = {};
    if (status == 0) {
        status = Quarnlib_DpuReboot(args[0].c_str(), taskId);
    }
    if (status == 0) {
        std::printf("restart requested%s%s\n", taskId[0] ? "; task " : "", taskId);
    }
    return finish(status);
}

int runState(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return badUsage("state ID");
    }
    QuarnStatus status = installDpuVendorSpec(options);
    if (status != 0) {
        return finish(status);
    }
    const char *id = args[0].c_str();
    bool secureBoot = false;
    status = Quarnlib_GetDpuUefiSecBoot(id, &secureBoot);
    std::printf("secure boot:    %s\n", status == 0 ? (secureBoot ? "enabled" : "disabled")
                                                     : Quarnlib_ReturnStatusToString(status));
    LastState last = LastState_Unknown;
    OemLastState oemLast = OemLastState_Unknown;
    const QuarnStatus progress = Quarnlib_GetDpuBootProgress(id, &last, &oemLast);
    if (progress == 0) {
        std::printf("last state:     %s\noem last state: %s\n", LastStateEnumToStr(last), OemLastStateEnumToStr(oemLast));
    } else {
        std::printf("boot progress:  %s\n", Quarnlib_ReturnStatusToString(progress));
    }
    // "Not supported" is an answer, not a failure.
    const bool failed = (status != 0 && status != 4) || (progress != 0 && progress != 4);
    return failed ? 1 : 0;
}

bool readSecret(const char *path, std::string &secret)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "quarnctl: cannot read %s\n", path);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    secret = text.str();
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) {
        secret.pop_back();
    }
    return true;
}

// Follows the installation task, showing each change of its state.
int followInstall(const std::string &id, const char *taskId, int pollSeconds)
{
    // As long as the library itself would wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::hours(2);
    std::string shown;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::seconds(pollSeconds));
        int32_t taskStatus = -1;
        int32_t taskState = -1;
        char message[256] = {};
        const QuarnStatus status = Quarnlib_GetDpuTaskStatus(id.c_str(), taskId, &taskStatus, &taskState, message);
        if (status != 0) {
            return finish(status);
        }
        const char *const states[] = {"Completed", "New",       "Running",    "Pending",  "Killed",   "Cancelled",
                                      "Cancelling", "Exception", "Interrupted", "Starting", "Stopping", "Suspended"};
        const char *const statuses[] = {"OK", "Critical", "Warning"};
        const char *stateName = taskState >= 0 && taskState < 12 ? states[taskState] : "unknown";
        const char *statusName = taskStatus >= 0 && taskStatus < 3 ? statuses[taskStatus] : "unknown";
        const std::string line = std::string(stateName) + " (" + statusName + ")" + (message[0] ? ": " : "") + message;
        if (line != shown) {
            std::printf("  task %s: %s\n", taskId, line.c_str());
            std::fflush(stdout);
            shown = line;
        }
        if (taskState == TaskState_Completed && taskStatus == TaskStatus_OK) {
            std::printf("image installed on DPU %s\n", id.c_str());
            return 0;
        }
        const bool ended = taskState == TaskState_Completed || taskState == TaskState_Killed ||
                           taskState == TaskState_Cancelled || taskState == TaskState_Exception ||
                           taskState == TaskState_Interrupted;
        if (ended || taskStatus == TaskStatus_Critical || taskStatus == TaskStatus_Warning) {
            return finish(8);
        }
    }
    std::fprintf(stderr, "quarnctl: the installation did not end in time\n");
    return finish(8);
}

int runInstall(const Options &options, const std::vector<std::string> &args)
{
    const char *usageText =
        "install ID URI [--timeout MIN] [--image-user NAME] [--image-password-file FILE] [--poll SECONDS]\n"
        "  (the image password may also come from QUARNCTL_IMAGE_PASSWORD)";
    if (args.size() < 2) {
        return badUsage(usageText);
    }
    int timeout = 45;
    int pollSeconds = 15;
    std::string imageUser;
    std::string imagePassword;
    if (const char *fromEnvironment = std::getenv("QUARNCTL_IMAGE_PASSWORD")) {
        imagePassword = fromEnvironment;
    }
    for (size_t i = 2; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--timeout" && hasValue) {
            timeout = std::atoi(args[++i].c_str());
        } else if (args[i] == "--image-user" && hasValue) {
            imageUser = args[++i];
        } else if (args[i] == "--image-password-file" && hasValue) {
            if (!readSecret(args[++i].c_str(), imagePassword)) {
                return 1;
            }
        } else if (args[i] == "--poll" && hasValue) {
            pollSeconds = std::atoi(args[++i].c_str());
        } else {
            return badUsage(usageText);
        }
    }
    if (timeout < 1 || timeout > 255 || pollSeconds < 1) {
        return badUsage(usageText);
    }
    QuarnStatus status = installDpuVendorSpec(options);
    if (status != 0) {
        return finish(status);
    }
    const DpuImageSource source = {nullptr, args[1].c_str(), imageUser.c_str(), imagePassword.c_str(), 0};
    char taskId[64] = {};
    status = Quarnlib_InstallDpuImage(args[0].c_str(), &source, static_cast<uint8_t>(timeout), taskId);
    if (status != 0) {
        return finish(status);
    }
    std::printf("installation started; task %s\n", taskId);
    std::fflush(stdout);
    return followInstall(args[0], taskId, pollSeconds);
}

const Command kCommands[] = {
    {"dpu list", "[--json]             the DPUs the BMC knows of", runList},
    {"dpu shutdown", "ID [--wait]      graceful shutdown; --wait follows it to the end", runShutdown},
    {"dpu restart", "ID                forced restart", runRestart},
    {"dpu state", "ID                  secure boot and boot progress", runState},
    {"dpu install", "ID URI [--timeout MIN] [--image-user NAME] [--image-password-file FILE] [--poll SECONDS]\n"
                    "                        install an ISO image and follow its task",
     runInstall},
};

}  // namespace

std::span<const Command> dpuCommands() { return kCommands; }

}  // namespace quarnctl
