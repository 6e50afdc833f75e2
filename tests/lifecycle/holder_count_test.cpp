// SPDX-License-Identifier: Apache-2.0
// The host-wide holder count: one binary byte in the lock file, under flock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lifecycle_fixture.h"
#include "zezodovo.h"

namespace lifecycle_test {
namespace {

using HolderCountTest = LifecycleTest;

// Builds the one-byte file content for a count; values above 127 keep their bit pattern through
// the char cast, so byte(200) writes 0xC8.
std::string byte(unsigned value) { return std::string(1, static_cast<char>(value)); }

TEST_F(HolderCountTest, FirstReadCreatesAnEmptyFileOnlyItsOwnerMayWrite)
{
    // 99 is replaced only if the read stores a value, so the 0 below comes from the read itself.
    uint8_t count = 99;
    ASSERT_EQ(Quarnlib_HolderCountRead(&count), 0u);

    EXPECT_EQ(count, 0);
    EXPECT_EQ(lockBytes(), "");
    struct stat status {};
    ASSERT_EQ(stat(lockPath().c_str(), &status), 0);
    // Masking with 0022 keeps the group and other write bits; both must be clear.
    EXPECT_EQ(status.st_mode & 0022, 0u) << std::oct << status.st_mode;
}

TEST_F(HolderCountTest, RaiseAndLowerWorkOnTheFirstByteAsOneBinaryNumber)
{
    // Each row sets the file, applies one operation and checks the bytes. Raising 255 wraps to 0,
    // lowering stops at 0, and 200 is left as it is because, as a signed byte, it is -56 and
    // already below zero.
    const struct {
        const char *name;
        std::string before;
        QuarnStatus (*operation)();
        std::string after;
    } cases[] = {
        {"raise empty", "", Quarnlib_HolderCountInc, byte(1)},
        {"raise", byte(5), Quarnlib_HolderCountInc, byte(6)},
        {"raise wraps", byte(255), Quarnlib_HolderCountInc, byte(0)},
        {"lower", byte(5), Quarnlib_HolderCountDec, byte(4)},
        {"lower empty", "", Quarnlib_HolderCountDec, byte(0)},
        {"not below zero", byte(0), Quarnlib_HolderCountDec, byte(0)},
        {"negative as a signed byte", byte(200), Quarnlib_HolderCountDec, byte(200)},
        {"only the first byte", byte(3) + "tail", Quarnlib_HolderCountDec, byte(2) + "tail"},
    };
    for (const auto &c : cases) {
        writeLock(c.before);
        EXPECT_EQ(c.operation(), 0u) << c.name;
        EXPECT_EQ(lockBytes(), c.after) << c.name;
        uint8_t count = 0;
        EXPECT_EQ(Quarnlib_HolderCountRead(&count), 0u) << c.name;
        // The read must report the new first byte, for example 2 for byte(2) + "tail".
        EXPECT_EQ(count, static_cast<uint8_t>(c.after[0])) << c.name;
    }
}

TEST_F(HolderCountTest, RaiseAndLowerDoNotCreateTheFile)
{
    // With no lock file, raising and lowering both return 1 and create nothing; only a read
    // creates the file.
    EXPECT_EQ(Quarnlib_HolderCountInc(), 1u);
    EXPECT_EQ(Quarnlib_HolderCountDec(), 1u);
    EXPECT_EQ(lockBytes(), "absent");
    EXPECT_TRUE(log.contains("Failed to open lock file: " + lockPath() + "\n"));
}

// The lock folder is world-writable: whatever someone put at the lock file's
// name is refused unless it is a plain file, and nothing is written through it.
TEST_F(HolderCountTest, AnythingButARegularFileIsRefused)
{
    // The target holds "keep" so that any write through a link shows in the checks at the end.
    const std::string target = directory_ + "/target";
    std::ofstream(target) << "keep";
    const struct {
        const char *name;
        void (*make)(const std::string &path, const std::string &target);
        const char *message;
    } cases[] = {
        {"symbolic link", [](const std::string &p, const std::string &t) { std::filesystem::create_symlink(t, p); },
         "Failed to open lock file"},
        {"dangling link",
         [](const std::string &p, const std::string &t) { std::filesystem::create_symlink(t + "-none", p); },
         "Failed to open lock file"},
        {"fifo", [](const std::string &p, const std::string &) { mkfifo(p.c_str(), 0600); }, "is not a regular file"},
        {"folder", [](const std::string &p, const std::string &) { std::filesystem::create_directory(p); },
         "Failed to open lock file"},
    };
    for (const auto &c : cases) {
        log.clear();
        // remove_all clears whatever the previous row left, including a folder.
        std::filesystem::remove_all(lockPath());
        c.make(lockPath(), target);

        // A refused read returns 1 and leaves the 7 in place.
        uint8_t count = 7;
        EXPECT_EQ(Quarnlib_HolderCountRead(&count), 1u) << c.name;
        EXPECT_EQ(count, 7) << c.name;
        EXPECT_EQ(Quarnlib_HolderCountInc(), 1u) << c.name;
        EXPECT_EQ(Quarnlib_HolderCountDec(), 1u) << c.name;
        EXPECT_TRUE(log.contains(c.message)) << c.name << ": " << log.joined();
    }
    // The link target still reads "keep", and the dangling link's target was never created, so no
    // call opened or created anything through a link.
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    EXPECT_FALSE(std::filesystem::exists(target + "-none"));
}

TEST_F(HolderCountTest, AHeldLockIsWaitedForAboutTwoSecondsThenGivenUp)
{
    testing_support::FastClock fast;
    writeLock(byte(4));
    // A second descriptor takes the exclusive flock, so every call below finds the lock held.
    const int holder = open(lockPath().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    uint8_t count = 0;
    EXPECT_EQ(Quarnlib_HolderCountRead(&count), 1u);
    EXPECT_EQ(Quarnlib_HolderCountInc(), 1u);
    EXPECT_EQ(Quarnlib_HolderCountDec(), 1u);

    EXPECT_TRUE(log.contains("Get lock file timeout\n"));
    EXPECT_TRUE(log.contains("Get lock timeout\n"));
    // Only two lines appear across the three failing calls; the lowering logs nothing.
    EXPECT_EQ(log.lines().size(), 2u) << "the lowering gives up silently: " << log.joined();
    // The count stays 4 because none of the timed-out calls changed the file.
    EXPECT_EQ(lockBytes(), byte(4));
    close(holder);
    // Closing the descriptor releases the flock, and the next raise succeeds, taking the count
    // from 4 to 5.
    EXPECT_EQ(Quarnlib_HolderCountInc(), 0u);
    EXPECT_EQ(lockBytes(), byte(5));
}

}  // namespace
}  // namespace lifecycle_test
