// SPDX-License-Identifier: Apache-2.0
// What the header promises callers beyond the functions: status names and the version.
#include <gtest/gtest.h>

#include <string>

#include "zezodovo.h"

// Walks every status code, checking that each named constant has the expected number and that the
// library's text for it is exact.
TEST(HeaderContract, EveryStatusNameCarriesItsMessage)
{
    struct Case {
        QuarnStatus code;
        const char *message;
    };
    // A name bound to the wrong number shows here as the wrong message.
    const Case cases[] = {
        {QUARN_STATUS_SUCCESS, "Success"},
        {QUARN_STATUS_FAILED, "Failed"},
        {QUARN_STATUS_NOT_FOUND, "Not found"},
        {QUARN_STATUS_NO_MEMORY, "Memory allocation failed"},
        {QUARN_STATUS_NOT_SUPPORTED, "Not supported"},
        {QUARN_STATUS_INVALID_INPUT, "Invalid input parameters"},
        {QUARN_STATUS_INVALID_TASK_ID, "Invalid task ID"},
        {QUARN_STATUS_INSTALL_IN_PROGRESS, "Install already in progress"},
        {QUARN_STATUS_TASK_FAILED, "Task in-progress failed with error or timeout"},
        {QUARN_STATUS_NO_BMC_CONNECTION, "No connection to BMC, retry"},
        {QUARN_STATUS_BMC_NIC_DISABLED, "BMC NIC is disabled, consult OEM server document and enable"},
        {QUARN_STATUS_BMC_IP_MISSING, "BMC IP address is NULL, consult OEM server document and set IP"},
        {QUARN_STATUS_AUTH_FAILED, "Failed to authenticate with BMC"},
        {QUARN_STATUS_OAUTH_ENCODE_FAILED, "Failed to Encode OAUTH Data"},
        {QUARN_STATUS_METHOD_NOT_AVAILABLE, "Requested REST method not available"},
        {QUARN_STATUS_POST_SEND_FAILED, "Failed to send POST command to BMC"},
        {QUARN_STATUS_PATCH_SEND_FAILED, "Failed to send PATCH command to BMC"},
        {QUARN_STATUS_GET_SEND_FAILED, "Failed to send GET command to BMC"},
        {QUARN_STATUS_DELETE_SEND_FAILED, "Failed to send DELETE command to BMC"},
        {QUARN_STATUS_POST_ERROR, "POST command to BMC returned error, retry"},
        {QUARN_STATUS_PATCH_ERROR, "PATCH command to BMC returned error, retry"},
        {QUARN_STATUS_GET_ERROR, "GET command to BMC returned error, retry"},
        {QUARN_STATUS_DELETE_ERROR, "DELETE command to BMC returned error, retry"},
        {QUARN_STATUS_BMC_COMMAND_TIMEOUT,
         "Command timeout error at BMC, its possible that BMC failed to process command, retry"},
        {QUARN_STATUS_IPMI_OPEN_FAILED, "Failed to open IPMI char device"},
        {QUARN_STATUS_IPMI_SEND_FAILED, "Failed to send IPMI command"},
        {QUARN_STATUS_IPMI_POLL_FAILED, "Failed to poll IPMI char device"},
        {QUARN_STATUS_IPMI_RECEIVE_FAILED, "Receive failed from IPMI char device"},
        {QUARN_STATUS_IPMI_MSGID_MISMATCH, "MsgID in IPMI response not matching with request"},
        {QUARN_STATUS_IPMI_NETFN_MISMATCH, "NFC in IPMI response not matching with request"},
        {QUARN_STATUS_IPMI_CMD_MISMATCH, "CMD in IPMI response not matching with request"},
        {QUARN_STATUS_IPMI_COMPLETION_ERROR, "Completion error code in IPMI response"},
        {QUARN_STATUS_BOOTSTRAP_DISABLED, "Credential bootstrapping via IPMI command is disabled"},
        {QUARN_STATUS_INVALID_CERT_NUMBER, "Certificate number is invalid."},
        {QUARN_STATUS_FINGERPRINT_ALGORITHM, "Fingerprint hash algorithm error"},
        {QUARN_STATUS_URL_FETCH_FAILED, "Failed to fetch URL"},
        {QUARN_STATUS_HTTP_ERROR, "HTTP response ERROR"},
        {QUARN_STATUS_JSON_PARSE_FAILED, "Failed to parse JSON"},
        {QUARN_STATUS_SYSTEM_COMMAND_FAILED, "System command returned error, retry"},
        {QUARN_STATUS_FIREWALL_ADD_FAILED, "Failed to activate httpClient firewall rule, retry"},
        {QUARN_STATUS_FIREWALL_REMOVE_FAILED, "Failed to deactivate httpClient firewall rule"},
        {QUARN_STATUS_TASK_STATUS_FAILED, "Failed to GET task status, retry"},
        {QUARN_STATUS_SERVICE_INIT_FAILED, "Failed to initialize redfish service, retry"},
        {QUARN_STATUS_FILE_NOT_FOUND, "File not found"},
        {QUARN_STATUS_DPU_NOT_FOUND, "DPU not found"},
        {QUARN_STATUS_DPU_SERIAL_UNSPECIFIED, "DPU Unspecified Serial Number"},
        {QUARN_STATUS_TPM_NOT_PRESENT, "TPM Module not present or enabled"},
        {QUARN_STATUS_TPM_NO_DATA, "TPM data not present or zero data"},
        {QUARN_STATUS_ACCOUNT_NOT_PRESENT, "Account not present in BMC"},
        {QUARN_STATUS_OBJECT_NOT_PRESENT, "Object not present in BMC"},
    };
    // If a status is added without a row, this fails first, and ASSERT stops the loop before it
    // indexes past the table.
    ASSERT_EQ(std::size(cases), QUARN_STATUS_COUNT);
    // The row index must equal the code, so the table order follows the numbering: row 12 must be
    // QUARN_STATUS_AUTH_FAILED, row 32 QUARN_STATUS_BOOTSTRAP_DISABLED.
    for (QuarnStatus code = 0; code < QUARN_STATUS_COUNT; ++code) {
        EXPECT_EQ(cases[code].code, code);
        // Compared exactly, including punctuation such as the period in the certificate message.
        EXPECT_STREQ(Quarnlib_ReturnStatusToString(cases[code].code), cases[code].message) << code;
    }
}

TEST(HeaderContract, LibraryVersionIsTheHeadersVersion)
{
    // Joins the three numeric macros as MAJOR.MINOR.PATCH and requires the string macro to match.
    const std::string numbers = std::to_string(ZEZODOVO_VERSION_MAJOR) + "." +
                                std::to_string(ZEZODOVO_VERSION_MINOR) + "." +
                                std::to_string(ZEZODOVO_VERSION_PATCH);
    EXPECT_EQ(numbers, ZEZODOVO_VERSION);
    // The linked library must report the same version string the header was compiled with.
    EXPECT_STREQ(Quarnlib_Version(), ZEZODOVO_VERSION);
}
