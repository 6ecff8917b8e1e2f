// SPDX-License-Identifier: MIT
#pragma once

// Icon 128, the application icon, drawn without a toolkit: the front of a unit (its housing, its
// display with a measured curve, two status lamps). Both front ends and the build take their
// pictures from here: the Qt front end's window icon, About box and the desktop entry's PNGs, and
// rvconfig.exe's icon resource, made at build time (tools/icon).

#include <array>
#include <cstdint>
#include <vector>

namespace rv::res {

// The resource id of the icon: the About box's icon control names it, and rvconfig.exe carries
// its icon group under it (the lowest icon group of an .exe is the one Explorer shows).
inline constexpr int IDR_MAINFRAME = 128;

// The sizes the icon comes in: the window icons (16, 24 and 32 pixels at 96 DPI, larger ones on
// screens of more DPI) and the Explorer views up to 64.
inline constexpr std::array<int, 5> kAppIconSizes = {16, 24, 32, 48, 64};

// The icon at size × size pixels (size ≥ 1): one 0xAARRGGBB value per pixel, straight alpha
// (not premultiplied), rows from the top, left to right. Transparent pixels are 0.
std::vector<std::uint32_t> DrawAppIcon(int size);

} // namespace rv::res
