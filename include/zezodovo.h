/* SPDX-License-Identifier: Apache-2.0 */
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

/* ---- Version ------------------------------------------------------------- */

/* ZEZODOVO_VERSION_MAJOR, _MINOR, _PATCH and the text ZEZODOVO_VERSION of the
 * header compiled against; Quarnlib_Version() gives the loaded library's. */
#include "zezodovo_version.h"

/* The loaded library's version, "MAJOR.MINOR.PATCH". Never NULL, static. */
QUARN_EXPORT const char *Quarnlib_Version(void);

/* ---- Buffer sizes ---------------------------------------------------------- */

/* Sizes of the caller buffers the functions below fill, terminator included. */
#define QUARN_NAME_SIZE 64       /* names, ids and state texts */
#define QUARN_MESSAGE_SIZE 256   /* messages and paths */
#define QUARN_TOKEN_SIZE 2048    /* session and OAuth tokens */
#define QUARN_PASSTHRU_SIZE 8192 /* pass-through JSON */

/* ---- Status codes ------------------------------------------------------ */

/* 0 is success, 1 to 49 are failures. */
typedef uint32_t QuarnStatus;

/* Every status by name; Quarnlib_ReturnStatusToString() gives its message. */
#define QUARN_STATUS_SUCCESS                0u   /* 0 */
#define QUARN_STATUS_FAILED                 1u   /* 1 */
#define QUARN_STATUS_NOT_FOUND              2u   /* 2 */
#define QUARN_STATUS_NO_MEMORY              3u   /* 3 */
#define QUARN_STATUS_NOT_SUPPORTED          4u   /* 4 */
#define QUARN_STATUS_INVALID_INPUT          5u   /* 5 */
#define QUARN_STATUS_INVALID_TASK_ID        6u   /* 6 */
#define QUARN_STATUS_INSTALL_IN_PROGRESS    7u   /* 7 */
#define QUARN_STATUS_TASK_FAILED            8u   /* 8 */
#define QUARN_STATUS_NO_BMC_CONNECTION      9u   /* 9 */
#define QUARN_STATUS_BMC_NIC_DISABLED       10u  /* 10 */
#define QUARN_STATUS_BMC_IP_MISSING         11u  /* 11 */
#define QUARN_STATUS_AUTH_FAILED            12u  /* 12 */
#define QUARN_STATUS_OAUTH_ENCODE_FAILED    13u  /* 13 */
#define QUARN_STATUS_METHOD_NOT_AVAILABLE   14u  /* 14 */
#define QUARN_STATUS_POST_SEND_FAILED       15u  /* 15 */
#define QUARN_STATUS_PATCH_SEND_FAILED      16u  /* 16 */
#define QUARN_STATUS_GET_SEND_FAILED        17u  /* 17 */
#define QUARN_STATUS_DELETE_SEND_FAILED     18u  /* 18 */
#define QUARN_STATUS_POST_ERROR             19u  /* 19 */
#define QUARN_STATUS_PATCH_ERROR            20u  /* 20 */
#define QUARN_STATUS_GET_ERROR              21u  /* 21 */
#define QUARN_STATUS_DELETE_ERROR           22u  /* 22 */
#define QUARN_STATUS_BMC_COMMAND_TIMEOUT    23u  /* 23 */
#define QUARN_STATUS_IPMI_OPEN_FAILED       24u  /* 24 */
#define QUARN_STATUS_IPMI_SEND_FAILED       25u  /* 25 */
#define QUARN_STATUS_IPMI_POLL_FAILED       26u  /* 26 */
#define QUARN_STATUS_IPMI_RECEIVE_FAILED    27u  /* 27 */
#define QUARN_STATUS_IPMI_MSGID_MISMATCH    28u  /* 28 */
#define QUARN_STATUS_IPMI_NETFN_MISMATCH    29u  /* 29 */
#define QUARN_STATUS_IPMI_CMD_MISMATCH      30u  /* 30 */
#define QUARN_STATUS_IPMI_COMPLETION_ERROR  31u  /* 31 */
#define QUARN_STATUS_BOOTSTRAP_DISABLED     32u  /* 32 */
#define QUARN_STATUS_INVALID_CERT_NUMBER    33u  /* 33 */
#define QUARN_STATUS_FINGERPRINT_ALGORITHM  34u  /* 34 */
#define QUARN_STATUS_URL_FETCH_FAILED       35u  /* 35 */
#define QUARN_STATUS_HTTP_ERROR             36u  /* 36 */
#define QUARN_STATUS_JSON_PARSE_FAILED      37u  /* 37 */
#define QUARN_STATUS_SYSTEM_COMMAND_FAILED  38u  /* 38 */
#define QUARN_STATUS_FIREWALL_ADD_FAILED    39u  /* 39 */
#define QUARN_STATUS_FIREWALL_REMOVE_FAILED 40u  /* 40 */
#define QUARN_STATUS_TASK_STATUS_FAILED     41u  /* 41 */
#define QUARN_STATUS_SERVICE_INIT_FAILED    42u  /* 42 */
#define QUARN_STATUS_FILE_NOT_FOUND         43u  /* 43 */
#define QUARN_STATUS_DPU_NOT_FOUND          44u  /* 44 */
#define QUARN_STATUS_DPU_SERIAL_UNSPECIFIED 45u  /* 45 */
#define QUARN_STATUS_TPM_NOT_PRESENT        46u  /* 46 */
#define QUARN_STATUS_TPM_NO_DATA            47u  /* 47 */
#define QUARN_STATUS_ACCOUNT_NOT_PRESENT    48u  /* 48 */
#define QUARN_STATUS_OBJECT_NOT_PRESENT     49u  /* 49 */

#define QUARN_STATUS_COUNT 50

/* Message of each status code, indexed by code (0 to 49). Read-only. */
QUARN_EXPORT extern const char *const QuarnStatusStrs[QUARN_STATUS_COUNT];

/* Message of a status; "Unknown status" past 49. Never NULL, static. */
QUARN_EXPORT const char *Quarnlib_ReturnStatusToString(QuarnStatus status);

/* ---- Log lines ------------------------------------------------------------ */

/* Receives every line the library logs (the same text syslog gets, e.g.
 * "zezodovo:Quarnlib_Passthru:42: Failed ..."), as it is logged, in addition
 * to syslog. It may run on a thread of the library's Redfish client and must
 * not call back into the library. */
typedef void (*QuarnLogHandler)(const char *line, void *userData);

/* Installs handler (NULL removes it); userData is handed to every call.
 * Not for use while other threads call the library. */
QUARN_EXPORT void Quarnlib_SetLogHandler(QuarnLogHandler handler, void *userData);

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
 * Host side only, through "/dev/ipmi0". One exchange takes up to 20 seconds in
 * all: while the BMC answers busy (completion code 0xC0 node busy, 0xC3
 * time-out, 0xD2 initialising or updating) the request is sent again after a
 * pause of 0.2 seconds, doubling up to 2, as long as that time lasts; a BMC
 * still busy then gives 31. No other completion code is retried.
 * Exchange failures: 24 to 31, or 1 for completion codes 0xC9 and 0xCC.
 * Vendor-specific commands ask the BMC for its vendor first: 1 when that
 * fails, 4 on another vendor's server.
 */

/* The BMC's vendor (IANA number, 24 bits) into *vendorId; untouched on failure. */
QUARN_EXPORT QuarnStatus Quarnlib_IpmiVendorIDGet(uint32_t *vendorId);

/* The BMC's virtual USB NIC as the host sees it. The caller owns and zero-fills
 * it: each query writes only the fields it learns. */
typedef struct VUSBInfo {
    char bmcServerIp[QUARN_NAME_SIZE]; /* the BMC's address on the link */
    uint8_t enabled;
    uint8_t isIPv4;
    uint8_t isDHCP;
    char clientIp[QUARN_NAME_SIZE];    /* the host's address on the link (fixed answers only) */
    char subnetMask[QUARN_NAME_SIZE];  /* (fixed answers only) */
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

/* Pass-through read: pretty JSON of path into an 8192-byte buffer, cut at 8191.
 * A plain URI ("/redfish/v1/Systems/1") is read as it is, in one GET. */
QUARN_EXPORT QuarnStatus Quarnlib_Passthru(const char *path, char *resultString);

/* True when the BMC answers a GET of "/Systems" with the current credentials. */
QUARN_EXPORT bool Quarnlib_Validate_Redfish_Credentials(void);

/* "Oem/<name>" of the first system's OEM object into a 256-byte buffer. */
QUARN_EXPORT QuarnStatus Quarnlib_GetRFOemInvPath(char *path);

/* The service root's "Vendor" into a 64-byte buffer (untouched if absent). */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishBmcVendorNameGet(char *vendorName);

/* First key of the first system's "Oem" into a 64-byte buffer (untouched if absent). */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishBmcOemNameGet(char *oemName);

/* Called with each event's JSON text as the BMC's event stream sent it
 * (EventService.ServerSentEventUri), and with NULL about once a second while
 * none comes; a nonzero return ends the watch. The text is valid only during
 * the call. */
typedef int (*QuarnEventCallback)(const char *eventJson, void *context);

/* Follows the BMC's event stream on the calling thread, resuming it with
 * Last-Event-ID when it drops, until the callback ends it or timeoutSeconds
 * (at most 7 days) pass: 0 then; 4 when the BMC names no stream; 17 (logged,
 * ending with what the BMC said) when its event service cannot be read, it
 * refuses the stream or the stream fails twice running. The stream is closed
 * on every way out. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishWatchEvents(QuarnEventCallback callback, void *context,
                                                     uint32_t timeoutSeconds);

/* ---- Redfish exchanges: time bounds, diagnostics, certificate pins ------------ */

/*
 * Every Redfish request runs on the calling thread. One exchange (a request,
 * its same-origin redirects and the GET that follows a 201/202 answer) ends
 * within 60 s, 10 s of them to connect. The longest a call takes is its
 * exchanges times 60 s:
 * - a read of a path: the service root, one exchange per link the path crosses
 *   and one per further page of a paged collection (at most 256 pages). The
 *   root is kept per BMC and credentials while it serves: a read that crosses
 *   a link uses the kept one; a read of the root or of a property in it
 *   ("/", "/Vendor"), a step the kept root lacks and a link from it that
 *   answers 404 read it again (once), and an exchange that is not answered
 *   or answered 401 drops it. "/Systems[0]" is at most 4 exchanges (240 s),
 *   2 while the root is kept. Where the kept root offers query options, a
 *   member chosen by id ("[Id=x]") is asked for with a filter first, with
 *   the member in the answer where the BMC expands too (1 exchange in all
 *   while the root is kept), and its collection is read with its members in
 *   the same answer; a BMC that refuses these costs up to three more (the
 *   filter with the members, the filter alone, the expanded collection), and
 *   a form it refused is not asked again until the root is read again. A
 *   collection whose members a search reads is asked for them expanded
 *   first, likewise;
 * - a write: one exchange to a plain URI; to a path, the read of its target
 *   plus one;
 * - a collection search (account id, delete from collection, DPU inventory):
 *   the collection's read plus one exchange per member it reads or reads
 *   ahead (below);
 * - operations that retry or poll add their stated pauses and repeat these.
 * A URI at another scheme, host or port is never asked, whether a redirect,
 * a member, a link, a next page, a Location or a TaskMonitor of an answer
 * names it: nothing, neither credentials nor a body, is sent there, and a
 * Location there is not taken as the answer's.
 * A GET answered 503 or 429 with a Retry-After (seconds or an HTTP date) is
 * sent once more after that pause when 10 s of its exchange's 60 s are still
 * left after it; the pause counts towards the exchange's 60 s.
 * A write (PATCH, POST, DELETE) is sent at most once: when its connection ends
 * after the request went out and before an answer, it is not sent again, the
 * call fails with its usual status and the exchange is ANSWER_LOST: whether the
 * BMC acted is unknown. A GET that meets this on a reused connection is sent
 * again on a new one. Busy answers to writes stand as answered.
 * Reads that do not depend on each other (the members of a collection, the
 * same link below each of them) are read ahead together, at most 4 at a time
 * to one BMC origin, still on the calling thread: no thread is started. Each
 * has its own 60 s from when it goes out and counts as one exchange of the
 * call, so reading ahead never makes a call longer than the bounds above.
 * The call's results, statuses and log lines are those of reading one after
 * another. When a read made together is answered 503 or its connection is
 * refused or reset, the rest go one at a time, and so does every request to
 * that origin for the next 60 s. Connections are kept for the process and
 * taken by whichever thread calls next (HTTP/2, several reads on one
 * connection, when the BMC offers it); a connection is used only for the
 * origin and the certificate pin it was made under, and a forked child makes
 * its own. The whole process holds at most 4 connections to one BMC origin,
 * across threads and pins: a call made while all 4 are busy waits for one
 * within its own deadline (a call made from inside a callback of a call that
 * holds one does not wait: it uses one more for that request).
 */

typedef enum QuarnExchangeResult {
    QUARN_EXCHANGE_NONE = 0,             /* no exchange yet on this thread */
    QUARN_EXCHANGE_ANSWERED = 1,         /* the BMC answered; httpStatus holds its status */
    QUARN_EXCHANGE_CONNECT_FAILED = 2,   /* refused, unreachable, name not resolved */
    QUARN_EXCHANGE_TLS_FAILED = 3,       /* handshake failed, or not the pinned certificate */
    QUARN_EXCHANGE_TIMED_OUT = 4,
    QUARN_EXCHANGE_REDIRECT_REFUSED = 5, /* a redirect or a URI in an answer named another origin;
                                            nothing was sent there */
    QUARN_EXCHANGE_FAILED = 6,           /* any other transport failure (broken or oversized answer) */
    QUARN_EXCHANGE_NOT_RESOLVED = 7,     /* every request was answered, but a step of the path did not
                                            resolve; reason says which and why */
    QUARN_EXCHANGE_ANSWER_LOST = 8       /* the request was sent but the connection ended before an
                                            answer; whether the BMC acted is unknown; reason says what
                                            happened */
} QuarnExchangeResult;

typedef struct QuarnExchangeInfo {
    QuarnExchangeResult result;
    unsigned httpStatus;   /* the HTTP status when answered (NOT_RESOLVED: the last one), else 0 */
    char reason[256];      /* why the exchange failed below HTTP, or (NOT_RESOLVED) which step of the
                              path did not resolve and why; "" when answered */
    char message[256];     /* the BMC's Redfish error message, "" when none; also
                              of a 2xx answer that refused a PATCH */
} QuarnExchangeInfo;

/* Fills info with how the calling thread's last Redfish exchange ended. */
QUARN_EXPORT void Quarnlib_LastExchangeGet(QuarnExchangeInfo *info);

/* Pins the certificate of the BMC at url (scheme://host[:port]) to a SHA-256
 * fingerprint of its DER form (64 hex digits, colons allowed); NULL forgets the pin.
 * Every Redfish exchange of the process to that origin is then checked.
 * 5: malformed url or fingerprint (nothing changed). */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishPinCertificate(const char *url, const char *sha256Hex);

/* ---- Redfish writes ---------------------------------------------------------- */

/*
 * A write to a plain URI ("/redfish/v1/Systems/1/Actions/ComputerSystem.Reset")
 * goes there in one request; a write to a path ("/Systems[0]") GETs the path
 * first and sends to that resource. Send failures (no service, target not
 * found, bad body, not started): 15 POST, 16 PATCH, 18 DELETE. Failed or
 * missing answers: 19 POST, 20 PATCH, 22 DELETE. The waiting forms wait up to
 * 60 seconds for the answer. Task-id buffers are 64 bytes; an answer without a
 * body leaves them untouched.
 * A PATCH answered 2xx whose @Message.ExtendedInfo (top level, or beside the
 * property) refuses a property the body sets (PropertyNotWritable,
 * PropertyValueNotInList, PropertyValueTypeError, PropertyValueFormatError,
 * PropertyUnknown) is 20: the property was not written. The BMC's message is
 * in the log line and in Quarnlib_LastExchangeGet's message. Messages about
 * other properties, or that only inform, leave it a success.
 */

/* PATCH {"<name>": "<value>"}. 0 for a 2xx answer, with or without a body,
 * that refuses nothing. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishPatch(const char *path, const char *propertyName, const char *value);

/* PATCH a JSON body; with taskId, the answer's "Id" goes there (20 when a body has none). */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishPatchAsync(const char *path, const char *jsonBody, char *taskId);

/* POST a JSON body. 0 for any 2xx answer; with taskId, the answer's "Id" if it has one.
 * A 202 whose task monitor cannot be read still counts: the 202's own body, if any, gives the Id. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishPost(const char *path, const char *jsonBody, char *taskId);

/* POST a JSON body and wait. With response non-NULL and an answer with a body,
 * *response receives a detached copy that the caller releases with
 * Quarnlib_RedfishPayloadFree; otherwise *response is left as it was. 3 and 37: the copy failed. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishPostAsync(const char *path, const char *jsonBody,
                                                   redfishPayload **response);

/* Releases a payload the library handed to the caller. NULL-safe. */
QUARN_EXPORT void Quarnlib_RedfishPayloadFree(redfishPayload *payload);

/* DELETE. Any 2xx answer counts as deleted. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishDelete(const char *path);

/* DELETE and wait; any 2xx counts. With taskId, the answer's "Id" (22 when a body has none). */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishDeleteAsync(const char *path, char *taskId);

/* Completion callbacks the writes register (context: a RedfishAsyncCtx). The
 * DELETE callback reports success for any 2xx status and for 65534. */
QUARN_EXPORT void Quarnlib_RedfishPatchPayloadCB(bool success, uint16_t httpStatus,
                                                 redfishPayload *payload, void *context);
QUARN_EXPORT void Quarnlib_RedfishPostPayloadCB(bool success, uint16_t httpStatus,
                                                redfishPayload *payload, void *context);
QUARN_EXPORT void Quarnlib_RedfishDeletePayloadCB(bool success, uint16_t httpStatus,
                                                  redfishPayload *payload, void *context);

/* ---- Redfish tasks and boot progress ------------------------------------------- */

/* 42: no service; 41: the resource could not be read. Texts not reported leave
 * their buffers as the caller prepared them. An id names only the member with
 * exactly that Id, whatever it holds ('/', '[' or ']' included). */

/* A task's TaskStatus and TaskState into 64-byte buffers. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishGetTaskStatus(const char *taskId, char *taskStatus, char *taskState);

/* As above, falling back to the Dell job service (JobStatus, JobState); also
 * the first message, at most 255 bytes, into a 256-byte buffer. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishGetTaskStatusDell(const char *taskId, char *taskStatus,
                                                           char *taskState, char *message);

/* A system's BootProgress LastState and OemLastState into 64-byte buffers. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishGetBootProgress(const char *systemId, char *lastState,
                                                         char *oemLastState);

/* POST and wait; the answer's "Id" into a 64-byte buffer (untouched when the
 * answer has no body). 19 when the body has no "Id"; else the POST's failure. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishPostAsyncTaskIdGet(const char *path, const char *jsonBody,
                                                            char *taskId);

/* ---- BMC service queries --------------------------------------------------------- */

/* Opens a Redfish session: POSTs the body to the sessions path, its "Id" (else
 * the last segment of its Location at the BMC's origin) into a 64-byte
 * buffer, the token from the OEM part at vendorSpec->oemPath ("TokenID"),
 * else from the X-Auth-Token header, cut to 2047 bytes, into a 2048-byte
 * buffer, zeroed first. The token is a secret: the caller wipes it after use.
 * A session opened but not usable is deleted again. 1: no body, id, OEM part
 * or header; 19: no token. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishBMCTokenGet(const char *sessionsPath, const char *jsonBody,
                                                     char *sessionId, char *token);

/* The account service's Min/MaxPasswordLength (0 when absent). 1 on any failure. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishGetPasswordLen(uint32_t *minLength, uint32_t *maxLength);

/* The "Id" of the first account whose UserName equals userName exactly, into a
 * 64-byte buffer. 17: the accounts could not be read; 48: no such account. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishBmcGetAccountId(const char *userName, char *accountId);

/* The first manager's "Id" and its first host interface's "Id", 64-byte buffers. 17: a GET failed. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishGetHostInterfaceID(char *managerId, char *hostInterfaceId);

/* DELETEs the first member of the collection whose "Id" equals id; any 2xx
 * counts. 17: collection not read; 49: no such member; 18/22: not started/failed. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishBmcDeleteFromCollection(const char *collectionPath, const char *id);

/* ---- DPU inventory ----------------------------------------------------------- */

#define MAX_DPUS 2

/* One DPU as the BMC describes it. Packed, 1857 bytes; every text is
 * NUL-terminated and truncated to its array less one. `id` is the Redfish
 * system Id that names the DPU in every DPU call below. */
#pragma pack(push, 1)
typedef struct DpuInfo {
    char id[128];
    char manufacturer[QUARN_NAME_SIZE];
    char model[QUARN_NAME_SIZE];
    char serialNumber[QUARN_NAME_SIZE];
    char health[QUARN_NAME_SIZE];
    char capabilities[512];
    char osName[QUARN_NAME_SIZE];
    char osVersion[QUARN_NAME_SIZE];
    char osVendor[QUARN_NAME_SIZE];
    char osStatus[QUARN_NAME_SIZE];     /* BootProgress OemLastState (Dell: OEM "OSStatus") */
    char bootStatus[QUARN_NAME_SIZE];   /* BootProgress LastState (Dell: OEM "BootStatus") */
    char pciDeviceId[QUARN_NAME_SIZE];
    char pciVendorId[QUARN_NAME_SIZE];
    char pciSubDeviceId[QUARN_NAME_SIZE];
    char pciSubVendorId[QUARN_NAME_SIZE];
    uint8_t slot;
    char sbdf[QUARN_NAME_SIZE];         /* segment:bus:device:function */
    char sku[QUARN_NAME_SIZE];
    char uuid[QUARN_NAME_SIZE];
    char reserved[QUARN_NAME_SIZE];     /* always zero */
    char fqdd[128];
} DpuInfo;

/* The caller's inventory buffer; the library never allocates or keeps it. */
typedef struct DpuInfoList {
    uint16_t count;        /* valid records at the front of dpus */
    DpuInfo dpus[MAX_DPUS];
} DpuInfoList;
#pragma pack(pop)

/* The DPUs the BMC knows of, at most MAX_DPUS, by this server's vendor. NULL: 5.
 * 1 when a DPU had to be left out (the others are recorded), 17 when the
 * systems collection cannot be read (list untouched). DPUs past MAX_DPUS are
 * not recorded; a log line says how many the BMC lists and names their Ids
 * (Quarnlib_GetDPUsInfoArray returns them all). */
QUARN_EXPORT QuarnStatus Quarnlib_GetDPUsInfo(DpuInfoList *list);

/* The same inventory into the caller's array of `capacity` records, in the
 * BMC's order. *found receives the number of DPUs: those recorded and, once
 * the array is full, every further DPU the BMC lists (only judged a DPU, not
 * read further). The first min(*found, capacity) records are filled; the rest
 * keep what the caller put there. When *found exceeds capacity, an array of
 * *found records holds them all on the next call. capacity 0 (records may
 * then be NULL) only counts. 5: found NULL, or records NULL with capacity > 0.
 * 1 when a member could not be read or a DPU had to be left out (the others
 * are recorded; Quarnlib_DPUsInfoFailuresGet says which and why); 17 when the
 * systems collection cannot be read (*found and records untouched). */
QUARN_EXPORT QuarnStatus Quarnlib_GetDPUsInfoArray(DpuInfo *records, unsigned capacity, unsigned *found);

/* A systems member that a DPU inventory could not read or had to leave out. */
typedef struct DpuInfoFailure {
    char member[256];   /* the member's URI, e.g. "/redfish/v1/Systems/2" */
    char reason[256];   /* why, ending with what the BMC answered, e.g. "not readable: HTTP 500: ..." */
} DpuInfoFailure;

/* Copies up to `capacity` of the failures of the calling thread's last DPU
 * inventory call (any of the calls of this group that got past its argument
 * checks) into `failures`, in the BMC's order, and returns how many there were:
 * 0 after a call that returned 0. failures may be NULL when capacity is 0. */
QUARN_EXPORT unsigned Quarnlib_DPUsInfoFailuresGet(DpuInfoFailure *failures, unsigned capacity);

/* The enumeration for HPE, Lenovo and Fujitsu BMCs (systems of type "DPU"). */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishGetAllDPUsInfo(DpuInfoList *list);

/* The enumeration for Dell BMCs (systems carrying the DPUConfig OEM object). */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishGetAllDPUsInfoDell(DpuInfoList *list);

/* ---- DPU power, boot and task control ------------------------------------ */

/*
 * A DPU is named by its DpuInfo id. An id that is NULL or empty, contains
 * '/', '[' or ']', or does not fit its Redfish path is refused with 5 before
 * anything is sent; so is such a task id, or one longer than 63 characters.
 * Task id buffers are 64 bytes.
 */

/* Marks a shutdown for which the BMC started no task: follow boot progress. */
#define QUARN_INTERNAL_TASK_ID "InternalQuarnTaskID"

/* States of Quarnlib_GetDpuShutdownStatus. */
#define QUARN_DPU_SHUTDOWN_DONE 0
#define QUARN_DPU_SHUTDOWN_IN_PROGRESS 1
#define QUARN_DPU_SHUTDOWN_FAILED 2
#define QUARN_DPU_SHUTDOWN_UNRECOGNISED (-1)

/* Always false: no DPU is reported in CSP mode. */
QUARN_EXPORT QuarnStatus Quarnlib_IsDpuInCSPMode(const char *dpuId, bool *inCspMode);

/* The DPU's UEFI secure boot setting. 4 on HPE; the output is untouched on failure. */
QUARN_EXPORT QuarnStatus Quarnlib_GetDpuUefiSecBoot(const char *dpuId, bool *enabled);

/* Changes nothing: 4 on HPE, 0 elsewhere. */
QUARN_EXPORT QuarnStatus Quarnlib_SetDpuUefiSecBoot(const char *dpuId, bool enable);

/* BootProgress LastState and OemLastState (Unknown when not reported). 4 on Dell;
 * the outputs are untouched on failure. */
QUARN_EXPORT QuarnStatus Quarnlib_GetDpuBootProgress(const char *dpuId, LastState *lastState,
                                                     OemLastState *oemLastState);

/* Only the DPU's own OS sets its OemLastState: always 4. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuSetBootProgressOemLastState(const char *dpuId, OemLastState state);

/* Graceful shutdown. taskId (64 bytes, zero-filled by the caller) receives the
 * BMC task Id, or QUARN_INTERNAL_TASK_ID on HPE and Lenovo when the BMC started
 * no task; 1 on other vendors when no task Id came back. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuShutdown(const char *dpuId, char *taskId);

/* Forced restart. taskId (64 bytes, or NULL) receives the BMC task Id if one came back. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuReboot(const char *dpuId, char *taskId);

/* The BMC task's TaskStatus and TaskState values, each -1 when not reported.
 * On Dell the task's first message goes into message (256 bytes); elsewhere
 * it is left as the caller prepared it. 17 when the task cannot be read. */
QUARN_EXPORT QuarnStatus Quarnlib_GetDpuTaskStatus(const char *dpuId, const char *taskId, int32_t *taskStatus,
                                                   int32_t *taskState, char *message);

/* Where a shutdown stands (QUARN_DPU_SHUTDOWN_*), with a one-line description
 * in message (at least 511 bytes). On failure the state is 2 and message untouched. */
QUARN_EXPORT QuarnStatus Quarnlib_GetDpuShutdownStatus(const char *dpuId, const char *taskId,
                                                       int32_t *shutdownState, char *message);

/*
 * Waits that end when the BMC says so. Each reads the state first and
 * returns at once when it is reached; else it opens the BMC's event stream
 * (EventService.ServerSentEventUri) and reads the state again after each
 * event that may concern it (the read decides, never the event), and at
 * least every 8 s. Where the BMC has no stream, refuses one, or its stream
 * fails twice running (a reconnect with Last-Event-ID follows a stream that
 * drops), it reads the state every 2 s instead; a log line says which way it
 * waits. The stream is read on the calling thread and closed on every way
 * out. Bound: timeoutSeconds (at most 7 days) plus one read's exchanges.
 */

/* Until the task is in a state it does not leave (Completed, Killed,
 * Cancelled, Exception, Interrupted): 0 with its TaskStatus and TaskState as
 * Quarnlib_GetDpuTaskStatus gives them (message likewise, 256 bytes, may be
 * NULL); 23 (logged) with the last ones read when timeoutSeconds pass first;
 * the read's status when the task cannot be read (outputs untouched). */
QUARN_EXPORT QuarnStatus Quarnlib_DpuWaitTask(const char *dpuId, const char *taskId, uint32_t timeoutSeconds,
                                              int32_t *taskStatus, int32_t *taskState, char *message);

/* Until the DPU's system reports PowerState powerState ("On", "Off", ...);
 * "Off" is also reached when its OS reports it halted (BootProgress
 * OemLastState "OSHalted"), as a DPU may keep its power on. 0 when reached,
 * 23 (logged) when timeoutSeconds pass first, 17 when the system cannot be read. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuWaitPowerState(const char *dpuId, const char *powerState,
                                                    uint32_t timeoutSeconds);

/* Not offered by the BMCs: always 4. */
QUARN_EXPORT QuarnStatus Quarnlib_CancelDpuTask(const char *dpuId, const char *taskId);
QUARN_EXPORT QuarnStatus Quarnlib_Dpu_Set_InstallTask_OSReady(const char *dpuId);
QUARN_EXPORT QuarnStatus Quarnlib_Dpu_Set_OSInfo(const char *dpuId, const char *osName, const char *osVersion);

/* ---- DPU image installation ------------------------------------------------ */

/* Where the BMC fetches the image from. Owned by the caller. */
typedef struct DpuImageSource {
    const uint32_t *protocol;   /* NULL: HTTP, the only protocol supported */
    const char *imageUri;       /* must contain ".iso" or ".ISO" */
    const char *imageUserName;  /* for the image server; NULL sends an empty text */
    const char *imagePassword;  /* for the image server; never logged */
    uintptr_t reserved;         /* not read */
} DpuImageSource;

/* Dell only (else 4): DPU trust on or off with the OS installation timeout,
 * clamped to 30..60 minutes. */
QUARN_EXPORT QuarnStatus Quarnlib_InstallImageSetDpuTrust(const char *dpuId, bool trust,
                                                          int32_t osInstallTimeoutMinutes);

/* Dell only (else 4): boot synchronisation on or off. */
QUARN_EXPORT QuarnStatus Quarnlib_SetDpuBootSync(const char *dpuId, bool sync);

/* The OS-ready timeout in minutes: 0 becomes 10, more than 30 becomes 30. */
QUARN_EXPORT QuarnStatus Quarnlib_SetDpuOSReadyTimeout(const char *dpuId, uint8_t timeoutMinutes);

/* Prepares the DPU and starts the BMC's installation task; its Id goes into
 * taskId (64 bytes). Settings already made stay in place on a later failure. */
QUARN_EXPORT QuarnStatus Quarnlib_InstallDpuImage(const char *dpuId, const DpuImageSource *source,
                                                  uint8_t installTimeoutMinutes, char *taskId);

/* Installs the image over HTTP without image-server credentials and waits for
 * the task, for at most two hours, as the waits above do (read every 15 seconds
 * where the BMC has no event stream): 0 when it completed OK, 8 when it failed,
 * reported a problem or did not end in time, 6 when the BMC started no task. */
QUARN_EXPORT QuarnStatus Quarnlib_ImageDpu(const char *dpuId, const char *imageUri, uint8_t installTimeoutMinutes);

/* ---- Host platform: BMC network path (KIX) -------------------------------- */

/* 0 when the platform's KIX definitions match the running kernel; else 1. */
QUARN_EXPORT QuarnStatus Quarnlib_KixCheckSignature(void);

/* The first physical NIC with the BMC-link capability, into a 64-byte buffer.
 * 2 when none has it. Output buffers of this family are written only on success. */
QUARN_EXPORT QuarnStatus Quarnlib_GetBmcNicName(char *nicName);

/* The first virtual switch with uplinkName as uplink, into a 64-byte buffer; 2 when none. */
QUARN_EXPORT QuarnStatus Quarnlib_GetBmcVSwitchName(const char *uplinkName, char *vswitchName);

/* The first kernel NIC of "defaultTcpipStack" on uplinkName, into a 64-byte buffer; 2 when none. */
QUARN_EXPORT QuarnStatus Quarnlib_GetBmcTvkNicName(const char *uplinkName, char *tvknicName);

/* The port group of the kernel NIC on nicName, into a 64-byte buffer. */
QUARN_EXPORT QuarnStatus Quarnlib_GetBmcPGName(const char *nicName, char *portgroupName);

/* The kernel NIC's first DHCP-assigned IPv6 address, into a 135-byte buffer; 2 when none. */
QUARN_EXPORT QuarnStatus Quarnlib_GetIPv6AddrFromTvknic(const char *tvknicName, char *ipv6Address);

/* The IPv4 address of the kernel NIC on the BMC NIC: its 4 bytes as the kernel gives them. */
QUARN_EXPORT QuarnStatus Quarnlib_GetBMCTvknicIpv4(uint32_t *ipv4Address);

/* ---- Host platform: identity and TPM ---------------------------------------- */

/* Runs command through the shell and copies its first output line, without
 * the newline, into output: at most length bytes, the rest NUL-filled (so a
 * line of length bytes is not terminated). 1 when there is no output line. */
QUARN_EXPORT QuarnStatus Quarnlib_GetSystemData(const char *command, char *output, int32_t length);

/* The DPU's serial number from kovcli into a 64-byte buffer (pass it zero-filled),
 * cut to 63 characters. 45 when the platform reports "Unspecified". */
QUARN_EXPORT QuarnStatus Quarnlib_DpuGetSerialNumber(char *serialNumber);

/* The DPU's vendor name ("Dell", "HPE", "Lenovo", "ts_fujitsu") from the BIOS's
 * SKU number, into a buffer of at least 11 bytes. 1 on any failure. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuVendorNameGetFromBios(char *vendorName);

/* The data of a TPM NV index: at most dataSize bytes (and at most 512) copied
 * to data, which is not terminated. 46: no TPM; 47: the index holds no data. */
QUARN_EXPORT QuarnStatus Quarnlib_GetTPMNvIndex2(int32_t nvIndex, char *data, uint64_t dataSize);

/* ---- Credentials: passwords and the key cache ------------------------------ */

/* True for the supported server vendors (674, 47196, 19046, 10368). A flag, not a status. */
QUARN_EXPORT bool Quarnlib_IsServerVendorSupported(uint32_t vendorId);

/* The DPU's shared secret as Base64 text (at most 44 characters and a NUL);
 * length is the buffer's size and must be at least 45, else 5. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuGetSharedSecret(char *sharedSecret, int32_t length);

/* A random password of exactly maxLength characters with at least one special
 * character, digit, upper- and lower-case letter, NUL-terminated, into a buffer
 * of at least maxLength + 4 bytes. minLength is not used. 5 when maxLength < 4. */
QUARN_EXPORT QuarnStatus Quarnlib_BMCGenPassword(int32_t minLength, int32_t maxLength, char *password);

/* A new password within the BMC's length limits; the caller frees *password
 * with free(). On failure *password is not to be used. */
QUARN_EXPORT QuarnStatus Quarnlib_BMCGetPassword(char **password);

/* Replaces the key's value in the kernel key cache with length bytes of value. */
QUARN_EXPORT QuarnStatus Quarnlib_BMCKeyCacheStorePassword(const char *keyName, uint32_t length, const char *value);

/* The key's value, read with a buffer of bufferSize bytes (at most 64, else 5):
 * *value receives a NUL-terminated copy (up to its first NUL) that the caller
 * frees with free(), *length the value's length. 2 when the key does not exist;
 * nothing is allocated on failure. */
QUARN_EXPORT QuarnStatus Quarnlib_BMCKeyCacheGetPassword(const char *keyName, uint32_t bufferSize, char **value,
                                                         uint32_t *length);

/* Removes the key from the key cache; 2 when it did not exist. */
QUARN_EXPORT QuarnStatus Quarnlib_BMCKeyCacheRemovePassword(const char *keyName);

/* Deletes the Redfish session with this Id on the BMC; the deletion's status. */
QUARN_EXPORT QuarnStatus Quarnlib_BMCDeleteSession(const char *sessionId);

/* ---- Credentials: the service account on the BMC ---------------------------- */

/*
 * Redfish requests run with vendorSpec's current credentials. Bodies are built
 * as JSON with every text escaped. Only userName and password of vendorSpec
 * are written here, always as owned copies.
 */

/* POSTs a new enabled Administrator account (Lenovo: with
 * NoPasswordChangeInterval). 0 when the POST succeeded, else its status. */
QUARN_EXPORT QuarnStatus Quarnlib_BMCAddAccount(const char *userName, const char *password);

/* PATCHes the "Password" of the account with this Id. */
QUARN_EXPORT QuarnStatus Quarnlib_BMCUpdateAccount(const char *accountId, const char *password);

/* DELETEs the account with this user name. 48 when there is none (nothing sent). */
QUARN_EXPORT QuarnStatus Quarnlib_BMCDeleteAccount(const char *userName);

/* Makes the account exist with this password: updated when present (Fujitsu:
 * deleted and added anew), added when absent; a failed lookup's status. */
QUARN_EXPORT QuarnStatus Quarnlib_BMCCreatePermAccount(const char *userName, const char *password);

/* Switches Redfish credential bootstrapping on the first manager's first host
 * interface: false sends false, true sends true. */
QUARN_EXPORT QuarnStatus Quarnlib_RedfishCredBootstrapSet(bool enable);

/* Stores copies of the credentials in vendorSpec and checks them with a Redfish
 * read: 0 keeps them; 12 releases both fields (NULL). Expects both fields empty. */
QUARN_EXPORT QuarnStatus Quarnlib_ValidateRFCredentials(const char *userName, const char *password);

/* Creates or re-keys the service account "tvx-nimbrel-rf" through an IPMI
 * bootstrap account, which is deleted afterwards. 0: vendorSpec holds the
 * service account's credentials; on failure after the bootstrap account was
 * accepted both fields are NULL. 32: bootstrapping over IPMI is disabled. */
QUARN_EXPORT QuarnStatus Quarnlib_SetupTanvexAccount(void);

/* Uses the service account's password from the key cache when the BMC still
 * accepts it (nothing written); otherwise sets the account up anew and stores
 * the new password. 0: vendorSpec holds working service-account credentials. */
QUARN_EXPORT QuarnStatus Quarnlib_ValidateAndUpdateRFAccPasswd(void);

/* ---- BMC address resolution ----------------------------------------------------- */

/* Host side: "https://" + the BMC's address on the virtual USB NIC into a
 * 72-byte buffer. Waits up to 60 x 5 s for an address (then 11); 10 when the
 * NIC is disabled; a failed IPMI query's status. */
QUARN_EXPORT QuarnStatus Quarnlib_RuzuGetBmcServerUrl(char *serverUrl);

/* DPU side: the BMC URL for the server vendor's name ("Dell", "HPE", "Lenovo",
 * "ts_fujitsu", each matched as a prefix; NULL or unknown: Fujitsu's) into a
 * 256-byte buffer. Retries the IPv6 readers up to 60 x 5 s, then 1. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuGetBmcServerUrl(char *serverUrl, const char *vendorName);

/* "https://<ipv4>" into a 72-byte buffer; 1 for an empty address. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuGetServerUrlFromIPv4(char *serverUrl, const char *ipv4Address);

/* The DPU's IPv6 address towards a Dell BMC into a 135-byte buffer; statuses of
 * the BMC network path queries. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuGetBmcIPv6AddrDell(char *ipv6Address);

/* "https://[<prefix>::1]" (the BMC is host 1 of the address's /64) into a
 * 256-byte buffer; 1 for an empty or unparsable address. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuGetServerUrlFromIPv6Dell(char *serverUrl, const char *ipv6Address);

/* The HPE BMC's IPv6 address from the key cache into a 135-byte buffer; 1 when
 * the key is unreadable or its value is not exactly 135 bytes. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuGetBmcIPv6AddrHpe(char *ipv6Address);

/* "https://[<ipv6>]" into a 256-byte buffer; 1 for an empty address. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuGetServerUrlFromIPv6Hpe(char *serverUrl, const char *ipv6Address);

/* ---- Vendor adapters ------------------------------------------------------------ */

/*
 * Each initialisation fills vendorSpec's serverUrl (host side only), oemPath and
 * credentials and checks them with a Redfish read (not HPE's DPU side); on failure
 * every field it wrote is NULL again. Host side: run by Quarnlib_Init_x86 once
 * vendorId is known. DPU side: the caller has pointed vendorSpec at its zero-filled
 * record holding serverUrl; the initialisation sets vendorId. Retries pause 5 s.
 */

/* Dell host: the IPMI bootstrap account; 12 when Redfish refuses it (bootstrapping is then switched off). */
QUARN_EXPORT QuarnStatus Quarnlib_Init_x86_Dell(void);
/* HPE host: https://16.1.15.1 with the TPM's credential record; 12 when Redfish refuses it. */
QUARN_EXPORT QuarnStatus Quarnlib_Init_x86_HPE(void);
/* Lenovo host: the service account; 12 when it cannot be set up. */
QUARN_EXPORT QuarnStatus Quarnlib_Init_x86_Lenovo(void);
/* Fujitsu host: bootstrapping switched on (and left on), then the service account; 12 when it cannot be set up. */
QUARN_EXPORT QuarnStatus Quarnlib_Init_x86_Fujitsu(void);
/* Dell DPU: an OAuth bearer token for the DPU's serial number and shared secret; 12 attempts. */
QUARN_EXPORT QuarnStatus Quarnlib_Init_DPU_Dell(void);
/* HPE DPU: the key cache's credential record, stored without a Redfish check; 12 attempts. */
QUARN_EXPORT QuarnStatus Quarnlib_Init_DPU_HPE(void);
/* Lenovo DPU: serial number and shared secret, then a session token (tokenType 2), else those two alone. */
QUARN_EXPORT QuarnStatus Quarnlib_Init_DPU_Lenovo(void);
/* Fujitsu DPU: serial number and shared secret, checked once. */
QUARN_EXPORT QuarnStatus Quarnlib_Init_DPU_Fujitsu(void);

/* Dell: bootstrapping on, then a bootstrap account into two zero-filled 64-byte buffers (secrets); 32 after 12 refusals. */
QUARN_EXPORT QuarnStatus Quarnlib_Dell_Generate_Credentials(char *userName, char *password);
/* Dell DPU: an OAuth token from <serverUrl>/oauth/token into 2048 bytes (a secret); 5 requests, TLS not verified. */
QUARN_EXPORT QuarnStatus Quarnlib_OAuthDellTokenGen(const char *clientSecret, const char *clientId, char *token);
/* HPE host: the TPM's credential record: user name into >= 33 bytes, password into >= 40 bytes (a secret). */
QUARN_EXPORT QuarnStatus Quarnlib_HPE_GetTPM_Credentials(char *userName, char *password);
/* HPE DPU: the key cache's credential record into 71 bytes (a secret, not terminated); 1 when absent or not 71 bytes. */
QUARN_EXPORT QuarnStatus Quarnlib_DpuGetTPMToken_HPE(char *record);
/* Lenovo: opens a Redfish session; its Id into 64 bytes, its token into 2048 bytes (a secret). */
QUARN_EXPORT QuarnStatus Quarnlib_XAuthTokenGen(const char *password, const char *userName, char *sessionId, char *token);
/* Lenovo: PATCHes the account service's minimum interval between password changes, in hours. */
QUARN_EXPORT QuarnStatus Quarnlib_BMCUpdatePWChangeIntervalLenovo(int32_t hours);

/* ---- Library lifecycle (host side) -------------------------------------------- */

/*
 * Quarnlib_Init and Quarnlib_Cleanup bracket a host-side caller's use of the
 * library; callers serialise them with every other operation. The host-wide
 * holder count lives in the one-byte lock file "/var/lock/.quarn.lock"
 * (a symbolic link or any other non-regular file there is refused with 1).
 */

/* Raises the host's holder count; the first call in a process also registers
 * the firewall client, allocates vendorSpec and initialises it for this
 * server's vendor, pinning the BMC's certificate to the fingerprint the BMC
 * gives over IPMI (the last Quarnlib_Cleanup of the process forgets it).
 * On failure everything it did is undone. */
QUARN_EXPORT QuarnStatus Quarnlib_Init(void);

/* Lowers the host's holder count; the call matching the process's first
 * Quarnlib_Init releases vendorSpec (deleting its Redfish session), removes the
 * firewall client and, when no holder is left on the host, disables Dell IPMI
 * credential bootstrapping. Extra calls change only the host's count. Returns
 * the session deletion's status, else 0. */
QUARN_EXPORT QuarnStatus Quarnlib_Cleanup(void);

/* The host vendor dispatch: vendorId over IPMI, then that vendor's
 * Quarnlib_Init_x86_* and the BMC's vendor name. 4 for an unknown vendor. */
QUARN_EXPORT QuarnStatus Quarnlib_Init_x86(void);

/* The host-wide holder count (created as 0 when missing) into *count. */
QUARN_EXPORT QuarnStatus Quarnlib_HolderCountRead(uint8_t *count);

/* Raise (wrapping at 256) or lower (not below 0, not from 128 up) the count. */
QUARN_EXPORT QuarnStatus Quarnlib_HolderCountInc(void);
QUARN_EXPORT QuarnStatus Quarnlib_HolderCountDec(void);

/* Registers / removes the library as a client of the host firewall's
 * httpClient ruleset through kovcli; 0 when the firewall is not loaded.
 * 39 / 40 when the ruleset command fails. */
QUARN_EXPORT QuarnStatus Quarnlib_AddFirewallHttpClient(void);
QUARN_EXPORT QuarnStatus Quarnlib_RemoveFirewallHttpClient(void);

#ifdef __cplusplus
}
#endif

#endif /* ZEZODOVO_H */
