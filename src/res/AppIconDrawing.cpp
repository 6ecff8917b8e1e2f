// SPDX-License-Identifier: MIT
#include "res/AppIconDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// The icon is drawn in a design space of 32 × 32 units scaled to the size asked for. Every shape
// is opaque and painted over the ones before it, so each point of the picture takes the colour of
// the topmost shape that covers it, or none. A pixel averages 16 × 16 such points spread evenly
// over it: its alpha is the share of them that are covered, its colour the mean colour of those.
// Edges are thereby smooth to 1/256 of a pixel, at every size alike, with nothing but point tests.
//
// Only the standard library: the cross build compiles this file with the build machine's compiler
// too, to make rvconfig.ico before it links rvconfig.exe.

namespace rv::res {
namespace {

constexpr int kSamples = 16; // per side of a pixel

struct Point
{
    double x = 0;
    double y = 0;
};

struct Colour
{
    double r = 0;
    double g = 0;
    double b = 0;
};

constexpr Colour Rgb(std::uint32_t rgb)
{
    return {static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
            static_cast<double>(rgb & 0xFF)};
}

struct Rect
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

bool InRect(Point p, const Rect& r)
{
    return p.x >= r.left && p.x < r.left + r.width && p.y >= r.top && p.y < r.top + r.height;
}

// A rectangle with quarter circles of the given radius for corners: the point lies within radius
// of the rectangle that the corners' centres span.
bool InRoundedRect(Point p, const Rect& r, double radius)
{
    const double cx = std::clamp(p.x, r.left + radius, r.left + r.width - radius);
    const double cy = std::clamp(p.y, r.top + radius, r.top + r.height - radius);
    const double dx = p.x - cx;
    const double dy = p.y - cy;
    return dx * dx + dy * dy <= radius * radius;
}

bool InCircle(Point p, Point centre, double radius)
{
    const double dx = p.x - centre.x;
    const double dy = p.y - centre.y;
    return dx * dx + dy * dy <= radius * radius;
}

// ---- The shapes, in design units ----

// The housing: a rounded rectangle (2.5, 4.5) 27 × 23 with corners of radius 3, filled with a
// vertical gradient and outlined by a pen 1 unit wide centred on its edge. The outline therefore
// runs from half a unit outside the edge to half a unit inside it, and the gradient shows inside
// that: both are again rounded rectangles, their corner radius grown or shrunk by the half unit.
constexpr Rect kHousingOuter{2, 4, 28, 24};
constexpr double kHousingOuterRadius = 3.5;
constexpr Rect kHousingInner{3, 5, 26, 22};
constexpr double kHousingInnerRadius = 2.5;
constexpr Colour kOutline = Rgb(0x122a4f);
// The gradient runs from y = 2 to y = 30, padded with its end colours beyond.
constexpr double kGradientTop = 2;
constexpr double kGradientBottom = 30;
constexpr Colour kGradientFrom = Rgb(0x3a6eb5);
constexpr Colour kGradientTo = Rgb(0x1d3f73);

// The display, and on it a measured curve: a cubic from (7, 16) through the control points
// (11, 9) and (14, 18) to (18, 12), then a line to (25, 11), stroked 1.4 units wide with square
// ends.
constexpr Rect kDisplay{6, 8, 20, 11};
constexpr Colour kDisplayColour = Rgb(0x102018);
constexpr std::array<Point, 4> kCubic = {{{7, 16}, {11, 9}, {14, 18}, {18, 12}}};
constexpr Point kLineEnd{25, 11};
constexpr double kCurveHalfWidth = 0.7;
constexpr Colour kCurveColour = Rgb(0x5cf07a);
constexpr int kCubicSteps = 64; // chords of the cubic; their error is far below a sample's spacing

// The two status lamps: circles of radius 1.8.
constexpr Point kLamp1{8.5, 23.5};
constexpr Point kLamp2{14, 23.5};
constexpr double kLampRadius = 1.8;
constexpr Colour kLamp1Colour = Rgb(0x4ce04c);
constexpr Colour kLamp2Colour = Rgb(0xf5a623);

Colour Gradient(double y)
{
    const double t = std::clamp((y - kGradientTop) / (kGradientBottom - kGradientTop), 0.0, 1.0);
    return {kGradientFrom.r + (kGradientTo.r - kGradientFrom.r) * t,
            kGradientFrom.g + (kGradientTo.g - kGradientFrom.g) * t,
            kGradientFrom.b + (kGradientTo.b - kGradientFrom.b) * t};
}

// The curve as a polyline and the test of a point against its stroke: within half the width of
// one of its chords, or in one of the square ends, which reach half the width beyond the first and
// the last point.
class Stroke
{
public:
    Stroke()
    {
        for (int i = 0; i <= kCubicSteps; ++i) {
            const double t = static_cast<double>(i) / kCubicSteps;
            const double u = 1 - t;
            const double w0 = u * u * u;
            const double w1 = 3 * u * u * t;
            const double w2 = 3 * u * t * t;
            const double w3 = t * t * t;
            m_points.push_back({w0 * kCubic[0].x + w1 * kCubic[1].x + w2 * kCubic[2].x + w3 * kCubic[3].x,
                                w0 * kCubic[0].y + w1 * kCubic[1].y + w2 * kCubic[2].y + w3 * kCubic[3].y});
        }
        m_points.push_back(kLineEnd);
        m_min = m_max = m_points.front();
        for (Point p : m_points) {
            m_min = {std::min(m_min.x, p.x), std::min(m_min.y, p.y)};
            m_max = {std::max(m_max.x, p.x), std::max(m_max.y, p.y)};
        }
        // Square ends reach out by half the width along the chord: the bounds grow by its diagonal.
        const double reach = kCurveHalfWidth * std::sqrt(2.0);
        m_min = {m_min.x - reach, m_min.y - reach};
        m_max = {m_max.x + reach, m_max.y + reach};
    }

    bool contains(Point p) const
    {
        if (p.x < m_min.x || p.x > m_max.x || p.y < m_min.y || p.y > m_max.y) {
            return false;
        }
        for (std::size_t i = 1; i < m_points.size(); ++i) {
            if (NearSegment(p, m_points[i - 1], m_points[i])) {
                return true;
            }
        }
        return InSquareEnd(p, m_points[1], m_points[0]) ||
               InSquareEnd(p, m_points[m_points.size() - 2], m_points.back());
    }

private:
    static bool NearSegment(Point p, Point a, Point b)
    {
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
        const double ex = p.x - (a.x + t * dx);
        const double ey = p.y - (a.y + t * dy);
        return ex * ex + ey * ey <= kCurveHalfWidth * kCurveHalfWidth;
    }

    // The square beyond the end point `end` of the chord from `from`: up to half the width ahead
    // of the end, and half the width to either side.
    static bool InSquareEnd(Point p, Point from, Point end)
    {
        const double dx = end.x - from.x;
        const double dy = end.y - from.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        const double ahead = ((p.x - end.x) * dx + (p.y - end.y) * dy) / length;
        const double aside = ((p.x - end.x) * dy - (p.y - end.y) * dx) / length;
        return ahead >= 0 && ahead <= kCurveHalfWidth && std::abs(aside) <= kCurveHalfWidth;
    }

    std::vector<Point> m_points;
    Point m_min;
    Point m_max;
};

// The colour of the topmost shape at p, or false where no shape is.
bool ColourAt(const Stroke& curve, Point p, Colour& out)
{
    bool covered = false;
    if (InRoundedRect(p, kHousingOuter, kHousingOuterRadius)) {
        out = InRoundedRect(p, kHousingInner, kHousingInnerRadius) ? Gradient(p.y) : kOutline;
        covered = true;
    }
    if (InRect(p, kDisplay)) {
        out = kDisplayColour;
        covered = true;
    }
    if (curve.contains(p)) {
        out = kCurveColour;
        covered = true;
    }
    if (InCircle(p, kLamp1, kLampRadius)) {
        out = kLamp1Colour;
        covered = true;
    }
    if (InCircle(p, kLamp2, kLampRadius)) {
        out = kLamp2Colour;
        covered = true;
    }
    return covered;
}

std::uint32_t Channel(double value)
{
    return static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

std::vector<std::uint32_t> DrawAppIcon(int size)
{
    if (size < 1) {
        return {};
    }
    const Stroke curve;
    const double unitsPerPixel = 32.0 / size;
    const auto side = static_cast<std::size_t>(size);
    std::vector<std::uint32_t> pixels(side * side, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Colour sum;
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Point p{(x + (sx + 0.5) / kSamples) * unitsPerPixel,
                                  (y + (sy + 0.5) / kSamples) * unitsPerPixel};
                    Colour c;
                    if (ColourAt(curve, p, c)) {
                        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                        ++covered;
                    }
                }
            }
            if (covered == 0) {
                continue;
            }
            const std::uint32_t alpha = Channel(255.0 * covered / (kSamples * kSamples));
            pixels[static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)] =
                alpha << 24 | Channel(sum.r / covered) << 16 | Channel(sum.g / covered) << 8 | Channel(sum.b / covered);
        }
    }
    return pixels;
}

} // namespace rv::res
