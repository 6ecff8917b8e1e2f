// SPDX-License-Identifier: MIT
// ParamFrames as any host on the LAN may send them, handed to the parser the way the dispatch
// hands them over: the bytes from offset 10 of the datagram and the length that the HostFrame
// claims in its bytes 1-2.
//
// Input: one byte of flags, then (flag 0) the claimed length as two bytes big-endian, then the
// frame's bytes up to the end.
//   flag 0  the claimed length comes from the input; else it is the frame's own size, as a
//           unit sends it
//   flag 1  the check is repaired before parsing, so that the mutations of a valid frame still
//           pass it and reach the trailer, the version gate and the record decoders
//   flag 2  the records start from a pattern instead of zeros, so that a field a reply fails to
//           write, or writes in the wrong place, shows
//
// An accepted read reply is then written back the way a page's write sends it and applied on the
// unit's side: whatever a unit sent, the tool sends it back byte for byte.

#include "FuzzSupport.h"

#include "protocol/HostFrame.h"
#include "sim/UnitCodec.h"

using namespace rv;
using namespace rv::fuzz;

namespace {

// The sub-command that writes the record a read sub-command reads.
std::uint8_t WriteCodeOf(std::uint8_t readCode)
{
    switch (DescribeSubCommand(readCode).kind) {
    case ParamKind::BaseRead:
        return kBaseWrite;
    case ParamKind::GprsRead:
        return kGprsWrite;
    case ParamKind::ChannelRead:
        return static_cast<std::uint8_t>(readCode - kChannelReadBase + kChannelWriteBase);
    case ParamKind::RelayRead:
        return static_cast<std::uint8_t>(readCode - kRelayReadBase + kRelayWriteBase);
    case ParamKind::SlotRead:
        return static_cast<std::uint8_t>(readCode - kSlotReadBase + kSlotWriteBase);
    case ParamKind::LedRead:
        return kLedWrite;
    default:
        return 0;
    }
}

// The payload bytes as the record keeps them: the GPRS record ends its address and its port with
// a NUL whatever the unit sent in their last byte.
Bytes AsKept(std::uint8_t code, ByteView payload)
{
    Bytes kept(payload.begin(), payload.end());
    if (code == kGprsRead) {
        constexpr std::size_t address = 6; // after the three intervals
        kept[address + GprsRecord::kAddressSize - 1] = 0;
        kept[address + GprsRecord::kAddressSize + GprsRecord::kPortSize - 1] = 0;
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t flags = in.u8();
    const bool claimedFromInput = (flags & 1) != 0;
    const std::uint16_t claimed = claimedFromInput ? in.u16be() : 0;
    ByteView received = in.rest();
    if (received.size() > kMaxDatagram - kHostPayloadOffset) {
        return 0; // more than a datagram carries after its header
    }
    const std::uint16_t length = claimedFromInput ? claimed : static_cast<std::uint16_t>(received.size());

    Bytes repaired;
    if ((flags & 2) != 0 && length >= 2 && length <= received.size()) {
        repaired.assign(received.begin(), received.end());
        const std::uint16_t check = ParamCrc16(ByteView(repaired).first(length - 2u));
        repaired[length - 2u] = static_cast<std::uint8_t>(check & 0xFF); // low byte first
        repaired[length - 1u] = static_cast<std::uint8_t>(check >> 8);
        received = repaired;
    }

    ParamRecords records = ExactCopy((flags & 4) != 0 ? PatternRecords() : ParamRecords{});
    const ParamRecords before = ExactCopy(records);
    const ParseResult result = ParseParamFrame(received, length, records);

    if (result.outcome != ParseOutcome::Accepted) {
        Require(result.code() == 0, "a refused frame routes nothing");
        Require(SameBytes(records, before), "a refused frame changes no record");
        return 0;
    }

    const std::uint8_t sub = result.subCommand;
    Require(length <= received.size(), "an accepted frame lies within the bytes received");
    // The start byte is never the trailer's marker, so an accepted frame has 8 bytes at least (in
    // 8 bytes the sub-command is the marker, 0x99, which names no record).
    Require(length > kTrailerSize, "an accepted frame holds its start byte and its trailer");
    Require(received[0] == kParamStart && received[1] == sub, "the result is the frame's sub-command");
    const std::uint16_t version = static_cast<std::uint16_t>(100 * received[length - 6u] + received[length - 5u]);
    Require(version >= kMinUnitVersion && version <= kMaxUnitVersion, "only units of the accepted versions");

    const SubCommandInfo info = DescribeSubCommand(sub);
    const bool read = info.kind != ParamKind::None && !info.isWrite;
    for (std::size_t i = 0; i < ReadCodes().size(); ++i) {
        if (read && ReadCodes()[i] == sub) {
            Require(length >= 2 + info.payloadSize + kTrailerSize, "a read reply holds its whole record");
            Require(EncodeParamPayload(sub, records) == AsKept(sub, received.subspan(2, info.payloadSize)),
                    "a read reply's record holds the payload as it came");
        } else {
            Require(SameRecord(records, before, i), "a reply changes only the record its sub-command names");
        }
    }

    // The builder writes at most its documented longest request into a caller's buffer.
    std::vector<std::uint8_t> out(kMaxParamFrame);
    const std::uint8_t built = BuildParamFrame(sub, records, out.data());
    Require(built == (info.kind == ParamKind::None ? 0 : info.requestLength), "a request has its documented length");

    if (read) {
        // What the unit sent goes back to it unchanged.
        const std::uint8_t writeCode = WriteCodeOf(sub);
        const Bytes request = BuildParamFrame(writeCode, records);
        ParamRecords unit;
        Require(sim::ApplyParamRequest(request, unit) == writeCode, "the unit takes the tool's write request");
        Require(EncodeParamPayload(sub, unit) == EncodeParamPayload(sub, records),
                "a write sends back the record as it was read");
    }
    return 0;
}
