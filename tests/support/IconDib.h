// SPDX-License-Identifier: MIT
#pragma once

// Reads back one image of an icon: a 32-bit DIB as an .ico file holds it after its directory, and
// as an RT_ICON resource holds it in an .exe. Written for the tests of the .ico encoder and of
// rvconfig.exe's icon resource, independently of the encoder: little-endian fields read one by
// one, colour rows from the bottom up as B, G, R, A, then the 1-bit AND mask, rows padded to 4
// bytes, its leftmost pixel in the high bit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rv::test {

struct IconDib
{
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0; // the colour rows and the mask's together: twice the width
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::vector<std::uint32_t> argb; // 0xAARRGGBB, rows from the top
    std::vector<bool> mask;          // set: transparent; rows from the top
    bool maskPaddingClear = true;    // the bits past the last pixel of each mask row are 0
};

inline std::uint32_t Le16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}

inline std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at)
{
    return Le16(b, at) | Le16(b, at + 2) << 16;
}

// nullopt when the bytes are too few for the header or for the rows it announces, or the image is
// not a square 32-bit one.
inline std::optional<IconDib> ReadIconDib(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 40) {
        return std::nullopt;
    }
    IconDib dib;
    dib.headerSize = Le32(bytes, 0);
    dib.width = static_cast<std::int32_t>(Le32(bytes, 4));
    dib.height = static_cast<std::int32_t>(Le32(bytes, 8));
    dib.planes = static_cast<std::uint16_t>(Le16(bytes, 12));
    dib.bitCount = static_cast<std::uint16_t>(Le16(bytes, 14));
    dib.compression = Le32(bytes, 16);
    dib.sizeImage = Le32(bytes, 20);
    if (dib.width < 1 || dib.width > 256 || dib.height != 2 * dib.width || dib.bitCount != 32) {
        return std::nullopt;
    }
    const auto side = static_cast<std::size_t>(dib.width);
    const std::size_t maskStride = (side + 31) / 32 * 4;
    const std::size_t colour = dib.headerSize;
    const std::size_t mask = colour + side * side * 4;
    if (bytes.size() < mask + maskStride * side) {
        return std::nullopt;
    }
    dib.argb.resize(side * side);
    dib.mask.resize(side * side);
    for (std::size_t row = 0; row < side; ++row) {
        const std::size_t fromBottom = side - 1 - row;
        for (std::size_t x = 0; x < side; ++x) {
            const std::size_t at = colour + (fromBottom * side + x) * 4;
            dib.argb[row * side + x] = static_cast<std::uint32_t>(bytes[at + 3]) << 24 |
                                       static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
                                       static_cast<std::uint32_t>(bytes[at + 1]) << 8 | bytes[at];
            const std::uint8_t bits = bytes[mask + fromBottom * maskStride + x / 8];
            dib.mask[row * side + x] = (bits & (0x80u >> (x % 8))) != 0;
        }
        for (std::size_t x = side; x < maskStride * 8; ++x) {
            if ((bytes[mask + fromBottom * maskStride + x / 8] & (0x80u >> (x % 8))) != 0) {
                dib.maskPaddingClear = false;
            }
        }
    }
    return dib;
}

} // namespace rv::test
