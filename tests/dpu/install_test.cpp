// SPDX-License-Identifier: Apache-2.0
// DPU settings and image installation against simulated BMCs over real HTTPS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dpu/install_wait.h"
#include "dpu_bmc.h"

using dpu_test::DpuBmcTest;
using dpu_test::Json;
using dpu_test::parseJson;
using dpu_test::sameJson;
using dpu_test::Vendor;
using namespace dpu_test::as_vendor;
using testing_support::BmcSimulator;
using testing_support::FastClock;

namespace {

// A plain HTTP URI whose name ends in ".iso", so it clears the protocol and format checks that
// UnusableImagesAreRefusedBeforeAnythingIsSent trips on purpose.
const char kImage[] = "http://127.0.0.1:8080/images/didov-8.0.iso";
// Passed with "POST" to sent() to pick out the recorded update requests.
const char kUpdateAction[] = "/UpdateService/Actions/UpdateService.SimpleUpdate";

// Keeps the recorded order, so a test can compare each body by index with the patches it expects.
std::vector<std::string> bodies(const std::vector<testing_support::RecordedRequest> &requests)
{
    std::vector<std::string> found;
    for (const auto &request : requests) {
        found.push_back(request.body);
    }
    return found;
}

// Builds the SimpleUpdate body the library should send, with Targets as a one-element array naming
// dpu0; jansson stores each text as a JSON string value, which is why
// CallerTextsCannotChangeTheRequestBody can reuse it for hostile texts.
std::string updateBody(const char *user, const char *password, const char *uri)
{
    Json body(json_pack("{s:s, s:s, s:s, s:s, s:[s]}", "TransferProtocol", "HTTP", "Username", user, "Password",
                        password, "ImageURI", uri, "Targets", "/redfish/v1/Systems/dpu0"));
    // json_dumps returns malloc'd text, so it is copied into the string before being freed.
    char *text = json_dumps(body.get(), 0);
    std::string rendered(text);
    free(text);
    return rendered;
}

class DpuInstall : public DpuBmcTest {};

// The rows fix how one installation timeout becomes vendor settings, e.g. Dell turns 20 into
// OSInstallationTimeout 30 with OSReadyTimeout 6, and 200 into 60 with 30; HPE turns 45 into
// OsReadyTimeout 900 and 1 into 600.
TEST_F(DpuInstall, InstallTimeoutBecomesTheBmcSettings)
{
    struct Case {
        Vendor vendor;
        // A uint8_t, so 255 in the Lenovo row is the largest value a caller can pass.
        uint8_t installTimeout;
        // Listed in the order they are sent: Dell gets two PATCHes, HPE and Lenovo one.
        std::vector<std::string> patches;
    } const cases[] = {
        {kAsDell, 45, {R"({"Oem":{"Dell":{"DPUConfig":{"DPUTrust":"Enabled","OSInstallationTimeout":45}}}})",
                       R"({"Oem":{"Dell":{"DPUConfig":{"OSReadyTimeout":15}}}})"}},
        {kAsDell, 20, {R"({"Oem":{"Dell":{"DPUConfig":{"DPUTrust":"Enabled","OSInstallationTimeout":30}}}})",
                       R"({"Oem":{"Dell":{"DPUConfig":{"OSReadyTimeout":6}}}})"}},
        {kAsDell, 200, {R"({"Oem":{"Dell":{"DPUConfig":{"DPUTrust":"Enabled","OSInstallationTimeout":60}}}})",
                        R"({"Oem":{"Dell":{"DPUConfig":{"OSReadyTimeout":30}}}})"}},
        {kAsHpe, 45, {R"({"Oem":{"Hpe":{"IntegrationConfig":{"OsReadyTimeout":900}}}})"}},
        {kAsHpe, 1, {R"({"Oem":{"Hpe":{"IntegrationConfig":{"OsReadyTimeout":600}}}})"}},
        {kAsLenovo, 255, {R"({"Oem":{"Lenovo":{"IntegrationConfig":{"OsReadyTimeout":1800}}}})"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.vendor.vendorId) + " " + std::to_string(c.installTimeout));
        BmcSimulator &bmc = use(c.vendor);
        // The protocol pointer is null, yet the expected body still says TransferProtocol HTTP.
        const DpuImageSource source = {nullptr, kImage, "imageuser", "image pass", 0};
        char taskId[64] = {};
        ASSERT_EQ(Quarnlib_InstallDpuImage("dpu0", &source, c.installTimeout, taskId), 0u) << log.joined();
        EXPECT_STRNE(taskId, "");
        // Only PATCHes to the system count, so the extra update POST never shifts the indexes.
        const auto patches = bodies(sent(bmc, "PATCH", "/Systems/dpu0"));
        ASSERT_EQ(patches.size(), c.patches.size());
        for (size_t i = 0; i < patches.size(); ++i) {
            EXPECT_TRUE(sameJson(patches[i], c.patches[i]));
        }
        const auto posts = bodies(sent(bmc, "POST", kUpdateAction));
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_TRUE(sameJson(posts[0], updateBody("imageuser", "image pass", kImage)));
    }
}

TEST_F(DpuInstall, DellOnlySettings)
{
    BmcSimulator &bmc = use(kAsDell);
    EXPECT_EQ(Quarnlib_SetDpuBootSync("dpu0", false), 0u) << log.joined();
    // Out-of-range values are not refused here: -5 ends up as OSInstallationTimeout 30, and 0 ends
    // up as OSReadyTimeout 10 below.
    EXPECT_EQ(Quarnlib_InstallImageSetDpuTrust("dpu0", false, -5), 0u);
    EXPECT_EQ(Quarnlib_SetDpuOSReadyTimeout("dpu0", 0), 0u);
    const auto patches = bodies(sent(bmc, "PATCH", "/Systems/dpu0"));
    ASSERT_EQ(patches.size(), 3u);
    EXPECT_TRUE(sameJson(patches[0], R"({"Oem":{"Dell":{"DPUConfig":{"DPUBootSynchronization":"Disabled"}}}})"));
    EXPECT_TRUE(
        sameJson(patches[1], R"({"Oem":{"Dell":{"DPUConfig":{"DPUTrust":"Disabled","OSInstallationTimeout":30}}}})"));
    EXPECT_TRUE(sameJson(patches[2], R"({"Oem":{"Dell":{"DPUConfig":{"OSReadyTimeout":10}}}})"));

    // On HPE the Dell-only calls return 4 and log that the setting is not supported.
    use(kAsHpe);
    EXPECT_EQ(Quarnlib_SetDpuBootSync("dpu0", true), 4u);
    EXPECT_EQ(Quarnlib_InstallImageSetDpuTrust("dpu0", true, 45), 4u);
    EXPECT_TRUE(log.contains("DPUBootSynchronization is NOT Supported \n"));
    EXPECT_TRUE(log.contains("DPUTrust is NOT Supported \n"));
    EXPECT_TRUE(sent(bmc, "PATCH", "/Systems/dpu0").empty());
}

// Texts from callers are JSON string values, whatever they contain.
TEST_F(DpuInstall, CallerTextsCannotChangeTheRequestBody)
{
    BmcSimulator &bmc = use(kAsHpe);
    // The URI tries to close its own string and add a second Targets entry; the check passes only
    // if it stays inside ImageURI.
    const char *uri = R"(http://h/a.iso", "Targets": ["/redfish/v1/Systems/1"], "x": ")";
    const char *user = R"(ad"min\)";
    // Holds a backslash, quotes, a brace, a newline, a tab and a non-ASCII letter, which all need
    // escaping or valid UTF-8.
    const char *password = "p\\\"a\"ss}\n\t\u00e9";
    const DpuImageSource source = {nullptr, uri, user, password, 0};
    char taskId[64] = {};
    ASSERT_EQ(Quarnlib_InstallDpuImage("dpu0", &source, 45, taskId), 0u) << log.joined();
    const auto posts = bodies(sent(bmc, "POST", kUpdateAction));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_TRUE(sameJson(posts[0], updateBody(user, password, uri)));
    // The password's opening characters must not appear anywhere in the log.
    EXPECT_FALSE(log.contains("p\\\"a")) << "the password is never logged";

    // The OEM name a BMC reported is a JSON key, escaped the same way (this BMC has that group).
    dpu_test::editResource(bmc, "/redfish/v1/Systems/dpu0", [](json_t *system) {
        // The system is given an OEM group under the odd key, so the library finds a group
        // matching the name it is told to use.
        json_object_set_new(json_object_get(system, "Oem"), R"(Hp"e)",
                            json_pack("{s:{s:i}}", "IntegrationConfig", "OsReadyTimeout", 600));
    });
    // Makes the library write its settings under the key that contains a quote.
    testing_support::ScopedVendorSpec::set(spec->oemName, R"(Hp"e)");
    EXPECT_EQ(Quarnlib_SetDpuOSReadyTimeout("dpu0", 20), 0u);
    const auto patches = bodies(sent(bmc, "PATCH", "/Systems/dpu0"));
    // 20 becomes OsReadyTimeout 1200, under the key escaped as \".
    EXPECT_TRUE(sameJson(patches.back(), R"({"Oem":{"Hp\"e":{"IntegrationConfig":{"OsReadyTimeout":1200}}}})"));
}

TEST_F(DpuInstall, UnusableImagesAreRefusedBeforeAnythingIsSent)
{
    // Any protocol value other than HTTP is refused; 1 is simply a non-HTTP value.
    const uint32_t https = 1;
    const std::string longUri = "http://h/" + std::string(1000, 'a') + ".iso";
    struct Case {
        DpuImageSource source;
        const char *logged;
    } const cases[] = {
        {{&https, kImage, nullptr, nullptr, 0}, "Supports only HTTP, 1 protocol not supported\n"},
        {{nullptr, "http://h/dpu.Iso", nullptr, nullptr, 0}, "Only ISO format Image is supported on DPU \n"},
        {{nullptr, "http://h/dpu.img", nullptr, nullptr, 0}, "Only ISO format Image is supported on DPU \n"},
        {{nullptr, longUri.c_str(), nullptr, nullptr, 0}, "Image update request cannot be built"},
        {{nullptr, kImage, nullptr, "\xff\xfe", 0}, "Image update request cannot be built"},
        {{nullptr, nullptr, nullptr, nullptr, 0}, "Invalid input parameters"},
    };
    BmcSimulator &bmc = use(kAsDell);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.logged);
        char taskId[64] = {};
        EXPECT_EQ(Quarnlib_InstallDpuImage("dpu0", &c.source, 45, taskId), 5u);
        EXPECT_TRUE(log.contains(c.logged)) << log.joined();
    }
    // Checked once after every case: none of the refusals reached the BMC.
    EXPECT_TRUE(bmc.requests().empty());

    // ".ISO" anywhere in the URI will do.
    const DpuImageSource inPath = {nullptr, "http://h/images.ISO/latest", nullptr, nullptr, 0};
    char taskId[64] = {};
    EXPECT_EQ(Quarnlib_InstallDpuImage("dpu0", &inPath, 45, taskId), 0u) << log.joined();
}

TEST_F(DpuInstall, FailedStepsStopTheInstallation)
{
    struct Case {
        Vendor vendor;
        const char *fault;
        QuarnStatus expected;
        const char *logged;
        // 0 when a settings PATCH fails, because the update is then never posted; 1 when the POST
        // itself fails, since it is not retried.
        size_t updatePosts;
    } const cases[] = {
        {kAsDell, R"({"method": "PATCH", "path": "/redfish/v1/Systems/dpu0", "status": 500})", 20,
         "Setting DpuConfig failed ret:20", 0},
        {kAsHpe, R"({"method": "PATCH", "path": "/redfish/v1/Systems/dpu0", "status": 400})", 20,
         "Setting OSReadyTimeout failed ret:20", 0},
        {kAsHpe, R"({"method": "POST", "path": "/redfish/v1/UpdateService/Actions/UpdateService.SimpleUpdate",
                     "status": 500})",
         19, "Failed to POST Install Image Task. Error: POST command to BMC returned error, retry", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.logged);
        BmcSimulator &bmc = use(c.vendor);
        bmc.addFault(c.fault);
        // Dell fails while setting its DPUConfig group and HPE while setting OSReadyTimeout, both
        // with 20; a failed update POST gives 19.
        EXPECT_EQ(Quarnlib_ImageDpu("dpu0", kImage, 45), c.expected);
        EXPECT_TRUE(log.contains(c.logged)) << log.joined();
        EXPECT_EQ(sent(bmc, "POST", kUpdateAction).size(), c.updatePosts);
    }
}

TEST_F(DpuInstall, ImageDpuFollowsTheTaskToCompletion)
{
    FastClock fast(dpu_test::kFastClock);
    for (const Vendor &vendor : {kAsDell, kAsHpe}) {
        SCOPED_TRACE(vendor.vendorId);
        BmcSimulator &bmc = use(vendor);
        // The simulated task stays unfinished for its first reads, so ImageDpu has to wait on it;
        // FastClock shortens those pauses.
        bmc.configure(R"({"task_reads": 4})");
        EXPECT_EQ(Quarnlib_ImageDpu("dpu0", kImage, 45), 0u) << log.joined();
        const auto posts = bodies(sent(bmc, "POST", kUpdateAction));
        ASSERT_EQ(posts.size(), 1u);
        // ImageDpu takes no credentials, so the body carries empty Username and Password.
        EXPECT_TRUE(sameJson(posts[0], updateBody("", "", kImage)));
    }
}

TEST_F(DpuInstall, ImageDpuEndsWithEightWhenTheTaskFails)
{
    FastClock fast(dpu_test::kFastClock);
    struct Case {
        const char *config;
        const char *logged;
    } const cases[] = {
        {R"({"task_final_state": "Completed", "task_status": "Warning"})", "(state=0, status=2)"},
        {R"({"task_final_state": "Completed", "task_status": "Critical"})", "(state=0, status=1)"},
        {R"({"task_final_state": "Exception", "task_status": "OK"})", "(state=7, status=0)"},
        {R"({"task_final_state": "Killed", "task_status": "OK"})", "(state=4, status=0)"},
        {R"({"task_final_state": "Cancelled", "task_status": "OK"})", "(state=5, status=0)"},
        {R"({"task_final_state": "Interrupted", "task_status": "OK"})", "(state=8, status=0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config);
        use(kAsDell).configure(c.config);
        // Cleared so each check sees only this case's failure line.
        log.clear();
        EXPECT_EQ(Quarnlib_ImageDpu("dpu0", kImage, 45), 8u);
        EXPECT_TRUE(log.contains(std::string("SimpleUpdate() task failed ") + c.logged)) << log.joined();
    }
    // A task still Running whose status turns Warning ends the wait too.
    BmcSimulator &bmc = use(kAsHpe);
    bmc.setResource("/redfish/v1/TaskService/Tasks/7",
                    R"({"@odata.id": "/redfish/v1/TaskService/Tasks/7", "Id": "7", "TaskState": "Running",
                        "TaskStatus": "Warning"})");
    // Called directly on a task set by hand; the Warning status ends the wait after one read, with
    // state 2 for Running.
    EXPECT_EQ(quarn::dpu::awaitInstallTask("dpu0", "7", quarn::dpu::kInstallWaitLimit), 8u);
    EXPECT_TRUE(log.contains("SimpleUpdate() task failed (state=2, status=2)")) << log.joined();
    EXPECT_EQ(reads(bmc, "/TaskService/Tasks", "7"), 1u);
}

TEST_F(DpuInstall, AnUpdateAcceptedWithoutATaskCannotBeFollowed)
{
    // The BMC answers 204 with no task, so InstallDpuImage succeeds and leaves taskId empty, while
    // ImageDpu returns 6.
    use(kAsHpe).configure(R"({"action_answer": 204})");
    char taskId[64] = {};
    const DpuImageSource source = {nullptr, kImage, nullptr, nullptr, 0};
    EXPECT_EQ(Quarnlib_InstallDpuImage("dpu0", &source, 45, taskId), 0u) << log.joined();
    EXPECT_STREQ(taskId, "");
    EXPECT_EQ(Quarnlib_ImageDpu("dpu0", kImage, 45), 6u);
    EXPECT_TRUE(log.contains("SimpleUpdate() started no task to follow")) << log.joined();
}

TEST_F(DpuInstall, WaitForTheTaskIsBounded)
{
    FastClock fast(dpu_test::kFastClock);
    BmcSimulator &bmc = use(kAsHpe);
    // So many reads are needed before the task ends that it is still Running when the limit comes.
    bmc.configure(R"({"task_reads": 100000})");
    bmc.setResource("/redfish/v1/TaskService/Tasks/7",
                    R"({"@odata.id": "/redfish/v1/TaskService/Tasks/7", "Id": "7", "TaskState": "Running",
                        "TaskStatus": "OK"})");
    // A limit of three poll intervals: the wait gives up with 8, logging state 2 and status 0.
    EXPECT_EQ(quarn::dpu::awaitInstallTask("dpu0", "7", 3 * quarn::dpu::kInstallPollInterval), 8u);
    EXPECT_TRUE(log.contains("SimpleUpdate() task failed (state=2, status=0): ")) << log.joined();
    EXPECT_EQ(reads(bmc, "/TaskService/Tasks", "7"), 4u);  // at once, then after each interval
}

}  // namespace
