// SPDX-License-Identifier: MIT
#include "net/DeliveryCopies.h"

#include <algorithm>

namespace rv {

bool DeliveryCopies::isNewReply(ByteView datagram, const Delivery& delivery)
{
    // Expired entries are dropped first, so the counts below cover only the window up to this
    // arrival.
    forgetBefore(delivery.arrival);

    // FNV-1a from its offset basis over every byte; sender, port and length complete the key.
    Key key{delivery.from, delivery.fromPort, static_cast<std::uint32_t>(datagram.size()), 0xcbf29ce484222325ull};
    for (std::uint8_t b : datagram) {
        key.hash = (key.hash ^ b) * 0x100000001b3ull;
    }
    // Socket numbers past the last slot are counted in the last interface slot.
    const std::size_t socket = std::min<std::size_t>(delivery.socket, kSockets - 1);

    Seen& seen = m_seen[key];
    const std::uint32_t before = seen.sends();
    ++seen.perSocket[socket];
    seen.lastArrival = std::max(seen.lastArrival, delivery.arrival);
    m_arrivals.emplace_back(delivery.arrival, key);
    // A copy leaves the larger count unchanged: one delivery on the main socket, then one on an
    // interface socket, gives 1 both times.
    return seen.sends() > before;
}

void DeliveryCopies::forgetBefore(std::uint64_t now)
{
    while (!m_arrivals.empty()) {
        const auto [arrival, key] = m_arrivals.front();
        const bool tooMany = m_arrivals.size() > kMaxRemembered;
        if (arrival + kWindowNs >= now && !tooMany) {
            break;
        }
        m_arrivals.pop_front();
        // These bytes are forgotten with their last arrival; over the size, with their oldest.
        const auto it = m_seen.find(key);
        // An entry stays while a later arrival of its bytes is still queued; over the size limit
        // it goes anyway.
        if (it != m_seen.end() && (tooMany || it->second.lastArrival <= arrival)) {
            m_seen.erase(it);
        }
    }
}

} // namespace rv
