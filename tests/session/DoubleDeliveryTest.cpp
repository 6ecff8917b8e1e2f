// SPDX-License-Identifier: MIT
// One reply is one row, whichever sockets of the endpoint it reached; a unit that answers twice
// is two rows. The fake endpoint delivers each datagram on the sockets a case names, as Windows
// delivers a broadcast reply to the wildcard socket and to the interface socket the search went
// out on.
#include "SessionFixture.h"

#include "net/DeliveryCopies.h"
#include "protocol/DeviceRecord.h"
#include "sim/UnitCodec.h"

#include <string>
#include <vector>

namespace rv::test {
namespace {

constexpr std::uint32_t kUnitA = 0x0A4D0002; // 10.77.0.2
constexpr std::uint32_t kUnitB = 0x0A4D0003;
constexpr std::uint64_t kMs = 1'000'000;

Bytes DiscoveryReply(std::uint8_t lastMacByte)
{
    DeviceRecord unit;
    unit.ip = kUnitA;
    unit.mac = {0x02, 0x3C, 0x7A, 0x00, 0x00, lastMacByte};
    unit.firmware = 302;
    unit.name = "一号机房监控主机";
    return sim::EncodeDiscoveryReply(unit);
}

// One arrival: which reply (0 or 1: two different datagrams), from which host, on which socket
// (0 the main socket, 1 + i interface entry i), when.
struct Arrival
{
    int reply = 0;
    std::uint32_t from = kUnitA;
    int socket = 0;
    std::uint64_t atMs = 0;
};

struct Case
{
    const char* what;
    std::vector<Arrival> arrivals;
    std::size_t rows;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

class DoubleDeliveryTest : public SessionFixture, public ::testing::WithParamInterface<Case>
{
};

TEST_P(DoubleDeliveryTest, OneRowPerReply)
{
    const Case& c = GetParam();
    const Bytes replies[] = {DiscoveryReply(0x01), DiscoveryReply(0x02)};
    const std::uint64_t start = 5'000 * kMs;
    for (const Arrival& a : c.arrivals) {
        fake->deliver(replies[a.reply], Delivery{a.socket, a.from, 1901, start + a.atMs * kMs});
    }
    queue.runUntilIdle();
    EXPECT_EQ(view.deviceRows.size(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleDeliveryTest,
    ::testing::Values(
        Case{"one reply on one socket", {{0, kUnitA, 0, 0}}, 1},
        Case{"one reply on the main socket and an interface socket", {{0, kUnitA, 0, 0}, {0, kUnitA, 1, 0}}, 1},
        Case{"the interface socket's copy read first", {{0, kUnitA, 3, 0}, {0, kUnitA, 0, 1}}, 1},
        Case{"a unit that answers the request of each of two interfaces to its sender",
             {{0, kUnitA, 1, 0}, {0, kUnitA, 2, 0}},
             2},
        Case{"the same, by broadcast: each reply on the main socket and its interface's",
             {{0, kUnitA, 0, 0}, {0, kUnitA, 1, 0}, {0, kUnitA, 0, 1}, {0, kUnitA, 2, 1}},
             2},
        // Two addresses on one network card: one datagram on the main socket and both interface
        // sockets cannot be told from two replies, so it is listed twice rather than a reply hidden.
        Case{"on the main socket and two interface sockets",
             {{0, kUnitA, 0, 0}, {0, kUnitA, 1, 0}, {0, kUnitA, 2, 0}},
             2},
        Case{"a unit that answers twice, on one socket (as Linux delivers it)",
             {{0, kUnitA, 0, 0}, {0, kUnitA, 0, 2}},
             2},
        Case{"a unit that answers twice, each reply on two sockets",
             {{0, kUnitA, 0, 0}, {0, kUnitA, 1, 0}, {0, kUnitA, 0, 2}, {0, kUnitA, 1, 2}},
             2},
        Case{"the same, the main socket's copies read before the interface socket's",
             {{0, kUnitA, 0, 0}, {0, kUnitA, 0, 2}, {0, kUnitA, 1, 3}, {0, kUnitA, 1, 3}},
             2},
        Case{"twice, the second reply's interface copy lost",
             {{0, kUnitA, 0, 0}, {0, kUnitA, 1, 0}, {0, kUnitA, 0, 2}},
             2},
        Case{"two units' replies, each on two sockets",
             {{0, kUnitA, 0, 0}, {1, kUnitA, 0, 0}, {1, kUnitA, 1, 0}, {0, kUnitA, 1, 0}},
             2},
        Case{"the same bytes from two hosts", {{0, kUnitA, 0, 0}, {0, kUnitB, 1, 0}}, 2},
        Case{"a copy long after the window: a reply of its own", {{0, kUnitA, 0, 0}, {0, kUnitA, 1, 500}}, 2}),
    [](const ::testing::TestParamInfo<Case>& param) { return "case" + std::to_string(param.index); });

// Under a flood of different datagrams the rule remembers a bounded number of them.
TEST(DeliveryCopiesTest, ForgetsWhatIsOlderThanItsWindow)
{
    DeliveryCopies copies;
    Bytes datagram(8, 0);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        datagram[0] = static_cast<std::uint8_t>(i);
        datagram[1] = static_cast<std::uint8_t>(i >> 8);
        EXPECT_TRUE(copies.isNewReply(datagram, Delivery{0, kUnitA, 1901, i * kMs}));
    }
    // Of one every millisecond, about a window's worth is left.
    EXPECT_LE(copies.remembered(), DeliveryCopies::kWindowNs / kMs + 2);
    for (std::uint32_t i = 0; i < 2 * DeliveryCopies::kMaxRemembered; ++i) {
        datagram[0] = static_cast<std::uint8_t>(i);
        datagram[1] = static_cast<std::uint8_t>(i >> 8);
        datagram[2] = static_cast<std::uint8_t>(i >> 16);
        copies.isNewReply(datagram, Delivery{0, kUnitA, 1901, 2'000 * kMs});
    }
    EXPECT_LE(copies.remembered(), DeliveryCopies::kMaxRemembered + 1);
}

} // namespace
} // namespace rv::test
