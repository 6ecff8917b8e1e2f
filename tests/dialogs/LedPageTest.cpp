// SPDX-License-Identifier: MIT
// The LED page: its controls at start-up, the two gates, a read reply shown, and what a write puts
// on the wire, pinned byte for byte against frames put together here by hand.
#include "DialogFixture.h"
#include "support/GoldenRequest.h"
#include "support/PageLabels.h"

#include "pages/LedParamPage.h"
#include "protocol/ParamFrame.h"
#include "sim/UnitCodec.h"

#include <string_view>

namespace rv::test {
namespace {

using Led = CLedParamPage;

constexpr MacAddress kMac{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
constexpr std::size_t kWriteFrameSize = 156;
constexpr std::size_t kFrameStart = 10; // the ParamFrame follows the header and the target MAC

// The record's 141 bytes (ParamFrame offsets 2 to 142), each value placed by hand.
struct LedBytes : PayloadBytes
{
    LedBytes() : PayloadBytes(LedRecord::kPayloadSize) {}
};

// The 156-byte write datagram: length 152, command 10, the MAC, 7E 95, the record, its CRC, the sum.
Bytes WriteFrame(const MacAddress& mac, const Bytes& record)
{
    return GoldenParamRequest(mac, 0x95, record);
}

class LedPageTest : public DialogTest
{
protected:
    RecordedDialog& led() { return page(6); }
    RecordedControl* ledEdit(int id) { return led().edit(id); }
    RecordedControl* ledCombo(int id) { return led().combo(id); }
    RecordedControl* ledCheck(int id) { return led().checkBox(id); }

    void selectUnit()
    {
        deliverDevice(0x0A4D0002, kMac, 1, "u");
        front.doubleClickRow(0);
    }
    // The unit's answer to a read (sub-command 150) carrying record.
    void deliverRead(const Bytes& record)
    {
        deliver(sim::BuildHostReply(10, kMac, sim::BuildParamReply(150, record, 1000)));
    }
    void deliverWriteAck() { deliver(sim::BuildHostReply(10, kMac, sim::BuildParamReply(149, {}, 1000))); }

    // Presses "下载LED屏参数" and returns the one datagram it sent (empty when it sent none).
    Bytes write()
    {
        endpoint->clearSent();
        led().button(Led::IDC_WRITE_LED)->click();
        const std::vector<Bytes> sent = endpoint->sent();
        EXPECT_EQ(sent.size(), 1u);
        return sent.size() == 1 ? sent[0] : Bytes{};
    }
    // The record's bytes of a write datagram, indexed by their ParamFrame offset (2 to 142).
    static std::uint8_t at(const Bytes& frame, std::size_t offset) { return frame.at(kFrameStart + offset); }
    static std::uint16_t u16At(const Bytes& frame, std::size_t offset)
    {
        return static_cast<std::uint16_t>(at(frame, offset) | (at(frame, offset + 1) << 8));
    }
    static Bytes area(const Bytes& frame, std::size_t offset)
    {
        return Bytes(frame.begin() + static_cast<std::ptrdiff_t>(kFrameStart + offset),
                     frame.begin() + static_cast<std::ptrdiff_t>(kFrameStart + offset + LedRecord::kTextSize));
    }
};

TEST_F(LedPageTest, StartsEmptyWithItsListsFilledAndEveryLabelNamingItsControl)
{
    for (int id : {Led::IDC_PANEL_WIDTH, Led::IDC_PANEL_HEIGHT, Led::IDC_REFRESH_SECONDS, Led::IDC_HEADER_TEXT,
                   Led::IDC_FOOTER_TEXT}) {
        EXPECT_EQ(ledEdit(id)->text(), "") << id;
        EXPECT_TRUE(ledEdit(id)->isEnabled()) << id;
    }
    for (int id : {Led::IDC_HEADER_ENABLED, Led::IDC_FOOTER_ENABLED, Led::IDC_SHOW_DATA_TABLE}) {
        EXPECT_FALSE(ledCheck(id)->isChecked()) << id;
        EXPECT_TRUE(ledCheck(id)->isEnabled()) << id;
    }
    struct List
    {
        int id;
        int items;
    };
    for (const List& l : {List{Led::IDC_DISPLAY_CHANNELS, 32}, List{Led::IDC_COLUMN_COUNT, 5}}) {
        const RecordedControl* c = ledCombo(l.id);
        ASSERT_EQ(c->count(), l.items) << l.id;
        for (int i = 0; i < l.items; ++i) {
            EXPECT_EQ(c->itemText(i), std::to_string(i + 1)) << l.id;
        }
        EXPECT_EQ(c->currentIndex(), -1) << l.id;
        EXPECT_FALSE(c->isEditable()) << l.id;
    }
    // A list that stays empty; LedPageQtTest checks that the Qt list has no columns and no rows.
    const RecordedControl* list = led().control(Led::IDC_EMPTY_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind(), res::Kind::ListView);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(led().button(Led::IDC_READ_LED)->text(), "读取LED屏参数");
    EXPECT_EQ(led().button(Led::IDC_WRITE_LED)->text(), "下载LED屏参数");

    for (const auto& [text, id] : LedPageLabels()) {
        // The label of the template the front ends build from; LedPageQtTest checks the Qt
        // label's own buddy.
        const res::Control* label = nullptr;
        for (const res::Control& l : led().dialogTemplate().controls) {
            if (l.kind == res::Kind::Label && std::string_view(l.text) == text) {
                label = &l;
            }
        }
        ASSERT_NE(label, nullptr) << text;
        EXPECT_EQ(label->buddy, id) << text;
        EXPECT_NE(led().control(id), nullptr) << text;
    }
}

TEST_F(LedPageTest, ReadAndWriteAreRefusedUntilTheirPreconditionsHold)
{
    const std::string startLog = infoLog();
    // No unit selected: the read is refused. Nothing read yet: the write is refused.
    led().button(Led::IDC_READ_LED)->click();
    led().button(Led::IDC_WRITE_LED)->click();
    EXPECT_EQ(endpoint->sentCount(), 0u);
    EXPECT_EQ(infoLog(), startLog);

    // A selected unit opens the read, not the write: only the LED read does.
    selectUnit();
    dlg->session().m_bUnitSelected = 1; // as the network-settings reply would
    endpoint->clearSent();
    led().button(Led::IDC_WRITE_LED)->click();
    EXPECT_EQ(endpoint->sentCount(), 0u);

    ASSERT_EQ(boxes().size(), 3u);
    EXPECT_EQ(boxes()[0].text, "请先搜索到设备,双击选中,再读取参数");
    EXPECT_EQ(boxes()[0].caption, "警告");
    for (const RecordedBox& box : {boxes()[1], boxes()[2]}) {
        EXPECT_EQ(box.text, "请先\"读取LED显示屏参数\"然后进行修改再进行配置");
        EXPECT_EQ(box.caption, "提示");
    }
    for (const RecordedBox& box : boxes()) {
        EXPECT_EQ(box.icon, MessageIcon::Warning);
        EXPECT_EQ(box.owner, MessageOwner::LedPage);
    }
    EXPECT_EQ(dlg->session().m_bLedRead.load(), 0);
}

TEST_F(LedPageTest, ReadRequestAndReplyWithTheirInfoLogLines)
{
    selectUnit();
    dlg->session().m_bUnitSelected = 1; // as the network-settings reply would
    endpoint->clearSent();
    led().button(Led::IDC_READ_LED)->click();

    // 7E 96, its CRC-16/MODBUS 0x7EA0 low byte first, and the sum of bytes 3 to 13.
    EXPECT_EQ(endpoint->sent(), (std::vector<Bytes>{{0xAA, 0x00, 0x0B, 0x0A, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x7E,
                                                     0x96, 0xA0, 0x7E, 0xA6}}));
    EXPECT_EQ(infoLog(), "读取LED参数...\r\n");
    EXPECT_TRUE(boxes().empty());

    // 65535 wide (the bytes FF FF), the other numbers in each byte distinct; 12 channels in 3
    // columns; the data table and the footer switched on; an eight-letter header and a Chinese
    // footer.
    deliverRead(LedBytes{}
                    .u8(2, 1)
                    .u8(3, 0)
                    .u8(4, 1)
                    .u16(5, 0xFFFF)
                    .u16(7, 0x0140)
                    .u16(9, 12)
                    .u16(11, 3)
                    .u16(13, 0x0102)
                    .raw(15, "ABCDEFGH")
                    .raw(79, "\xBB\xB7\xBE\xB3\xBC\xE0\xB2\xE2") // 环境监测
                    .bytes());
    EXPECT_EQ(ledEdit(Led::IDC_PANEL_WIDTH)->text(), "65535");
    EXPECT_EQ(ledEdit(Led::IDC_PANEL_HEIGHT)->text(), "320");
    EXPECT_EQ(ledEdit(Led::IDC_REFRESH_SECONDS)->text(), "258");
    EXPECT_EQ(ledCombo(Led::IDC_DISPLAY_CHANNELS)->currentText(), "12");
    EXPECT_EQ(ledCombo(Led::IDC_COLUMN_COUNT)->currentText(), "3");
    EXPECT_TRUE(ledCheck(Led::IDC_SHOW_DATA_TABLE)->isChecked());
    EXPECT_FALSE(ledCheck(Led::IDC_HEADER_ENABLED)->isChecked());
    EXPECT_TRUE(ledCheck(Led::IDC_FOOTER_ENABLED)->isChecked());
    EXPECT_EQ(ledEdit(Led::IDC_HEADER_TEXT)->text(), "ABCDEFGH");
    EXPECT_EQ(ledEdit(Led::IDC_FOOTER_TEXT)->text(), "环境监测");
    EXPECT_EQ(dlg->session().m_bLedRead.load(), 1);
    EXPECT_EQ(infoLog(), "读取LED参数...\r\n读取LED屏参数成功！\r\n");
}

TEST_F(LedPageTest, WriteOfTheStartUpPageIsAllZeros)
{
    selectUnit();
    // The page as it starts: empty edits, no selections, nothing checked, and the record zero.
    dlg->session().m_bLedRead = 1;
    const Bytes sent = write();
    EXPECT_EQ(sent, WriteFrame(kMac, Bytes(LedRecord::kPayloadSize, 0)));
    EXPECT_EQ(sent.size(), kWriteFrameSize);
    EXPECT_EQ(infoLog(), "设置LED显示屏参数... \r\n");

    // The acknowledgement only adds its line.
    deliverWriteAck();
    EXPECT_EQ(infoLog(), "设置LED显示屏参数... \r\n下载LED屏参数成功！\r\n");
    EXPECT_EQ(ledEdit(Led::IDC_PANEL_WIDTH)->text(), "");
    EXPECT_EQ(ledCombo(Led::IDC_DISPLAY_CHANNELS)->currentIndex(), -1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(LedPageTest, EditedPageIsWrittenInWireOrder)
{
    selectUnit();
    deliverRead(LedBytes{}.u16(5, 64).u16(7, 32).u16(9, 4).u16(11, 1).u16(13, 5).bytes());

    ledEdit(Led::IDC_PANEL_WIDTH)->setText("0x1ff"); // the digits before the 'x'
    ledEdit(Led::IDC_PANEL_HEIGHT)->setText(" 513");
    ledCombo(Led::IDC_DISPLAY_CHANNELS)->setCurrentIndex(31);
    ledCombo(Led::IDC_COLUMN_COUNT)->setCurrentIndex(4);
    ledEdit(Led::IDC_REFRESH_SECONDS)->setText("772");
    ledCheck(Led::IDC_HEADER_ENABLED)->setChecked(true);
    ledCheck(Led::IDC_SHOW_DATA_TABLE)->setChecked(true);
    ledEdit(Led::IDC_HEADER_TEXT)->setText("机房监控");
    ledEdit(Led::IDC_FOOTER_TEXT)->setText("T=25");

    const Bytes expected = LedBytes{}
                               .u8(2, 1)
                               .u8(3, 1)
                               .u8(4, 0)
                               .u16(5, 0)
                               .u16(7, 0x0201)
                               .u16(9, 32)
                               .u16(11, 5)
                               .u16(13, 0x0304)
                               .raw(15, std::string_view("\xBB\xFA\xB7\xBF\xBC\xE0\xBF\xD8\0", 9)) // 机房监控
                               .raw(79, std::string_view("T=25\0", 5))
                               .bytes();
    EXPECT_EQ(write(), WriteFrame(kMac, expected));
}

TEST_F(LedPageTest, NumbersAreReadLenientlyAndCutToSixteenBits)
{
    // A minus sign is taken, a plus sign is not; the three number edits share the rule.
    struct Case
    {
        const char* text;
        std::uint16_t value;
    };
    dlg->session().m_bLedRead = 1;
    for (const Case& c : {Case{"-1", 0xFFFF},
                          {"70000", 4464},
                          {"  42px", 42},
                          {"\t-65536", 0},
                          {"-", 0},
                          {"abc", 0},
                          {"", 0},
                          {"+5", 5},
                          {"99999999999999999999", 0xFFFF}}) {
        for (int id : {Led::IDC_PANEL_WIDTH, Led::IDC_PANEL_HEIGHT, Led::IDC_REFRESH_SECONDS}) {
            ledEdit(id)->setText(c.text);
        }
        const Bytes sent = write();
        ASSERT_EQ(sent.size(), kWriteFrameSize) << c.text;
        EXPECT_EQ(u16At(sent, 5), c.value) << c.text;
        EXPECT_EQ(u16At(sent, 7), c.value) << c.text;
        EXPECT_EQ(u16At(sent, 13), c.value) << c.text;
    }
}

TEST_F(LedPageTest, CountsOutsideTheListsLeaveNoSelectionAndAreSentAsZero)
{
    selectUnit();
    struct Case
    {
        std::uint16_t channels, columns;
        int channelIndex, columnIndex;
        std::uint16_t sentChannels, sentColumns;
    };
    // Untouched, a count goes back as the unit sent it, in the list or not.
    for (const Case& c :
         {Case{0, 7, -1, -1, 0, 7}, {33, 0, -1, -1, 33, 0}, {32, 5, 31, 4, 32, 5}, {1, 1, 0, 0, 1, 1}}) {
        deliverRead(LedBytes{}.u16(9, c.channels).u16(11, c.columns).bytes());
        EXPECT_EQ(ledCombo(Led::IDC_DISPLAY_CHANNELS)->currentIndex(), c.channelIndex) << c.channels;
        EXPECT_EQ(ledCombo(Led::IDC_COLUMN_COUNT)->currentIndex(), c.columnIndex) << c.columns;
        const Bytes sent = write();
        ASSERT_EQ(sent.size(), kWriteFrameSize);
        EXPECT_EQ(u16At(sent, 9), c.sentChannels) << c.channels;
        EXPECT_EQ(u16At(sent, 11), c.sentColumns) << c.columns;
    }
}

TEST_F(LedPageTest, SwitchBytesOtherThanZeroShowCheckedAndGoBackUnchangedUnlessTheUserTicks)
{
    selectUnit();
    deliverRead(LedBytes{}.u8(2, 2).u8(3, 0xFF).u8(4, 0).bytes());
    EXPECT_TRUE(ledCheck(Led::IDC_SHOW_DATA_TABLE)->isChecked());
    EXPECT_TRUE(ledCheck(Led::IDC_HEADER_ENABLED)->isChecked());
    EXPECT_FALSE(ledCheck(Led::IDC_FOOTER_ENABLED)->isChecked());
    const Bytes sent = write();
    ASSERT_EQ(sent.size(), kWriteFrameSize);
    EXPECT_EQ(at(sent, 2), 2);
    EXPECT_EQ(at(sent, 3), 0xFF);
    EXPECT_EQ(at(sent, 4), 0);

    // What the user changes travels as 1 or 0.
    ledCheck(Led::IDC_SHOW_DATA_TABLE)->setChecked(false);
    ledCheck(Led::IDC_FOOTER_ENABLED)->setChecked(true);
    const Bytes changed = write();
    ASSERT_EQ(changed.size(), kWriteFrameSize);
    EXPECT_EQ(at(changed, 2), 0);
    EXPECT_EQ(at(changed, 3), 0xFF);
    EXPECT_EQ(at(changed, 4), 1);
}

TEST_F(LedPageTest, TextsEndInAZeroAndKeepTheOldBytesAfterIt)
{
    selectUnit();
    // Each text area last held an eight-letter text, and the unit left bytes after its zero.
    const std::string old = std::string("ABCDEFGH\0", 9) + std::string(55, 'z');
    std::string longAscii;
    for (int i = 0; i < 70; ++i) {
        longAscii.push_back(static_cast<char>('a' + i % 26));
    }
    struct Case
    {
        const char* name;
        std::string typed;
        std::string area; // the 64 bytes on the wire
    };
    const std::string sixtyThree(63, 'x');
    const Case cases[] = {
        {"shorter", "ab", std::string("ab\0", 3) + old.substr(3)},
        {"empty", "", std::string(1, '\0') + old.substr(1)},
        {"Chinese", "环境", std::string("\xBB\xB7\xBE\xB3\0", 5) + old.substr(5)},
        {"longer than the old text", "0123456789", std::string("0123456789\0", 11) + old.substr(11)},
        // 64 bytes fill the area; the zero goes into the terminator, which is not sent.
        {"exactly 64", longAscii.substr(0, 64), longAscii.substr(0, 64)},
        {"70 letters", longAscii, longAscii.substr(0, 64)},
        // A two-byte character at bytes 64 and 65 does not fit whole: the text ends before it.
        {"split character", sixtyThree + "中", sixtyThree + std::string(1, '\0')},
    };
    struct Area
    {
        int id;
        std::size_t offset;
    };
    for (const Area& a : {Area{Led::IDC_HEADER_TEXT, 15}, Area{Led::IDC_FOOTER_TEXT, 79}}) {
        for (const Case& c : cases) {
            deliverRead(LedBytes{}.raw(15, old).raw(79, old).bytes());
            ASSERT_EQ(ledEdit(a.id)->text(), "ABCDEFGH");
            ledEdit(a.id)->setText(c.typed);
            const Bytes sent = write();
            ASSERT_EQ(sent.size(), kWriteFrameSize) << c.name;
            EXPECT_EQ(area(sent, a.offset), Bytes(c.area.begin(), c.area.end())) << a.id << " " << c.name;
            // The other area goes back as it came.
            const std::size_t other = a.offset == 15 ? 79 : 15;
            EXPECT_EQ(area(sent, other), Bytes(old.begin(), old.end())) << a.id << " " << c.name;
        }
    }
}

} // namespace
} // namespace rv::test
