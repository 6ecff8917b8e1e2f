// SPDX-License-Identifier: MIT
#include "protocol/DeviceRecord.h"

#include "protocol/Gbk.h"
#include "protocol/TextConv.h"

#include <algorithm>

namespace rv {

std::string DeviceRecord::ipText() const
{
    return FormatDottedQuad(ip);
}

std::string DeviceRecord::macText() const
{
    return FormatMacPlain(mac);
}

std::string DeviceRecord::firmwareText() const
{
    return FormatInt(firmware);
}

DeviceRecord DecodeDiscoveryReply(ByteView datagram)
{
    // The fields sit at fixed offsets; those a short reply lacks read as zero.
    std::array<std::uint8_t, kDiscoveryNameOffset> head{};
    std::copy_n(datagram.begin(), std::min(datagram.size(), head.size()), head.begin());
    ByteReader r(head, kDiscoveryIpOffset);
    DeviceRecord d;
    d.ip = r.u32le();
    r.bytes(d.mac);
    d.firmware = r.u16le();
    if (datagram.size() > kDiscoveryNameOffset) {
        d.name = GbkFieldToUtf8(datagram.subspan(kDiscoveryNameOffset));
    }
    return d;
}

} // namespace rv
