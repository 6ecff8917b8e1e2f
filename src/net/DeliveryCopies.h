// SPDX-License-Identifier: MIT
#pragma once

// One datagram that the system delivered to several sockets of the endpoint is one reply.
//
// On Windows a broadcast reply reaches every socket bound to port 1901 whose address it is
// addressed to: the main socket on the wildcard address and the interface socket the request left
// from, so each unit that answers a search would be listed twice. (Linux hands such a reply to
// the wildcard socket only.) A unit may also really answer twice, and then it must show twice, as
// the list shows every reply: twice by broadcast, or once to each of the PC's addresses when the
// request went out on two interfaces (then each reply reaches its own interface socket only).
//
// The rule: one send of a unit reaches the main socket at most once and at most one interface
// socket, so of the same bytes from the same sender there were at least as many sends as the main
// socket received, and at least as many as the interface sockets received together. A datagram is
// a reply when it raises the larger of the two counts, and a copy when it does not. Two replies
// that reached two sockets each are two, whatever the order in which the four copies are read;
// the same bytes twice on one socket are always two, and so are replies to two addresses. A
// reply is never taken for a copy; where one datagram reaches the main socket and two interface
// sockets (two addresses on one network card), it is listed twice, as without the rule.
//
// Copies of one send arrive together, so the counts are kept only for kWindowNs after the last
// arrival of the same bytes: memory stays bounded under a flood, and a real second reply whose
// copy on one socket was lost is taken as such once the window has passed.

#include "net/Endpoint.h"
#include "protocol/ByteIo.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>

namespace rv {

class DeliveryCopies
{
public:
    static constexpr std::uint64_t kWindowNs = 100'000'000; // 100 ms
    // Senders' datagrams remembered at most; beyond, the oldest are forgotten first.
    static constexpr std::size_t kMaxRemembered = 65536;
    // The main socket and the ten interface sockets.
    static constexpr std::size_t kSockets = 11;

    // True for a reply (hand it over), false for another socket's copy of one already handed over.
    bool isNewReply(ByteView datagram, const Delivery& delivery);

    std::size_t remembered() const { return m_seen.size(); }

private:
    struct Key
    {
        std::uint32_t from = 0;
        std::uint16_t fromPort = 0;
        std::uint32_t length = 0;
        std::uint64_t hash = 0; // FNV-1a of the bytes; two different datagrams of one sender
                                // alike in length and hash within the window are not to be met

        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& k) const noexcept
        {
            return static_cast<std::size_t>(k.hash ^ (std::uint64_t{k.from} << 16) ^ k.fromPort ^ k.length);
        }
    };
    struct Seen
    {
        std::array<std::uint32_t, kSockets> perSocket{}; // [0] the main socket, [1 + i] entry i
        std::uint64_t lastArrival = 0;

        // The fewest sends that explain these deliveries.
        std::uint32_t sends() const
        {
            std::uint32_t interfaces = 0;
            for (std::size_t s = 1; s < kSockets; ++s) {
                interfaces += perSocket[s];
            }
            return std::max(perSocket[0], interfaces);
        }
    };

    void forgetBefore(std::uint64_t now);

    std::unordered_map<Key, Seen, KeyHash> m_seen;
    std::deque<std::pair<std::uint64_t, Key>> m_arrivals; // in order of arrival
};

} // namespace rv
