// SPDX-License-Identifier: Apache-2.0
// The header's status names in the library's own spelling, so the code reads as what it reports.
#pragma once

#include "zezodovo.h"

namespace quarn::status {

// Each constant is only another name for the header value beside it, so the numbers and the
// QuarnStatusStrs order stay defined in one place. As inline constexpr variables, each name is one
// entity across every translation unit that includes this header.
inline constexpr QuarnStatus kSuccess = QUARN_STATUS_SUCCESS;
inline constexpr QuarnStatus kFailed = QUARN_STATUS_FAILED;
inline constexpr QuarnStatus kNotFound = QUARN_STATUS_NOT_FOUND;
inline constexpr QuarnStatus kNoMemory = QUARN_STATUS_NO_MEMORY;
inline constexpr QuarnStatus kNotSupported = QUARN_STATUS_NOT_SUPPORTED;
inline constexpr QuarnStatus kInvalidInput = QUARN_STATUS_INVALID_INPUT;
inline constexpr QuarnStatus kInvalidTaskId = QUARN_STATUS_INVALID_TASK_ID;
inline constexpr QuarnStatus kInstallInProgress = QUARN_STATUS_INSTALL_IN_PROGRESS;
inline constexpr QuarnStatus kTaskFailed = QUARN_STATUS_TASK_FAILED;
inline constexpr QuarnStatus kNoBmcConnection = QUARN_STATUS_NO_BMC_CONNECTION;
inline constexpr QuarnStatus kBmcNicDisabled = QUARN_STATUS_BMC_NIC_DISABLED;
// The short name kBmcIpNull stands for QUARN_STATUS_BMC_IP_MISSING; its message asks the user to
// set the BMC's IP address.
inline constexpr QuarnStatus kBmcIpNull = QUARN_STATUS_BMC_IP_MISSING;
inline constexpr QuarnStatus kAuthFailed = QUARN_STATUS_AUTH_FAILED;
inline constexpr QuarnStatus kOAuthEncode = QUARN_STATUS_OAUTH_ENCODE_FAILED;
inline constexpr QuarnStatus kMethodNotAvailable = QUARN_STATUS_METHOD_NOT_AVAILABLE;
// The four *SendFailed codes report a request that could not be sent. The four *Error codes from
// kPostError onward report a request that was sent and answered with an error; those messages say
// to retry.
inline constexpr QuarnStatus kPostSendFailed = QUARN_STATUS_POST_SEND_FAILED;
inline constexpr QuarnStatus kPatchSendFailed = QUARN_STATUS_PATCH_SEND_FAILED;
inline constexpr QuarnStatus kGetSendFailed = QUARN_STATUS_GET_SEND_FAILED;
inline constexpr QuarnStatus kDeleteSendFailed = QUARN_STATUS_DELETE_SEND_FAILED;
inline constexpr QuarnStatus kPostError = QUARN_STATUS_POST_ERROR;
inline constexpr QuarnStatus kPatchError = QUARN_STATUS_PATCH_ERROR;
inline constexpr QuarnStatus kGetError = QUARN_STATUS_GET_ERROR;
inline constexpr QuarnStatus kDeleteError = QUARN_STATUS_DELETE_ERROR;
inline constexpr QuarnStatus kBmcCommandTimeout = QUARN_STATUS_BMC_COMMAND_TIMEOUT;
inline constexpr QuarnStatus kIpmiOpen = QUARN_STATUS_IPMI_OPEN_FAILED;
inline constexpr QuarnStatus kIpmiSend = QUARN_STATUS_IPMI_SEND_FAILED;
inline constexpr QuarnStatus kIpmiPoll = QUARN_STATUS_IPMI_POLL_FAILED;
inline constexpr QuarnStatus kIpmiReceive = QUARN_STATUS_IPMI_RECEIVE_FAILED;
// These three codes mark a reply whose message id, network function or command differs from the
// request. kIpmiCompletionCode instead covers a matching reply that carries an error completion
// code.
inline constexpr QuarnStatus kIpmiMsgIdMismatch = QUARN_STATUS_IPMI_MSGID_MISMATCH;
inline constexpr QuarnStatus kIpmiNetFnMismatch = QUARN_STATUS_IPMI_NETFN_MISMATCH;
inline constexpr QuarnStatus kIpmiCmdMismatch = QUARN_STATUS_IPMI_CMD_MISMATCH;
inline constexpr QuarnStatus kIpmiCompletionCode = QUARN_STATUS_IPMI_COMPLETION_ERROR;
inline constexpr QuarnStatus kBootstrapDisabled = QUARN_STATUS_BOOTSTRAP_DISABLED;
inline constexpr QuarnStatus kBadCertificateNumber = QUARN_STATUS_INVALID_CERT_NUMBER;
inline constexpr QuarnStatus kFingerprintAlgorithm = QUARN_STATUS_FINGERPRINT_ALGORITHM;
inline constexpr QuarnStatus kUrlFetch = QUARN_STATUS_URL_FETCH_FAILED;
inline constexpr QuarnStatus kHttpError = QUARN_STATUS_HTTP_ERROR;
inline constexpr QuarnStatus kJsonParse = QUARN_STATUS_JSON_PARSE_FAILED;
inline constexpr QuarnStatus kSystemCommand = QUARN_STATUS_SYSTEM_COMMAND_FAILED;
// kFirewallAdd is the status for failing to activate the httpClient firewall rule, and
// kFirewallRemove for failing to deactivate it.
inline constexpr QuarnStatus kFirewallAdd = QUARN_STATUS_FIREWALL_ADD_FAILED;
inline constexpr QuarnStatus kFirewallRemove = QUARN_STATUS_FIREWALL_REMOVE_FAILED;
inline constexpr QuarnStatus kTaskStatusGet = QUARN_STATUS_TASK_STATUS_FAILED;
// kRedfishInit names QUARN_STATUS_SERVICE_INIT_FAILED, the failure to initialise the Redfish
// service.
inline constexpr QuarnStatus kRedfishInit = QUARN_STATUS_SERVICE_INIT_FAILED;
inline constexpr QuarnStatus kFileNotFound = QUARN_STATUS_FILE_NOT_FOUND;
inline constexpr QuarnStatus kDpuNotFound = QUARN_STATUS_DPU_NOT_FOUND;
inline constexpr QuarnStatus kUnspecifiedSerial = QUARN_STATUS_DPU_SERIAL_UNSPECIFIED;
inline constexpr QuarnStatus kTpmNotPresent = QUARN_STATUS_TPM_NOT_PRESENT;
inline constexpr QuarnStatus kTpmNoData = QUARN_STATUS_TPM_NO_DATA;
// findAccountId returns this when no account has the user name. Account code treats it as a normal
// outcome, separate from a failed lookup.
inline constexpr QuarnStatus kAccountNotPresent = QUARN_STATUS_ACCOUNT_NOT_PRESENT;
inline constexpr QuarnStatus kObjectNotPresent = QUARN_STATUS_OBJECT_NOT_PRESENT;

// The status's message, as Quarnlib_ReturnStatusToString gives it.
const char *text(QuarnStatus code);

}  // namespace quarn::status
