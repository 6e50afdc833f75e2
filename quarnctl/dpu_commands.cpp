// SPDX-License-Identifier: Apache-2.0
// DPUs behind the BMC: inventory, power, boot state and image installation.
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <thread>

#include "commands.h"
#include "core/vendor_profile.h"
#include "exit_codes.h"
#include "output.h"
#include "progress.h"
#include "task_watch.h"
#include "zezodovo.h"

namespace quarnctl {
namespace {

// Prefixing "dpu " makes the usage line name the command group.
int badUsage(const char *text) { return usageError(std::string("dpu ") + text); }

// How long `dpu shutdown --wait` follows a shutdown.
constexpr int kShutdownWaitSeconds = 600;

// The library picks its DPU behaviour by vendor; learn it from the BMC's
// service root, as initialisation would from the BMC.
QuarnStatus installDpuVendorSpec(const Options &options)
{
    // False means a record was already in place; it is kept as is and the BMC is not read. True
    // means a record was just built from the options, and its vendor fields are filled below.
    if (!installVendorSpec(options)) {
        return 0;  // prepared by init or --dpu, which know the vendor
    }
    BmcIdentity identity;
    // A failed root read returns before the record's vendor fields are set.
    if (const QuarnStatus status = identifyBmcByRoot(identity); status != 0) {
        return status;
    }
    vendorSpec->vendorId = identity.vendorId;
    const quarn::VendorProfile &dell = quarn::dellProfile();
    // A BMC matched to the Dell profile by IANA number uses that profile's path; any other uses
    // "Oem/" plus the root's first Oem member, so the OEM name "Xyz" gives "Oem/Xyz" and an empty
    // one "Oem/".
    const std::string oemPath = identity.vendorId == dell.ianaNumber ? dell.oemPath : "Oem/" + identity.oem;
    // The record gets heap copies made by strdup; nothing in this file frees them.
    vendorSpec->oemPath = strdup(oemPath.c_str());
    vendorSpec->oemName = strdup(identity.oem.c_str());
    vendorSpec->vendorName = strdup(identity.vendor.c_str());
    return 0;
}

// strnlen reads at most size bytes, so a field filled to its end without a terminator still stays
// inside its array.
std::string bounded(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }
// Takes the size from the member itself, so it works only on char array members.
#define FIELD(d, name) bounded((d).name, sizeof (d).name)

// The order here is the order of the keys in JSON output; PCI ids go through hexId, and the slot
// comes last as a number.
std::vector<Field> dpuFields(const DpuInfo &d)
{
    std::vector<Field> fields;
    const std::pair<const char *, std::string> texts[] = {
        {"id", FIELD(d, id)},
        {"manufacturer", FIELD(d, manufacturer)},
        {"model", FIELD(d, model)},
        {"serialNumber", FIELD(d, serialNumber)},
        {"health", FIELD(d, health)},
        {"capabilities", FIELD(d, capabilities)},
        {"osName", FIELD(d, osName)},
        {"osVersion", FIELD(d, osVersion)},
        {"osVendor", FIELD(d, osVendor)},
        {"osStatus", FIELD(d, osStatus)},
        {"bootStatus", FIELD(d, bootStatus)},
        {"pciDeviceId", hexId(FIELD(d, pciDeviceId))},
        {"pciVendorId", hexId(FIELD(d, pciVendorId))},
        {"pciSubDeviceId", hexId(FIELD(d, pciSubDeviceId))},
        {"pciSubVendorId", hexId(FIELD(d, pciSubVendorId))},
        {"sbdf", FIELD(d, sbdf)},
        {"sku", FIELD(d, sku)},
        {"uuid", FIELD(d, uuid)},
        {"fqdd", FIELD(d, fqdd)},
    };
    for (const auto &[key, value] : texts) {
        // The key serves both as JSON key and as label.
        fields.push_back(textField(key, key, value));
    }
    fields.push_back(numberField("slot", "slot", d.slot));
    return fields;
}

// JSON output is one object {"dpus": [...]} built from dpuFields; the table shows only a chosen
// subset of columns.
void printList(bool json, std::span<const DpuInfo> dpus)
{
    if (json) {
        JsonPtr array(json_array());
        for (const DpuInfo &d : dpus) {
            JsonPtr object(json_object());
            for (const Field &field : dpuFields(d)) {
                // json_object_set and json_array_append take their own reference, so each JsonPtr
                // still releases its own.
                json_object_set(object.get(), field.key.c_str(), field.value.get());
            }
            json_array_append(array.get(), object.get());
        }
        JsonPtr result(json_object());
        json_object_set(result.get(), "dpus", array.get());
        printJson(result.get());
        return;
    }
    std::vector<std::vector<std::string>> rows;
    for (const DpuInfo &d : dpus) {
        std::string os = FIELD(d, osName);
        // The OS column appends the version only when there is one: name "os" and version "1.2"
        // show as "os 1.2".
        if (d.osVersion[0] != '\0') {
            os += " " + FIELD(d, osVersion);
        }
        rows.push_back({FIELD(d, id), FIELD(d, model), FIELD(d, serialNumber), std::to_string(d.slot), FIELD(d, sbdf),
                        os, FIELD(d, bootStatus), FIELD(d, osStatus)});
    }
    printTable({"ID", "MODEL", "SERIAL", "SLOT", "SBDF", "OS", "BOOT", "OS STATUS"}, rows);
}

// Every DPU the BMC lists: a BMC with more than the first guess is asked again.
QuarnStatus readDpus(std::vector<DpuInfo> &dpus)
{
    // found reports how many DPUs the BMC has, which may exceed the slots given.
    dpus.assign(MAX_DPUS * 4, DpuInfo{});
    unsigned found = 0;
    QuarnStatus status = Quarnlib_GetDPUsInfoArray(dpus.data(), static_cast<unsigned>(dpus.size()), &found);
    // The second call is sized to the reported count; with 20 found for 16 slots, 20 slots are
    // filled.
    if (found > dpus.size()) {
        dpus.assign(found, DpuInfo{});
        status = Quarnlib_GetDPUsInfoArray(dpus.data(), found, &found);
    }
    // Cuts to the count found, and never past the buffer even if the second call reports more
    // again.
    dpus.resize(std::min<size_t>(found, dpus.size()));
    return status;
}

int runList(const Options &options, const std::vector<std::string> &args)
{
    if (!args.empty()) {
        return badUsage("list [--json]");
    }
    if (const QuarnStatus status = installDpuVendorSpec(options); status != 0) {
        return finish(status);
    }
    std::vector<DpuInfo> dpus;
    const QuarnStatus status = readDpus(dpus);
    // A member that could not be read leaves the others to show.
    std::vector<DpuInfoFailure> failures(Quarnlib_DPUsInfoFailuresGet(nullptr, 0));
    Quarnlib_DPUsInfoFailuresGet(failures.data(), static_cast<unsigned>(failures.size()));
    // A failure with no per-member failures ends the command; with some, the readable DPUs are
    // printed and the exit code is kExitFailure.
    if (status != 0 && failures.empty()) {
        return finish(status);
    }
    printList(options.json, dpus);
    // Flushing first puts the list ahead of the warnings on a shared terminal.
    std::fflush(stdout);
    for (const DpuInfoFailure &failure : failures) {
        std::fprintf(stderr, "quarnctl: warning: %s left out: %s\n", FIELD(failure, member).c_str(),
                     FIELD(failure, reason).c_str());
    }
    return status == 0 ? kExitOk : kExitFailure;
}

// The shutdown's state as the library reads it, shown; false when it failed.
bool showShutdown(Progress &progress, const std::string &id, const char *taskId, int32_t &state, int &exitCode)
{
    char message[512] = {};
    const QuarnStatus status = Quarnlib_GetDpuShutdownStatus(id.c_str(), taskId, &state, message);
    // progress.done() closes the progress line before finish prints the error.
    if (status != 0) {
        progress.done();
        exitCode = finish(status);
        return false;
    }
    const TaskDetails details = readTaskDetails(taskId);
    // The task's latest message is preferred over the message the shutdown status query filled in.
    progress.show(details.percent,
                  std::string("task ") + taskId + ": " + (details.latestMessage.empty() ? message : details.latestMessage));
    // A failed shutdown stops the follow with kExitFailure; every other state lets it go on.
    if (state == QUARN_DPU_SHUTDOWN_FAILED) {
        progress.done();
        std::fprintf(stderr, "quarnctl: shutdown of DPU %s failed: %s\n", id.c_str(), message);
        exitCode = kExitFailure;
        return false;
    }
    return true;
}

bool showSystem(Progress &progress, const std::string &id)
{
    const SystemState system = readSystemState(id);
    progress.show(-1, "system " + id + ": " + (system.read ? system.describe() : "not readable"));
    // True only when the system state says it is down; an unreadable state counts as not down.
    return system.down();
}

int timedOut(Progress &progress, const std::string &id)
{
    progress.done();
    std::fprintf(stderr, "quarnctl: DPU %s did not shut down within %d s\n", id.c_str(), kShutdownWaitSeconds);
    return kExitTimedOut;
}

// Done only when the system itself says it is down: a task may end before
// the operating system has halted. The library's waits end when the BMC
// says so (on its event stream where it has one).
int followShutdown(const std::string &id, const char *taskId)
{
    Progress progress;
    const auto start = std::chrono::steady_clock::now();
    int exitCode = kExitOk;
    // With a task: read its state, wait on the task up to 600 s unless it is already done, read
    // again. Without one, go straight to the system state.
    if (taskId != nullptr) {
        int32_t state = QUARN_DPU_SHUTDOWN_UNRECOGNISED;
        if (!showShutdown(progress, id, taskId, state, exitCode)) {
            return exitCode;
        }
        if (state != QUARN_DPU_SHUTDOWN_DONE) {
            int32_t taskStatus = -1;
            int32_t taskState = -1;
            const QuarnStatus status =
                Quarnlib_DpuWaitTask(id.c_str(), taskId, kShutdownWaitSeconds, &taskStatus, &taskState, nullptr);
            if (status == QUARN_STATUS_BMC_COMMAND_TIMEOUT) {
                return timedOut(progress, id);
            }
            if (status != 0) {
                progress.done();
                return finish(status);
            }
            if (!showShutdown(progress, id, taskId, state, exitCode)) {
                return exitCode;
            }
        }
    }
    if (!showSystem(progress, id)) {
        const auto spent = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
        // The power wait gets what is left of the 600 s, at least 1 s: after 590 s spent it gets
        // 10, after 650 it gets 1.
        const long left = std::max<long>(kShutdownWaitSeconds - static_cast<long>(spent.count()), 1);
        const QuarnStatus status = Quarnlib_DpuWaitPowerState(id.c_str(), "Off", static_cast<uint32_t>(left));
        if (status == QUARN_STATUS_BMC_COMMAND_TIMEOUT) {
            return timedOut(progress, id);
        }
        if (status != 0) {
            progress.done();
            return finish(status);
        }
        // Its result is only shown; the power wait returning success already ends the follow.
        showSystem(progress, id);
    }
    progress.done();
    std::printf("DPU %s is shut down\n", id.c_str());
    return kExitOk;
}

int runShutdown(const Options &options, const std::vector<std::string> &args)
{
    const char *usageText = "shutdown ID [--wait] [--poll SECONDS]";
    bool wait = false;
    int pollSeconds = 1;  // accepted for scripts written before the library waited by itself
    // args[0] is the DPU id, so options start at index 1.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--wait") {
            wait = true;
        } else if (args[i] == "--poll" && i + 1 < args.size()) {
            pollSeconds = std::atoi(args[++i].c_str());
        } else {
            return badUsage(usageText);
        }
    }
    // --poll must parse to at least 1; atoi turns "abc" into 0, which is refused here.
    if (args.empty() || pollSeconds < 1) {
        return badUsage(usageText);
    }
    // Each step runs only when the one before succeeded, so taskId stays empty when the vendor
    // record could not be prepared.
    QuarnStatus status = installDpuVendorSpec(options);
    char taskId[QUARN_NAME_SIZE] = {};
    if (status == 0) {
        status = Quarnlib_DpuShutdown(args[0].c_str(), taskId);
    }
    // On the other vendors the library answers 1 with no task id when the BMC
    // accepted the reset without starting a task: the shutdown is under way.
    const bool noTask = (status == QUARN_STATUS_FAILED && taskId[0] == '\0') ||
                        (status == 0 && std::strcmp(taskId, QUARN_INTERNAL_TASK_ID) == 0);
    // Every status but 0 and the no-task case ends here with its exit code.
    if (status != 0 && !noTask) {
        return finish(status);
    }
    // With --wait this is progress, and the result comes at the end.
    FILE *out = wait ? stderr : stdout;
    // With --wait the acceptance text tells that the system state will be followed; without it,
    // how to check by hand.
    if (noTask) {
        std::fprintf(out, "shutdown accepted; the BMC started no task%s\n",
                     wait ? ", following the system's state" : " (follow with: dpu state ID)");
    } else {
        std::fprintf(out, "shutdown requested; task %s\n", taskId);
    }
    std::fflush(out);
    // nullptr makes followShutdown skip the task and read the system state alone.
    return wait ? followShutdown(args[0], noTask ? nullptr : taskId) : kExitOk;
}

int runRestart(const Options &options, const std::vector<std::string> &args)
{
    if (args.size() != 1) {
        return badUsage("restart ID");
    }
    QuarnStatus status = installDpuVendorSpec(options);
    char taskId[QUARN_NAME_SIZE] = {};
    if (status == 0) {
        status = Quarnlib_DpuReboot(args[0].c_str(), taskId);
    }
    if (status == 0) {
        // "; task ID" is printed only when the BMC returned a task id.
        std::printf("restart requested%s%s\n", taskId[0] ? "; task " : "", taskId);
    }
    // finish gives the exit code on success as well as on failure.
    return finish(status);
}

// "Not supported" is an answer, not a failure: the value is then null.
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
    // Both queries run before either result is judged, so each value can be shown on its own.
    const QuarnStatus secureBootStatus = Quarnlib_GetDpuUefiSecBoot(id, &secureBoot);
    LastState last = LastState_Unknown;
    OemLastState oemLast = OemLastState_Unknown;
    const QuarnStatus progress = Quarnlib_GetDpuBootProgress(id, &last, &oemLast);
    // A system without the optional SecureBoot resource still has a state to show.
    const bool noSecureBoot = secureBootStatus != QUARN_STATUS_SUCCESS &&
                              secureBootStatus != QUARN_STATUS_NOT_SUPPORTED &&
                              secureBootStatus != QUARN_STATUS_INVALID_INPUT && [&] {
                                  const SystemState system = readSystemState(id);
                                  return system.read && !system.offersSecureBoot;
                              }();
    // Checks secure boot first, then boot progress; the first real failure ends the command with a
    // message naming the DPU.
    for (const QuarnStatus each : {noSecureBoot ? QUARN_STATUS_SUCCESS : secureBootStatus, progress}) {
        if (each != QUARN_STATUS_SUCCESS && each != QUARN_STATUS_NOT_SUPPORTED) {
            return finishAbout(std::string("DPU ") + id, each);
        }
    }
    // A value whose query did not succeed becomes JSON null.
    auto valueOrNull = [](bool known, Field field) {
        if (!known) {
            field.value = JsonPtr(json_null());
        }
        return field;
    };
    std::vector<Field> fields;
    fields.push_back(textField("id", "DPU", id));
    fields.push_back(valueOrNull(secureBootStatus == 0, flagField("secureBoot", "secure boot", secureBoot)));
    fields.push_back(valueOrNull(progress == 0, textField("lastState", "last state", LastStateEnumToStr(last))));
    fields.push_back(
        valueOrNull(progress == 0, textField("oemLastState", "oem last state", OemLastStateEnumToStr(oemLast))));
    // Text output has no null: it shows "not supported", or an empty value for a secure boot the
    // system does not offer. JSON output keeps null.
    if (!options.json) {
        for (Field &field : fields) {
            if (json_is_null(field.value.get())) {
                const bool absent = noSecureBoot && field.key == "secureBoot";
                field.value = JsonPtr(json_string(absent ? "" : "not supported"));
            }
        }
    }
    printRecord(options.json, fields);
    return kExitOk;
}

// Follows the installation task until it ends (the library's wait ends when
// the BMC says so), then shows its percent and latest message.
int followInstall(const std::string &id, const char *taskId)
{
    // Two hours in seconds, passed to the task wait.
    constexpr uint32_t kInstallWaitSeconds = 2 * 3600;  // as long as the library itself would wait
    Progress progress;
    int32_t taskStatus = -1;
    int32_t taskState = -1;
    char message[QUARN_MESSAGE_SIZE] = {};
    const QuarnStatus status =
        Quarnlib_DpuWaitTask(id.c_str(), taskId, kInstallWaitSeconds, &taskStatus, &taskState, message);
    if (status == QUARN_STATUS_BMC_COMMAND_TIMEOUT) {
        progress.done();
        std::fprintf(stderr, "quarnctl: the installation did not end in time\n");
        return kExitTimedOut;
    }
    if (status != 0) {
        progress.done();
        return finish(status);
    }
    // Indexed by the task state and status the wait returned; values outside 0 to 11 and 0 to 2
    // show as "unknown".
    const char *const states[] = {"Completed", "New",       "Running",    "Pending",  "Killed",   "Cancelled",
                                  "Cancelling", "Exception", "Interrupted", "Starting", "Stopping", "Suspended"};
    const char *const statuses[] = {"OK", "Critical", "Warning"};
    const char *stateName = taskState >= 0 && taskState < 12 ? states[taskState] : "unknown";
    const char *statusName = taskStatus >= 0 && taskStatus < 3 ? statuses[taskStatus] : "unknown";
    const TaskDetails details = readTaskDetails(taskId);
    // The task's latest message is preferred over the one the wait filled in.
    const std::string latest = details.latestMessage.empty() ? message : details.latestMessage;
    progress.show(details.percent, std::string("task ") + taskId + " " + stateName + " (" + statusName + ")" +
                                       (latest.empty() ? "" : ": ") + latest);
    progress.done();
    // Only a completed task with status OK counts as installed; any other ending goes through
    // finish as a failure.
    if (taskState == TaskState_Completed && taskStatus == TaskStatus_OK) {
        std::printf("image installed on DPU %s\n", id.c_str());
        return kExitOk;
    }
    return finish(8);
}

int runInstall(const Options &options, const std::vector<std::string> &args)
{
    const char *usageText =
        "install ID URI [--timeout MIN] [--image-user NAME] [--image-password-file FILE] [--poll SECONDS]";
    if (args.size() < 2) {
        return badUsage(usageText);
    }
    int timeout = 45;
    int pollSeconds = 1;  // accepted for scripts written before the library waited by itself
    std::string imageUser;
    std::string imagePassword;
    // The environment gives the password first; a later --image-password-file replaces it.
    if (const char *fromEnvironment = std::getenv("QUARNCTL_IMAGE_PASSWORD")) {
        imagePassword = fromEnvironment;
    }
    // args[0] is the DPU id and args[1] the image URI, so options start at index 2.
    for (size_t i = 2; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--timeout" && hasValue) {
            timeout = std::atoi(args[++i].c_str());
        } else if (args[i] == "--image-user" && hasValue) {
            imageUser = args[++i];
        } else if (args[i] == "--image-password-file" && hasValue) {
            if (!readSecretFile(args[++i], imagePassword)) {
                return kExitUsage;
            }
        } else if (args[i] == "--poll" && hasValue) {
            pollSeconds = std::atoi(args[++i].c_str());
        } else {
            return badUsage(usageText);
        }
    }
    // The timeout is in minutes and must fit the uint8_t it is cast to below, so 1 to 255.
    if (timeout < 1 || timeout > 255 || pollSeconds < 1) {
        return badUsage(usageText);
    }
    QuarnStatus status = installDpuVendorSpec(options);
    if (status != 0) {
        return finish(status);
    }
    // The c_str pointers stay valid through the call, since args and the strings outlive it.
    const DpuImageSource source = {nullptr, args[1].c_str(), imageUser.c_str(), imagePassword.c_str(), 0};
    char taskId[QUARN_NAME_SIZE] = {};
    status = Quarnlib_InstallDpuImage(args[0].c_str(), &source, static_cast<uint8_t>(timeout), taskId);
    if (status != 0) {
        return finish(status);
    }
    // On stderr, since the exit code of the follow carries the result.
    std::fprintf(stderr, "installation started; task %s\n", taskId);
    return followInstall(args[0], taskId);
}

// Only list and state set readsJson, so --json applies to those two alone.
const Command kCommands[] = {
    {"dpu list", "", "the DPUs the BMC knows of", runList, true},
    {"dpu shutdown", "ID [--wait] [--poll SECONDS]",
     "graceful shutdown; --wait follows it until the system is down (on the BMC's event\n"
     "stream, else reading every 2 s; gives up after 10 min; --poll is accepted and unused)",
     runShutdown},
    {"dpu restart", "ID", "forced restart", runRestart},
    {"dpu state", "ID", "secure boot and boot progress", runState, true},
    {"dpu install", "ID URI [--timeout MIN] [--image-user NAME] [--image-password-file FILE] [--poll SECONDS]",
     "install an ISO image and follow its task (defaults: the BMC gives up after --timeout 45 min,\n"
     "quarnctl follows the task on the BMC's event stream, else reading every 2 s, for at\n"
     "most 2 h; --poll is accepted and unused; the image password may also come from\n"
     "QUARNCTL_IMAGE_PASSWORD)",
     runInstall},
};

}  // namespace

// The span covers the static table, valid for the whole program.
std::span<const Command> dpuCommands() { return kCommands; }

}  // namespace quarnctl
