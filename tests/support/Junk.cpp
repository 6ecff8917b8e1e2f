// SPDX-License-Identifier: MIT
#include "support/Junk.h"

#include "protocol/DeviceRecord.h"
#include "protocol/ParamFrame.h"
#include "sim/SimUnit.h"
#include "sim/UnitCodec.h"

#include <array>
#include <cstring>
#include <fstream>
#include <string>

namespace rv::test {

namespace {

// Every 16 datagrams, in this order; the counts are those of the enum's comments.
constexpr std::array<JunkKind, 16> kPattern = {
    JunkKind::RandomBytes, JunkKind::Discovery,      JunkKind::ChannelRead,    JunkKind::CorruptReply,
    JunkKind::RandomBytes, JunkKind::TruncatedReply, JunkKind::ChannelRead,    JunkKind::NetSettings,
    JunkKind::RandomBytes, JunkKind::OtherRead,      JunkKind::CorruptReply,   JunkKind::Discovery,
    JunkKind::Oversized,   JunkKind::ChannelRead,    JunkKind::TruncatedReply, JunkKind::OtherRead,
};

// The firmware version that every parameter reply built below carries, the same for all units.
constexpr std::uint16_t kUnitVersion = 1000;

// Encodes the records that the given sub-command reads, wraps them in a parameter reply, then in a
// host reply of command HC_PARAM addressed with the MAC.
Bytes ParamReply(const MacAddress& mac, std::uint8_t code, const ParamRecords& records)
{
    return sim::BuildHostReply(static_cast<std::uint8_t>(HostCommand::HC_PARAM), mac,
                               sim::BuildParamReply(code, EncodeParamPayload(code, records), kUnitVersion));
}

// Unit::replies is indexed by the enum's value, so the kinds must stay numbered from 0 in
// declaration order and below kJunkKinds.
std::size_t index(JunkKind kind)
{
    return static_cast<std::size_t>(kind);
}

} // namespace

const char* JunkKindName(JunkKind kind)
{
    switch (kind) {
    case JunkKind::RandomBytes:
        return "random bytes";
    case JunkKind::CorruptReply:
        return "corrupt replies";
    case JunkKind::TruncatedReply:
        return "truncated replies";
    case JunkKind::Oversized:
        return "oversized";
    case JunkKind::Discovery:
        return "discovery replies of other units";
    case JunkKind::NetSettings:
        return "network settings of other units";
    case JunkKind::ChannelRead:
        return "channel replies of other units";
    case JunkKind::OtherRead:
        return "other parameter replies of other units";
    }
    return "?";
}

ChannelTable JunkUnitChannels(std::uint32_t number)
{
    ChannelTable channels = sim::MakeFactoryUnit(number).params.channels;
    // Every channel gets the same delay: unit 2's are all 9002, apart from the selected unit's
    // 9001 and every other unit's.
    for (ChannelRecord& c : channels) {
        c.alarmDelay = static_cast<std::uint16_t>(9000 + number);
    }
    return channels;
}

// All valid replies are built here once, so next only picks and copies. With the default 64, units
// 2 to 65 each hold one discovery reply, one network-settings reply, kChannelCount channel replies
// and 3 + kRelayCount + kModbusSlotCount other read replies.
JunkMaker::JunkMaker(const JunkOptions& options) : m_options(options), m_random(options.seed)
{
    for (std::uint32_t n = 2; n < 2 + options.otherUnits; ++n) {
        const sim::SimUnit unit = sim::MakeFactoryUnit(n);
        Unit u;
        u.replies[index(JunkKind::Discovery)].push_back(
            sim::EncodeDiscoveryReply(DeviceRecord{unit.ip, unit.mac, unit.firmware, unit.name}));
        Bytes net;
        ByteWriter w(net);
        unit.net.encode(w);
        u.replies[index(JunkKind::NetSettings)].push_back(
            sim::BuildHostReply(static_cast<std::uint8_t>(HostCommand::HC_READ_NET), unit.mac, net));
        // The unit's factory records, with the channels swapped for its 9000 + n table so that its
        // channel replies carry those delays.
        ParamRecords records = unit.params;
        records.channels = JunkUnitChannels(n);
        for (std::uint8_t i = 0; i < kChannelCount; ++i) {
            u.replies[index(JunkKind::ChannelRead)].push_back(
                ParamReply(unit.mac, static_cast<std::uint8_t>(kChannelReadBase + i), records));
        }
        std::vector<std::uint8_t> codes{kBaseRead, kGprsRead, kLedRead};
        for (std::uint8_t i = 0; i < kRelayCount; ++i) {
            codes.push_back(static_cast<std::uint8_t>(kRelayReadBase + i));
        }
        for (std::uint8_t i = 0; i < kModbusSlotCount; ++i) {
            codes.push_back(static_cast<std::uint8_t>(kSlotReadBase + i));
        }
        for (std::uint8_t code : codes) {
            u.replies[index(JunkKind::OtherRead)].push_back(ParamReply(unit.mac, code, records));
        }
        m_units.push_back(std::move(u));
    }
    // The selected unit's channel replies, only ever sent cut short or buried in an oversized
    // datagram: the tool must apply none of them.
    ParamRecords selected;
    // Only the channels matter here: the selected replies are all channel reads.
    selected.channels = JunkUnitChannels(1);
    for (std::uint8_t i = 0; i < kChannelCount; ++i) {
        m_selectedReplies.push_back(
            ParamReply(options.selectedMac, static_cast<std::uint8_t>(kChannelReadBase + i), selected));
    }
}

void JunkMaker::randomBytes(Bytes& out, std::size_t length)
{
    const std::size_t from = out.size();
    out.resize(from + length);
    // Each draw of the 32-bit generator fills 4 bytes and the last copies only what is left, so a
    // length of 6 takes two draws, 4 bytes then 2.
    for (std::size_t at = from; at < out.size(); at += 4) {
        const std::uint32_t r = m_random();
        std::memcpy(out.data() + at, &r, std::min<std::size_t>(4, out.size() - at));
    }
}

const Bytes& JunkMaker::anyValidReply()
{
    // Unit, kind and reply are each drawn uniformly; every unit's lists for these four kinds are
    // non-empty after the constructor. ChannelRead is among them whatever m_options.channelReads
    // says.
    const Unit& u = m_units[m_random() % m_units.size()];
    static constexpr JunkKind kValid[] = {JunkKind::Discovery, JunkKind::NetSettings, JunkKind::ChannelRead,
                                          JunkKind::OtherRead};
    const std::vector<Bytes>& replies = u.replies[index(kValid[m_random() % 4])];
    return replies[m_random() % replies.size()];
}

JunkKind JunkMaker::next(Bytes& out)
{
    // Kinds repeat with period 16 from m_index, so datagrams 0, 16 and 32 are random bytes; the
    // returned kind is the one after the ChannelRead substitution.
    JunkKind kind = kPattern[m_index++ % kPattern.size()];
    if (kind == JunkKind::ChannelRead && !m_options.channelReads) {
        kind = JunkKind::OtherRead;
    }
    out.clear();
    switch (kind) {
    case JunkKind::RandomBytes:
        randomBytes(out, 1 + m_random() % kMaxDatagram);
        break;
    case JunkKind::CorruptReply: {
        static constexpr std::uint8_t kCommands[] = {2, 3, 10, 11};
        // 4 to kMaxDatagram bytes, so out[3] always exists.
        randomBytes(out, 4 + m_random() % (kMaxDatagram - 3));
        out[0] = kReplyMarker;
        out[3] = kCommands[m_random() % 4];
        break;
    }
    case JunkKind::TruncatedReply: {
        const Bytes& whole =
            m_random() % 2 == 0 ? m_selectedReplies[m_random() % m_selectedReplies.size()] : anyValidReply();
        // At least the last two bytes go: the host frame's sum, which the tool does not check,
        // and the frame's own check, without which no ParamFrame is whole.
        out.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(1 + m_random() % (whole.size() - 2)));
        break;
    }
    case JunkKind::Oversized: {
        // Three draws in four give kMaxDatagram + 1 to 1472 bytes; the fourth gives 1473 + r %
        // 64035, which tops out at 65 507.
        const std::size_t length = m_random() % 4 != 0 ? kMaxDatagram + 1 + m_random() % (1472 - kMaxDatagram)
                                                       : 1473 + m_random() % (kMaxUdpPayload - 1472);
        const Bytes& start = m_selectedReplies[m_random() % m_selectedReplies.size()];
        // The datagram opens with a complete channel reply of the selected unit, and random bytes
        // fill the rest up to length.
        out = start;
        randomBytes(out, length - start.size());
        break;
    }
    case JunkKind::Discovery:
    case JunkKind::NetSettings:
    case JunkKind::ChannelRead:
    case JunkKind::OtherRead: {
        const std::vector<Bytes>& replies = m_units[m_random() % m_units.size()].replies[index(kind)];
        out = replies[m_random() % replies.size()];
        break;
    }
    }
    return kind;
}

namespace {

long statusKiB(const char* field)
{
    // Lines read like "VmRSS:     1234 kB": the name must be followed directly by ':' so that a
    // longer field sharing the prefix does not match, and stol skips the spaces and stops before
    // "kB". A missing file or field gives -1.
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
            return std::stol(line.substr(n + 1));
        }
    }
    return -1;
}

} // namespace

long ResidentKiB()
{
    return statusKiB("VmRSS");
}

long PeakResidentKiB()
{
    return statusKiB("VmHWM");
}

bool ResetPeakResident()
{
    // On Linux, writing 5 to clear_refs resets the peak resident size to the current one; false
    // when the file cannot be opened or the write fails.
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

} // namespace rv::test
