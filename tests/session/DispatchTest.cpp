// SPDX-License-Identifier: MIT
// The reply dispatch: every routing row of a ParamFrame result, the network-settings and discovery
// replies, and the replies that are ignored.

#include "SessionFixture.h"

#include "protocol/DeviceRecord.h"
#include "protocol/ParamFrame.h"
#include "sim/UnitCodec.h"

#include <atomic>
#include <optional>
#include <string>
#include <tuple>

namespace rv::test {
namespace {

// Builds the done-mask bit of a record index, so the first record of a batch is Bit(0) = 0x1 and
// the thirty-second is Bit(31) = 0x80000000.
constexpr std::uint32_t Bit(unsigned i)
{
    return std::uint32_t{1} << i;
}

// Names the batch kind whose done mask a reply should touch and the one bit it should set there.
struct DoneBit
{
    BatchKind kind;
    std::uint32_t mask;
};

// One routing row: the result code in the reply and everything the session should do with it, with
// an empty optional or nullptr meaning nothing of that sort happens.
struct RouteCase
{
    std::uint8_t code;
    std::optional<ShowCall> show;
    std::atomic<std::uint8_t> Session::*flag; // set to 1 by the reply, or nullptr
    std::optional<DoneBit> done;
    std::string text; // appended to the InfoLog
};

// Holds the first and last code of each batch range, so an off-by-one at either end shows, e.g.
// code 36 is 36 - 5 = 31 past the channel-read base, hence channel page 31 and Bit(31).
const RouteCase kRoutes[] = {
    {1, ShowCall{"base", 0}, &Session::m_bBaseRead, std::nullopt, "读取设备参数成功！\r\n"},
    {2, std::nullopt, nullptr, std::nullopt, "下载设备参数成功！\r\n"},
    {3, ShowCall{"gprs", 0}, &Session::m_bGprsRead, std::nullopt, "读取GPRS无线参数成功！\r\n"},
    {4, std::nullopt, nullptr, std::nullopt, "下载GPRS无线参数成功！\r\n"},
    {5, ShowCall{"channel", 0}, nullptr, DoneBit{BatchKind::ChannelRead, Bit(0)}, ""},
    {36, ShowCall{"channel", 31}, nullptr, DoneBit{BatchKind::ChannelRead, Bit(31)}, ""},
    {37, std::nullopt, nullptr, DoneBit{BatchKind::ChannelWrite, Bit(0)}, ""},
    {68, std::nullopt, nullptr, DoneBit{BatchKind::ChannelWrite, Bit(31)}, ""},
    {69, ShowCall{"relay", 0}, nullptr, DoneBit{BatchKind::RelayRead, Bit(0)}, ""},
    {76, ShowCall{"relay", 7}, nullptr, DoneBit{BatchKind::RelayRead, Bit(7)}, ""},
    {77, std::nullopt, nullptr, DoneBit{BatchKind::RelayWrite, Bit(0)}, ""},
    {84, std::nullopt, nullptr, DoneBit{BatchKind::RelayWrite, Bit(7)}, ""},
    {85, ShowCall{"slot", 0}, nullptr, DoneBit{BatchKind::SlotRead, Bit(0)}, ""},
    {116, ShowCall{"slot", 31}, nullptr, DoneBit{BatchKind::SlotRead, Bit(31)}, ""},
    {117, std::nullopt, nullptr, DoneBit{BatchKind::SlotWrite, Bit(0)}, ""},
    {148, std::nullopt, nullptr, DoneBit{BatchKind::SlotWrite, Bit(31)}, ""},
    {149, std::nullopt, nullptr, std::nullopt, "下载LED屏参数成功！\r\n"},
    {150, ShowCall{"led", 0}, &Session::m_bLedRead, std::nullopt, "读取LED屏参数成功！\r\n"},
    {200, std::nullopt, nullptr, std::nullopt, ""}, // valid frame, code outside the table
};

// Every kind is listed so the test can prove that a reply sets no bit in any kind but its own.
constexpr BatchKind kAllKinds[] = {BatchKind::ChannelRead, BatchKind::ChannelWrite, BatchKind::RelayRead,
                                   BatchKind::RelayWrite,  BatchKind::SlotRead,     BatchKind::SlotWrite};

// Each routing row runs once with host command 10 and once with 11, and both are expected to route
// the same way.
class RoutingTest : public SessionFixture, public ::testing::WithParamInterface<std::tuple<RouteCase, int>>
{
};

TEST_P(RoutingTest, RoutesResultCode)
{
    const auto& [route, hostCommand] = GetParam();
    ParamRecords unitRecords;
    unitRecords.channels[31].alarmDelay = 4321;
    unitRecords.relays[7].duration = 77;
    unitRecords.led.panelWidth = 640;
    // The InfoLog starts non-empty so the test sees the reply's text appended after it rather than
    // replacing it.
    session->infoLog().set("读取参数...\r\n");

    // A page must already show the record when the transfer thread learns that it is done.
    bool doneBeforeShow = false;
    // The hook runs while the dispatch is showing the record; if the done bit were already set at
    // that moment, the transfer thread could move on before the page holds the record.
    view.onShow = [&](const ShowCall&) {
        if (route.done) {
            doneBeforeShow = (session->doneMask(route.done->kind).load() & route.done->mask) != 0;
        }
    };

    receive(ParamReplyDatagram(route.code, unitRecords, kGoodVersion, static_cast<std::uint8_t>(hostCommand)));

    if (route.show) {
        EXPECT_EQ(view.shows, std::vector<ShowCall>{*route.show});
    } else {
        EXPECT_TRUE(view.shows.empty());
    }
    EXPECT_FALSE(doneBeforeShow);
    for (BatchKind kind : kAllKinds) {
        // Only the route's own kind may carry a bit, and only the row's bit; every other kind must
        // stay at 0.
        const std::uint32_t expected = route.done && route.done->kind == kind ? route.done->mask : 0;
        EXPECT_EQ(session->doneMask(kind).load(), expected) << "kind " << static_cast<int>(kind);
    }
    // A single reply sets at most one read flag; the batch-wide flags for channels, relays and
    // slots stay 0 even when a batch record arrives.
    for (auto flag : {&Session::m_bBaseRead, &Session::m_bGprsRead, &Session::m_bLedRead, &Session::m_bChannelRead,
                      &Session::m_bRelayRead, &Session::m_bModbusRead}) {
        EXPECT_EQ(((*session).*flag).load(), flag == route.flag ? 1 : 0);
    }
    const std::string log = "读取参数...\r\n" + route.text;
    EXPECT_EQ(session->infoLog().text(), log);
    // Exactly one refresh, carrying the finished text, so the dispatch does not refresh once per
    // step.
    EXPECT_EQ(view.refreshes, std::vector<std::string>{log}); // one refresh, at the end
    EXPECT_TRUE(view.boxes.empty());
    // Read replies land in the session's records before the page is told.
    EXPECT_EQ(session->records().channels[31].alarmDelay, route.code == 36 ? 4321 : 0);
    // Only code 150 fills the LED record, so a read routed to the wrong record would leave 640
    // where 0 is expected.
    EXPECT_EQ(session->records().led.panelWidth, route.code == 150 ? 640 : 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, RoutingTest,
                         ::testing::Combine(::testing::ValuesIn(kRoutes), ::testing::Values(10, 11)),
                         [](const auto& tpi) {
                             // Gives names such as code36_cmd10 so a failing row is found by its
                             // code and command.
                             return "code" + std::to_string(std::get<0>(tpi.param).code) + "_cmd" +
                                    std::to_string(std::get<1>(tpi.param));
                         });

using DispatchTest = SessionFixture;

TEST_F(DispatchTest, IgnoredRepliesStillRefreshExceptEmptyCarrier)
{
    session->infoLog().set("x\r\n");
    const Bytes valid = ParamReplyDatagram(1, ParamRecords{});

    // Zeroing bytes 1 and 2 gives the datagram this test calls an empty carrier, the one ignored
    // reply that must not even refresh.
    Bytes emptyCarrier = valid;
    emptyCarrier[1] = 0;
    emptyCarrier[2] = 0;
    receive(emptyCarrier);
    EXPECT_TRUE(view.refreshes.empty());
    EXPECT_EQ(session->m_bBaseRead.load(), 0);

    Bytes badCheck = valid;
    badCheck[badCheck.size() - 2] ^= 0x01; // the ParamFrame's check, just before the host sum
    const struct
    {
        const char* what;
        Bytes datagram;
    } ignored[] = {
        {"our own request", {0xAA, 0x00, 0x01, 0x02, 0x02}},
        {"write-net echo", sim::BuildHostReply(4, kUnitMac, {})},
        {"mac-write echo", sim::BuildHostReply(15, kUnitMac, {})},
        {"bad ParamFrame check", badCheck},
    };
    // The view is reset for each datagram, so exactly one refresh with the unchanged text proves
    // the reply was taken in, refreshed and otherwise left alone.
    for (const auto& c : ignored) {
        view.reset();
        receive(c.datagram);
        EXPECT_EQ(view.refreshes, std::vector<std::string>{"x\r\n"}) << c.what;
        EXPECT_TRUE(view.shows.empty()) << c.what;
        EXPECT_TRUE(view.boxes.empty()) << c.what;
    }
    // None of the ignored replies may select a unit or count as a base read.
    EXPECT_EQ(session->m_bUnitSelected.load(), 0);
    EXPECT_EQ(session->m_bBaseRead.load(), 0);
}

TEST_F(DispatchTest, NetworkSettingsReplySelectsUnitWithoutDoubleClick)
{
    session->infoLog().set("搜索...\r\n");
    // Filling the payload with 1, 2, 3 and so on gives every byte a distinct value, so the encode
    // round trip below catches any shifted, dropped or swapped byte.
    Bytes payload(NetRecord::kSize);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<std::uint8_t>(i + 1);
    }
    receive(sim::BuildHostReply(3, kUnitMac, payload));

    EXPECT_EQ(session->m_bUnitSelected.load(), 1);
    EXPECT_EQ(view.shows, (std::vector<ShowCall>{{"net", 0}}));
    EXPECT_EQ(view.lastNet, session->netRecord());
    Bytes encoded;
    ByteWriter writer(encoded);
    session->netRecord().encode(writer);
    EXPECT_EQ(encoded, payload);
    EXPECT_EQ(view.refreshes, std::vector<std::string>{"搜索...\r\n读取网络参数成功！\r\n"});

    // A shorter reply reads its missing bytes as zero, never as the previous reply's.
    Bytes shortReply = sim::BuildHostReply(3, kUnitMac, payload);
    // Cuts the reply to only 7 payload bytes after the host header.
    shortReply.resize(kHostPayloadOffset + 7);
    receive(shortReply);
    // The buffer is emptied so the comparison sees only the second record's bytes.
    encoded.clear();
    session->netRecord().encode(writer);
    Bytes expected(NetRecord::kSize, 0);
    // The 7 bytes that came in are kept and every byte after them must be zero.
    std::copy_n(payload.begin(), 7, expected.begin());
    EXPECT_EQ(encoded, expected);
}

TEST_F(DispatchTest, DiscoveryReplyAddsRowOnTop)
{
    DeviceRecord first;
    first.ip = 0xC0A80009; // 192.168.0.9
    first.mac = kUnitMac;
    first.firmware = 302;
    first.name = "unit-a";
    DeviceRecord second = first;
    // The second unit differs only in its last MAC byte, 0x70, so the two rows can be told apart.
    second.mac[5] = 0x70;

    receive(sim::EncodeDiscoveryReply(first));
    receive(sim::EncodeDiscoveryReply(second));

    // The newest reply is inserted at index 0, so the second unit's row comes first and the first
    // unit's fields move to index 1.
    ASSERT_EQ(view.deviceRows.size(), 2U);
    EXPECT_EQ(view.deviceRows[0].macText(), "1A2B3C4D5E70");
    EXPECT_EQ(view.deviceRows[1].ipText(), "192.168.0.9");
    EXPECT_EQ(view.deviceRows[1].firmwareText(), "302");
    EXPECT_EQ(view.deviceRows[1].name, "unit-a");
    // Each discovery reply appends its own line, so two replies give the line twice.
    EXPECT_EQ(view.refreshes.back(), "搜索到设备\r\n搜索到设备\r\n");
}

TEST_F(DispatchTest, VersionGateStopsAllBatchesWithItsBox)
{
    // All six kinds are armed so the refused reply can be seen to clear every pending mask, not
    // just one.
    for (BatchKind kind : kAllKinds) {
        ASSERT_TRUE(session->armBatch(kind));
    }
    // A base-read reply with version 702 is refused: no flag is set and no page is shown, but one
    // warning box appears and the log is still refreshed.
    receive(ParamReplyDatagram(kBaseRead, ParamRecords{}, 702));

    for (BatchKind kind : kAllKinds) {
        EXPECT_EQ(session->pendingMask(kind).load(), 0U);
    }
    EXPECT_EQ(view.boxes, (std::vector<MessageBoxCall>{{"此版本设备不能使用该软件,请使用其他版本软件", "警告",
                                                        MessageIcon::Question, MessageOwner::MainWindow}}));
    EXPECT_EQ(session->m_bBaseRead.load(), 0);
    EXPECT_TRUE(view.shows.empty());
    EXPECT_FALSE(view.refreshes.empty());
    // Every refused reply shows its own box.
    receive(ParamReplyDatagram(kChannelReadBase, ParamRecords{}, 1100));
    EXPECT_EQ(view.boxes.size(), 2U);
}

} // namespace
} // namespace rv::test

namespace rv::test {
namespace {

// One session serving many units in turn: with the filter on, a late reply of the previous unit
// (its MAC in bytes 4-9) changes nothing of the unit now selected; replies of the selected unit,
// replies that leave the MAC zero, and every discovery reply still count. Without it the dispatch
// takes every reply, whichever unit sent it.
class ReplyFilterTest : public SessionFixture, public ::testing::WithParamInterface<bool>
{
protected:
    // The parameter switches the filter, so the same test body runs with the filter on and off.
    ReplyFilterTest() : SessionFixture(SessionOptions{.onlySelectedUnitReplies = GetParam()}) {}
};

TEST_P(ReplyFilterTest, LateRepliesOfAnotherUnitAreDroppedOnlyWithTheFilter)
{
    const bool filtered = GetParam();
    constexpr MacAddress kPrevious{0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x01};
    selectUnit(); // kUnitMac
    ParamRecords previous;
    previous.base.heartbeatInterval = 77;
    // Wraps a base-read reply with version 800 into host command 10 from the given MAC; the lambda
    // reads previous by reference, so later changes to its heartbeat go into later replies.
    const auto baseReply = [&previous](const MacAddress& mac) {
        return sim::BuildHostReply(10, mac,
                                   sim::BuildParamReply(kBaseRead, EncodeParamPayload(kBaseRead, previous), 800));
    };

    // Sends both a base read and a network-settings reply from the other unit; with the filter on,
    // neither may change a flag, a record or even refresh the view.
    receive(baseReply(kPrevious));
    receive(sim::BuildHostReply(3, kPrevious, Bytes(NetRecord::kSize, 0x42)));
    EXPECT_EQ(session->m_bBaseRead.load(), filtered ? 0 : 1);
    EXPECT_EQ(session->records().base.heartbeatInterval, filtered ? 0 : 77);
    EXPECT_EQ(session->netRecord().staticIp, filtered ? 0u : 0x42424242u);
    EXPECT_EQ(view.refreshes.empty(), filtered);

    DeviceRecord other;
    other.mac = kPrevious;
    receive(sim::EncodeDiscoveryReply(other));
    // A discovery reply adds its row whether or not the filter is on.
    EXPECT_EQ(view.deviceRows.size(), 1u);

    // The selected unit's MAC and an all-zero MAC must both be taken; mac[0] + 1 gives each pass
    // its own heartbeat value, 1 for the zero MAC.
    for (const MacAddress& mac : {kUnitMac, MacAddress{}}) {
        // The flag is cleared first so each pass proves that its own reply set it.
        session->m_bBaseRead = 0;
        previous.base.heartbeatInterval = static_cast<std::uint16_t>(mac[0] + 1);
        receive(baseReply(mac));
        EXPECT_EQ(session->m_bBaseRead.load(), 1);
        EXPECT_EQ(session->records().base.heartbeatInterval, mac[0] + 1);
    }
}

// Runs the filter test twice, with false and with true.
INSTANTIATE_TEST_SUITE_P(FilterOnAndOff, ReplyFilterTest, ::testing::Bool());

} // namespace
} // namespace rv::test
