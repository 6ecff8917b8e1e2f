// SPDX-License-Identifier: MIT
// Feeds arbitrary datagrams to every decoder of the protocol layer. The first byte picks the
// decoder and, for ParamFrames, the next two give the length the HostFrame would claim, so the
// fuzzer also explores lengths beyond the bytes that arrived.

#include "protocol/DeviceRecord.h"
#include "protocol/Gbk.h"
#include "protocol/HostFrame.h"
#include "protocol/ParamFrame.h"
#include "protocol/Records.h"
#include "protocol/TextConv.h"
#include "sim/UnitCodec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Three bytes hold the selector and the claimed length, so a shorter input carries nothing to
    // decode.
    if (size < 3) {
        return 0;
    }
    const std::uint8_t selector = data[0];
    // Big-endian, as a HostFrame claims it: bytes 0x01 0x02 give 258, which may exceed the bytes
    // that actually follow.
    const auto claimed = static_cast<std::uint16_t>((data[1] << 8) | data[2]);
    const rv::ByteView input(data + 3, size - 3);
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());

    // Static, so the records one input leaves stay in place and later inputs parse onto them, as a
    // running session's records would.
    static rv::ParamRecords records;
    // Only the selector's low three bits count, so selectors 1, 9 and 17 all reach the ParamFrame
    // parser.
    switch (selector % 8) {
    case 0:
        if (auto reply = rv::ReadHostReply(input)) {
            (void)reply->payload();
            // The reply's own claimed length goes to the parser here, not the fuzzer's; command 2
            // goes to the discovery decoder and 3 to the network record.
            if (reply->command == 10 || reply->command == 11) {
                (void)rv::ParseParamFrame(reply->payload(), reply->length, records);
            } else if (reply->command == 2) {
                (void)rv::DecodeDiscoveryReply(input);
            } else if (reply->command == 3) {
                rv::NetRecord net;
                rv::ByteReader r(reply->payload());
                net.decode(r);
            }
        }
        break;
    case 1:
        (void)rv::ParseParamFrame(input, claimed, records);
        break;
    case 2:
        (void)rv::DecodeDiscoveryReply(input);
        break;
    case 3:
        if (auto req = rv::sim::ReadHostRequest(input)) {
            // Only ParamFrame requests reach the unit's side of the codec; other commands stop
            // after the header is read.
            if (req->command == rv::HostCommand::HC_PARAM) {
                (void)rv::sim::ApplyParamRequest(req->payload, records);
            }
        }
        break;
    case 4:
        (void)rv::sim::ApplyParamRequest(input, records);
        break;
    case 5:
        (void)rv::GbkToUtf8(input);
        (void)rv::Utf8ToGbk(text, claimed % 128);
        break;
    case 6:
        (void)rv::ParseDottedQuad(text);
        (void)rv::ParseMacDashed(text);
        (void)rv::ParseMacPlain(text);
        (void)rv::ParseTerminalAddress(text);
        break;
    default:
        (void)rv::ParseLenientFloat(text);
        (void)rv::ParseLenientInt(text);
        break;
    }
    return 0;
}
