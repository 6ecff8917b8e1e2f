// SPDX-License-Identifier: MIT
#include "protocol/HostFrame.h"

namespace rv {
namespace {

// Any index at or past the end reads as zero, so a reply shorter than four bytes still yields a
// length and command.
std::uint8_t ByteAt(ByteView d, std::size_t i)
{
    return i < d.size() ? d[i] : 0;
}

} // namespace

std::uint8_t HostChecksum(ByteView bytes)
{
    // The sum runs in unsigned and only its low 8 bits are kept, so overflow just wraps.
    unsigned sum = 0;
    for (std::uint8_t b : bytes) {
        sum += b;
    }
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

Bytes BuildHostRequest(HostCommand command, const MacAddress& mac, ByteView payload)
{
    // Discovery sends no MAC, so its N is 1 plus the payload: with none, N = 1 and the request is
    // AA 00 01 02 02.
    const bool addressed = command != HostCommand::HC_DISCOVER;
    // N counts the command, the MAC (when present) and the payload: offset 3 up to the sum.
    const std::size_t n = (addressed ? kAddressedHeader : 1) + payload.size();
    Bytes out;
    // The extra 4 bytes are the marker, the two count bytes and the checksum.
    out.reserve(n + 4);
    ByteWriter w(out);
    w.putU8(kRequestMarker);
    w.putU16be(static_cast<std::uint16_t>(n));
    w.putU8(static_cast<std::uint8_t>(command));
    if (addressed) {
        w.putBytes(mac);
    }
    w.putBytes(payload);
    // The checksum covers exactly the N counted bytes, from the command up to the last payload
    // byte.
    w.putU8(HostChecksum(ByteView(out).subspan(kHostCommandOffset)));
    return out;
}

Bytes BuildDiscoverRequest()
{
    return BuildHostRequest(HostCommand::HC_DISCOVER, MacAddress{});
}

Bytes BuildReadNetRequest(const MacAddress& mac)
{
    return BuildHostRequest(HostCommand::HC_READ_NET, mac);
}

Bytes BuildWriteNetRequest(const MacAddress& mac, const NetRecord& r)
{
    Bytes payload;
    payload.reserve(NetRecord::kSize);
    ByteWriter w(payload);
    r.encode(w);
    return BuildHostRequest(HostCommand::HC_WRITE_NET, mac, payload);
}

Bytes BuildNetDefaultsRequest(const MacAddress& mac)
{
    return BuildHostRequest(HostCommand::HC_NET_DEFAULTS, mac);
}

Bytes BuildWriteMacRequest(const MacAddress& mac, const MacAddress& newMac)
{
    // The new MAC is the payload: N = 7 + 6 = 13, so 17 bytes in all.
    return BuildHostRequest(HostCommand::HC_WRITE_MAC, mac, newMac);
}

Bytes BuildParamRequest(const MacAddress& mac, ByteView paramFrame)
{
    return BuildHostRequest(HostCommand::HC_PARAM, mac, paramFrame);
}

std::optional<HostReply> ReadHostReply(ByteView datagram)
{
    if (datagram.empty() || datagram[0] != kReplyMarker) {
        return std::nullopt;
    }
    HostReply reply;
    // The length is big-endian in bytes 1 and 2.
    reply.length = static_cast<std::uint16_t>((ByteAt(datagram, 1) << 8) | ByteAt(datagram, 2));
    reply.command = ByteAt(datagram, 3);
    reply.datagram = datagram;
    return reply;
}

} // namespace rv
