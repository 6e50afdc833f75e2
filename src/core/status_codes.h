// Named status codes, so the code reads as what it reports.
#pragma once

#include "zezodovo.h"

namespace quarn::status {

inline constexpr QuarnStatus kSuccess = 0;
inline constexpr QuarnStatus kFailed = 1;
inline constexpr QuarnStatus kNotFound = 2;
inline constexpr QuarnStatus kNoMemory = 3;
inline constexpr QuarnStatus kNotSupported = 4;
inline constexpr QuarnStatus kInvalidInput = 5;
inline constexpr QuarnStatus kInvalidTaskId = 6;
inline constexpr QuarnStatus kInstallInProgress = 7;
inline constexpr QuarnStatus kTaskFailed = 8;
inline constexpr QuarnStatus kNoBmcConnection = 9;
inline constexpr QuarnStatus kBmcNicDisabled = 10;
inline constexpr QuarnStatus kBmcIpNull = 11;
inline constexpr QuarnStatus kAuthFailed = 12;
inline constexpr QuarnStatus kOAuthEncode = 13;
inline constexpr QuarnStatus kMethodNotAvailable = 14;
inline constexpr QuarnStatus kPostSendFailed = 15;
inline constexpr QuarnStatus kPatchSendFailed = 16;
inline constexpr QuarnStatus kGetSendFailed = 17;
inline constexpr QuarnStatus kDeleteSendFailed = 18;
inline constexpr QuarnStatus kPostError = 19;
inline constexpr QuarnStatus kPatchError = 20;
inline constexpr QuarnStatus kGetError = 21;
inline constexpr QuarnStatus kDeleteError = 22;
inline constexpr QuarnStatus kBmcCommandTimeout = 23;
inline constexpr QuarnStatus kIpmiOpen = 24;
inline constexpr QuarnStatus kIpmiSend = 25;
inline constexpr QuarnStatus kIpmiPoll = 26;
inline constexpr QuarnStatus kIpmiReceive = 27;
inline constexpr QuarnStatus kIpmiMsgIdMismatch = 28;
inline constexpr QuarnStatus kIpmiNetFnMismatch = 29;
inline constexpr QuarnStatus kIpmiCmdMismatch = 30;
inline constexpr QuarnStatus kIpmiCompletionCode = 31;
inline constexpr QuarnStatus kBootstrapDisabled = 32;
inline constexpr QuarnStatus kBadCertificateNumber = 33;
inline constexpr QuarnStatus kFingerprintAlgorithm = 34;
inline constexpr QuarnStatus kUrlFetch = 35;
inline constexpr QuarnStatus kHttpError = 36;
inline constexpr QuarnStatus kJsonParse = 37;
inline constexpr QuarnStatus kSystemCommand = 38;
inline constexpr QuarnStatus kFirewallAdd = 39;
inline constexpr QuarnStatus kFirewallRemove = 40;
inline constexpr QuarnStatus kTaskStatusGet = 41;
inline constexpr QuarnStatus kRedfishInit = 42;
inline constexpr QuarnStatus kFileNotFound = 43;
inline constexpr QuarnStatus kDpuNotFound = 44;
inline constexpr QuarnStatus kUnspecifiedSerial = 45;
inline constexpr QuarnStatus kTpmNotPresent = 46;
inline constexpr QuarnStatus kTpmNoData = 47;
inline constexpr QuarnStatus kAccountNotPresent = 48;
inline constexpr QuarnStatus kObjectNotPresent = 49;

inline const char *text(QuarnStatus code) { return Quarnlib_ReturnStatusToString(code); }

}  // namespace quarn::status
