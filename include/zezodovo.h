/*
 * zezodovo: talk to the server's BMC (Redfish and IPMI) from a hypervisor
 * host or from a DPU in that server.
 *
 * Conventions:
 * - Every operation reports its outcome as a QuarnStatus (0 = success);
 *   Quarnlib_ReturnStatusToString() names it. Failures are also logged to
 *   syslog at error priority.
 * - Text results go into caller buffers of fixed size, truncated to the
 *   size less one and NUL-terminated. A value the BMC does not report leaves
 *   the buffer as the caller prepared it, so zero buffers first.
 * - Heap strings returned by the library are freed by the caller with free().
 * - The strings of VendorSpec belong to the record.
 */
#ifndef ZEZODOVO_H
#define ZEZODOVO_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QUARN_EXPORT __attribute__((visibility("default")))
#else
#define QUARN_EXPORT
#endif

/* ---- Status codes ------------------------------------------------------ */

/* 0 is success, 1 to 49 are failures. */
typedef uint32_t QuarnStatus;

#define QUARN_STATUS_COUNT 50

/* Message of each status code, indexed by code (0 to 49). Read-only. */
QUARN_EXPORT extern const char *const QuarnStatusStrs[QUARN_STATUS_COUNT];

/* Message of a status; "Unknown status" past 49. Never NULL, static. */
QUARN_EXPORT const char *Quarnlib_ReturnStatusToString(QuarnStatus status);

/* ---- Enumerations -------------------------------------------------------- */

/* One row of a text enumeration; row i has value i. */
typedef struct EnumStrEntry {
    int32_t value;
    const char *text;
} EnumStrEntry;

typedef enum TaskStatus {
    TaskStatus_OK = 0,
    TaskStatus_Critical = 1,
    TaskStatus_Warning = 2
} TaskStatus;

typedef enum TaskState {
    TaskState_Completed = 0,
    TaskState_New = 1,
    TaskState_Running = 2,
    TaskState_Pending = 3,
    TaskState_Killed = 4,
    TaskState_Cancelled = 5,
    TaskState_Cancelling = 6,
    TaskState_Exception = 7,
    TaskState_Interrupted = 8,
    TaskState_Starting = 9,
    TaskState_Stopping = 10,
    TaskState_Suspended = 11
} TaskState;

typedef enum LastState {
    LastState_Unknown = 0,
    LastState_OSBootStarted = 1,
    LastState_OSRunning = 2,
    LastState_OEM = 3
} LastState;

typedef enum OemLastState {
    OemLastState_Unknown = 0,
    OemLastState_OSServicesReady = 1,
    OemLastState_OSServicesOffline = 2,
    OemLastState_OSHalted = 3,
    OemLastState_OSHalting = 4
} OemLastState;

typedef enum DpuResetReason {
    DpuResetReason_Unknown = 0,
    DpuResetReason_BmcTriggered = 1,
    DpuResetReason_OSCrash = 2,
    DpuResetReason_OSTriggered = 3,
    DpuResetReason_Thermal = 4,
    DpuResetReason_Watchdog = 5
} DpuResetReason;

typedef enum SidOemVendorVal {
    SidOemVendorVal_Unknown = 0,
    SidOemVendorVal_Dell = 1,
    SidOemVendorVal_HPE = 2,
    SidOemVendorVal_Lenovo = 3,
    SidOemVendorVal_ts_fujitsu = 4
} SidOemVendorVal;

/*
 * Text to value: the first row whose text the input begins with
 * (case-sensitive). No match: -1 for TaskStatus and TaskState, 0 ("Unknown")
 * for LastState and OemLastState. The text must not be NULL.
 */
QUARN_EXPORT int32_t TaskStatusStrToEnum(const char *text);
QUARN_EXPORT int32_t TaskStateStrToEnum(const char *text);
QUARN_EXPORT int32_t LastStateStrToEnum(const char *text);
QUARN_EXPORT int32_t OemLastStateStrToEnum(const char *text);

/* Value to text: "Unknown" past the last row. Static texts. */
QUARN_EXPORT const char *LastStateEnumToStr(uint32_t value);
QUARN_EXPORT const char *OemLastStateEnumToStr(uint32_t value);
QUARN_EXPORT const char *DpuResetReasonEnumToString(uint32_t value);
QUARN_EXPORT const char *SidOemVendorValEnumToStr(uint32_t value);

/* ---- Library state ------------------------------------------------------- */

/*
 * Which BMC the library talks to and with which credentials. Starts
 * zero-filled. Every present string is a separate heap allocation owned by
 * the record: whoever replaces one frees the old one.
 */
typedef struct VendorSpec {
    uint32_t vendorId;  /* IANA number: 674 Dell, 47196 HPE, 19046 Lenovo, 10368 Fujitsu */
    char *serverUrl;    /* "https://" + BMC address */
    char *oemPath;      /* relative path of the vendor's OEM object */
    char *userName;
    char *password;
    char *token;        /* bearer token, or session token when tokenType is 2 */
    char *vendorName;   /* the BMC's Redfish "Vendor" */
    char *oemName;      /* first key of the first system's "Oem" object */
    char *sessionId;    /* Redfish session that token belongs to */
    int32_t tokenType;  /* 2: session token; anything else: bearer token */
} VendorSpec;

/* The process's record; NULL until Quarnlib_Init or the DPU-side caller sets it. */
QUARN_EXPORT extern VendorSpec *vendorSpec;

/* The Linux IPMI driver's system-interface address layout (8 bytes). */
typedef struct QuarnIpmiSystemInterfaceAddr {
    int32_t addr_type;
    int16_t channel;
    uint8_t lun;
} QuarnIpmiSystemInterfaceAddr;

/* The BMC's own address: type 0x0C, channel 0x0F, LUN 0. Never written. */
QUARN_EXPORT extern const QuarnIpmiSystemInterfaceAddr bmcAddr;

/* ---- IPMI ------------------------------------------------------------------ */

/*
 * Host side only, through "/dev/ipmi0". One exchange waits up to 20 seconds.
 * Exchange failures: 24 to 31, or 1 for completion codes 0xC9 and 0xCC.
 * Vendor-specific commands ask the BMC for its vendor first: 1 when that
 * fails, 4 on another vendor's server.
 */

/* The BMC's vendor (IANA number, 24 bits) into *vendorId; untouched on failure. */
QUARN_EXPORT QuarnStatus Quarnlib_IpmiVendorIDGet(uint32_t *vendorId);

/* The BMC's virtual USB NIC as the host sees it. The caller owns and zero-fills
 * it: each query writes only the fields it learns. */
typedef struct VUSBInfo {
    char bmcServerIp[64]; /* the BMC's address on the link */
    uint8_t enabled;
    uint8_t isIPv4;
    uint8_t isDHCP;
    char clientIp[64];    /* the host's address on the link (fixed answers only) */
    char subnetMask[64];  /* (fixed answers only) */
} VUSBInfo;

/* Fills info for this server's vendor; the address even when the NIC is off. NULL: 5. */
QUARN_EXPORT QuarnStatus Quarnlib_IpmiVUSBInfoGet(VUSBInfo *info);

/* Writes 1 to *enabled when the NIC is on, else leaves it (Fujitsu writes 1 or 0). */
QUARN_EXPORT QuarnStatus Quarnlib_IpmiVUSBStateGet(uint8_t *enabled);

/* Fujitsu only: 1 or 0 into *enabled; nothing written on failure. */
QUARN_EXPORT QuarnStatus Quarnlib_IpmiFujitsuVUSBStateGet(uint8_t *enabled);

/* Dell only: the NIC's state flags and the BMC's address (at most 16 characters). NULL: 5. */
QUARN_EXPORT QuarnStatus Quarnlib_IpmiDellVUSBStateGet(VUSBInfo *info);

/* Dell only: switches the NIC on; sends nothing further when it is already on. */
QUARN_EXPORT QuarnStatus Quarnlib_IpmiDellVUSBEnable(void);

/* Fixed answers, no exchange and no vendor check: all fields written. NULL: 5. */
QUARN_EXPORT QuarnStatus Quarnlib_IpmiVUSBInfoGetHpe(VUSBInfo *info);
QUARN_EXPORT QuarnStatus Quarnlib_IpmiVUSBInfoGetFujitsu(VUSBInfo *info);

/* Logs one line describing info, only for priority 3 (LOG_ERR) or more urgent. */
QUARN_EXPORT void Log_vUSBInfo(int32_t priority, const VUSBInfo *info);

/* Credential bootstrapping on the BMC: state 1 = enabled, 0 = disabled. The
 * vendor commands send the low byte of state; the getters write 1 or 0 and
 * nothing on failure. */
QUARN_EXPORT QuarnStatus Quarnlib_IpmiDellBootstrapCredStateSet(int32_t state);
QUARN_EXPORT QuarnStatus Quarnlib_IpmiDellBootstrapCredStateGet(uint8_t *state);
QUARN_EXPORT QuarnStatus Quarnlib_IpmiFujitsuBootstrapCredStateSet(int32_t state);
QUARN_EXPORT QuarnStatus Quarnlib_IpmiFujitsuBootstrapCredStateGet(uint8_t *state);

/* Dell or Fujitsu by the BMC's vendor; 4 on others; a failed vendor read returns its status. */
QUARN_EXPORT QuarnStatus Quarnlib_IpmiBootstrapCredStateSet(uint8_t state);
QUARN_EXPORT QuarnStatus Quarnlib_IpmiBootstrapCredStateGet(uint8_t *state);

/* SHA-256 fingerprint of the BMC's TLS certificate into a 32-byte buffer, not
 * terminated. 32: bootstrapping disabled; 33: bad certificate number; 34: not
 * SHA-256 (buffer untouched). */
QUARN_EXPORT QuarnStatus Quarnlib_IpmiCertFpGet(uint8_t *fingerprint);

/* A bootstrap account (the BMC may create a new one per call; bootstrapping stays
 * enabled). Copies 16 bytes each into zero-filled buffers of at least 17 bytes.
 * The password is a secret: the caller wipes it after use. 32: bootstrapping disabled. */
QUARN_EXPORT QuarnStatus Quarnlib_IpmiBootstrapAccountCredGet(char *userName, char *password);

/* ---- Redfish reads --------------------------------------------------------- */

/* A Redfish response; opaque to callers. */
typedef struct redfishPayload redfishPayload;

/* Wait context of one asynchronous Redfish request. */
typedef struct RedfishAsyncCtx {
    uint8_t done;        /* set to 1 by the callback, after the other fields */
    uint8_t success;
    uint16_t httpStatus;
    redfishPayload *payload; /* owned by the requester once done */
} RedfishAsyncCtx;

/* GET completion callback used by the library (context: a RedfishAsyncCtx). */
QUARN_EXPORT void Quarnlib_RedfishGetPayloadCB(bool success, uint16_t httpStatus,
                                               redfishPayload *payload, void *context);

/* The resource at path as pretty JSON; the caller frees it. NULL on failure. */
QUARN_EXPORT char *Quarnlib_RedfishGetPayloadString(const char *path);

/* The JSON string at path; the caller frees it. NULL on failure or non-string. */
QUARN_EXPORT char *Quarnlib_RedfishGetValueString(const char *path);

/* The JSON boolean at path. 0, 1 (no service), 17 (GET failed), 21 (not a boolean). */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishGetValueBoolean(const char *path, bool *result);

/* Renders a payload and discards the text; writes nothing. */
QUARN_EXPORT void printPayload(redfishPayload *payload);

/* Pass-through read: pretty JSON of path into an 8192-byte buffer, cut at 8191. */
QUARN_EXPORT QuarnStatus Quarnlib_Passthru(const char *path, char *resultString);

/* True when the BMC answers a GET of "/Systems" with the current credentials. */
QUARN_EXPORT bool Quarnlib_Validate_Redfish_Credentials(void);

/* "Oem/<name>" of the first system's OEM object into a 256-byte buffer. */
QUARN_EXPORT QuarnStatus Quarnlib_GetRFOemInvPath(char *path);

/* The service root's "Vendor" into a 64-byte buffer (untouched if absent). */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishBmcVendorNameGet(char *vendorName);

/* First key of the first system's "Oem" into a 64-byte buffer (untouched if absent). */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishBmcOemNameGet(char *oemName);

#ifdef __cplusplus
}
#endif

#endif /* ZEZODOVO_H */
