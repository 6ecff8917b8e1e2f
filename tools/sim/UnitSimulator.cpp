// SPDX-License-Identifier: MIT
#include "sim/UnitSimulator.h"

#include "protocol/DeviceRecord.h"
#include "protocol/HostFrame.h"
#include "protocol/ParamFrame.h"
#include "protocol/TextConv.h"
#include "sim/UnitCodec.h"

#include <algorithm>
#include <utility>

namespace rv::sim {
namespace {

// The index is zero-based and shown one-based, so index 0 of a channel read reads "read channel
// 1". n is built for every kind, though only the indexed kinds use it.
std::string SubCommandText(std::uint8_t code)
{
    const SubCommandInfo info = DescribeSubCommand(code);
    const std::string n = std::to_string(info.index + 1);
    switch (info.kind) {
    case ParamKind::BaseRead:
        return "read base";
    case ParamKind::BaseWrite:
        return "write base";
    case ParamKind::GprsRead:
        return "read GPRS";
    case ParamKind::GprsWrite:
        return "write GPRS";
    case ParamKind::ChannelRead:
        return "read channel " + n;
    case ParamKind::ChannelWrite:
        return "write channel " + n;
    case ParamKind::RelayRead:
        return "read relay " + n;
    case ParamKind::RelayWrite:
        return "write relay " + n;
    case ParamKind::SlotRead:
        return "read slot " + n;
    case ParamKind::SlotWrite:
        return "write slot " + n;
    case ParamKind::LedWrite:
        return "write LED";
    case ParamKind::LedRead:
        return "read LED";
    case ParamKind::None:
        break;
    }
    return "unknown";
}

// A value outside the listed commands falls back to its number, e.g. "command 99".
std::string CommandText(HostCommand command)
{
    switch (command) {
    case HostCommand::HC_DISCOVER:
        return "discover";
    case HostCommand::HC_READ_NET:
        return "read net";
    case HostCommand::HC_WRITE_NET:
        return "write net";
    case HostCommand::HC_NET_DEFAULTS:
        return "net defaults";
    case HostCommand::HC_PARAM:
    case HostCommand::HC_PARAM_ALT:
        return "param";
    case HostCommand::HC_WRITE_MAC:
        return "write MAC";
    }
    return "command " + std::to_string(static_cast<unsigned>(command));
}

// Salts that keep the fates of one answer independent of each other.
constexpr std::uint64_t kDropSalt = 0x6C6F7374;      // "lost"
constexpr std::uint64_t kDuplicateSalt = 0x74776963; // "twic"
constexpr std::uint64_t kDamageSalt = 0x64616D61;    // "dama"
constexpr std::uint64_t kDamageBitSalt = 0x62697421; // "bit!"

// splitmix64's finaliser: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// The command goes in bits 8 and up and the sub-command in the low byte, so each ParamFrame
// sub-command keeps counts of its own: command 10 with sub-command 3 gives 0x0A03. Every other
// command uses sub-command 0.
std::uint32_t RequestKey(HostCommand command, std::uint8_t subCommand = 0)
{
    return (static_cast<std::uint32_t>(command) << 8) | subCommand;
}

} // namespace

// Each per-unit vector is sized once from the unit count. Units are never added or removed
// afterwards, so a unit index stays valid in every one of them.
UnitSimulator::UnitSimulator(std::vector<SimUnit> units, SimOptions options)
    : m_units(std::move(units)), m_options(options), m_heard(m_units.size()), m_paramRequests(m_units.size()),
      m_discoveryCache(m_units.size())
{}

// The post-increment gives the first hearing of a key count 0 and the next count 1, so a retried
// request meets a fresh fate. Replaying the same requests repeats the same fates. operator[]
// starts an unseen key at zero.
UnitSimulator::Hearing UnitSimulator::hear(std::size_t unit, std::uint32_t key)
{
    return {unit, key, m_heard[unit][key]++};
}

// Mix is chained through seed and salt, unit, key and count, so changing any of them changes the
// outcome. The top 53 bits scaled by 2^-53 give a double below 1 that never rounds up to it.
double UnitSimulator::fate(std::uint64_t salt, const Hearing& hearing) const
{
    std::uint64_t x = Mix(m_options.seed ^ salt);
    x = Mix(x ^ hearing.unit);
    x = Mix(x ^ hearing.key);
    x = Mix(x ^ hearing.count);
    return static_cast<double>(x >> 11) * 0x1.0p-53;
}

// This is checked before param() counts the request. With vanishAfter 3 the counter reads 0, 1 and
// 2 on the first three ParamFrame requests, which are answered, and 3 on the fourth, which is not.
// With vanishAfter 0 the unit is gone from the start, for discovery too.
bool UnitSimulator::gone(std::size_t unit) const
{
    return m_options.vanishAfter && m_paramRequests[unit] >= *m_options.vanishAfter;
}

HandleResult UnitSimulator::handleDatagram(ByteView datagram)
{
    HandleResult result;
    const std::optional<HostRequest> request = ReadHostRequest(datagram);
    if (!request) {
        // Our own replies, broadcast back to us, land here too.
        if (m_describing) {
            result.log = "ignored " + std::to_string(datagram.size()) + " bytes: not a request";
        }
        return result;
    }

    std::string what;
    if (m_describing) {
        what = CommandText(request->command);
        // Only for command 10: payload[1] is the sub-command, after the frame's start byte.
        if (request->command == HostCommand::HC_PARAM && request->payload.size() >= 2) {
            const std::uint8_t code = request->payload[1];
            what += " sub " + std::to_string(code) + " (" + SubCommandText(code) + ")";
        }
    }

    std::size_t matched = 0;
    if (request->command == HostCommand::HC_DISCOVER) {
        discover(result);
        // This counts every unit, gone ones included; it only keeps the log from reporting "no
        // such unit" for a search.
        matched = m_units.size();
    } else {
        for (std::size_t i = 0; i < m_units.size(); ++i) {
            // With impostor set, no unit skips an addressed request, whatever MAC it names.
            if (m_units[i].mac != request->mac && !m_options.impostor) {
                continue;
            }
            // Gone and search-only units are counted as ignored, not matched, so the log reports
            // them as "unit gone" rather than "no such unit".
            if (gone(i) || std::find(m_options.searchOnly.begin(), m_options.searchOnly.end(), m_units[i].mac) !=
                               m_options.searchOnly.end()) {
                ++result.ignored;
                continue;
            }
            ++matched;
            switch (request->command) {
            case HostCommand::HC_READ_NET:
                readNet(i, result);
                break;
            case HostCommand::HC_WRITE_NET:
                // The flags are or-ed in, so a later unit's no-op cannot clear an earlier unit's
                // change.
                result.stateChanged |= writeNet(i, request->payload);
                break;
            case HostCommand::HC_NET_DEFAULTS:
                netDefaults(i);
                // A reset always counts as a change, even when the settings already were the
                // factory ones.
                result.stateChanged = true;
                break;
            case HostCommand::HC_WRITE_MAC:
                result.stateChanged |= writeMac(i, request->payload);
                break;
            case HostCommand::HC_PARAM:
                result.stateChanged |= param(i, request->payload, result);
                break;
            case HostCommand::HC_DISCOVER:
            case HostCommand::HC_PARAM_ALT: // a reply command; no unit acts on it
            default:
                break;
            }
        }
    }

    if (m_describing) {
        result.log = what;
        if (request->command != HostCommand::HC_DISCOVER) {
            result.log += " for " + FormatMacDashed(request->mac);
            if (matched == 0) {
                // This returns before the reply counts, which would all be zero here.
                result.log += result.ignored > 0 ? ": unit gone, ignored" : ": no such unit";
                return result;
            }
        }
        result.log +=
            ": " + std::to_string(result.replies.size()) + " repl" + (result.replies.size() == 1 ? "y" : "ies");
        if (result.dropped > 0) {
            result.log += ", " + std::to_string(result.dropped) + " dropped";
        }
        if (result.damaged > 0) {
            result.log += ", " + std::to_string(result.damaged) + " damaged";
        }
        if (result.laterVersion) {
            result.log += ", version " + std::to_string(m_options.laterVersion);
        }
        if (result.stateChanged) {
            result.log += ", settings changed";
        }
    }
    return result;
}

void UnitSimulator::discover(HandleResult& result)
{
    result.replies.reserve(m_units.size());
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        // A gone unit sends no reply and its discovery hearing is not counted; every other unit's
        // is.
        if (!gone(i)) {
            emit(hear(i, RequestKey(HostCommand::HC_DISCOVER)), discoveryReply(i), result);
        }
    }
}

const Bytes& UnitSimulator::discoveryReply(std::size_t unit)
{
    Bytes& cached = m_discoveryCache[unit];
    // An empty entry means "not built yet". EncodeDiscoveryReply always writes at least the
    // marker, so a built reply is never taken for a missing one. writeNet, netDefaults and
    // writeMac empty the entry.
    if (cached.empty()) {
        const SimUnit& u = m_units[unit];
        DeviceRecord device;
        device.ip = u.ip;
        device.mac = u.mac;
        device.firmware = u.firmware;
        device.name = u.name;
        cached = EncodeDiscoveryReply(device);
    }
    return cached;
}

void UnitSimulator::readNet(std::size_t unit, HandleResult& result)
{
    Bytes record;
    ByteWriter w(record);
    // The reply carries the current net record, encoded afresh on each read, under the unit's own
    // MAC.
    m_units[unit].net.encode(w);
    emit(hear(unit, RequestKey(HostCommand::HC_READ_NET)),
         BuildHostReply(static_cast<std::uint8_t>(HostCommand::HC_READ_NET), m_units[unit].mac, record), result);
}

bool UnitSimulator::writeNet(std::size_t unit, ByteView payload)
{
    // A payload of the wrong size is ignored, with no reply and no change.
    if (payload.size() != NetRecord::kSize) {
        return false;
    }
    SimUnit& u = m_units[unit];
    ByteReader r(payload);
    NetRecord written;
    written.decode(r);
    // The snapshot is taken before the write, so anything AdoptNetSettings derives from the record
    // counts in the comparison too.
    const SimUnit before = u;
    u.net = written;
    AdoptNetSettings(u);
    // The address or name may have changed, so the discovery reply is rebuilt on the next search.
    m_discoveryCache[unit].clear();
    return !(u == before);
}

void UnitSimulator::netDefaults(std::size_t unit)
{
    SimUnit& u = m_units[unit];
    // Factory settings depend on the unit's number, not on its current record.
    u.net = FactoryNetRecord(u.number);
    AdoptNetSettings(u);
    m_discoveryCache[unit].clear();
}

bool UnitSimulator::writeMac(std::size_t unit, ByteView payload)
{
    // Exactly six bytes, or nothing happens.
    if (payload.size() != 6) {
        return false;
    }
    SimUnit& u = m_units[unit];
    MacAddress mac{};
    std::copy(payload.begin(), payload.end(), mac.begin());
    if (mac == u.mac) {
        return false;
    }
    // From now on the unit answers only requests naming the new MAC, unless impostor is set.
    u.mac = mac;
    m_discoveryCache[unit].clear();
    return true;
}

bool UnitSimulator::param(std::size_t unit, ByteView frame, HandleResult& result)
{
    // The counter rises first, even for frames rejected below, so vanishAfter and
    // versionChangeAfter count every ParamFrame request heard, valid or not.
    ++m_paramRequests[unit];
    if (frame.size() < 2) {
        return false;
    }
    const std::uint8_t code = frame[1];
    // A neverAnswer sub-command is turned away before it is applied, so its writes never change
    // records.
    if (m_options.neverAnswer.test(code)) {
        return false;
    }
    const SubCommandInfo info = DescribeSubCommand(code);
    if (info.kind == ParamKind::None) {
        return false;
    }

    SimUnit& u = m_units[unit];
    // A copy of the records is kept, so the return value can say whether a write changed anything.
    const ParamRecords before = u.params;
    if (!ApplyParamRequest(frame, u.params)) {
        return false;
    }

    // A read is answered with the record, a write with an acknowledgement that carries only the
    // trailer.
    const std::uint16_t version = m_options.versionChangeAfter && m_paramRequests[unit] > *m_options.versionChangeAfter
                                      ? m_options.laterVersion
                                      : m_options.unitVersion;
    // With versionChangeAfter 2, requests 1 and 2 carry unitVersion and the third onward
    // laterVersion. The flag is raised only when laterVersion differs from unitVersion.
    result.laterVersion |= version != m_options.unitVersion;
    Bytes reply = info.isWrite ? BuildParamReply(code, {}, version)
                               : BuildParamReply(code, EncodeParamPayload(code, u.params), version);
    // The hearing is taken only for frames that passed, so rejected frames do not move this key's
    // count.
    const Hearing hearing = hear(unit, RequestKey(HostCommand::HC_PARAM, code));
    bool damaged = false;
    if (m_options.corruptCheck) {
        // corruptCheck inverts the CRC's high byte on every reply and takes precedence over
        // damageProbability.
        reply.back() ^= 0xFF;
        damaged = true;
    } else if (m_options.damageProbability > 0.0 && fate(kDamageSalt, hearing) < m_options.damageProbability) {
        // One bit anywhere in the frame; a CRC-16 sees every single-bit error.
        const auto bit =
            static_cast<std::size_t>(fate(kDamageBitSalt, hearing) * static_cast<double>(reply.size() * 8));
        // The fate lies in [0, 1), so bit stays below size times 8 and bit / 8 within the frame.
        // Example: a 20-byte reply with fate 0.5 gives bit 80, which is byte 10, bit 0.
        reply[bit / 8] = static_cast<std::uint8_t>(reply[bit / 8] ^ (1u << (bit % 8)));
        damaged = true;
    }
    const std::size_t copies = emit(hearing, BuildHostReply(m_options.replyCommand, u.mac, reply), result);
    if (damaged) {
        // Damage is counted per copy that went out, so a dropped damaged reply adds nothing and a
        // doubled one adds 2.
        result.damaged += copies;
    }
    // Reads and unchanged writes report no change.
    return !(u.params == before);
}

std::size_t UnitSimulator::emit(const Hearing& hearing, Bytes datagram, HandleResult& result)
{
    // The drop is decided first, so a lost reply is never also doubled. The request has already
    // taken effect.
    if (m_options.dropProbability > 0.0 && fate(kDropSalt, hearing) < m_options.dropProbability) {
        ++result.dropped;
        return 0;
    }
    if (m_options.duplicateProbability > 0.0 && fate(kDuplicateSalt, hearing) < m_options.duplicateProbability) {
        // The first copy keeps the bytes and the second takes them over by move, so both copies
        // are identical.
        result.replies.push_back({hearing.unit, datagram});
        result.replies.push_back({hearing.unit, std::move(datagram)});
        return 2;
    }
    result.replies.push_back({hearing.unit, std::move(datagram)});
    return 1;
}

} // namespace rv::sim
