// SPDX-License-Identifier: MIT
#pragma once

// The command line's hold on a unit: one session over a channel of the shared endpoint, run on
// the thread that made the link as its user-interface thread (an EventQueue), serving one unit
// after the other. Many links, each on a thread of its own, serve many units at once (Fleet.h);
// the shared endpoint routes each unit's replies to the link that has selected it. Every step
// waits for what the unit answers and says what went wrong when it did not: nothing counts as
// done that the unit did not acknowledge.

#include "config/ConfigDocument.h"
#include "net/EventQueue.h"
#include "net/Session.h"
#include "net/SharedEndpoint.h"
#include "protocol/DeviceRecord.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rv::cli {

using Duration = std::chrono::milliseconds;

struct LinkTimings
{
    Duration search{2000}; // how long a search listens for discovery replies
    Duration reply{1000};  // one attempt of a single-record request
    int attempts = 4;      // attempts of a single-record request
    std::chrono::microseconds pollInterval{1000};
    Duration restartWait{3000};     // after a network write, before the unit is looked for again
    Duration restartTimeout{60000}; // how long the unit may take to answer again after it
};

// The outcome of one step: empty error means the unit acknowledged it.
struct StepResult
{
    std::string error;
    bool ok() const { return error.empty(); }
};

// The sets as the document names them, in document order.
extern const std::vector<std::string> kAllSets;

class UnitLink
{
public:
    // progress receives one line per step (the caller decides whether it is shown). Must be made,
    // used and destroyed on one thread.
    UnitLink(SharedEndpoint& shared, const LinkTimings& timings, std::function<void(const std::string&)> progress);
    ~UnitLink();
    UnitLink(const UnitLink&) = delete;
    UnitLink& operator=(const UnitLink&) = delete;

    // Searches for timings.search (less when every unit in `wanted` has answered); one row per
    // unit, in order of the first reply.
    std::vector<DeviceRecord> search(const std::set<MacAddress>& wanted = {});

    // Selects the unit and waits for its network settings (the unit answers them on selection).
    StepResult select(const MacAddress& mac);

    // Reads one set of the selected unit into config.
    StepResult readSet(const std::string& set, config::UnitConfig& config);
    // Writes one set from config and waits for the acknowledgement; the network record, which the
    // unit does not acknowledge, counts once the unit answers again after its restart and reads
    // back as written.
    StepResult writeSet(const std::string& set, const config::UnitConfig& config);

    // The network write in two halves, for a caller that serves other units while this one
    // restarts: sendNet writes the record (the unit does not acknowledge it and restarts);
    // confirmNet, after the restart wait, looks for the unit until it answers and reads its
    // network settings back. writeSet("net") is the two with the restart wait between them.
    void sendNet(const NetRecord& record);
    // Takes in what arrives, and nothing else, until then.
    void idleUntil(std::chrono::steady_clock::time_point when);
    StepResult confirmNet(const MacAddress& mac, const NetRecord& written);

    // The explicit network commands; each waits for the unit to answer again.
    StepResult writeMac(const MacAddress& newMac);
    StepResult factoryReset();

    Session& session() { return *m_session; }

    // Requests sent again because no answer came in time (lost or late replies); 0 on a clean run.
    std::uint64_t resends() const;

private:
    class View;

    void observe(ByteView datagram);
    bool runUntil(const std::function<bool()>& pred, Duration timeout);
    StepResult singleRecord(std::uint8_t code, const std::function<void()>& send, const std::string& what);
    StepResult batch(BatchKind kind, const std::string& what);
    // After the restart wait, looks for the unit again (search rounds) until it answers with its
    // network settings.
    StepResult awaitReturn(const MacAddress& mac, NetRecord& readBack);
    StepResult findAgain(const MacAddress& mac, NetRecord& readBack);

    LinkTimings m_timings;
    std::function<void(const std::string&)> m_progress;
    EventQueue m_queue;
    std::unique_ptr<View> m_view;
    SharedEndpoint::Channel* m_channel = nullptr; // owned by the session
    std::unique_ptr<Session> m_session;

    // What the observer saw, on this thread.
    std::vector<DeviceRecord> m_rows;
    std::set<std::uint8_t> m_acked; // sub-commands acknowledged by the selected unit
    unsigned m_netReplies = 0;      // network-settings replies of the selected unit
    bool m_versionRefused = false;
    std::uint64_t m_resends = 0; // of selections and single-record requests; batches count their own
};

} // namespace rv::cli
