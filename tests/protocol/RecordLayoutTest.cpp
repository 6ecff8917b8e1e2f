// SPDX-License-Identifier: MIT
// Every record pinned against a golden byte array, both ways. The arrays are put together here,
// value by value at the offsets of the record layouts, without the records' own encoders, and
// every field holds a value no other field of the record holds: two fields swapped in the
// encoder or the decoder (which the round trips and the simulated unit would never notice, as
// they share both) fail here.

#include "protocol/Records.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <string_view>
#include <vector>

namespace rv {
namespace {

using test::Decoded;
using test::Encoded;
using test::ToHex;

// A golden payload. Offsets are given as the layouts give them: from the ParamFrame's first byte
// (origin 2, where the payload starts) or from the record's first byte (origin 0). Numbers are
// placed low byte first. Every byte must be placed exactly once, so a slip in the offsets of the
// golden array itself shows as well.
class Golden
{
public:
    Golden(std::size_t size, std::size_t origin) : m_bytes(size, 0), m_placed(size, 0), m_origin(origin) {}

    Golden& u8(std::size_t at, std::uint8_t v) { return put(at, {v}); }
    Golden& u16(std::size_t at, std::uint16_t v)
    {
        return put(at, {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)});
    }
    Golden& u32(std::size_t at, std::uint32_t v)
    {
        return put(at, {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
                        static_cast<std::uint8_t>((v >> 16) & 0xFF), static_cast<std::uint8_t>(v >> 24)});
    }
    Golden& f32(std::size_t at, float v) { return u32(at, std::bit_cast<std::uint32_t>(v)); }
    // A text field of width bytes: the text's bytes, then zeros to the field's end.
    Golden& text(std::size_t at, std::size_t width, std::string_view s)
    {
        EXPECT_LE(s.size(), width) << "field at " << at;
        Bytes field(width, 0);
        std::copy(s.begin(), s.end(), field.begin());
        return put(at, field);
    }

    Bytes bytes() const
    {
        for (std::size_t i = 0; i < m_placed.size(); ++i) {
            EXPECT_EQ(m_placed[i], 1) << "golden byte at offset " << i + m_origin << " placed " << m_placed[i]
                                      << " times";
        }
        return m_bytes;
    }

private:
    Golden& put(std::size_t at, const Bytes& value)
    {
        for (std::size_t k = 0; k < value.size(); ++k) {
            const std::size_t i = at - m_origin + k;
            if (at < m_origin || i >= m_bytes.size()) {
                ADD_FAILURE() << "offset " << at + k << " outside the layout";
                continue;
            }
            m_bytes[i] = value[k];
            ++m_placed[i];
        }
        return *this;
    }

    Bytes m_bytes;
    std::vector<int> m_placed;
    std::size_t m_origin;
};

constexpr std::size_t kParamOrigin = 2;

template <std::size_t N>
std::array<std::uint8_t, N> Text(std::string_view s)
{
    std::array<std::uint8_t, N> field{};
    std::copy(s.begin(), s.end(), field.begin());
    return field;
}

// Encoding the record gives the golden bytes; decoding the golden bytes gives the record.
template <typename Record>
void ExpectPinned(const Record& record, const Bytes& golden)
{
    EXPECT_EQ(ToHex(Encoded(record)), ToHex(golden));
    EXPECT_EQ(Decoded<Record>(golden), record);
}

TEST(RecordLayout, NetRecord)
{
    Bytes tail(NetRecord::kSize - 88);
    for (std::size_t i = 0; i < tail.size(); ++i) {
        tail[i] = static_cast<std::uint8_t>(0x88 + i);
    }
    Golden g(NetRecord::kSize, 0);
    g.u8(0, 0x80)
        .u32(1, 0xC0A80009)
        .u32(5, 0xC0A80001)
        .u32(9, 0xFFFFFF00)
        .text(13, 6, "\x13\x14\x15\x16\x17\x18")
        .u8(19, 5)
        .u16(20, 2000)
        .u16(22, 2404)
        .text(24, 30, "server-one.example")
        .u16(54, 3000)
        .u16(56, 4404)
        .text(58, 30, "server-two.example")
        .text(88, tail.size(), std::string_view(reinterpret_cast<const char*>(tail.data()), tail.size()));

    NetRecord r;
    r.ipMode = 0x80;
    r.staticIp = 0xC0A80009;
    r.gateway = 0xC0A80001;
    r.subnetMask = 0xFFFFFF00;
    r.reserved13 = {0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
    r.maxConnections = 5;
    r.server1SourcePort = 2000;
    r.server1ListenPort = 2404;
    r.server1Address = Text<NetRecord::kServerAddressSize>("server-one.example");
    r.server2SourcePort = 3000;
    r.server2ListenPort = 4404;
    r.server2Address = Text<NetRecord::kServerAddressSize>("server-two.example");
    std::copy(tail.begin(), tail.end(), r.tail.begin());
    ExpectPinned(r, g.bytes());
}

TEST(RecordLayout, BaseRecord)
{
    Golden g(BaseRecord::kPayloadSize, kParamOrigin);
    g.u8(2, 6)
        .u32(3, 0x12345678)
        .u16(7, 0x0701)
        .u16(9, 0x0902)
        .u16(11, 0x0B03)
        .u8(13, 2)
        .u8(14, 24)
        .u16(15, 0x0F04)
        .u16(17, 0x1105)
        .u8(19, 3)
        .u8(20, 1)
        .f32(21, 113.5f)
        .f32(25, 22.25f);

    BaseRecord r;
    r.serverCount = 6;
    r.terminalAddress = 0x12345678;
    r.loginInterval = 0x0701;
    r.heartbeatInterval = 0x0902;
    r.dataInterval = 0x0B03;
    r.baudRate = 2;
    r.channelCount = 24;
    r.normalRecordInterval = 0x0F04;
    r.alarmRecordInterval = 0x1105;
    r.storageType = 3;
    r.positionEnabled = 1;
    r.longitude = 113.5f;
    r.latitude = 22.25f;
    ExpectPinned(r, g.bytes());
}

TEST(RecordLayout, GprsRecord)
{
    // The address fills its 64 characters; the 65th byte is its NUL.
    std::string address;
    for (int i = 0; i < 64; ++i) {
        address.push_back(static_cast<char>('A' + i % 26));
    }
    const char* const phones[] = {"13800000001", "13900000002", "13700000003", "13600000004", "13500000005"};
    Golden g(GprsRecord::kPayloadSize, kParamOrigin);
    g.u16(2, 0x0203).u16(4, 0x0405).u16(6, 0x0607).text(8, 65, address).text(73, 8, "1234567").u8(81, 0x15);
    for (std::size_t k = 0; k < 5; ++k) {
        g.text(82 + 11 * k, 11, phones[k]); // exactly 11 digits, no terminator on the wire
    }
    g.u8(137, 0x2D).u8(138, 2);

    GprsRecord r;
    r.loginInterval = 0x0203;
    r.heartbeatInterval = 0x0405;
    r.dataInterval = 0x0607;
    r.targetAddress = Text<GprsRecord::kAddressSize>(address);
    r.targetPort = Text<GprsRecord::kPortSize>("1234567");
    r.phoneMask = 0x15;
    for (std::size_t k = 0; k < 5; ++k) {
        r.phones[k] = Text<GprsRecord::kPhoneSlotSize>(phones[k]);
    }
    r.smsInterval = 0x2D;
    r.workType = 2;
    ExpectPinned(r, g.bytes());
}

TEST(RecordLayout, ChannelRecord)
{
    Golden g(ChannelRecord::kPayloadSize, kParamOrigin);
    g.u8(2, 65)
        .f32(3, 35.5f)
        .f32(7, -5.25f)
        .f32(11, 1.5f)
        .f32(15, -0.75f)
        .f32(19, 0.5f)
        .text(23, 20, "temperature-probe-01") // 20 bytes: no terminator on the wire
        .text(43, 6, "degC")
        .f32(49, 95.0f)
        .f32(53, 10.0f)
        .f32(57, 2.5f)
        .f32(61, 0.25f)
        .f32(65, 1.25f)
        .text(69, 20, "humidity")
        .text(89, 6, "%RH")
        .u8(95, 1)
        .u8(96, 2)
        .u8(97, 3)
        .u8(98, 4)
        .u8(99, 6)
        .u16(100, 300)
        .u8(102, 0x0A)
        .u8(103, 0x0B)
        .u8(104, 0x0C)
        .u8(105, 0x0D);

    ChannelRecord r;
    r.source = 65;
    r.upper1 = 35.5f;
    r.lower1 = -5.25f;
    r.scaleA1 = 1.5f;
    r.offsetB1 = -0.75f;
    r.hysteresis1 = 0.5f;
    r.name1 = Text<ChannelRecord::kNameSize + 1>("temperature-probe-01");
    r.unit1 = Text<ChannelRecord::kUnitSize + 1>("degC");
    r.upper2 = 95.0f;
    r.lower2 = 10.0f;
    r.scaleA2 = 2.5f;
    r.offsetB2 = 0.25f;
    r.hysteresis2 = 1.25f;
    r.name2 = Text<ChannelRecord::kNameSize + 1>("humidity");
    r.unit2 = Text<ChannelRecord::kUnitSize + 1>("%RH");
    r.relayUpper1 = 1;
    r.relayLower1 = 2;
    r.relayUpper2 = 3;
    r.relayLower2 = 4;
    r.attribute = 6;
    r.alarmDelay = 300;
    r.smsOnAlarm1 = 0x0A;
    r.smsOnAlarm2 = 0x0B;
    r.smsOnReset1 = 0x0C;
    r.smsOnReset2 = 0x0D;
    ExpectPinned(r, g.bytes());
}

TEST(RecordLayout, RelayRecord)
{
    Golden g(RelayRecord::kPayloadSize, kParamOrigin);
    g.u8(2, 2).u16(3, 0x0310).u16(5, 0x0520);
    ExpectPinned(RelayRecord{.mode = 2, .startInterval = 0x0310, .duration = 0x0520}, g.bytes());
}

TEST(RecordLayout, ModbusSlotRecord)
{
    Golden g(ModbusSlotRecord::kPayloadSize, kParamOrigin);
    g.u8(2, 0x2C).u8(3, 1).u8(4, 5).u16(5, 0x0100).u16(7, 0x0012);
    ExpectPinned(
        ModbusSlotRecord{
            .slaveAddress = 0x2C, .enabled = 1, .deviceType = 5, .registerStart = 0x0100, .registerCount = 0x0012},
        g.bytes());
}

TEST(RecordLayout, LedRecord)
{
    // The header area still holds the tail of a longer text after its NUL; it travels as it is.
    const std::string header = std::string("head\0", 5) + std::string(59, 'x');
    Golden g(LedRecord::kPayloadSize, kParamOrigin);
    g.u8(2, 1)
        .u8(3, 2)
        .u8(4, 3)
        .u16(5, 128)
        .u16(7, 64)
        .u16(9, 16)
        .u16(11, 4)
        .u16(13, 10)
        .text(15, 64, header)
        .text(79, 64, "footer-text");

    LedRecord r;
    r.showDataTable = 1;
    r.headerEnabled = 2;
    r.footerEnabled = 3;
    r.panelWidth = 128;
    r.panelHeight = 64;
    r.displayChannels = 16;
    r.columnCount = 4;
    r.refreshSeconds = 10;
    r.headerText = Text<LedRecord::kTextSize + 1>(header);
    r.footerText = Text<LedRecord::kTextSize + 1>("footer-text");
    ExpectPinned(r, g.bytes());
}

} // namespace
} // namespace rv
