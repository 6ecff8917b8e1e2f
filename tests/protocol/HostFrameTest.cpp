// SPDX-License-Identifier: MIT
#include "protocol/HostFrame.h"
#include "protocol/ParamFrame.h"
#include "protocol/TextConv.h"
#include "sim/UnitCodec.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rv {
namespace {

using test::Hex;
using test::ToHex;

// Two different MACs, so a write-MAC frame that swapped the target and the new address would no
// longer match its golden bytes.
const MacAddress kMac1A{0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F};
const MacAddress kMac12{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};

// Each frame starts with AA, a two-byte count, the command byte and, for addressed commands, the
// six MAC bytes, and it ends with the checksum. In discovery the count is 1 (the command alone),
// in the read-network request 7, and in write MAC 13 (1 + 6 + 6).
TEST(HostRequest, GoldenFrames)
{
    struct Case
    {
        const char* what;
        Bytes frame;
        const char* expected;
    };
    const Case cases[] = {
        {"discovery", BuildDiscoverRequest(), "AA 00 01 02 02"},
        {"read network settings", BuildReadNetRequest(kMac1A), "AA 00 07 03 1A 2B 3C 4D 5E 6F 9E"},
        {"network factory reset", BuildNetDefaultsRequest(kMac12), "AA 00 07 06 12 34 56 78 9A BC 70"},
        {"write MAC", BuildWriteMacRequest(kMac12, kMac1A), "AA 00 0D 0F 12 34 56 78 9A BC 1A 2B 3C 4D 5E 6F 14"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToHex(c.frame), c.expected) << c.what;
    }
}

TEST(HostRequest, WriteNetCarriesTheWholeRecord)
{
    NetRecord net;
    net.staticIp = ParseDottedQuad("192.168.0.9");
    net.tail.back() = 0x5A;
    const Bytes frame = BuildWriteNetRequest(kMac12, net);
    // 303 bytes are 3 header bytes, 299 counted bytes and the checksum. The 299 counted bytes are
    // the command, the 6 MAC bytes and a 292-byte record.
    ASSERT_EQ(frame.size(), 303u);
    EXPECT_EQ(ToHex(ByteView(frame).first(4)), "AA 01 2B 04"); // N = 299
    // The static IP stored in the record lands at frame offset 11, low byte first.
    EXPECT_EQ(ToHex(ByteView(frame).subspan(11, 4)), "09 00 A8 C0");
    // The record's last tail byte sits just before the checksum, so the whole record, tail
    // included, is sent.
    EXPECT_EQ(frame[301], 0x5A);
    EXPECT_EQ(frame[302], HostChecksum(ByteView(frame).subspan(3, 299)));
}

// A parameter request carries a ParamFrame as its payload. The 4-byte base read frame gives 15
// bytes in all (3 header + command + 6 MAC + 4 frame + checksum) and a count of 11, with the frame
// starting at offset 10.
TEST(HostRequest, ParamRequestsWrapTheFrame)
{
    const ParamRecords records;
    const Bytes base = BuildParamRequest(kMac1A, BuildParamFrame(kBaseRead, records));
    ASSERT_EQ(base.size(), 15u);
    EXPECT_EQ(base[2], 11);
    EXPECT_EQ(base[3], 0x0A);
    EXPECT_EQ(ToHex(ByteView(base).subspan(10, 2)), "7E 01");

    const Bytes led = BuildParamRequest(kMac1A, BuildParamFrame(kLedWrite, records));
    ASSERT_EQ(led.size(), 156u);
    // Counted bytes are 0x98 = 152, which is 156 less the three header bytes and the checksum.
    EXPECT_EQ(ToHex(ByteView(led).subspan(1, 2)), "00 98");
}

// The simulator's reader takes every frame the tool builds. The payload is everything after the
// MAC except the checksum, hence size minus 11.
TEST(HostRequest, UnitReadsWhatTheToolBuilds)
{
    const Bytes frames[] = {BuildDiscoverRequest(), BuildReadNetRequest(kMac1A), BuildWriteMacRequest(kMac12, kMac1A),
                            BuildParamRequest(kMac12, BuildParamFrame(kLedWrite, ParamRecords{}))};
    for (const Bytes& f : frames) {
        auto req = sim::ReadHostRequest(f);
        ASSERT_TRUE(req) << ToHex(f);
        EXPECT_EQ(static_cast<std::uint8_t>(req->command), f[3]);
        if (req->command == HostCommand::HC_DISCOVER) {
            EXPECT_TRUE(req->payload.empty());
        } else {
            EXPECT_EQ(req->payload.size(), f.size() - 11);
            EXPECT_TRUE(std::equal(req->mac.begin(), req->mac.end(), f.begin() + 4));
        }
    }
}

TEST(HostRequest, UnitRefusesBrokenRequests)
{
    const Bytes good = BuildReadNetRequest(kMac1A);
    auto withByte = [&](std::size_t i, std::uint8_t v) {
        Bytes b = good;
        b[i] = v;
        return b;
    };
    // Dropping the last byte removes the checksum, so the count no longer matches the datagram.
    const Bytes shortOne(good.begin(), good.end() - 1);
    const Bytes broken[] = {
        withByte(0, 0x55),        // reply marker
        withByte(2, 0x08),        // count disagrees with the length
        withByte(10, 0x9F),       // checksum
        shortOne,                 // cut off
        Hex("AA 00 02 03 00 03"), // addressed command without a MAC
        Hex("AA 00 00 00"),       // nothing counted
    };
    for (const Bytes& b : broken) {
        EXPECT_FALSE(sim::ReadHostRequest(b)) << ToHex(b);
    }
}

// Only the marker is required: header bytes missing from the datagram read as zero, so "55 01"
// gives length 0x0100 and command 0, and the payload is limited to the bytes that arrived, here
// none.
TEST(HostReply, HeaderIsReadOnlyFromTheDatagram)
{
    EXPECT_FALSE(ReadHostReply({}));
    EXPECT_FALSE(ReadHostReply(Hex("AA 00 01 02 02"))); // our own broadcast coming back

    const Bytes stub = Hex("55 01");
    auto r = ReadHostReply(stub);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->length, 0x0100);
    EXPECT_EQ(r->command, 0);
    EXPECT_TRUE(r->payload().empty());
}

// For a parameter reply the length field holds the ParamFrame's size, not the host count, so the
// tool knows where the frame ends inside the datagram.
TEST(HostReply, ParamRepliesCarryTheFrameLength)
{
    const Bytes frame = sim::BuildParamReply(kBaseWrite, {}, 703);
    const Bytes dgram = sim::BuildHostReply(11, kMac12, frame);
    auto r = ReadHostReply(dgram);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->command, 11);
    EXPECT_EQ(r->length, frame.size());
    EXPECT_EQ(ToHex(r->payload().first(frame.size())), ToHex(frame));

    // Other replies count like requests: offset 3 up to the sum.
    const Bytes net = sim::BuildHostReply(3, kMac12, Bytes(NetRecord::kSize, 0));
    // 0x012B = 299 counted bytes: the command, the 6 MAC bytes and the 292-byte record, the same
    // layout as the write request.
    EXPECT_EQ(ToHex(ByteView(net).first(4)), "55 01 2B 03");
    EXPECT_EQ(net.size(), 303u);
}

} // namespace
} // namespace rv
