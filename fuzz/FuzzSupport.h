// SPDX-License-Identifier: MIT
#pragma once

// What the fuzz targets share: a reader over the fuzzer's bytes that never fails, the check that
// turns a broken rule into a crash the fuzzer reports, and the records as their wire bytes.
//
// Every target builds its state afresh for each input, so that a finding reproduces from its
// input file alone.

#include "protocol/ByteIo.h"
#include "protocol/ParamFrame.h"
#include "protocol/Records.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

// On the harness's own checks: their branches are no coverage of the code under test, and
// tracing them would cost time on every input and hand the fuzzer features that mean nothing.
#define RV_FUZZ_CHECK __attribute__((no_sanitize("coverage")))

namespace rv::fuzz {

// Reads the input front to back; what is missing reads as zero or as fewer bytes.
class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data, size) {}

    bool empty() const { return m_pos >= m_data.size(); }
    std::size_t remaining() const { return m_data.size() - m_pos; }

    std::uint8_t u8() { return empty() ? 0 : m_data[m_pos++]; }
    std::uint16_t u16be()
    {
        const std::uint8_t high = u8();
        return static_cast<std::uint16_t>((high << 8) | u8());
    }
    // Up to n bytes.
    ByteView take(std::size_t n)
    {
        n = std::min(n, remaining());
        const ByteView v = m_data.subspan(m_pos, n);
        m_pos += n;
        return v;
    }
    // The rest of the input. It ends where the fuzzer's buffer ends, so a read past it is caught.
    ByteView rest() { return take(remaining()); }

private:
    ByteView m_data;
    std::size_t m_pos = 0;
};

// A rule the code must keep whatever arrives. A broken one aborts, which the fuzzer reports as a
// crash with the input that caused it.
RV_FUZZ_CHECK inline void Require(bool ok, const char* rule)
{
    if (!ok) {
        std::fprintf(stderr, "broken rule: %s\n", rule);
        std::abort();
    }
}

// The read sub-command of every record: base, GPRS, the 32 channels, the 8 relays, the 32 slots
// and the LED panel, in that order. Record i of a RecordImage is the record of code kReadCodes[i].
inline const std::vector<std::uint8_t>& ReadCodes()
{
    static const std::vector<std::uint8_t> codes = [] {
        std::vector<std::uint8_t> c{kBaseRead, kGprsRead};
        for (std::size_t i = 0; i < kChannelCount; ++i) {
            c.push_back(static_cast<std::uint8_t>(kChannelReadBase + i));
        }
        for (std::size_t i = 0; i < kRelayCount; ++i) {
            c.push_back(static_cast<std::uint8_t>(kRelayReadBase + i));
        }
        for (std::size_t i = 0; i < kModbusSlotCount; ++i) {
            c.push_back(static_cast<std::uint8_t>(kSlotReadBase + i));
        }
        c.push_back(kLedRead);
        return c;
    }();
    return codes;
}

// A copy of every byte of a record or of a record set, padding included. Compared with SameBytes,
// it tells whether the code under test wrote anything different into it, without encoding
// (which costs more than the rest of an input). A float that holds NaN equals itself.
template <typename T>
T ExactCopy(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T copy;
    std::memcpy(&copy, &value, sizeof(T));
    return copy;
}

template <typename T>
bool SameBytes(const T& a, const T& b)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Whether record i, in the order of ReadCodes(), holds the same bytes in a and b.
RV_FUZZ_CHECK inline bool SameRecord(const ParamRecords& a, const ParamRecords& b, std::size_t i)
{
    const SubCommandInfo info = DescribeSubCommand(ReadCodes()[i]);
    switch (info.kind) {
    case ParamKind::BaseRead:
        return SameBytes(a.base, b.base);
    case ParamKind::GprsRead:
        return SameBytes(a.gprs, b.gprs);
    case ParamKind::ChannelRead:
        return SameBytes(a.channels[info.index], b.channels[info.index]);
    case ParamKind::RelayRead:
        return SameBytes(a.relays[info.index], b.relays[info.index]);
    case ParamKind::SlotRead:
        return SameBytes(a.modbusSlots[info.index], b.modbusSlots[info.index]);
    default:
        return SameBytes(a.led, b.led);
    }
}

// Records whose every byte differs from zero and from its neighbours, so that a decoder that
// writes the wrong field or leaves one out shows.
inline const ParamRecords& PatternRecords()
{
    static const ParamRecords records = [] {
        ParamRecords r;
        for (std::uint8_t code : ReadCodes()) {
            const SubCommandInfo info = DescribeSubCommand(code);
            Bytes payload(info.payloadSize);
            for (std::size_t i = 0; i < payload.size(); ++i) {
                payload[i] = static_cast<std::uint8_t>(code * 7 + i * 13 + 1);
            }
            ByteReader reader(payload);
            DecodeParamPayload(code, reader, r);
        }
        return r;
    }();
    return records;
}

// The wire bytes of one record, or of a table of them one after the other.
template <typename Record>
Bytes Encoded(const Record& record)
{
    Bytes bytes;
    ByteWriter w(bytes);
    record.encode(w);
    return bytes;
}

template <typename Record, std::size_t N>
Bytes Encoded(const std::array<Record, N>& table)
{
    Bytes bytes;
    ByteWriter w(bytes);
    for (const Record& record : table) {
        record.encode(w);
    }
    return bytes;
}

} // namespace rv::fuzz
