/* SPDX-License-Identifier: Apache-2.0 */
/* A DPU-side caller compiled against the installed header and library. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zezodovo.h>

/* The first line the library logged. */
static void keepFirstLine(const char *line, void *userData)
{
    char *kept = userData;
    if (kept[0] == '\0') {
        snprintf(kept, 256, "%s", line);
    }
}

int main(void)
{
    if (strcmp(Quarnlib_ReturnStatusToString(QUARN_STATUS_OBJECT_NOT_PRESENT), "Object not present in BMC") != 0 ||
        strcmp(Quarnlib_Version(), ZEZODOVO_VERSION) != 0) {
        return 1;
    }
    if (TaskStateStrToEnum("Running") != TaskState_Running) {
        return 2;
    }
    /* The caller owns the record; without a server URL nothing is sent. */
    VendorSpec *record = calloc(1, sizeof *record);
    if (record == NULL) {
        return 3;
    }
    vendorSpec = record;
    char result[QUARN_PASSTHRU_SIZE] = {0};
    char logged[256] = {0};
    Quarnlib_SetLogHandler(keepFirstLine, logged);
    QuarnStatus status = Quarnlib_Passthru("/Systems", result);
    Quarnlib_SetLogHandler(NULL, NULL);
    printf("passthru without a BMC: %u (%s); logged: %s\n", status, Quarnlib_ReturnStatusToString(status), logged);
    vendorSpec = NULL;
    free(record);
    if (strncmp(logged, "zezodovo:", 9) != 0) {
        return 5;
    }
    return status == QUARN_STATUS_FAILED ? 0 : 4;
}
