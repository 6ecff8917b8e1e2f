// SPDX-License-Identifier: MIT
// The .ico file rvconfig.exe's icon resource is made of, read back independently of the encoder.
#include "res/IcoFile.h"
#include "res/AppIconDrawing.h"
#include "support/IconDib.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace rv {
namespace {

using res::DrawAppIcon;
using res::kAppIconSizes;

std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> all, std::size_t from, std::size_t count)
{
    return {all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// A 2 × 2 image byte for byte: the header, the colour rows from the bottom up in B, G, R, A, and
// the mask, its rows padded to 4 bytes, set where a pixel is fully transparent.
TEST(IcoFileTest, SmallImageIsWrittenBottomUpInBgraWithItsMask)
{
    const res::IcoImage image{2, {0xFF102030, 0x00000000, 0x80405060, 0x01A0B0C0}};
    const std::vector<std::uint8_t> ico = res::EncodeIco(std::span(&image, 1));
    const std::vector<std::uint8_t> expected = {
        0,    0,    1,    0,    1,    0, // ICONDIR: an icon of one image
        2,    2,    0,    0,    1,    0,    32,   0,
        64,   0,    0,    0,    22,   0,    0,    0, // 2 × 2, 1 plane, 32 bits, 64 bytes at 22
        40,   0,    0,    0,    2,    0,    0,    0,
        4,    0,    0,    0,    1,    0,    32,   0, // header: 40 bytes, 2 × (2 + 2), 32 bits
        0,    0,    0,    0,    24,   0,    0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,    // BI_RGB, 16 + 8 bytes of rows
        0,    0,    0,    0,    0,    0,    0,    0,    //
        0x60, 0x50, 0x40, 0x80, 0xC0, 0xB0, 0xA0, 0x01, // bottom row
        0x30, 0x20, 0x10, 0xFF, 0x00, 0x00, 0x00, 0x00, // top row
        0x00, 0,    0,    0,                            // mask, bottom row: both drawn
        0x40, 0,    0,    0,                            // top row: the right pixel transparent
    };
    EXPECT_EQ(ico, expected);
}

// Mask rows of more than 32 pixels take further 4-byte words, the padding bits clear; 256 pixels
// do not fit the directory's width and height bytes and stand there as 0.
TEST(IcoFileTest, WideMaskRowsAndTheLargestSize)
{
    struct Case
    {
        int size;
        std::uint8_t directoryByte;
    };
    for (const Case c : {Case{33, 33}, Case{256, 0}}) {
        SCOPED_TRACE(c.size);
        res::IcoImage image{c.size, std::vector<std::uint32_t>(static_cast<std::size_t>(c.size * c.size))};
        for (std::size_t i = 0; i < image.argb.size(); ++i) {
            image.argb[i] = i % 3 == 0 ? 0u : 0xFF000000u | static_cast<std::uint32_t>(i);
        }
        const std::vector<std::uint8_t> ico = res::EncodeIco(std::span(&image, 1));
        EXPECT_EQ(ico[6], c.directoryByte);
        EXPECT_EQ(ico[7], c.directoryByte);
        const std::optional<test::IconDib> dib = test::ReadIconDib(Bytes(ico, 22, ico.size() - 22));
        ASSERT_TRUE(dib.has_value());
        EXPECT_EQ(dib->argb, image.argb);
        for (std::size_t i = 0; i < image.argb.size(); ++i) {
            ASSERT_EQ(dib->mask[i], i % 3 == 0) << i;
        }
        EXPECT_TRUE(dib->maskPaddingClear);
    }
}

TEST(IcoFileTest, RefusesImagesThatAreNotSquaresOfOneToTwoHundredFiftySix)
{
    const res::IcoImage bad[] = {
        {0, {}},
        {257, std::vector<std::uint32_t>(257 * 257)},
        {3, std::vector<std::uint32_t>(8)},
    };
    for (const res::IcoImage& image : bad) {
        EXPECT_THROW(res::EncodeIco(std::span(&image, 1)), std::invalid_argument) << image.size;
    }
}

// The file rvconfig.exe's icon resource is made of: the directory names each size with its byte
// count and place, the images follow one another to the end of the file, and each reads back as
// the drawing, its mask set exactly where the drawing is transparent.
TEST(IcoFileTest, AppIconFileHoldsEachSizeAsTheDrawing)
{
    const std::vector<std::uint8_t> ico = res::EncodeAppIconIco();
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(test::Le16(ico, 0), 0u);
    EXPECT_EQ(test::Le16(ico, 2), 1u);
    ASSERT_EQ(test::Le16(ico, 4), kAppIconSizes.size());

    std::size_t next = 6 + 16 * kAppIconSizes.size();
    for (std::size_t i = 0; i < kAppIconSizes.size(); ++i) {
        const int size = kAppIconSizes[i];
        SCOPED_TRACE(size);
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(ico[entry], size);
        EXPECT_EQ(ico[entry + 1], size);
        EXPECT_EQ(ico[entry + 2], 0);
        EXPECT_EQ(ico[entry + 3], 0);
        EXPECT_EQ(test::Le16(ico, entry + 4), 1u);
        EXPECT_EQ(test::Le16(ico, entry + 6), 32u);
        const std::size_t bytes = test::Le32(ico, entry + 8);
        const std::size_t offset = test::Le32(ico, entry + 12);
        const auto s = static_cast<std::size_t>(size);
        EXPECT_EQ(bytes, 40 + 4 * s * s + (s + 31) / 32 * 4 * s);
        EXPECT_EQ(offset, next);
        ASSERT_LE(offset + bytes, ico.size());
        next = offset + bytes;

        const std::optional<test::IconDib> dib = test::ReadIconDib(Bytes(ico, offset, bytes));
        ASSERT_TRUE(dib.has_value());
        EXPECT_EQ(dib->headerSize, 40u);
        EXPECT_EQ(dib->width, size);
        EXPECT_EQ(dib->height, 2 * size);
        EXPECT_EQ(dib->planes, 1u);
        EXPECT_EQ(dib->compression, 0u);
        EXPECT_EQ(dib->sizeImage, bytes - 40);
        const std::vector<std::uint32_t> drawn = DrawAppIcon(size);
        EXPECT_EQ(dib->argb, drawn);
        std::vector<bool> transparent;
        for (std::uint32_t p : drawn) {
            transparent.push_back((p >> 24) == 0);
        }
        EXPECT_EQ(dib->mask, transparent);
        EXPECT_TRUE(dib->maskPaddingClear);
    }
    EXPECT_EQ(next, ico.size());
}

} // namespace
} // namespace rv
