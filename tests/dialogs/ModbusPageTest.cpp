// SPDX-License-Identifier: MIT
// The ModBus slot page: its controls at start-up, the two gates, replies shown, the fields kept
// per slot while the user moves between slots, and the read and write batches through the
// progress box against a fake unit with short poll intervals. The write request is pinned byte
// for byte against a frame put together here by hand. Which label names which control, and the
// page's place in the tab pane, are the Qt window's (tests/gui/ModbusPageLayoutTest.cpp).
#include "DialogFixture.h"
#include "support/FakeUnit.h"
#include "support/GoldenRequest.h"

#include "pages/ModbusParamPage.h"

#include <numeric>

namespace rv::test {
namespace {

using namespace std::chrono_literals;
using Page = CModbusParamPage;

constexpr int kModbusTab = 4;
constexpr std::uint8_t kSlotRead = 85;
constexpr std::uint8_t kSlotWrite = 117;

SessionOptions ShortPolls()
{
    // A slot waits ten intervals a poll: one attempt lasts 801 x 0.5 ms.
    SessionOptions options;
    options.pollInterval = 50us;
    return options;
}

std::vector<std::uint8_t> Codes(std::uint8_t first)
{
    std::vector<std::uint8_t> codes(kModbusSlotCount);
    std::iota(codes.begin(), codes.end(), first);
    return codes;
}

// Slot n of the fake unit: every field different from its neighbours' and from the others'.
ModbusSlotRecord UnitSlot(std::size_t n)
{
    return {static_cast<std::uint8_t>(100 + n), static_cast<std::uint8_t>(n % 2), static_cast<std::uint8_t>(n % 6),
            static_cast<std::uint16_t>(1000 + n), static_cast<std::uint16_t>(n * 3)};
}

class ModbusPageTest : public DialogTest
{
protected:
    ModbusPageTest() : DialogTest(ShortPolls())
    {
        // The unit is shared with the responder, which the transfer thread may still call while
        // the window goes.
        endpoint->setResponder([unit = unit](const Bytes& sent) { return unit->answer(sent); });
        ParamRecords records;
        for (std::size_t n = 1; n <= kModbusSlotCount; ++n) {
            records.modbusSlots[n - 1] = UnitSlot(n);
        }
        unit->setRecords(records);
        front.chooseTab(kModbusTab);
    }

    RecordedDialog& page() { return DialogTest::page(kModbusTab); }
    RecordedControl* slotCombo() { return page().combo(Page::IDC_SLOT); }
    RecordedControl* typeCombo() { return page().combo(Page::IDC_DEVICE_TYPE); }
    RecordedControl* field(int id) { return page().edit(id); }
    RecordedControl* enabledBox() { return page().checkBox(Page::IDC_SLOT_ENABLED); }
    ModbusSlotRecord& slot(std::size_t n) { return dlg->session().records().modbusSlots.at(n - 1); }

    void selectUnit()
    {
        deliverDevice(0x0A4D0002, kUnitMac, 1, "u");
        front.doubleClickRow(0);
        dlg->session().m_bUnitSelected = 1; // as the network-settings reply would
        endpoint->clearSent();
    }
    // The unit's reply to the read of slot n, carrying record.
    void deliverSlot(std::size_t n, const ModbusSlotRecord& record)
    {
        ParamRecords records;
        records.modbusSlots[n - 1] = record;
        deliver(ParamReplyDatagram(static_cast<std::uint8_t>(kSlotRead + n - 1), records));
    }
    void choose(std::size_t n)
    {
        slotCombo()->setCurrentIndex(static_cast<int>(n - 1));
        ASSERT_EQ(slotCombo()->currentIndex(), static_cast<int>(n - 1));
    }
    // Text typed over the combo's field (Chinese as the input method commits it).
    void typeIntoSlotField(const std::string& text) { slotCombo()->setText(text); }
    void fill(const char* address, const char* start, const char* count)
    {
        field(Page::IDC_SLAVE_ADDRESS)->setText(address);
        field(Page::IDC_REGISTER_START)->setText(start);
        field(Page::IDC_REGISTER_COUNT)->setText(count);
    }
    void expectShown(const ModbusSlotRecord& r, const char* where)
    {
        EXPECT_EQ(field(Page::IDC_SLAVE_ADDRESS)->text(), std::to_string(r.slaveAddress)) << where;
        EXPECT_EQ(enabledBox()->isChecked(), r.enabled != 0) << where;
        EXPECT_EQ(typeCombo()->currentIndex(), r.deviceType < 6 ? r.deviceType : -1) << where;
        EXPECT_EQ(field(Page::IDC_REGISTER_START)->text(), std::to_string(r.registerStart)) << where;
        EXPECT_EQ(field(Page::IDC_REGISTER_COUNT)->text(), std::to_string(r.registerCount)) << where;
    }
    std::string runBatch(int buttonId) { return DialogTest::runBatch(page().button(buttonId)); }
    // The progress box, counted; as it first opens (the batch still pending, since no reply has
    // been dispatched yet) the button is pressed again, after edit. Returns the count.
    const int& pressAgainAsTheBoxOpens(int buttonId, BatchKind kind, const std::function<void()>& edit = {})
    {
        dlg->page(kModbusTab)->setProgressBox([this, buttonId, kind, edit] {
            if (++m_opened == 1) {
                EXPECT_NE(dlg->session().pendingMask(kind).load(), 0u);
                if (edit) {
                    edit();
                }
                page().button(buttonId)->click();
            }
            front.DoModalProgress();
        });
        return m_opened;
    }

    std::shared_ptr<FakeUnit> unit = std::make_shared<FakeUnit>();

private:
    int m_opened = 0;
};

TEST_F(ModbusPageTest, StartsEmptyWithItsListsFilled)
{
    RecordedControl* slots = slotCombo();
    ASSERT_EQ(slots->count(), 32);
    for (int n = 1; n <= 32; ++n) {
        EXPECT_EQ(slots->itemText(n - 1), "槽位" + std::to_string(n));
    }
    EXPECT_TRUE(slots->isEditable());
    EXPECT_EQ(slots->currentIndex(), -1);
    EXPECT_EQ(slots->currentText(), "");
    EXPECT_FALSE(typeCombo()->isEditable());
    EXPECT_EQ(typeCombo()->currentIndex(), -1);
    const std::vector<std::string> types{"温湿度变送器", "K40控制器",    "空调控制器",
                                         "20WLux光照",   "通用采集设备", "通用控制器"};
    ASSERT_EQ(typeCombo()->count(), static_cast<int>(types.size()));
    for (std::size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(typeCombo()->itemText(static_cast<int>(i)), types[i]);
    }
    for (int id : {Page::IDC_SLAVE_ADDRESS, Page::IDC_REGISTER_START, Page::IDC_REGISTER_COUNT}) {
        EXPECT_EQ(field(id)->text(), "") << id;
    }
    EXPECT_FALSE(enabledBox()->isChecked());
    EXPECT_EQ(enabledBox()->text(), "启用");
    EXPECT_EQ(page().button(Page::IDC_READ_SLOTS)->text(), "读取ModBus参数");
    EXPECT_EQ(page().button(Page::IDC_WRITE_SLOTS)->text(), "写入ModBus参数");
}

TEST_F(ModbusPageTest, ReadAndWriteAreRefusedUntilTheirPreconditionsHold)
{
    int opened = 0;
    dlg->page(kModbusTab)->setProgressBox([&opened] { ++opened; });
    page().button(Page::IDC_READ_SLOTS)->click();  // no unit selected
    page().button(Page::IDC_WRITE_SLOTS)->click(); // nothing read
    selectUnit();
    page().button(Page::IDC_WRITE_SLOTS)->click(); // a unit, but still nothing read

    EXPECT_EQ(endpoint->sentCount(), 0u);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(dlg->session().m_dwModbusReadPending.load(), 0u);
    EXPECT_EQ(dlg->session().m_dwModbusWritePending.load(), 0u);
    ASSERT_EQ(boxes().size(), 3u);
    EXPECT_EQ(boxes()[0].text, "请先搜索到设备,双击选中,再读取参数");
    EXPECT_EQ(boxes()[1].text, "请先读取ModBus参数，再配置!");
    EXPECT_EQ(boxes()[2].text, "请先读取ModBus参数，再配置!");
    for (const RecordedBox& box : boxes()) {
        EXPECT_EQ(box.caption, "警告");
        EXPECT_EQ(box.icon, MessageIcon::Warning);
        EXPECT_EQ(box.owner, MessageOwner::ModbusPage);
    }
}

TEST_F(ModbusPageTest, ReplySelectsItsSlotWithoutStoringTheOneOnShow)
{
    selectUnit();
    deliverSlot(2, {7, 1, 2, 40, 8});
    EXPECT_EQ(slotCombo()->currentText(), "槽位2");
    expectShown({7, 1, 2, 40, 8}, "slot 2");
    field(Page::IDC_SLAVE_ADDRESS)->setText("99");

    // The reply of slot 7 takes the page without putting the edited slot 2 back.
    deliverSlot(7, {255, 0, 5, 65535, 0});
    EXPECT_EQ(slotCombo()->currentIndex(), 6);
    EXPECT_EQ(slotCombo()->currentText(), "槽位7");
    expectShown({255, 0, 5, 65535, 0}, "slot 7");
    EXPECT_EQ(slot(2).slaveAddress, 7);
    EXPECT_EQ(dlg->session().m_dwModbusReadDone.load(), (1u << 1) | (1u << 6));

    // Device types beyond the six leave the list without a selection, and are kept as they came.
    struct Case
    {
        std::uint8_t type;
        int index;
        std::uint8_t stored;
    };
    for (const Case& c : {Case{0, 0, 0}, {5, 5, 5}, {6, -1, 6}, {9, -1, 9}, {0xFF, -1, 0xFF}}) {
        deliverSlot(6, {1, 1, c.type, 2, 3});
        EXPECT_EQ(typeCombo()->currentIndex(), c.index) << int{c.type};
        choose(5);
        EXPECT_EQ(slot(6).deviceType, c.stored) << int{c.type};
    }
    EXPECT_EQ(endpoint->sentCount(), 0u);
}

TEST_F(ModbusPageTest, EditsStayWithTheirSlotWhileTheUserMovesBetweenSlots)
{
    selectUnit();
    deliverSlot(9, {9, 1, 1, 90, 9});
    deliverSlot(4, {4, 1, 4, 40, 4});
    ASSERT_EQ(slotCombo()->currentText(), "槽位4");

    enabledBox()->click();
    ASSERT_FALSE(enabledBox()->isChecked());
    field(Page::IDC_REGISTER_START)->setText("41");
    choose(9);
    expectShown({9, 1, 1, 90, 9}, "slot 9");
    EXPECT_EQ(slot(4), (ModbusSlotRecord{4, 0, 4, 41, 4}));
    choose(4);
    expectShown({4, 0, 4, 41, 4}, "slot 4 again");
    EXPECT_EQ(slot(9), (ModbusSlotRecord{9, 1, 1, 90, 9}));
    EXPECT_EQ(endpoint->sentCount(), 0u);

    // The fields hold slot 4's values: as the selection changes they go back into slot 4 when
    // the combo's field still names it exactly, and nowhere else. Another slot's name typed over
    // it stores nothing, since slot 12 would take values that are not its own.
    struct Case
    {
        const char* typed;
        std::size_t keptIn; // 0: nowhere
    };
    for (const Case& c : {Case{"槽位4", 4}, {"槽位12", 0}, {"槽位04", 0}, {"槽位33", 0}, {"ModBus槽位4", 0}}) {
        dlg->session().records().modbusSlots = {};
        deliverSlot(4, {4, 1, 4, 40, 4});
        field(Page::IDC_SLAVE_ADDRESS)->setText("77");
        typeIntoSlotField(c.typed);
        ASSERT_EQ(slotCombo()->currentText(), c.typed);
        ASSERT_EQ(slotCombo()->currentIndex(), -1) << c.typed;
        choose(20);
        for (std::size_t n = 1; n <= kModbusSlotCount; ++n) {
            EXPECT_EQ(slot(n).slaveAddress, n == c.keptIn ? 77 : n == 4 ? 4 : 0) << c.typed << " slot " << n;
        }
    }
}

TEST_F(ModbusPageTest, NumbersAreTakenLenientlyAndCutToTheirFieldWidths)
{
    selectUnit();
    struct Case
    {
        const char* text;
        std::uint8_t u8;
        std::uint16_t u16;
    };
    deliverSlot(1, {});
    for (const Case& c : {Case{"300", 44, 300},
                          {"65536", 0, 0},
                          {"65537", 1, 1},
                          {"-1", 0xFF, 0xFFFF},
                          {" 12abc", 12, 12},
                          {"abc", 0, 0},
                          {"", 0, 0}}) {
        fill(c.text, c.text, c.text);
        choose(2);
        EXPECT_EQ(slot(1).slaveAddress, c.u8) << c.text;
        EXPECT_EQ(slot(1).registerStart, c.u16) << c.text;
        EXPECT_EQ(slot(1).registerCount, c.u16) << c.text;
        choose(1);
        expectShown(slot(1), c.text);
    }
}

TEST_F(ModbusPageTest, ReadBatchFillsTheTableAndEndsOnSlot32)
{
    selectUnit();
    Session& session = dlg->session();
    // A second press while the batch runs opens nothing and sends nothing more.
    const int& opened = pressAgainAsTheBoxOpens(Page::IDC_READ_SLOTS, BatchKind::SlotRead);
    const std::string summary = runBatch(Page::IDC_READ_SLOTS);

    EXPECT_EQ(summary, "---ModBus参数读取成功!---");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(endpoint->paramCodesSent(), Codes(kSlotRead));
    EXPECT_EQ(session.m_dwModbusReadDone.load(), 0xFFFFFFFFu);
    EXPECT_EQ(session.m_dwModbusReadPending.load(), 0u);
    EXPECT_EQ(session.m_bModbusRead.load(), 1);
    EXPECT_EQ(session.records().modbusSlots, unit->records().modbusSlots);
    EXPECT_EQ(slotCombo()->currentText(), "槽位32");
    expectShown(UnitSlot(32), "slot 32");
    EXPECT_EQ(infoLog(), ""); // emptied as slot 1 was sent
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ModbusPageTest, SetReadOnceStaysWritableAfterAFailedRead)
{
    selectUnit();
    Session& session = dlg->session();
    ASSERT_EQ(runBatch(Page::IDC_READ_SLOTS), "---ModBus参数读取成功!---");

    unit->silence(kSlotRead + 2); // slot 3 never answers again
    endpoint->clearSent();
    EXPECT_EQ(runBatch(Page::IDC_READ_SLOTS), "ModBus参数读取失败......");
    std::vector<std::uint8_t> expected = Codes(kSlotRead);
    expected.insert(expected.begin() + 2, 3, kSlotRead + 2); // sent four times in all
    EXPECT_EQ(endpoint->paramCodesSent(), expected);
    EXPECT_EQ(infoLog(), "读取ModBus3参数失败\r\n");
    EXPECT_EQ(session.m_dwModbusReadDone.load(), 0xFFFFFFFBu);
    EXPECT_EQ(session.m_bModbusRead.load(), 1);

    EXPECT_EQ(runBatch(Page::IDC_WRITE_SLOTS), "---ModBus参数写入成功!---");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ModbusPageTest, WriteSendsEverySlotWithTheOneOnShowStoredFirst)
{
    selectUnit();
    Session& session = dlg->session();
    session.m_bModbusRead = 1; // as a complete read would
    deliverSlot(5, {1, 0, 9, 0, 0});
    enabledBox()->click();
    fill("300", "4097", "65537");

    // A second press while the batch runs only stores the slot on show.
    const int& opened = pressAgainAsTheBoxOpens(Page::IDC_WRITE_SLOTS, BatchKind::SlotWrite,
                                                [this] { field(Page::IDC_SLAVE_ADDRESS)->setText("45"); });
    const std::string summary = runBatch(Page::IDC_WRITE_SLOTS);

    EXPECT_EQ(summary, "---ModBus参数写入成功!---");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(endpoint->paramCodesSent(), Codes(kSlotWrite));
    EXPECT_EQ(session.m_dwModbusWriteDone.load(), 0xFFFFFFFFu);
    // Address 300 cut to 8 bits, enabled, type 9 untouched (no item shows it) as the unit sent it,
    // 4097 = 0x1001, 65537 cut to 1.
    const Bytes slot5 =
        PayloadBytes(ModbusSlotRecord::kPayloadSize).u8(2, 44).u8(3, 1).u8(4, 9).u16(5, 0x1001).u16(7, 1).bytes();
    const std::vector<Bytes> sent = endpoint->sent();
    ASSERT_EQ(sent.size(), kModbusSlotCount);
    EXPECT_EQ(sent[4], GoldenParamRequest(kUnitMac, kSlotWrite + 4, slot5));
    EXPECT_EQ(sent[4].size(), 22u);
    // The other slots go as the table held them: never read here, all zero.
    EXPECT_EQ(sent[31], GoldenParamRequest(kUnitMac, kSlotWrite + 31, Bytes(ModbusSlotRecord::kPayloadSize, 0)));

    // The batch sent the table as it was armed; the second press changed only the tool's copy.
    EXPECT_EQ(unit->records().modbusSlots[4], (ModbusSlotRecord{44, 1, 9, 0x1001, 1}));
    EXPECT_EQ(slot(5), (ModbusSlotRecord{45, 1, 9, 0x1001, 1}));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ModbusPageTest, WriteWithNoSlotSelectedStoresNothingAndSendsTheTable)
{
    selectUnit();
    dlg->session().m_bModbusRead = 1;
    deliverSlot(3, {3, 1, 0, 30, 3});
    field(Page::IDC_SLAVE_ADDRESS)->setText("50");
    typeIntoSlotField("槽位");
    ASSERT_EQ(slotCombo()->currentIndex(), -1);

    EXPECT_EQ(runBatch(Page::IDC_WRITE_SLOTS), "---ModBus参数写入成功!---");
    EXPECT_EQ(slot(3).slaveAddress, 3);
    EXPECT_EQ(unit->records().modbusSlots[2], (ModbusSlotRecord{3, 1, 0, 30, 3}));
}

} // namespace
} // namespace rv::test
