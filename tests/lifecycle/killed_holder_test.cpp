// SPDX-License-Identifier: Apache-2.0
// Holders killed while kovcli changes the firewall ruleset for them: the
// child runs to its end without them, and the next holder's Init and
// Cleanup leave the ruleset as if they had never been.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "lifecycle_fixture.h"
#include "zezodovo.h"

namespace lifecycle_test {
namespace {

std::string byte(unsigned value) { return std::string(1, static_cast<char>(value)); }

// A process running Quarnlib_Init whose first ruleset change waits at a gate
// of its own (a FIFO kovcli reads before it changes the count).
class GatedHolder {
public:
    explicit GatedHolder(const std::string &gate) : gate_(gate)
    {
        EXPECT_EQ(mkfifo(gate_.c_str(), 0600), 0);
        setenv("KOVCLI_RULESET_GATE", gate_.c_str(), 1);
        pid_ = fork();
        if (pid_ == 0) {
            Quarnlib_Init();
            // Never at the gate: open it so that the test is not left waiting.
            open(gate_.c_str(), O_RDONLY);
            _exit(1);
        }
        unsetenv("KOVCLI_RULESET_GATE");
        // Opening the write end returns once a reader waits at the other. No
        // later holder's kovcli may keep it open: the gate's end is seen by
        // its own kovcli alone.
        toKovcli_ = open(gate_.c_str(), O_WRONLY | O_CLOEXEC);
    }
    ~GatedHolder()
    {
        if (toKovcli_ >= 0) {
            close(toKovcli_);
        }
        if (pid_ > 0 && !killed_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    GatedHolder(const GatedHolder &) = delete;
    GatedHolder &operator=(const GatedHolder &) = delete;

    // True when the holder died from the kill, inside kovcli's wait.
    bool killAtGate()
    {
        int waitStatus = 0;
        kill(pid_, SIGKILL);
        killed_ = waitpid(pid_, &waitStatus, 0) == pid_;
        return killed_ && WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGKILL;
    }

    // Lets the orphaned kovcli go on and waits until it has ended.
    void releaseAndAwaitKovcli()
    {
        const char line[] = "go\n";
        EXPECT_EQ(write(toKovcli_, line, sizeof line - 1), static_cast<ssize_t>(sizeof line - 1));
        close(toKovcli_);
        toKovcli_ = -1;
        const int fromKovcli = open(gate_.c_str(), O_RDONLY | O_CLOEXEC);
        char answer[8] = {};
        EXPECT_GT(read(fromKovcli, answer, sizeof answer), 0);
        close(fromKovcli);
    }

private:
    std::string gate_;
    pid_t pid_ = -1;
    int toKovcli_ = -1;
    bool killed_ = false;
};

class KilledHolderTest : public LifecycleTest {
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        if (!IsSkipped()) {
            requirePrivateNetwork();
        }
        // A client of some other program, which no holder may take away.
        setFirewallClients("1");
    }

    std::unique_ptr<GatedHolder> holderAtGate(int number)
    {
        return std::make_unique<GatedHolder>(directory_ + "/gate-" + std::to_string(number));
    }

    // The next holder reconciles what the killed ones left, and leaves nothing itself.
    void expectNextHolderLeavesTheOtherClientAlone()
    {
        uint8_t count = 9;
        EXPECT_EQ(Quarnlib_HolderCountRead(&count), 0u);
        EXPECT_EQ(count, 0) << "no killed holder is counted";

        ASSERT_EQ(Quarnlib_Init(), 0u) << log.joined();
        EXPECT_EQ(firewallClients(), "2") << "the killed holders' clients removed, this one's added";
        ASSERT_EQ(Quarnlib_Cleanup(), 0u) << log.joined();

        EXPECT_EQ(lockBytes(), byte(0));
        EXPECT_EQ(firewallClients(), "1");
        EXPECT_FALSE(log.contains("Failed to decrease HTTP ruleset client count")) << log.joined();
    }
};

// Each is killed while kovcli registers its client; the child registers it anyway.
TEST_F(KilledHolderTest, HoldersKilledWhileRegisteringAreReconciled)
{
    std::vector<std::unique_ptr<GatedHolder>> holders;
    for (int number = 0; number < 3; ++number) {
        holders.push_back(holderAtGate(number));
    }
    for (auto &holder : holders) {
        ASSERT_TRUE(holder->killAtGate());
    }
    for (auto &holder : holders) {
        holder->releaseAndAwaitKovcli();
    }
    EXPECT_EQ(firewallClients(), "4");

    expectNextHolderLeavesTheOtherClientAlone();
}

// The holder that removes a dead holder's client is itself killed while
// kovcli removes it: nobody removes that client a second time.
TEST_F(KilledHolderTest, AHolderKilledWhileRemovingADeadHoldersClientIsReconciled)
{
    auto registering = holderAtGate(0);
    ASSERT_TRUE(registering->killAtGate());
    registering->releaseAndAwaitKovcli();
    EXPECT_EQ(firewallClients(), "2");

    auto removing = holderAtGate(1);
    ASSERT_TRUE(removing->killAtGate());
    removing->releaseAndAwaitKovcli();
    EXPECT_EQ(firewallClients(), "1");

    expectNextHolderLeavesTheOtherClientAlone();
}

}  // namespace
}  // namespace lifecycle_test
