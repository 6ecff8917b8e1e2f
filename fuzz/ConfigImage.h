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

// Require(a == b, rule), naming the first differing byte of each set that differs when it fails.
inline void RequireSame(const ConfigImage& a, const ConfigImage& b, const char* rule)
{
    if (a == b) {
        return;
    }
    static constexpr const char* kSets[] = {"net", "base", "gprs", "channels", "relays", "slots", "led"};
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        if (!a[i] || !b[i]) {
            std::fprintf(stderr, "%s: present on one side only\n", kSets[i]);
            continue;
        }
        const auto at = std::mismatch(a[i]->begin(), a[i]->end(), b[i]->begin(), b[i]->end());
        const auto offset = static_cast<std::size_t>(at.first - a[i]->begin());
        std::fprintf(stderr, "%s: byte %zu of the set's wire bytes: %02X against %02X\n", kSets[i], offset,
                     at.first == a[i]->end() ? 0u : *at.first, at.second == b[i]->end() ? 0u : *at.second);
    }
    Require(false, rule);
}

} // namespace rv::fuzz
