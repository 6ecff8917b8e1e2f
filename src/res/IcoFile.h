// SPDX-License-Identifier: MIT
#pragma once

// An .ico file in memory, as windres takes it for an ICON resource: the icon directory, then for
// each image a 32-bit DIB (BITMAPINFOHEADER, the colour rows as BGRA from the bottom up, then the
// 1-bit AND mask, also from the bottom up). Windows draws such an image with its alpha channel;
// the mask is what systems without alpha blending show instead, set where a pixel is fully
// transparent. No toolkit and only the standard library, like AppIconDrawing.

#include <cstdint>
#include <span>
#include <vector>

namespace rv::res {

struct IcoImage
{
    int size = 0;                      // width and height in pixels, 1 to 256
    std::vector<std::uint32_t> argb{}; // size × size values 0xAARRGGBB, straight alpha, rows from the top
};

// The file's bytes, the images in the order given. Throws std::invalid_argument on an image whose
// size is out of range or whose pixel count is not size × size.
std::vector<std::uint8_t> EncodeIco(std::span<const IcoImage> images);

// The application icon (DrawAppIcon) at each of kAppIconSizes, as rvconfig.exe carries it.
std::vector<std::uint8_t> EncodeAppIconIco();

} // namespace rv::res
