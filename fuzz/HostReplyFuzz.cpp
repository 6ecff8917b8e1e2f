// SPDX-License-Identifier: MIT
// The discovery reply (command 2) and the network-settings reply (command 3), as any host on the
// LAN may send them: one datagram of 1 to 1024 bytes, the whole input.
//
// Fields sit at fixed offsets and the tool makes no length check on these replies: a short one
// reads its missing bytes as zero, never anything outside the datagram. The device row's texts
// must give the same values back, and the unit's name must be text that the command line can put
// into its JSON output.

#include "FuzzSupport.h"

#include "protocol/DeviceRecord.h"
#include "protocol/HostFrame.h"
#include "protocol/TextConv.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>

using namespace rv;
using namespace rv::fuzz;

namespace {

std::uint8_t ByteOrZero(ByteView d, std::size_t i)
{
    return i < d.size() ? d[i] : 0;
}

void CheckDiscovery(ByteView d)
{
    const DeviceRecord device = DecodeDiscoveryReply(d);

    std::array<std::uint8_t, kDiscoveryNameOffset> head{};
    for (std::size_t i = 0; i < head.size(); ++i) {
        head[i] = ByteOrZero(d, i);
    }
    ByteReader r(head, kDiscoveryIpOffset);
    Require(device.ip == r.u32le(), "the address is bytes 8-11, little-endian, missing ones zero");
    MacAddress mac{};
    r.bytes(mac);
    Require(device.mac == mac, "the MAC is bytes 12-17, missing ones zero");
    Require(device.firmware == r.u16le(), "the firmware is bytes 18-19, little-endian, missing ones zero");
    Require(device.name.find('\0') == std::string::npos, "the name ends at its first zero byte");

    // The row's texts, and what a double click and the MAC write make of them again.
    Require(ParseDottedQuad(device.ipText()) == device.ip, "the address text gives the address back");
    Require(ParseMacPlain(device.macText()) == device.mac, "the row's MAC text gives the MAC back");
    Require(ParseMacDashed(FormatMacDashed(device.mac)) == device.mac, "the dashed MAC text gives the MAC back");
    Require(ParseLenientInt(device.firmwareText()) == device.firmware, "the firmware text gives the number back");

    // The command line's search --json: a name that is not UTF-8 would make the output throw.
    try {
        const nlohmann::json row = {{"ip", device.ipText()},
                                    {"name", device.name},
                                    {"mac", FormatMacDashed(device.mac)},
                                    {"firmware", device.firmware}};
        (void)row.dump();
    } catch (const nlohmann::json::exception&) {
        Require(false, "a unit's name is always valid UTF-8");
    }
}

void CheckNet(const HostReply& reply)
{
    NetRecord record;
    ByteReader r(reply.payload());
    record.decode(r);

    Bytes expected(NetRecord::kSize, 0);
    const ByteView payload = reply.payload();
    std::copy_n(payload.begin(), std::min(payload.size(), expected.size()), expected.begin());
    Require(Encoded(record) == expected, "the record is bytes 10-301 as they came, missing ones zero");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > kMaxDatagram) {
        return 0; // the endpoint hands over 1 to 1024 bytes
    }
    const ByteView datagram(data, size);
    const std::optional<HostReply> reply = ReadHostReply(datagram);
    if (!reply) {
        Require(datagram[0] != kReplyMarker, "every datagram that starts with 0x55 is read as a reply");
        return 0;
    }
    const ByteView payload = reply->payload();
    Require(payload.empty() || payload.data() + payload.size() == datagram.data() + datagram.size(),
            "a reply's payload ends where the datagram ends");
    // Every reply is decoded both ways, whatever its command byte says: the fields of one are the
    // noise of the other.
    CheckDiscovery(datagram);
    CheckNet(*reply);
    return 0;
}
