// SPDX-License-Identifier: MIT
#pragma once

// What a host on the LAN may throw at port 1901 while the tool works: random bytes, replies with
// a marker and a command but random contents, valid replies cut short, datagrams longer than any
// reply (up to the 65 507 bytes of one UDP datagram), and valid replies of other units with their
// own MACs (discovery, network settings, channel reads, other parameter reads). The flooder
// (tests/flood) sends them; the benchmark and the tests that run it check what the tool made of
// them. Also: the resident memory of this process, to see that a flood leaves it bounded.

#include "protocol/ByteIo.h"
#include "protocol/HostFrame.h"
#include "protocol/Records.h"

#include <cstdint>
#include <random>
#include <vector>

namespace rv::test {

// The kinds of junk, with how many of every 16 datagrams are of each.
enum class JunkKind
{
    RandomBytes,    // 3: 1 to 1024 random bytes
    CorruptReply,   // 2: 0x55, a command of 2, 3, 10 or 11, then random bytes
    TruncatedReply, // 2: a valid reply, of the selected unit or of another, without its last 2+ bytes
    Oversized,      // 1: 1025 to 1472 random bytes, or one time in four up to 65 507
    Discovery,      // 2: another unit's discovery reply
    NetSettings,    // 1: another unit's network settings
    ChannelRead,    // 3: another unit's reply to a channel read, with its own channel data
    OtherRead,      // 2: another unit's base, GPRS, relay, ModBus slot or LED read reply
};
inline constexpr std::size_t kJunkKinds = 8;
const char* JunkKindName(JunkKind kind);

inline constexpr std::size_t kMaxUdpPayload = 65507;

// The other units are numbered from 2 on (1 is the unit the tool works with), with the
// simulator's MACs and names for those numbers.
struct JunkOptions
{
    MacAddress selectedMac{}; // whose replies are among the truncated ones
    std::uint32_t otherUnits = 64;
    bool channelReads = true; // false: the ChannelRead share goes to OtherRead
    std::uint32_t seed = 1;
};

// The channel table that other unit n sends: its factory channels with an alarm delay of
// 9000 + n seconds, so that no channel of it equals one that a simulated unit keeps.
ChannelTable JunkUnitChannels(std::uint32_t number);

class JunkMaker
{
public:
    explicit JunkMaker(const JunkOptions& options);
    // The next datagram, into out; returns its kind.
    JunkKind next(Bytes& out);

private:
    struct Unit
    {
        std::vector<Bytes> replies[kJunkKinds]; // by kind, for the valid kinds
    };

    void randomBytes(Bytes& out, std::size_t length);
    const Bytes& anyValidReply();

    JunkOptions m_options;
    std::mt19937 m_random;
    std::vector<Unit> m_units;
    std::vector<Bytes> m_selectedReplies;
    std::size_t m_index = 0;
};

// This process's resident memory (VmRSS) and its peak (VmHWM), in KiB; -1 when unreadable.
// ResetPeakResident starts the peak afresh from the resident size of the moment.
long ResidentKiB();
long PeakResidentKiB();
bool ResetPeakResident();

} // namespace rv::test
