// SPDX-License-Identifier: MIT
#pragma once

// Many units at once: `parallel` unit links, each on a thread of its own with a session of its
// own (records, masks, flags, transfer), all over one shared endpoint on port 1901. Units are
// handed to the links in the order given, the next one to whichever link is free first, so a
// unit that never answers holds up only the link serving it.
//
// A unit that restarts after its network write has nothing to be served for the restart wait, so
// it gives its link back: its job returns what is left to do (find the unit again and read its
// settings back) with the moment it is due, and whichever link is free then does it. `parallel`
// thus bounds the units with requests on the wire, not the units restarting meanwhile.
//
// What a job reports it writes into its own slot (its index), so the caller's report keeps the
// order given, whatever order the units finished in.

#include "UnitLink.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace rv::cli {

class Fleet
{
public:
    using Clock = std::chrono::steady_clock;

    // What is left of a unit's job, due at a later moment, on whichever link is free then.
    struct Later
    {
        Clock::time_point due;
        std::function<void(UnitLink& link)> finish;
    };
    using Job = std::function<std::optional<Later>(UnitLink& link, std::size_t index)>;

    Fleet(SharedEndpoint& shared, const LinkTimings& timings, std::function<void(const std::string&)> progress,
          int parallel);

    // Runs job for every index below count, at most `parallel` at once, and what each leaves for
    // later; returns when everything has ended.
    void run(std::size_t count, const Job& job);

    // Requests sent again for want of an answer, over every run so far.
    std::uint64_t resends() const { return m_resends; }

private:
    SharedEndpoint& m_shared;
    LinkTimings m_timings;
    std::function<void(const std::string&)> m_progress;
    int m_parallel;
    std::uint64_t m_resends = 0;
};

} // namespace rv::cli
