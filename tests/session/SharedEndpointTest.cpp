// SPDX-License-Identifier: MIT
// One endpoint shared by the sessions of many units: which channel each received datagram
// reaches. A reply must reach the session serving the unit it names and no other, whatever
// order the units' replies come in.

#include "net/SharedEndpoint.h"
#include "support/FakeEndpoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rv::test {
namespace {

// kA and kB are the units the two channels claim in the routing cases; kC is a third unit that
// neither channel claims there.
constexpr MacAddress kA{0x02, 0x3C, 0x7A, 0, 0, 1};
constexpr MacAddress kB{0x02, 0x3C, 0x7A, 0, 0, 2};
constexpr MacAddress kC{0x02, 0x3C, 0x7A, 0, 0, 3};
constexpr MacAddress kZero{};

// A reply of the given command whose bytes 4-9 carry mac (the rest is not looked at here).
Bytes Reply(std::uint8_t command, const MacAddress& mac)
{
    // The reply is 13 bytes: a 0x55 first byte, the command in byte 3, the six MAC bytes at 4-9
    // and three filler bytes; the NotAReply case starts with 0xAA instead and reaches no channel.
    Bytes d{0x55, 0x00, 0x0C, command};
    d.insert(d.end(), mac.begin(), mac.end());
    d.insert(d.end(), {0x01, 0x02, 0x03});
    return d;
}

// A discovery reply: its MAC is in bytes 12-17, bytes 4-9 are whatever the unit leaves there.
Bytes Discovery(const MacAddress& mac)
{
    // Bytes 4-9 stay zero, so a discovery reply is routed by the MAC at 12-17: Discovery(kB)
    // reaches a channel searching for every unit but not one searching only for kA.
    Bytes d(24, 0);
    d[0] = 0x55;
    d[3] = 2;
    std::copy(mac.begin(), mac.end(), d.begin() + 12);
    return d;
}

struct Lab
{
    // Each channel opens with a handler that appends the datagram to its own received slot and no
    // failure handler; the handler captures this and i, so the Lab is used where it is built.
    Lab()
    {
        auto endpoint = std::make_unique<FakeEndpoint>();
        fake = endpoint.get();
        // The SharedEndpoint owns the fake, so the raw fake pointer is valid for as long as shared
        // lives.
        shared = std::make_unique<SharedEndpoint>(std::move(endpoint));
        for (std::size_t i = 0; i < channels.size(); ++i) {
            channels[i] = shared->makeChannel();
            channels[i]->open([this, i](Bytes d, const Delivery&) { received[i].push_back(std::move(d)); }, {});
        }
    }
    FakeEndpoint* fake = nullptr;
    std::unique_ptr<SharedEndpoint> shared;
    // Channel i delivers into received[i]; channel 0 is the one that claims kA and channel 1 the
    // one that claims kB.
    std::array<std::unique_ptr<SharedEndpoint::Channel>, 2> channels;
    std::array<std::vector<Bytes>, 2> received;
};

struct RouteCase
{
    const char* name;
    Bytes datagram;
    // claimA and claimB say whether the channels claim before the datagram arrives; toA and toB
    // are the deliveries expected.
    bool claimA;
    bool claimB;
    bool toA;
    bool toB;
};

class SharedRouting : public ::testing::TestWithParam<RouteCase>
{
};

TEST_P(SharedRouting, EachDatagramReachesExactlyTheChannelsItBelongsTo)
{
    const RouteCase& c = GetParam();
    Lab lab;
    // Both channels search for every unit before any claim, so in the discovery case channel 0
    // still gets the reply although it has claimed kA: a claim does not end the search.
    lab.channels[0]->search({});
    lab.channels[1]->search({});
    if (c.claimA) {
        lab.channels[0]->claim(kA);
    }
    if (c.claimB) {
        lab.channels[1]->claim(kB);
    }
    lab.fake->inject(c.datagram);
    EXPECT_EQ(lab.received[0].size(), c.toA ? 1u : 0u);
    EXPECT_EQ(lab.received[1].size(), c.toB ? 1u : 0u);
    // Each case injects one datagram, so unrouted is 1 exactly when neither channel received it.
    EXPECT_EQ(lab.shared->unrouted(), (c.toA || c.toB) ? 0u : 1u);
    if (c.toA) {
        EXPECT_EQ(lab.received[0].front(), c.datagram) << "handed over byte for byte";
    }
}

// Each case is named by its name field, so the names must be unique and valid test names.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, SharedRouting,
    ::testing::Values(RouteCase{"ParamReplyOfAGoesToAOnly", Reply(10, kA), true, true, true, false},
                      RouteCase{"AlternativeCommandOfBGoesToBOnly", Reply(11, kB), true, true, false, true},
                      RouteCase{"NetSettingsReplyOfAGoesToAOnly", Reply(3, kA), true, true, true, false},
                      RouteCase{"UnclaimedMacReachesNobody", Reply(10, kC), true, true, false, false},
                      RouteCase{"ZeroMacWithTwoUnitsServedReachesNobody", Reply(10, kZero), true, true, false, false},
                      RouteCase{"ZeroMacWithOneUnitServedGoesToIt", Reply(10, kZero), false, true, false, true},
                      RouteCase{"ZeroMacWithNoUnitServedReachesNobody", Reply(10, kZero), false, false, false, false},
                      RouteCase{"DiscoveryReachesEveryChannelSearchingForAll", Discovery(kC), true, false, true, true},
                      RouteCase{"NotAReplyReachesNobody", Bytes{0xAA, 0x00, 0x01, 0x02, 0x02}, true, true, false,
                                false}),
    [](const ::testing::TestParamInfo<RouteCase>& param) { return std::string(param.param.name); });

TEST(SharedEndpoint, AClaimMovesWithTheUnitAndAClosedChannelHearsNothing)
{
    Lab lab;
    lab.channels[0]->claim(kA);
    // A second claim replaces the first: after it, a reply naming kA reaches no channel.
    lab.channels[0]->claim(kC); // the link has moved on to unit C
    lab.fake->inject(Reply(10, kA));
    EXPECT_TRUE(lab.received[0].empty()) << "a late reply of the unit served before lands nowhere";
    lab.fake->inject(Reply(10, kC));
    EXPECT_EQ(lab.received[0].size(), 1u);

    // After release the channel stays open but no longer hears replies of kC.
    lab.channels[0]->release();
    lab.fake->inject(Reply(10, kC));
    EXPECT_EQ(lab.received[0].size(), 1u);

    lab.channels[1]->claim(kB);
    // Channel 1 is closed after claiming kB, so both the reply of B and its discovery reply miss
    // it even though search is called on it afterwards.
    lab.channels[1]->close();
    lab.channels[0]->search({});
    lab.channels[1]->search({});
    lab.fake->inject(Reply(10, kB));
    lab.fake->inject(Discovery(kB));
    EXPECT_TRUE(lab.received[1].empty());
    // Channel 0 had one datagram, the reply of C from before its release; the discovery reply
    // makes two, while Reply(10, kB) reaches nobody.
    EXPECT_EQ(lab.received[0].size(), 2u) << "the discovery reply still reaches the open channel";
}

TEST(SharedEndpoint, ADiscoveryReplyReachesOnlyTheSearchesThatWantItsUnit)
{
    Lab lab;
    lab.fake->inject(Discovery(kA));
    EXPECT_TRUE(lab.received[0].empty() && lab.received[1].empty()) << "nobody searching";
    EXPECT_EQ(lab.shared->unrouted(), 1u);

    // A non-empty list asks only for the listed units' discovery replies; an empty list asks for
    // every unit.
    lab.channels[0]->search({kA}); // waits for unit A to come back after its restart
    lab.channels[1]->search({});   // lists every unit
    lab.fake->inject(Discovery(kA));
    lab.fake->inject(Discovery(kB));
    EXPECT_EQ(lab.received[0].size(), 1u);
    EXPECT_EQ(lab.received[1].size(), 2u);

    // Channel 0 stays at one while channel 1, still searching for all, counts its third.
    lab.channels[0]->stopSearching();
    lab.fake->inject(Discovery(kA));
    EXPECT_EQ(lab.received[0].size(), 1u);
    EXPECT_EQ(lab.received[1].size(), 3u);
}

TEST(SharedEndpoint, ChannelsSendThroughTheOneEndpointAndBindItOnce)
{
    Lab lab;
    lab.channels[0]->bindInterfaceSockets();
    lab.channels[1]->bindInterfaceSockets();
    lab.channels[0]->bindInterfaceSockets();
    // Three bind calls from two channels reach the fake as one bind.
    EXPECT_EQ(lab.fake->bindCount(), 1) << "a rebind would drop the unicast replies other channels wait for";
    lab.channels[0]->sendToAll(Reply(10, kA));
    lab.channels[1]->sendToAll(Reply(10, kB));
    ASSERT_EQ(lab.fake->sentCount(), 2u);
    EXPECT_EQ(lab.fake->sent()[1], Reply(10, kB));
    lab.channels[0]->closeInterfaceSockets();
    // A channel's closeInterfaceSockets never reaches the fake.
    EXPECT_EQ(lab.fake->closeInterfaceCount(), 0) << "the table belongs to the shared endpoint";
}

} // namespace
} // namespace rv::test
