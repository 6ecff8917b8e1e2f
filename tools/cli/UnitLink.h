// SPDX-License-Identifier: MIT
#pragma once

// The command line's hold on the units: one session over the real endpoint, run on this thread
// as its user-interface thread (an EventQueue), serving one unit after the other. Every step
// waits for what the unit answers and says what went wrong when it did not: nothing counts as
// done that the unit did not acknowledge.

#include "config/ConfigDocument.h"
#include "net/EventQueue.h"
#include "net/Session.h"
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
    // progress receives one line per step (the caller decides whether it is shown).
    UnitLink(const LinkTimings& timings, std::function<void(const std::string&)> progress);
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

    // The explicit network commands; each waits for the unit to answer again.
    StepResult writeMac(const MacAddress& newMac);
    StepResult factoryReset();

    Session& session() { return *m_session; }

private:
    class View;

    void observe(ByteView datagram);
    bool runUntil(const std::function<bool()>& pred, Duration timeout);
    StepResult singleRecord(std::uint8_t code, const std::function<void()>& send, const std::string& what);
    StepResult batch(BatchKind kind, const std::string& what);
    // Looks for the unit again (search rounds) until it answers with its network settings.
    StepResult awaitReturn(const MacAddress& mac, NetRecord& readBack);

    LinkTimings m_timings;
    std::function<void(const std::string&)> m_progress;
    EventQueue m_queue;
    std::unique_ptr<View> m_view;
    std::unique_ptr<Session> m_session;

    // What the observer saw, on this thread.
    std::vector<DeviceRecord> m_rows;
    std::set<std::uint8_t> m_acked; // sub-commands acknowledged by the selected unit
    unsigned m_netReplies = 0;      // network-settings replies of the selected unit
    bool m_versionRefused = false;
};

} // namespace rv::cli
