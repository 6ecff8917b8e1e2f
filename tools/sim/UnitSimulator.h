// SPDX-License-Identifier: MIT
#pragma once

// Many simulated units behind one UDP port, as a pure state machine: one request datagram in,
// the replies of every unit it concerns out. No sockets and no clock, so tests and benchmarks
// drive it directly; rvunit-sim adds the socket, the reply delay and the state file.
//
// Every unit hears every request, as on a LAN where requests are broadcast. Discovery concerns
// all units; every other request names its unit by the MAC in bytes 4–9 and is ignored by the
// others (several units with the same MAC all act on it).

#include "protocol/ByteIo.h"
#include "sim/SimUnit.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace rv::sim {

struct SimOptions
{
    // Sent in every ParamFrame trailer as the bytes version / 100 and version % 100.
    std::uint16_t unitVersion = 1000;
    // The HostFrame command of ParamFrame replies: 10, or 11 (which the tool treats alike).
    std::uint8_t replyCommand = 10;
    // Chance, 0 to 1, that a reply is lost on its way; the request has taken effect all the same.
    double dropProbability = 0.0;
    // Chance, 0 to 1, that a reply arrives twice (1: every reply), the same bytes both times.
    double duplicateProbability = 0.0;
    // Chance, 0 to 1, that a ParamFrame reply is damaged on its way: one bit of the frame flipped,
    // payload, trailer or check, so that its check no longer matches (the tool drops it).
    double damageProbability = 0.0;
    // ParamFrame sub-commands the units do not know: such requests are neither applied nor answered.
    std::bitset<256> neverAnswer;
    // ParamFrame replies go out with a wrong check (the tool drops them silently).
    bool corruptCheck = false;
    // After this many ParamFrame requests a unit answers with laterVersion instead of unitVersion
    // (a unit swapped for another model in the middle of a batch). Nothing: never.
    std::optional<std::uint32_t> versionChangeAfter;
    std::uint16_t laterVersion = 0;
    // After this many ParamFrame requests a unit is gone from the LAN, as if unplugged: it neither
    // acts on nor answers any request from then on, discovery included. Nothing: never.
    std::optional<std::uint32_t> vanishAfter;
    // The units act on every request that names a MAC, whichever MAC it names, as if it were
    // theirs, and answer with their own MAC and records: a second host answering for another.
    bool impostor = false;
    // Units that answer a search and nothing else: no network-settings request, no parameter
    // request, no write (a unit whose firmware hangs after discovery, or a filter on the way that
    // lets only broadcasts through). They still act on nothing sent to them.
    std::vector<MacAddress> searchOnly;
    // Seeds the losses, duplicates and damage. The fate of a reply depends only on the seed, the
    // unit, the request and how often the unit has heard that request before, so the same seed
    // loses the same replies whatever else the units hear meanwhile.
    std::uint64_t seed = 1;
};

struct SimReply
{
    std::size_t unit = 0; // index into units()
    Bytes datagram;
};

struct HandleResult
{
    std::vector<SimReply> replies;
    std::size_t dropped = 0;   // replies lost by dropProbability
    std::size_t damaged = 0;   // replies in `replies` whose ParamFrame check fails
    std::size_t ignored = 0;   // units that were meant but are gone (vanishAfter)
    bool laterVersion = false; // a ParamFrame reply carries SimOptions::laterVersion
    bool stateChanged = false; // some unit took over written settings
    std::string log;           // one line on the request, when describing is on
};

class UnitSimulator
{
public:
    UnitSimulator(std::vector<SimUnit> units, SimOptions options);

    // One received datagram. Anything that is not a valid request (bad marker, count, checksum,
    // a reply of another unit, an unknown command, a payload of the wrong size, a ParamFrame
    // that fails its check) is ignored.
    HandleResult handleDatagram(ByteView datagram);

    const std::vector<SimUnit>& units() const { return m_units; }
    const SimOptions& options() const { return m_options; }

    // Fill HandleResult::log.
    void setDescribing(bool on) { m_describing = on; }

private:
    void discover(HandleResult& result);
    void readNet(std::size_t unit, HandleResult& result);
    bool writeNet(std::size_t unit, ByteView payload);
    void netDefaults(std::size_t unit);
    bool writeMac(std::size_t unit, ByteView payload);
    bool param(std::size_t unit, ByteView frame, HandleResult& result);

    // One answer of a unit to a request: the request's key (command and sub-command) and how
    // often the unit has answered that request before. The fates of the answer follow from it.
    struct Hearing
    {
        std::size_t unit;
        std::uint32_t key;
        std::uint32_t count;
    };
    Hearing hear(std::size_t unit, std::uint32_t key);
    // A number in [0, 1) fixed by the seed, the salt and the hearing.
    double fate(std::uint64_t salt, const Hearing& hearing) const;
    // Puts the reply out (or loses it, or doubles it); returns how many copies went out.
    std::size_t emit(const Hearing& hearing, Bytes datagram, HandleResult& result);
    const Bytes& discoveryReply(std::size_t unit);
    bool gone(std::size_t unit) const;

    std::vector<SimUnit> m_units;
    SimOptions m_options;
    bool m_describing = false;
    // Per unit: how often each request key has been heard, and the ParamFrame requests heard.
    std::vector<std::unordered_map<std::uint32_t, std::uint32_t>> m_heard;
    std::vector<std::uint32_t> m_paramRequests;
    // The discovery reply of each unit, built once; emptied when the unit's MAC, address or
    // name change.
    std::vector<Bytes> m_discoveryCache;
};

} // namespace rv::sim
