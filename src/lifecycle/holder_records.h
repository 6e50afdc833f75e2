// SPDX-License-Identifier: Apache-2.0
// Who the host-wide holder count is made of. Beside the lock file, the
// holders file keeps one two-byte record per process that raised the count:
// the holders it added and the firewall clients it registered, each counted
// before the kovcli child that registers it runs (the child outlives a process
// killed meanwhile, so the client is then registered). A process keeps
// its record locked while the record holds anything, with a lock on its open
// file description that the kernel drops when the process dies; an unlocked
// record that still holds something was left by a process that is gone.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quarn::lifecycle::holders {

struct DeadHolders {
    unsigned holders = 0;
    std::vector<off_t> records;
};

// Run under the lock file's flock. nullopt (logged) when the holders file
// exists but cannot be used.
std::optional<DeadHolders> findDead(const char *function);
// Empties the records findDead found, once the count no longer includes them.
void forget(const DeadHolders &dead);
// This process added (+1) or took back (-1) one holder. false (logged) when
// a first holder finds no record to keep.
bool recordHolder(const char *function, int change);

// This process registered (+1) or removed (-1) a firewall client. Needs no
// flock: nobody else writes a record its process keeps locked.
void recordFirewallClient(int change);

// Firewall clients of processes that are gone, their records locked by the
// claim until it is released (destroyed).
class FirewallClaim {
public:
    FirewallClaim() = default;
    ~FirewallClaim();
    FirewallClaim(FirewallClaim &&other) noexcept;
    FirewallClaim &operator=(FirewallClaim &&) = delete;
    FirewallClaim(const FirewallClaim &) = delete;

    struct Record {
        off_t index;
        uint8_t clients;
    };
    const std::vector<Record> &records() const { return records_; }
    // The clients of a claimed record still registered.
    void setClients(const Record &record, uint8_t clients) const;

private:
    friend std::optional<FirewallClaim> claimDeadFirewallClients();
    int fd_ = -1;
    std::vector<Record> records_;
};

// Run under the lock file's flock: claims the records of dead processes that
// still show firewall clients. nullopt when there are none.
std::optional<FirewallClaim> claimDeadFirewallClients();

}  // namespace quarn::lifecycle::holders
