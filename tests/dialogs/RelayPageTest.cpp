// SPDX-License-Identifier: MIT
// The relay page: its controls, the two gates, the relay on show kept in the table while the user
// moves between relays, what a store makes of the fields, and the read and write batches through
// the progress box against a fake unit with short poll intervals.
#include "DialogFixture.h"
#include "support/FakeUnit.h"
#include "support/GoldenRequest.h"
#include "support/PageLabels.h"

#include "pages/RelayParamPage.h"
#include "protocol/ParamFrame.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace rv::test {
namespace {

using namespace std::chrono_literals;
using Relay = CRelayParamPage;

constexpr int kRelayTab = 5;

// A relay's 5 bytes as the unit reads and writes them: mode, interval and duration low byte first.
Bytes RelayPayload(std::uint8_t mode, std::uint16_t interval, std::uint16_t duration)
{
    return PayloadBytes(RelayRecord::kPayloadSize).u8(2, mode).u16(3, interval).u16(5, duration).bytes();
}

class RelayPageBase : public DialogTest
{
protected:
    using DialogTest::DialogTest;
    ~RelayPageBase() override
    {
        // The transfer thread may still be sending to the unit: the window goes first.
        dlg.reset();
    }

    // The page's logic, and its dialog as the user sees it.
    Relay& relay() { return static_cast<Relay&>(*dlg->page(kRelayTab)); }
    RecordedDialog& relayDialog() { return page(kRelayTab); }
    RecordedControl* relayCombo() { return relayDialog().combo(Relay::IDC_RELAY); }
    RecordedControl* modeCombo() { return relayDialog().combo(Relay::IDC_MODE); }
    RecordedControl* interval() { return relayDialog().edit(Relay::IDC_START_INTERVAL); }
    RecordedControl* duration() { return relayDialog().edit(Relay::IDC_DURATION); }
    RelayTable& table() { return dlg->session().records().relays; }

    // A unit has answered the network-settings request: the read button works.
    void selectUnit()
    {
        deliverDevice(0x0A4D0002, kUnitMac, 1, "u");
        doubleClickUnit(kUnitMac);
        dlg->session().m_bUnitSelected = 1;
        endpoint->clearSent();
    }
    void answerFromUnit()
    {
        endpoint->setResponder([this](const Bytes& sent) { return unit.answer(sent); });
    }
    // The unit's read reply for relay n (1 to 8).
    void deliverRelay(int n, const Bytes& payload)
    {
        deliver(sim::BuildHostReply(
            10, kUnitMac, sim::BuildParamReply(static_cast<std::uint8_t>(kRelayReadBase + n - 1), payload, 1000)));
    }
    // As the user picks relay n (1 to 8) from 1083's list.
    void chooseRelay(int n)
    {
        ASSERT_TRUE(relayCombo()->setCurrentIndex(n - 1));
        ASSERT_EQ(relayCombo()->currentIndex(), n - 1);
    }
    // The progress box is replaced by a counter: the batch runs with no box to close.
    int countProgressBoxes()
    {
        relay().setProgressBox([this] { ++boxesOpened; });
        return boxesOpened;
    }
    // Clicks a batch button and closes the progress box once it shows last.
    void runBatch(int button, const char* last) { ASSERT_EQ(DialogTest::runBatch(relayDialog().button(button)), last); }
    std::size_t sends(std::uint8_t code)
    {
        const std::vector<std::uint8_t> codes = endpoint->paramCodesSent();
        return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
    }

    FakeUnit unit;
    int boxesOpened = 0;
};

using RelayPageTest = RelayPageBase;

// 100 µs polls: a relay attempt waits 801 × 10 × 100 µs = 0.8 s, ample for a reply that is
// answered at once even on a busy machine, short enough for four unanswered sends.
class RelayBatchTest : public RelayPageBase
{
protected:
    RelayBatchTest() : RelayPageBase(SessionOptions{100us}) {}
};

TEST_F(RelayPageTest, StartsWithEightRelaysNoneSelectedAndLabelsNamingTheirControls)
{
    RecordedControl* relays = relayCombo();
    ASSERT_EQ(relays->count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(relays->itemText(i), "继电器" + std::to_string(i + 1));
    }
    EXPECT_EQ(relays->currentIndex(), -1);
    EXPECT_TRUE(relays->isEditable());
    EXPECT_EQ(relays->currentText(), "");
    ASSERT_EQ(modeCombo()->count(), 3);
    EXPECT_EQ(modeCombo()->itemText(0), "远程控制");
    EXPECT_EQ(modeCombo()->itemText(1), "自动控制");
    EXPECT_EQ(modeCombo()->itemText(2), "定时控制");
    EXPECT_EQ(modeCombo()->currentIndex(), -1);
    EXPECT_FALSE(modeCombo()->isEditable());
    EXPECT_EQ(interval()->text(), "");
    EXPECT_EQ(duration()->text(), "");
    EXPECT_EQ(relayDialog().button(Relay::IDC_READ_RELAYS)->text(), "读取参数");
    EXPECT_EQ(relayDialog().button(Relay::IDC_WRITE_RELAYS)->text(), "下载参数");

    // Each label names its control. (That the real widgets carry these buddies, and that the page
    // fits the tab pane, is checked in RelayPageQtTest.)
    const auto buddyOf = [this](const char* text) {
        for (const res::Control& c : relayDialog().dialogTemplate().controls) {
            if (c.kind == res::Kind::Label && std::string_view(c.text) == text) {
                return c.buddy;
            }
        }
        return res::kNoId;
    };
    for (const auto& [text, id] : RelayPageLabels()) {
        EXPECT_EQ(buddyOf(text), id) << text;
    }
}

TEST_F(RelayPageTest, ReadWithoutUnitAndWriteBeforeAReadAreRefused)
{
    countProgressBoxes();
    std::string log = infoLog();
    relayDialog().button(Relay::IDC_READ_RELAYS)->click();
    relayDialog().button(Relay::IDC_WRITE_RELAYS)->click();
    EXPECT_EQ(infoLog(), log);
    // A selected unit opens the read only: the write still wants a complete relay read.
    selectUnit();
    log = infoLog();
    relayDialog().button(Relay::IDC_WRITE_RELAYS)->click();
    EXPECT_EQ(infoLog(), log);

    ASSERT_EQ(boxes().size(), 3u);
    EXPECT_EQ(boxes()[0].text, "请先搜索到设备,双击选中,再读取参数");
    EXPECT_EQ(boxes()[1].text, "请先读取继电器参数，再配置!");
    EXPECT_EQ(boxes()[2].text, "请先读取继电器参数，再配置!");
    for (const RecordedBox& b : boxes()) {
        EXPECT_EQ(b.caption, "警告");
        EXPECT_EQ(b.icon, MessageIcon::Warning);
        EXPECT_EQ(b.owner, MessageOwner::RelayPage);
    }
    EXPECT_EQ(boxesOpened, 0);
    EXPECT_EQ(dlg->session().m_dwRelayReadPending.load(), 0u);
    EXPECT_EQ(dlg->session().m_dwRelayWritePending.load(), 0u);
    EXPECT_EQ(endpoint->sentCount(), 0u);
}

TEST_F(RelayPageTest, ReplyShowsItsRelayAndAModeOutsideTheListShowsNone)
{
    selectUnit();
    struct Case
    {
        int relay;
        Bytes payload;
        int modeIndex;
        const char* interval;
        const char* duration;
    };
    const Case cases[] = {
        {3, RelayPayload(0, 0, 0), 0, "0", "0"},     {8, RelayPayload(2, 0xFFFF, 0x0102), 2, "65535", "258"},
        {1, RelayPayload(1, 60, 30), 1, "60", "30"}, {4, RelayPayload(3, 5, 6), -1, "5", "6"},
        {5, RelayPayload(0xFF, 7, 8), -1, "7", "8"},
    };
    for (const Case& c : cases) {
        deliverRelay(c.relay, c.payload);
        EXPECT_EQ(relayCombo()->currentIndex(), c.relay - 1) << c.relay;
        EXPECT_EQ(relayCombo()->currentText(), "继电器" + std::to_string(c.relay));
        EXPECT_EQ(modeCombo()->currentIndex(), c.modeIndex) << c.relay;
        EXPECT_EQ(interval()->text(), c.interval) << c.relay;
        EXPECT_EQ(duration()->text(), c.duration) << c.relay;
    }
    EXPECT_EQ(table()[3], (RelayRecord{3, 5, 6}));
    EXPECT_EQ(endpoint->sentCount(), 0u);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RelayPageTest, EditsStayWithTheirRelayAcrossSwitchesAndNothingIsSent)
{
    table() = DistinctRelays();
    // From no selection: nothing is stored, relay 2 comes out of the table.
    interval()->setText("999");
    chooseRelay(2);
    EXPECT_EQ(table(), DistinctRelays());
    EXPECT_EQ(modeCombo()->currentIndex(), 1);
    EXPECT_EQ(interval()->text(), "101");
    EXPECT_EQ(duration()->text(), "1007");

    duration()->setText("4321");
    ASSERT_TRUE(modeCombo()->setCurrentIndex(2));
    chooseRelay(5);
    EXPECT_EQ(interval()->text(), "104");
    EXPECT_EQ(duration()->text(), "1028");
    interval()->setText("7");
    chooseRelay(2);
    EXPECT_EQ(modeCombo()->currentIndex(), 2);
    EXPECT_EQ(interval()->text(), "101");
    EXPECT_EQ(duration()->text(), "4321");
    chooseRelay(5);
    EXPECT_EQ(interval()->text(), "7");

    RelayTable expected = DistinctRelays();
    expected[1] = RelayRecord{2, 101, 4321};
    expected[4].startInterval = 7;
    EXPECT_EQ(table(), expected);
    EXPECT_EQ(endpoint->sentCount(), 0u);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RelayPageTest, TypingOverTheRelayNameStoresNothingButTheRelayOnShow)
{
    table() = DistinctRelays();
    chooseRelay(1);
    duration()->setText("55");
    // The user types another relay's name over relay 1's, then picks relay 3: relay 1's values
    // never land in relay 6, and relay 1 keeps its record too. A name of no relay stores nothing.
    // (The real widget, its input method and its keys: RelayPageQtTest.)
    ASSERT_TRUE(relayCombo()->setText("继电器6"));
    EXPECT_EQ(relayCombo()->currentText(), "继电器6");
    EXPECT_EQ(relayCombo()->currentIndex(), -1);
    chooseRelay(3);
    EXPECT_EQ(table()[5], DistinctRelays()[5]);
    EXPECT_EQ(table()[0], DistinctRelays()[0]);

    duration()->setText("66");
    // An "x" typed at the end of the field.
    ASSERT_TRUE(relayCombo()->setText(relayCombo()->text() + "x"));
    EXPECT_EQ(relayCombo()->currentText(), "继电器3x");
    EXPECT_EQ(relayCombo()->currentIndex(), -1);
    chooseRelay(4);
    EXPECT_EQ(table()[2], DistinctRelays()[2]);
}

TEST_F(RelayPageTest, NumbersAreReadLenientlyAndCutToSixteenBits)
{
    struct Case
    {
        const char* text;
        std::uint16_t value;
    };
    for (const Case& c : {Case{"65535", 65535},
                          {"65536", 0},
                          {"65537", 1},
                          {"70000", 4464},
                          {"-1", 65535},
                          {" 42min", 42},
                          {"abc", 0},
                          {"", 0}}) {
        chooseRelay(7);
        interval()->setText(c.text);
        duration()->setText(c.text);
        chooseRelay(6);
        EXPECT_EQ(table()[6].startInterval, c.value) << c.text;
        EXPECT_EQ(table()[6].duration, c.value) << c.text;
    }
}

TEST_F(RelayPageTest, ClicksWhileTheirBatchRunsStartNoSecondOne)
{
    // No unit answers, and one relay attempt lasts 8 s: both batches are still on relay 1.
    countProgressBoxes();
    selectUnit();
    relayDialog().button(Relay::IDC_READ_RELAYS)->click();
    ASSERT_EQ(boxesOpened, 1);
    deliverRelay(5, RelayPayload(1, 2, 3)); // a done bit that arming again would clear
    relayDialog().button(Relay::IDC_READ_RELAYS)->click();
    EXPECT_EQ(boxesOpened, 1);
    EXPECT_EQ(dlg->session().m_dwRelayReadDone.load(), 0x10u);
    EXPECT_TRUE(boxes().empty());

    // The write: the second click only stores the relay on show.
    dlg->session().m_bRelayRead = 1;
    relayDialog().button(Relay::IDC_WRITE_RELAYS)->click();
    ASSERT_EQ(boxesOpened, 2);
    deliver(sim::BuildHostReply(10, kUnitMac, sim::BuildParamReply(kRelayWriteBase + 4, {}, 1000)));
    duration()->setText("9");
    relayDialog().button(Relay::IDC_WRITE_RELAYS)->click();
    EXPECT_EQ(boxesOpened, 2);
    EXPECT_EQ(dlg->session().m_dwRelayWriteDone.load(), 0x10u);
    EXPECT_EQ(table()[4], (RelayRecord{1, 2, 9}));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RelayBatchTest, CompleteReadShowsRelayEightAndOpensTheWrite)
{
    unit.setRecords([] {
        ParamRecords r;
        r.relays = DistinctRelays();
        return r;
    }());
    answerFromUnit();
    selectUnit();
    front.chooseTab(kRelayTab);
    runBatch(Relay::IDC_READ_RELAYS, "---继电器参数读取成功!---");

    std::vector<std::uint8_t> expected(kRelayCount);
    for (std::size_t i = 0; i < kRelayCount; ++i) {
        expected[i] = static_cast<std::uint8_t>(kRelayReadBase + i);
    }
    EXPECT_EQ(endpoint->paramCodesSent(), expected);
    EXPECT_EQ(table(), DistinctRelays());
    EXPECT_EQ(relayCombo()->currentText(), "继电器8");
    EXPECT_EQ(modeCombo()->currentText(), "自动控制");
    EXPECT_EQ(interval()->text(), "107");
    EXPECT_EQ(duration()->text(), "1049");
    EXPECT_EQ(dlg->session().m_bRelayRead.load(), 1);
    EXPECT_EQ(infoLog(), "");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RelayBatchTest, SilentRelayIsSentFourTimesThenGivenUpWithItsLogLine)
{
    unit.silence(kRelayReadBase + 2); // relay 3
    answerFromUnit();
    selectUnit();
    runBatch(Relay::IDC_READ_RELAYS, "继电器参数读取失败......");

    EXPECT_EQ(sends(kRelayReadBase + 2), 4u);
    for (std::uint8_t code : {69, 70, 72, 73, 74, 75, 76}) {
        EXPECT_EQ(sends(code), 1u) << int(code);
    }
    EXPECT_EQ(infoLog(), "读取继电器3参数失败\r\n");
    EXPECT_EQ(front.infoText(), "读取继电器3参数失败\r\n");
    EXPECT_EQ(dlg->session().m_dwRelayReadDone.load(), 0xFBu);
    EXPECT_EQ(dlg->session().m_bRelayRead.load(), 0);
    EXPECT_EQ(relayCombo()->currentText(), "继电器8");
    EXPECT_TRUE(boxes().empty());

    // The write stays locked: the set was never read whole.
    countProgressBoxes();
    relayDialog().button(Relay::IDC_WRITE_RELAYS)->click();
    EXPECT_EQ(boxesOpened, 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "请先读取继电器参数，再配置!");
}

TEST_F(RelayBatchTest, ModeOutsideTheListIsWrittenBackUnchangedInTheRelaysFrame)
{
    ParamRecords records;
    records.relays = DistinctRelays();
    records.relays[3] = RelayRecord{3, 0x1234, 0xABCD};
    unit.setRecords(records);
    answerFromUnit();
    selectUnit();
    runBatch(Relay::IDC_READ_RELAYS, "---继电器参数读取成功!---");

    chooseRelay(4);
    EXPECT_EQ(modeCombo()->currentIndex(), -1);
    endpoint->clearSent();
    runBatch(Relay::IDC_WRITE_RELAYS, "---继电器参数写入成功!---");

    EXPECT_EQ(table()[3].mode, 3);
    const std::vector<Bytes> sent = endpoint->sent();
    ASSERT_EQ(sent.size(), kRelayCount);
    // Relay 4's write, sub-command 80 (0x50): AA, N = 16, command 10, the MAC, then the ParamFrame
    // 7E 50, mode 03 as the unit sent it (the page shows no selection and the user left it so),
    // interval 0x1234 and duration 0xABCD low byte first, its CRC-16/MODBUS 0x4D76 low byte first,
    // and the sum of bytes 3 to 18.
    const Bytes golden{0xAA, 0x00, 0x10, 0x0A, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F,
                       0x7E, 0x50, 0x03, 0x34, 0x12, 0xCD, 0xAB, 0x76, 0x4D, 0xF7};
    EXPECT_EQ(sent[3], golden);
    EXPECT_EQ(unit.records().relays, records.relays);
}

TEST_F(RelayBatchTest, WriteGoesOnAfterTheBoxIsClosedAndItsTextsAreDropped)
{
    answerFromUnit();
    selectUnit();
    runBatch(Relay::IDC_READ_RELAYS, "---继电器参数读取成功!---");
    chooseRelay(2);
    duration()->setText("77");
    chooseRelay(6);
    interval()->setText("600");
    // Relay 1 answers only its second send: the batch is surely running when the box closes.
    unit.silenceFor(kRelayWriteBase, 1);
    endpoint->clearSent();

    front.closeProgressAtOnce = true;
    relayDialog().button(Relay::IDC_WRITE_RELAYS)->click();
    front.closeProgressAtOnce = false;
    // What the box showed as the user closed it.
    const std::string textAtClose = front.progressText();
    const std::size_t textsAtClose = front.progressTexts.size();
    EXPECT_FALSE(front.progressOpen());
    Session& session = dlg->session();
    ASSERT_TRUE(front.pumpUntil([&] { return session.m_dwRelayWritePending == 0; }));
    // A read armed now runs behind everything the write batch still had to say, its summary
    // included: once the read is done, those texts have reached the closed box.
    ASSERT_TRUE(session.armBatch(BatchKind::RelayRead));
    ASSERT_TRUE(front.pumpUntil([&] { return session.m_dwRelayReadDone == 0xFF; }));

    EXPECT_EQ(front.progressText(), textAtClose);
    EXPECT_EQ(front.progressTexts.size(), textsAtClose);
    EXPECT_EQ(session.m_dwRelayWriteDone.load(), 0xFFu);
    EXPECT_EQ(sends(kRelayWriteBase), 2u);
    for (std::uint8_t code = kRelayWriteBase + 1; code < kRelayWriteBase + kRelayCount; ++code) {
        EXPECT_EQ(sends(code), 1u) << int(code);
    }
    RelayTable expected{};
    expected[1].duration = 77;
    expected[5].startInterval = 600;
    EXPECT_EQ(unit.records().relays, expected);
    EXPECT_TRUE(boxes().empty());
}

} // namespace
} // namespace rv::test
