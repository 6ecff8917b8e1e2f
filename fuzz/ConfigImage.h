// SPDX-License-Identifier: MIT
#pragma once

// A unit's sets as their wire bytes, set by set, for comparing configurations byte for byte.

#include "FuzzSupport.h"

#include "config/ConfigDocument.h"

#include <array>
#include <optional>

namespace rv::fuzz {

// net, base, gprs, channels, relays, slots, led; nothing for a set the configuration lacks.
using ConfigImage = std::array<std::optional<Bytes>, 7>;

inline ConfigImage ImageOf(const config::UnitConfig& c)
{
    const auto image = [](const auto& set) -> std::optional<Bytes> {
        if (!set) {
            return std::nullopt;
        }
        return Encoded(*set);
    };
    return {image(c.net),    image(c.base),  image(c.gprs), image(c.channels),
            image(c.relays), image(c.slots), image(c.led)};
}

// Whether set i (in the order of ConfigImage) is present in both or neither, with the same wire
// bytes. Equal memory settles most comparisons with one memcmp; only a set whose memory differs
// (a real difference, or padding a copy left alone) is encoded.
RV_FUZZ_CHECK inline bool SameSet(const config::UnitConfig& a, const config::UnitConfig& b, std::size_t i)
{
    const auto same = [](const auto& x, const auto& y) {
        if (x.has_value() != y.has_value()) {
            return false;
        }
        return !x || SameBytes(*x, *y) || Encoded(*x) == Encoded(*y);
    };
    switch (i) {
    case 0:
        return same(a.net, b.net);
    case 1:
        return same(a.base, b.base);
    case 2:
        return same(a.gprs, b.gprs);
    case 3:
        return same(a.channels, b.channels);
    case 4:
        return same(a.relays, b.relays);
    case 5:
        return same(a.slots, b.slots);
    default:
        return same(a.led, b.led);
    }
}

// Require(every set the same), naming the first differing byte of each set that differs when not.
RV_FUZZ_CHECK inline void RequireSame(const config::UnitConfig& a, const config::UnitConfig& b, const char* rule)
{
    bool same = true;
    for (std::size_t i = 0; i < 7; ++i) {
        same = same && SameSet(a, b, i);
    }
    if (same) {
        return;
    }
    static constexpr const char* kSets[] = {"net", "base", "gprs", "channels", "relays", "slots", "led"};
    const ConfigImage imageA = ImageOf(a);
    const ConfigImage imageB = ImageOf(b);
    for (std::size_t i = 0; i < imageA.size(); ++i) {
        const std::optional<Bytes>& x = imageA[i];
        const std::optional<Bytes>& y = imageB[i];
        if (x == y) {
            continue;
        }
        if (!x || !y) {
            std::fprintf(stderr, "%s: present on one side only\n", kSets[i]);
            continue;
        }
        const auto at = std::mismatch(x->begin(), x->end(), y->begin(), y->end());
        const auto offset = static_cast<std::size_t>(at.first - x->begin());
        std::fprintf(stderr, "%s: byte %zu of the set's wire bytes: %02X against %02X\n", kSets[i], offset,
                     at.first == x->end() ? 0u : *at.first, at.second == y->end() ? 0u : *at.second);
    }
    Require(false, rule);
}

} // namespace rv::fuzz
