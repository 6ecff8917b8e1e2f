// SPDX-License-Identifier: MIT
#pragma once

// Expected request bytes written by hand, never by the encoder under test: a record's payload with
// each value placed at the offset its layout gives it, and the whole datagram around it.

#include "protocol/HostFrame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rv::test {

// A record's payload addressed by ParamFrame offsets (the payload starts at offset 2, behind 7E and
// the sub-command); numbers low byte first, floats as their IEEE 754 single-precision bits.
class PayloadBytes
{
public:
    explicit PayloadBytes(std::size_t size) : m_bytes(size, 0) {}

    PayloadBytes& u8(std::size_t at, std::uint8_t v)
    {
        m_bytes.at(at - 2) = v;
        return *this;
    }
    PayloadBytes& u16(std::size_t at, std::uint16_t v)
    {
        return u8(at, static_cast<std::uint8_t>(v & 0xFF)).u8(at + 1, static_cast<std::uint8_t>(v >> 8));
    }
    PayloadBytes& u32(std::size_t at, std::uint32_t v)
    {
        return u16(at, static_cast<std::uint16_t>(v & 0xFFFF)).u16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
    PayloadBytes& f32(std::size_t at, float v)
    {
        std::uint32_t bits = 0;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        return u32(at, bits);
    }
    // The bytes, then zeros up to width.
    PayloadBytes& text(std::size_t at, std::size_t width, std::string_view s)
    {
        for (std::size_t i = 0; i < width; ++i) {
            u8(at + i, i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
        }
        return *this;
    }
    // Only these bytes; what follows them keeps its value.
    PayloadBytes& raw(std::size_t at, std::string_view s)
    {
        for (std::size_t i = 0; i < s.size(); ++i) {
            u8(at + i, static_cast<std::uint8_t>(s[i]));
        }
        return *this;
    }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

// A parameter request as it must leave the tool: AA, the length N (bytes after the header and the
// sum) big-endian, command 0x0A, the MAC, the ParamFrame (7E, sub-command, payload, CRC-16/MODBUS
// low byte first), and the 8-bit sum of bytes 3 on. The CRC is computed bit by bit here, apart
// from the codec's table.
inline Bytes GoldenParamRequest(const MacAddress& mac, std::uint8_t sub, const Bytes& payload)
{
    Bytes frame{0x7E, sub};
    frame.insert(frame.end(), payload.begin(), payload.end());
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : frame) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit) {
            crc =
                (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));

    const std::size_t n = 7 + frame.size();
    Bytes out(10 + frame.size());
    out[0] = 0xAA;
    out[1] = static_cast<std::uint8_t>(n >> 8);
    out[2] = static_cast<std::uint8_t>(n & 0xFF);
    out[3] = 0x0A;
    std::copy(mac.begin(), mac.end(), out.begin() + 4);
    std::copy(frame.begin(), frame.end(), out.begin() + 10);
    unsigned sum = 0;
    for (std::size_t i = 3; i < out.size(); ++i) {
        sum += out[i];
    }
    out.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return out;
}

} // namespace rv::test
