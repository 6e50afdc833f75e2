// SPDX-License-Identifier: Apache-2.0
#include "lifecycle/holder_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "lifecycle/lifecycle.h"
#include "core/log.h"

namespace quarn::lifecycle::holders {
namespace {

constexpr off_t kRecordSize = 2;
// Far more processes than one host runs with the library.
constexpr off_t kMaxRecords = 4096;
// The folder is world-writable: only the owner may write the records.
constexpr mode_t kCreateMode = 0644;

struct Record {
    uint8_t holders = 0;
    uint8_t firewallClients = 0;
    bool empty() const { return holders == 0 && firewallClients == 0; }
};

// Never through a symbolic link, never anything but a plain file. -1 with
// errno set when it cannot be had.
int openRecords(bool create, bool writable = true)
{
    const std::string path = holdersFilePath();
    const int fd =
        open(path.c_str(),
             (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0),
             kCreateMode);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

struct flock recordRange(off_t index, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = index * kRecordSize;
    range.l_len = kRecordSize;
    return range;
}

// Locked through another open file description: its process is alive (or
// another process has claimed it). Unknown counts as alive.
bool lockedElsewhere(int fd, off_t index)
{
    struct flock range = recordRange(index, F_WRLCK);
    return fcntl(fd, F_OFD_GETLK, &range) != 0 || range.l_type != F_UNLCK;
}

bool lock(int fd, off_t index)
{
    struct flock range = recordRange(index, F_WRLCK);
    return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// Past the end of the file a record is empty.
Record readRecord(int fd, off_t index)
{
    uint8_t bytes[kRecordSize] = {};
    if (pread(fd, bytes, sizeof bytes, index * kRecordSize) < 0) {
        return {};
    }
    return {bytes[0], bytes[1]};
}

bool writeRecord(int fd, off_t index, const Record &record)
{
    const uint8_t bytes[kRecordSize] = {record.holders, record.firewallClients};
    return pwrite(fd, bytes, sizeof bytes, index * kRecordSize) == kRecordSize;
}

off_t recordCount(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 ? status.st_size / kRecordSize : 0;
}

// This process's record, locked through ownFd while it holds anything.
std::mutex ownMutex;
int ownFd = -1;
off_t ownIndex = -1;
std::string ownPath;

void releaseOwn()
{
    if (ownFd >= 0) {
        close(ownFd);
    }
    ownFd = -1;
    ownIndex = -1;
    ownPath.clear();
}

// A record kept for another holders file (the lock folder changed) is no longer ours to use.
void dropStaleOwn()
{
    if (ownFd >= 0 && ownPath != holdersFilePath()) {
        releaseOwn();
    }
}

// A free record, locked for this process; false when there is none.
bool takeFreeRecord(int fd)
{
    const off_t count = recordCount(fd);
    for (off_t index = 0; index <= count && index < kMaxRecords; ++index) {
        if (readRecord(fd, index).empty() && lock(fd, index)) {
            ownFd = fd;
            ownIndex = index;
            ownPath = holdersFilePath();
            return true;
        }
    }
    return false;
}

// One up or down, within a byte.
uint8_t stepped(uint8_t value, int change)
{
    if (change > 0) {
        return value < UINT8_MAX ? value + 1 : value;
    }
    return value > 0 ? value - 1 : 0;
}

void store(const Record &record)
{
    if (!writeRecord(ownFd, ownIndex, record)) {
        QUARN_LOG("Failed to update holder record %jd\n", static_cast<intmax_t>(ownIndex));
    }
    if (record.empty()) {
        releaseOwn();
    }
}

}  // namespace

std::optional<DeadHolders> findDead(const char *function)
{
    const std::lock_guard<std::mutex> guard(ownMutex);
    dropStaleOwn();
    // Reading needs no write access: anyone may read the count.
    const int fd = ownFd >= 0 ? ownFd : openRecords(false, false);
    if (fd < 0) {
        if (errno == ENOENT) {
            return DeadHolders{};
        }
        log::write(function, __LINE__, "Failed to open holders file: %s\n", holdersFilePath().c_str());
        return std::nullopt;
    }
    DeadHolders dead;
    const off_t count = recordCount(fd);
    for (off_t index = 0; index < count; ++index) {
        const Record record = readRecord(fd, index);
        if (index != ownIndex && record.holders > 0 && !lockedElsewhere(fd, index)) {
            dead.holders += record.holders;
            dead.records.push_back(index);
        }
    }
    if (fd != ownFd) {
        close(fd);
    }
    return dead;
}

void forget(const DeadHolders &dead)
{
    if (dead.records.empty()) {
        return;
    }
    const int fd = openRecords(false);
    if (fd < 0) {
        return;
    }
    for (const off_t index : dead.records) {
        Record record = readRecord(fd, index);
        record.holders = 0;
        writeRecord(fd, index, record);
    }
    close(fd);
}

bool recordHolder(const char *function, int change)
{
    const std::lock_guard<std::mutex> guard(ownMutex);
    dropStaleOwn();
    if (ownFd < 0) {
        if (change < 0) {
            return true;  // nothing of this process is counted
        }
        const int fd = openRecords(true);
        if (fd < 0 || !takeFreeRecord(fd)) {
            log::write(function, __LINE__, "Failed to keep a holder record in %s\n", holdersFilePath().c_str());
            if (fd >= 0) {
                close(fd);
            }
            return false;
        }
    }
    Record record = readRecord(ownFd, ownIndex);
    record.holders = stepped(record.holders, change);
    store(record);
    return true;
}

void recordFirewallClient(int change)
{
    const std::lock_guard<std::mutex> guard(ownMutex);
    dropStaleOwn();
    if (ownFd < 0) {
        return;  // registered outside Init, or the record could not be kept
    }
    Record record = readRecord(ownFd, ownIndex);
    record.firewallClients = stepped(record.firewallClients, change);
    store(record);
}

FirewallClaim::~FirewallClaim()
{
    if (fd_ >= 0) {
        close(fd_);  // drops every claim
    }
}

FirewallClaim::FirewallClaim(FirewallClaim &&other) noexcept : fd_(other.fd_), records_(std::move(other.records_))
{
    other.fd_ = -1;
}

void FirewallClaim::setClients(const Record &claimed, uint8_t clients) const
{
    holders::Record record = readRecord(fd_, claimed.index);
    record.firewallClients = clients;
    writeRecord(fd_, claimed.index, record);
}

std::optional<FirewallClaim> claimDeadFirewallClients()
{
    FirewallClaim claim;
    claim.fd_ = openRecords(false);
    if (claim.fd_ < 0) {
        return std::nullopt;
    }
    const off_t count = recordCount(claim.fd_);
    for (off_t index = 0; index < count; ++index) {
        const Record record = readRecord(claim.fd_, index);
        // A live process's record is locked by it, so the claim fails there.
        if (record.firewallClients > 0 && lock(claim.fd_, index)) {
            claim.records_.push_back({index, record.firewallClients});
        }
    }
    if (claim.records_.empty()) {
        return std::nullopt;
    }
    return claim;
}

}  // namespace quarn::lifecycle::holders
