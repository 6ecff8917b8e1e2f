// SPDX-License-Identifier: MIT
// Icon 128 as drawn without a toolkit: what the Qt front end shows and rvconfig.exe carries.
#include "res/AppIconDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace rv {
namespace {

using res::DrawAppIcon;
using res::kAppIconSizes;

std::uint32_t Alpha(std::uint32_t argb)
{
    return argb >> 24;
}
int Red(std::uint32_t argb)
{
    return static_cast<int>((argb >> 16) & 0xFF);
}
int Green(std::uint32_t argb)
{
    return static_cast<int>((argb >> 8) & 0xFF);
}
int Blue(std::uint32_t argb)
{
    return static_cast<int>(argb & 0xFF);
}

// The pixel that a point of the 32 × 32 design space falls in.
std::uint32_t PixelAt(const std::vector<std::uint32_t>& icon, int size, double x, double y)
{
    const auto px = static_cast<std::size_t>(x * size / 32);
    const auto py = static_cast<std::size_t>(y * size / 32);
    return icon[py * static_cast<std::size_t>(size) + px];
}

// What a technician sees at a few places of the picture: an opaque pixel of the right hue. The
// lamps span less than two pixels at 16 and the curve less than one, so those are looked at from
// the size where a whole pixel lies inside them.
TEST(AppIconTest, EachSizeShowsHousingDisplayCurveAndLamps)
{
    struct Probe
    {
        const char* what;
        double x;
        double y;
        int fromSize;
        bool (*looksRight)(std::uint32_t);
    };
    const Probe probes[] = {
        {"housing below the display", 22, 24, 16,
         [](std::uint32_t p) { return Blue(p) > Red(p) + 60 && Blue(p) > Green(p) + 30; }},
        {"display", 24, 17, 16, [](std::uint32_t p) { return Red(p) < 0x30 && Green(p) < 0x30 && Blue(p) < 0x30; }},
        {"curve's straight end", 21.5, 11.5, 32,
         [](std::uint32_t p) { return Green(p) > 0xC0 && Red(p) < 0x80 && Blue(p) < 0x90; }},
        {"green lamp", 8.5, 23.5, 24,
         [](std::uint32_t p) { return Green(p) > 0xC0 && Red(p) < 0x60 && Blue(p) < 0x60; }},
        {"orange lamp", 14, 23.5, 24,
         [](std::uint32_t p) { return Red(p) > 0xE0 && Green(p) > 0x90 && Green(p) < 0xC0 && Blue(p) < 0x40; }},
    };
    for (int size : kAppIconSizes) {
        SCOPED_TRACE(size);
        const std::vector<std::uint32_t> icon = DrawAppIcon(size);
        ASSERT_EQ(icon.size(), static_cast<std::size_t>(size * size));
        // The housing's corners are rounded: the picture's own corners stay transparent.
        for (std::size_t corner :
             {std::size_t{0}, std::size_t(size - 1), icon.size() - std::size_t(size), icon.size() - 1}) {
            EXPECT_EQ(icon[corner], 0u) << "corner pixel " << corner;
        }
        for (const Probe& probe : probes) {
            if (size < probe.fromSize) {
                continue;
            }
            const std::uint32_t p = PixelAt(icon, size, probe.x, probe.y);
            EXPECT_EQ(Alpha(p), 255u) << probe.what;
            EXPECT_TRUE(probe.looksRight(p)) << probe.what << ": " << std::hex << p;
        }
    }
}

// The outline of the housing decides the alpha channel alone, and it is symmetric about the
// middle both ways: a picture shifted by part of a pixel, or scaled wrongly, breaks the mirror.
// Its coverage is the area of the outline's outer edge (28 × 24 with corners of radius 3.5),
// smooth edges and all.
TEST(AppIconTest, AlphaIsTheHousingsOutlineMirroredAndOfItsArea)
{
    const double designArea = 28.0 * 24.0 - (4.0 - std::numbers::pi) * 3.5 * 3.5;
    for (int size : kAppIconSizes) {
        SCOPED_TRACE(size);
        const std::vector<std::uint32_t> icon = DrawAppIcon(size);
        const auto s = static_cast<std::size_t>(size);
        double coverage = 0;
        int partial = 0;
        for (std::size_t y = 0; y < s; ++y) {
            for (std::size_t x = 0; x < s; ++x) {
                const std::uint32_t a = Alpha(icon[y * s + x]);
                ASSERT_EQ(a, Alpha(icon[y * s + (s - 1 - x)])) << x << "," << y;
                ASSERT_EQ(a, Alpha(icon[(s - 1 - y) * s + x])) << x << "," << y;
                if (a == 0) {
                    ASSERT_EQ(icon[y * s + x], 0u) << "a transparent pixel is 0: " << x << "," << y;
                }
                partial += a > 0 && a < 255 ? 1 : 0;
                coverage += a / 255.0;
            }
        }
        EXPECT_GT(partial, 0) << "the rounded corners are smoothed";
        const double expected = designArea * size * size / (32.0 * 32.0);
        EXPECT_NEAR(coverage, expected, expected * 0.003);
    }
}

} // namespace
} // namespace rv
