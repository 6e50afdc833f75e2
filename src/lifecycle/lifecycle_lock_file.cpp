// SPDX-License-Identifier: Apache-2.0
// The host-wide holder count: one binary byte in a lock file that every
// process holding the library shares, read and changed under an exclusive flock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "core/clock.h"
#include "lifecycle/holder_records.h"
#include "lifecycle/lifecycle.h"
#include "core/log.h"
#include "core/status_codes.h"
#include "core/test_seam.h"
#include "zezodovo.h"

namespace quarn::lifecycle {
namespace {

constexpr char kDefaultDirectory[] = "/var/lock";
constexpr char kFileName[] = "/.quarn.lock";
constexpr char kHoldersFileName[] = "/.quarn.holders";
constexpr int kLockTries = 21;
constexpr auto kLockPause = std::chrono::milliseconds(100);
// The folder is world-writable: only the owner may write the count.
constexpr mode_t kCreateMode = 0644;

TestSeam<std::string> lockDirectory{kDefaultDirectory};

// What differs between the three operations.
struct Operation {
    bool create;
    const char *openFailure;
    const char *lockTimeout;  // nullptr: gives up silently
};

constexpr Operation kRead{true, "Failed to open lock file:%s\n", "Get lock file timeout\n"};
constexpr Operation kIncrement{false, "Failed to open lock file: %s\n", "Get lock timeout\n"};
constexpr Operation kDecrement{false, "Failed to open lock file: %s\n", nullptr};
constexpr Operation kClaim{false, "Failed to open lock file: %s\n", "Get lock timeout\n"};

// The lock file, opened and exclusively locked for the object's life.
class LockedCountFile {
public:
    LockedCountFile(const char *function, const Operation &operation)
    {
        const std::string path = lockFilePath();
        // Never through a symbolic link, and never blocking on whatever else
        // might have been put in the lock file's place.
        const int flags = (operation.create ? O_RDONLY | O_CREAT : O_RDWR) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                          O_CLOEXEC;
        fd_ = open(path.c_str(), flags, kCreateMode);
        if (fd_ < 0) {
            quarn::log::write(function, __LINE__, operation.openFailure, path.c_str());
            return;
        }
        struct stat status {};
        if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
            quarn::log::write(function, __LINE__, "Lock file %s is not a regular file\n", path.c_str());
            closeFile();
            return;
        }
        for (int attempt = 0; attempt < kLockTries && !locked_; ++attempt) {
            locked_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
            if (!locked_) {
                quarn::clock::sleepFor(kLockPause);
            }
        }
        if (!locked_) {
            if (operation.lockTimeout != nullptr) {
                quarn::log::write(function, __LINE__, "%s", operation.lockTimeout);
            }
            closeFile();
        }
    }
    ~LockedCountFile()
    {
        if (locked_) {
            flock(fd_, LOCK_UN);
        }
        closeFile();
    }
    LockedCountFile(const LockedCountFile &) = delete;
    LockedCountFile &operator=(const LockedCountFile &) = delete;

    bool ready() const { return locked_; }

    // A missing or empty file counts no holder.
    uint8_t count() const
    {
        uint8_t value = 0;
        return pread(fd_, &value, 1, 0) == 1 ? value : 0;
    }
    bool store(uint8_t value) const { return pwrite(fd_, &value, 1, 0) == 1; }

private:
    void closeFile()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
        locked_ = false;
    }

    int fd_ = -1;
    bool locked_ = false;
};

// Holders of processes that are gone are not counted: a signed byte above 0
// loses them, never going below 0.
uint8_t withoutDead(uint8_t count, unsigned deadHolders)
{
    if (static_cast<int8_t>(count) <= 0) {
        return count;
    }
    return deadHolders >= count ? 0 : static_cast<uint8_t>(count - deadHolders);
}

// The count and this process's record change together, so that a process that
// dies is taken off the count by exactly what it added.
QuarnStatus update(const char *function, const Operation &operation, uint8_t (*next)(uint8_t), int change)
{
    LockedCountFile file(function, operation);
    if (!file.ready()) {
        return quarn::status::kFailed;
    }
    const std::optional<holders::DeadHolders> dead = holders::findDead(function);
    if (!dead || !holders::recordHolder(function, change)) {
        return quarn::status::kFailed;
    }
    if (!file.store(next(withoutDead(file.count(), dead->holders)))) {
        quarn::log::write(function, __LINE__, "To Update holderCount fail\n");
        holders::recordHolder(function, -change);
        return quarn::status::kFailed;
    }
    holders::forget(*dead);
    return quarn::status::kSuccess;
}

}  // namespace

std::string lockFilePath()
{
    return lockDirectory.get() + kFileName;
}

std::string holdersFilePath()
{
    return lockDirectory.get() + kHoldersFileName;
}

namespace {

std::optional<holders::FirewallClaim> claimDeadFirewallClients(const char *function)
{
    LockedCountFile file(function, kClaim);
    return file.ready() ? holders::claimDeadFirewallClients() : std::nullopt;
}

}  // namespace

void removeDeadFirewallClients()
{
    // The claim keeps other processes off these records while the firewall
    // is changed, without holding the lock file through the shell commands.
    const std::optional<holders::FirewallClaim> claim = claimDeadFirewallClients(__func__);
    if (!claim) {
        return;
    }
    for (const auto &record : claim->records()) {
        for (uint8_t left = record.clients; left > 0; --left) {
            // Taken off before kovcli runs, as a holder's own removal is: a
            // child outlives this process, so a removal is never run twice.
            claim->setClients(record, static_cast<uint8_t>(left - 1));
            if (const QuarnStatus status = quarn::lifecycle::removeFirewallHttpClient(); status != quarn::status::kSuccess) {
                QUARN_LOG("Failed to decrease HTTP ruleset client count, status %s", quarn::status::text(status));
                claim->setClients(record, left);
                break;
            }
        }
    }
}

void setLockDirectoryForTesting(const std::string &directory)
{
    if (directory.empty()) {
        lockDirectory.reset();
    } else {
        lockDirectory.set(directory);
    }
}

}  // namespace quarn::lifecycle

QuarnStatus quarn::lifecycle::holderCountRead(uint8_t *count)
{
    using namespace quarn::lifecycle;
    const LockedCountFile file(__func__, kRead);
    if (!file.ready()) {
        return quarn::status::kFailed;
    }
    const std::optional<holders::DeadHolders> dead = holders::findDead(__func__);
    if (!dead) {
        return quarn::status::kFailed;
    }
    *count = withoutDead(file.count(), dead->holders);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_HolderCountRead(uint8_t *count)
{
    QUARN_EXPORTED_CALL();
    return quarn::lifecycle::holderCountRead(count);
}

QuarnStatus quarn::lifecycle::holderCountInc()
{
    // 255 wraps to 0, as an unsigned byte does.
    return quarn::lifecycle::update(__func__, quarn::lifecycle::kIncrement,
                                    [](uint8_t count) { return static_cast<uint8_t>(count + 1); }, +1);
}

QuarnStatus Quarnlib_HolderCountInc(void)
{
    QUARN_EXPORTED_CALL();
    return quarn::lifecycle::holderCountInc();
}

QuarnStatus quarn::lifecycle::holderCountDec()
{
    // Taken as a signed byte: 0 stays 0, and so does anything from 128 up.
    return quarn::lifecycle::update(__func__, quarn::lifecycle::kDecrement, [](uint8_t count) {
        return static_cast<int8_t>(count) > 0 ? static_cast<uint8_t>(count - 1) : count;
    }, -1);
}

QuarnStatus Quarnlib_HolderCountDec(void)
{
    QUARN_EXPORTED_CALL();
    return quarn::lifecycle::holderCountDec();
}
