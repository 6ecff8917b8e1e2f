// SPDX-License-Identifier: MIT
#include "sim/UnitCodec.h"

#include "protocol/Gbk.h"
#include "protocol/ParamFrame.h"

#include <algorithm>

namespace rv::sim {

// Checks run in order: at least 5 bytes and the request marker, then the big-endian count N in
// bytes 1–2, which must be nonzero and equal the size less 4 (marker, two count bytes, sum), then
// the sum of the N bytes from the command byte, which must match the byte after them. Example: a
// 12-byte datagram must carry N = 8.
std::optional<HostRequest> ReadHostRequest(ByteView datagram)
{
    if (datagram.size() < 5 || datagram[0] != kRequestMarker) {
        return std::nullopt;
    }
    const std::size_t n = static_cast<std::size_t>((datagram[1] << 8) | datagram[2]);
    if (n == 0 || datagram.size() != n + 4) {
        return std::nullopt;
    }
    if (HostChecksum(datagram.subspan(kHostCommandOffset, n)) != datagram[kHostCommandOffset + n]) {
        return std::nullopt;
    }
    HostRequest req;
    req.command = static_cast<HostCommand>(datagram[kHostCommandOffset]);
    // Discovery names no unit, so everything after the command byte is payload and mac stays all
    // zero.
    if (req.command == HostCommand::HC_DISCOVER) {
        req.payload = datagram.subspan(kHostCommandOffset + 1, n - 1);
        return req;
    }
    // Every other command needs the whole addressed header inside N, or the MAC and payload
    // offsets would run past the counted bytes.
    if (n < kAddressedHeader) {
        return std::nullopt;
    }
    // The MAC is copied out, but payload is a view into datagram, which must outlive the request.
    std::copy_n(datagram.begin() + kHostMacOffset, req.mac.size(), req.mac.begin());
    req.payload = datagram.subspan(kHostPayloadOffset, n - kAddressedHeader);
    return req;
}

Bytes BuildHostReply(std::uint8_t command, const MacAddress& unitMac, ByteView payload)
{
    const bool carriesParamFrame = command == static_cast<std::uint8_t>(HostCommand::HC_PARAM) ||
                                   command == static_cast<std::uint8_t>(HostCommand::HC_PARAM_ALT);
    // The tool reads bytes 1-2 only for 10 and 11, where they must be the ParamFrame's length;
    // other replies count like requests.
    const std::size_t length = carriesParamFrame ? payload.size() : kAddressedHeader + payload.size();
    Bytes out;
    // Header, payload and the trailing sum are reserved up front, so the writer never reallocates.
    out.reserve(kHostPayloadOffset + payload.size() + 1);
    ByteWriter w(out);
    w.putU8(kReplyMarker);
    w.putU16be(static_cast<std::uint16_t>(length));
    w.putU8(command);
    w.putBytes(unitMac);
    w.putBytes(payload);
    // The sum covers everything written after the length field: command, MAC and payload.
    w.putU8(HostChecksum(ByteView(out).subspan(kHostCommandOffset)));
    return out;
}

Bytes EncodeDiscoveryReply(const DeviceRecord& device)
{
    // The name, its zero byte and the sum must fit one datagram.
    const Bytes name = Utf8ToGbk(device.name, kMaxDatagram - kDiscoveryNameOffset - 2);
    // The name ends at its first zero byte on the tool's side, so none may come before the end.
    const auto nameEnd = std::find(name.begin(), name.end(), std::uint8_t{0});
    Bytes out;
    ByteWriter w(out);
    w.putU8(kReplyMarker);
    w.putU16be(0); // set below
    w.putU8(static_cast<std::uint8_t>(HostCommand::HC_DISCOVER));
    // Zeros fill the place where a request carries its MAC, up to the IP.
    w.putZeros(kDiscoveryIpOffset - kHostMacOffset);
    w.putU32le(device.ip);
    w.putBytes(device.mac);
    w.putU16le(device.firmware);
    w.putZeros(kDiscoveryNameOffset - kDiscoveryFirmwareOffset - 2);
    // Only the bytes before the first zero go out, then a single zero ends the name, so a name
    // with a zero inside is cut short there.
    w.putBytes(name.data(), static_cast<std::size_t>(nameEnd - name.begin()));
    w.putU8(0);
    // Like a request: the count of bytes from offset 3 up to the sum.
    const std::size_t n = out.size() - kHostCommandOffset;
    out[1] = static_cast<std::uint8_t>((n >> 8) & 0xFF);
    out[2] = static_cast<std::uint8_t>(n & 0xFF);
    w.putU8(HostChecksum(ByteView(out).subspan(kHostCommandOffset)));
    return out;
}

// The trailer splits the version into hundreds and remainder (1234 gives 12 and 34), then a fixed
// fourth byte and the caller's fifth. The CRC covers every byte before it.
Bytes BuildParamReply(std::uint8_t subCommand, ByteView payload, std::uint16_t unitVersion, std::uint8_t trailerFifth)
{
    Bytes frame;
    frame.reserve(2 + payload.size() + kTrailerSize);
    ByteWriter w(frame);
    w.putU8(kParamStart);
    w.putU8(subCommand);
    w.putBytes(payload);
    w.putU8(kTrailerMarker);
    w.putU8(static_cast<std::uint8_t>((unitVersion / 100) & 0xFF));
    w.putU8(static_cast<std::uint8_t>(unitVersion % 100));
    w.putU8(kTrailerFour);
    w.putU8(trailerFifth);
    w.putU16le(ParamCrc16(frame)); // low byte first
    return frame;
}

// The CRC in the last two bytes (low byte first) and the start byte are checked first. The
// sub-command must then be known, and the frame exactly as long as the request length listed for
// it. Only a write changes records, decoded from offset 2; a read returns its sub-command and
// leaves records untouched.
std::optional<std::uint8_t> ApplyParamRequest(ByteView frame, ParamRecords& records)
{
    if (frame.size() < 4) {
        return std::nullopt;
    }
    const std::size_t L = frame.size();
    const auto sent = static_cast<std::uint16_t>(frame[L - 2] | (frame[L - 1] << 8));
    if (ParamCrc16(frame.first(L - 2)) != sent || frame[0] != kParamStart) {
        return std::nullopt;
    }
    const std::uint8_t sub = frame[1];
    const SubCommandInfo info = DescribeSubCommand(sub);
    if (info.kind == ParamKind::None || L != info.requestLength) {
        return std::nullopt;
    }
    if (info.isWrite) {
        ByteReader r(frame, 2);
        DecodeParamPayload(sub, r, records);
    }
    return sub;
}

} // namespace rv::sim
