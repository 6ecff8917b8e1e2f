// SPDX-License-Identifier: MIT
// Dotted-quad text, the same on every system (inet_pton's rules for IPv4).

#include "net/platform/Sockets.h"

namespace rv {

std::optional<Ipv4Address> ParseIpv4(std::string_view text)
{
    Ipv4Address address = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        const std::size_t start = i;
        unsigned value = 0;
        // "i - start < 3" stops after three digits, so "1234.5.6.7" reads 123 and then fails
        // because the next character is not a dot.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            ++i;
        }
        // Rejects values such as "256" and any leading zero such as "01" or "00"; a single "0"
        // passes.
        if (value > 255 || (text[start] == '0' && i - start > 1)) {
            return std::nullopt;
        }
        address = address << 8 | value;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.') {
                return std::nullopt;
            }
            ++i;
        }
    }
    // Anything after the fourth number, such as a trailing dot or space, makes the whole text
    // invalid.
    if (i != text.size()) {
        return std::nullopt;
    }
    return address;
}

} // namespace rv
