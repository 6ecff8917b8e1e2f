// SPDX-License-Identifier: MIT
#include "res/IcoFile.h"

#include "res/AppIconDrawing.h"

#include <cstddef>
#include <stdexcept>

namespace rv::res {
namespace {

constexpr std::size_t kDirectorySize = 6;   // ICONDIR: reserved, type 1 (icon), count
constexpr std::size_t kEntrySize = 16;      // ICONDIRENTRY
constexpr std::size_t kInfoHeaderSize = 40; // BITMAPINFOHEADER
constexpr std::size_t MaskStride(int size)  // 1 bit per pixel, each row padded to 4 bytes
{
    return (static_cast<std::size_t>(size) + 31) / 32 * 4;
}

void Put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::size_t ImageBytes(int size)
{
    const auto side = static_cast<std::size_t>(size);
    return kInfoHeaderSize + side * side * 4 + MaskStride(size) * side;
}

} // namespace

std::vector<std::uint8_t> EncodeIco(std::span<const IcoImage> images)
{
    for (const IcoImage& image : images) {
        if (image.size < 1 || image.size > 256 ||
            image.argb.size() != static_cast<std::size_t>(image.size) * static_cast<std::size_t>(image.size)) {
            throw std::invalid_argument("EncodeIco: an image must be square, 1 to 256 pixels, with size² pixels");
        }
    }
    if (images.size() > 0xFFFF) {
        throw std::invalid_argument("EncodeIco: too many images");
    }
    std::vector<std::uint8_t> out;
    Put16(out, 0); // reserved
    Put16(out, 1); // an icon, not a cursor
    Put16(out, static_cast<unsigned>(images.size()));

    std::size_t offset = kDirectorySize + kEntrySize * images.size();
    for (const IcoImage& image : images) {
        // 256 does not fit the byte: 0 stands for it.
        const auto side = static_cast<std::uint8_t>(image.size == 256 ? 0 : image.size);
        out.push_back(side); // width
        out.push_back(side); // height
        out.push_back(0);    // no palette
        out.push_back(0);    // reserved
        Put16(out, 1);       // planes
        Put16(out, 32);      // bits per pixel
        Put32(out, static_cast<std::uint32_t>(ImageBytes(image.size)));
        Put32(out, static_cast<std::uint32_t>(offset));
        offset += ImageBytes(image.size);
    }

    for (const IcoImage& image : images) {
        const auto side = static_cast<std::size_t>(image.size);
        // The header's height counts the colour rows and the mask's rows together.
        Put32(out, kInfoHeaderSize);
        Put32(out, static_cast<std::uint32_t>(image.size));
        Put32(out, static_cast<std::uint32_t>(2 * image.size));
        Put16(out, 1);  // planes
        Put16(out, 32); // bits per pixel
        Put32(out, 0);  // BI_RGB
        Put32(out, static_cast<std::uint32_t>(ImageBytes(image.size) - kInfoHeaderSize));
        Put32(out, 0); // pixels per metre, x
        Put32(out, 0); // and y
        Put32(out, 0); // colours used
        Put32(out, 0); // colours important

        // A DIB's rows run from the bottom up; a pixel is B, G, R, A: 0xAARRGGBB in little-endian.
        for (std::size_t row = side; row-- > 0;) {
            for (std::size_t x = 0; x < side; ++x) {
                Put32(out, image.argb[row * side + x]);
            }
        }
        for (std::size_t row = side; row-- > 0;) {
            std::vector<std::uint8_t> bits(MaskStride(image.size), 0);
            for (std::size_t x = 0; x < side; ++x) {
                if ((image.argb[row * side + x] >> 24) == 0) {
                    bits[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8)); // leftmost pixel in the high bit
                }
            }
            out.insert(out.end(), bits.begin(), bits.end());
        }
    }
    return out;
}

std::vector<std::uint8_t> EncodeAppIconIco()
{
    std::vector<IcoImage> images;
    for (int size : kAppIconSizes) {
        images.push_back({size, DrawAppIcon(size)});
    }
    return EncodeIco(images);
}

} // namespace rv::res
