// SPDX-License-Identifier: MIT
// The channel page against a fake unit: its lists and labels, the two refusals, a complete read
// batch through the progress box, the edits kept while the user moves between channels, the
// fields a data attribute uses, and what a write batch puts on the wire, pinned byte for byte
// against a frame put together here by hand.
#include "DialogFixture.h"
#include "support/FakeUnit.h"
#include "support/GoldenRequest.h"
#include "support/PageLabels.h"

#include "pages/ChannelParamPage.h"
#include "protocol/Gbk.h"
#include "protocol/ParamFrame.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <span>

namespace rv::test {
namespace {

using Chan = CChannelParamPage;
using namespace std::chrono_literals;

constexpr int kChannelTab = 3;

// What the unit holds: every channel different, so that a record shown or sent on the wrong
// channel shows.
ChannelRecord UnitChannel(std::size_t i)
{
    const auto n = static_cast<float>(i + 1);
    ChannelRecord c;
    c.source = static_cast<int>(64 + i % 19);
    c.upper1 = 25.0f + n;
    c.lower1 = -n;
    c.scaleA1 = 1.5f;
    c.offsetB1 = -0.25f;
    c.hysteresis1 = 0.5f;
    c.upper2 = 80.0f + n;
    c.lower2 = 20.0f;
    c.scaleA2 = 2.0f;
    c.offsetB2 = 0.125f;
    c.hysteresis2 = 1.5f;
    StoreGbkCleared(c.name1, "温度" + std::to_string(i + 1), ChannelRecord::kNameSize);
    StoreGbkCleared(c.unit1, "℃", ChannelRecord::kUnitSize);
    StoreGbkCleared(c.name2, "湿度" + std::to_string(i + 1), ChannelRecord::kNameSize);
    StoreGbkCleared(c.unit2, "%RH", ChannelRecord::kUnitSize);
    c.relayUpper1 = static_cast<std::uint8_t>(i % 9);
    c.relayLower1 = 8;
    c.relayUpper2 = 1;
    c.relayLower2 = 0;
    c.attribute = static_cast<int>(i % 7);
    c.alarmDelay = static_cast<std::uint16_t>(100 + i);
    c.smsOnAlarm1 = 1;
    c.smsOnReset2 = 1;
    return c;
}

class ChannelPageTest : public DialogTest
{
protected:
    // Batches poll every 50 µs: a record the unit never answers is given up within a second.
    ChannelPageTest() : DialogTest(SessionOptions{std::chrono::microseconds(50)})
    {
        ParamRecords records;
        for (std::size_t i = 0; i < kChannelCount; ++i) {
            records.channels[i] = UnitChannel(i);
        }
        unit.setRecords(records);
        endpoint->setResponder([this](const Bytes& sent) { return unit.answer(sent); });
    }

    // The page's logic, and its dialog as the user sees it.
    Chan& chan() { return static_cast<Chan&>(*dlg->page(kChannelTab)); }
    RecordedDialog& chanDialog() { return page(kChannelTab); }
    RecordedControl* chanEdit(int id) { return chanDialog().edit(id); }
    RecordedControl* chanCombo(int id) { return chanDialog().combo(id); }
    RecordedControl* chanCheck(int id) { return chanDialog().checkBox(id); }
    std::string labelText(int id) { return chanDialog().control(id)->text(); }
    Session& session() { return dlg->session(); }
    ChannelRecord& record(int number) { return session().records().channels[static_cast<std::size_t>(number - 1)]; }

    // The unit's network settings have come: the read button works.
    void selectUnit()
    {
        front.chooseTab(kChannelTab);
        deliverDevice(0x0A4D0002, kUnitMac, 1, "u");
        doubleClickUnit(kUnitMac);
        session().m_bUnitSelected = 1;
        endpoint->clearSent();
    }

    void runChannelBatch(int button) { boxText = runBatch(chanDialog().button(button)); }
    void readAll()
    {
        selectUnit();
        runChannelBatch(Chan::IDC_READ_CHANNELS);
        ASSERT_EQ(session().m_bChannelRead.load(), 1);
        endpoint->clearSent();
    }
    // The datagrams of a write batch, by sub-command (the last one sent of each).
    std::map<std::uint8_t, Bytes> writeAll()
    {
        endpoint->clearSent();
        runChannelBatch(Chan::IDC_WRITE_CHANNELS);
        std::map<std::uint8_t, Bytes> frames;
        for (const Bytes& sent : endpoint->sent()) {
            if (const std::optional<std::uint8_t> code = ParamCodeOf(sent)) {
                frames[*code] = sent;
            }
        }
        return frames;
    }

    void choose(RecordedControl* combo, int index)
    {
        ASSERT_TRUE(combo->setCurrentIndex(index));
        ASSERT_EQ(combo->currentIndex(), index);
    }
    void chooseChannel(int number) { choose(chanCombo(Chan::IDC_CHANNEL), number - 1); }
    // Typed over the whole field of the chooser: it is then left without a selection.
    void typeChannel(std::string_view text) { ASSERT_TRUE(chanCombo(Chan::IDC_CHANNEL)->setText(text)); }

    // The user acts on a field as the user can: one that the channel's data attribute leaves
    // disabled is first opened by ticking 1147 and choosing attribute 0 (both quantities, with
    // their scaling and SMS fields); the attribute and 1147 are then put back as they were, which
    // disables the field again with the user's value in it. The attribute's byte stays the record's.
    void asUser(int id, const std::function<void(RecordedControl&)>& act)
    {
        RecordedControl* control = chanDialog().control(id);
        ASSERT_NE(control, nullptr);
        if (control->isEnabled()) {
            act(*control);
            return;
        }
        RecordedControl* attribute = chanCombo(Chan::IDC_ATTRIBUTE);
        RecordedControl* editAll = chanCheck(Chan::IDC_ALLOW_EDIT_ALL);
        const int attributeBefore = attribute->currentIndex();
        const bool editAllBefore = editAll->isChecked();
        ASSERT_TRUE(editAll->setChecked(true));
        ASSERT_TRUE(attribute->setCurrentIndex(0));
        ASSERT_TRUE(control->isEnabled()) << id;
        act(*control);
        ASSERT_TRUE(attribute->setCurrentIndex(attributeBefore));
        ASSERT_TRUE(editAll->setChecked(editAllBefore));
    }
    void type(int id, std::string_view text)
    {
        asUser(id, [text](RecordedControl& c) { ASSERT_TRUE(c.setText(text)); });
    }
    void tick(int id, bool checked)
    {
        asUser(id, [checked](RecordedControl& c) { ASSERT_TRUE(c.setChecked(checked)); });
    }
    void chooseIn(int id, int index)
    {
        asUser(id, [this, index](RecordedControl& c) { choose(&c, index); });
    }

    FakeUnit unit;
    std::string boxText;
};

TEST_F(ChannelPageTest, StartsEmptyWithItsListsFilledAndEveryLabelNamingItsControl)
{
    RecordedControl* channel = chanCombo(Chan::IDC_CHANNEL);
    EXPECT_TRUE(channel->isEditable());
    ASSERT_EQ(channel->count(), 32);
    EXPECT_EQ(channel->itemText(0), "通道1");
    EXPECT_EQ(channel->itemText(31), "通道32");

    // The data sources: an item's position is its code on the wire.
    RecordedControl* source = chanCombo(Chan::IDC_SOURCE);
    ASSERT_EQ(source->count(), 243);
    const std::map<int, const char*> sources = {
        {0, "ModBus槽位1"},      {31, "ModBus槽位32"},     {32, "无线槽位1因子0"},    {63, "无线槽位32因子0"},
        {64, "机载温湿度"},      {68, "机载直流电压"},     {69, "机载4-20mA电流1"},   {71, "机载4-20mA电流3"},
        {72, "机载水浸状态"},    {73, "外部开关量1"},      {76, "外部开关量4"},       {77, "本机剩余电量"},
        {82, "累计降雨量"},      {83, "ModBus保留槽位1"},  {114, "ModBus保留槽位32"}, {115, "无线1剩余电量"},
        {146, "无线32剩余电量"}, {147, "无线槽位1因子1"},  {179, "无线槽位1因子2"},   {210, "无线槽位32因子2"},
        {211, "无线槽位1因子3"}, {242, "无线槽位32因子3"},
    };
    for (const auto& [code, text] : sources) {
        EXPECT_EQ(source->itemText(code), text) << code;
    }
    for (int id : {Chan::IDC_RELAY_UPPER1, Chan::IDC_RELAY_LOWER1, Chan::IDC_RELAY_UPPER2, Chan::IDC_RELAY_LOWER2}) {
        RecordedControl* relays = chanCombo(id);
        ASSERT_EQ(relays->count(), 9) << id;
        EXPECT_EQ(relays->itemText(0), "无");
        EXPECT_EQ(relays->itemText(8), "继电器8");
    }
    RecordedControl* attribute = chanCombo(Chan::IDC_ATTRIBUTE);
    ASSERT_EQ(attribute->count(), 8);
    EXPECT_EQ(attribute->itemText(0), "模拟量1启用模拟量2启用");
    EXPECT_EQ(attribute->itemText(7), "浮点型-低Word高Byte");
    for (int id : {Chan::IDC_CHANNEL, Chan::IDC_SOURCE, Chan::IDC_RELAY_UPPER1, Chan::IDC_RELAY_LOWER1,
                   Chan::IDC_RELAY_UPPER2, Chan::IDC_RELAY_LOWER2, Chan::IDC_ATTRIBUTE}) {
        EXPECT_EQ(chanCombo(id)->currentIndex(), -1) << id;
        EXPECT_EQ(chanCombo(id)->isEditable(), id == Chan::IDC_CHANNEL) << id;
    }

    // The template's states: only the scaling and the SMS switches start disabled. Every text
    // field (the edits and the chooser's field) starts empty.
    const std::set<int> disabled = {Chan::IDC_SCALE_A1,      Chan::IDC_OFFSET_B1,     Chan::IDC_SCALE_A2,
                                    Chan::IDC_OFFSET_B2,     Chan::IDC_SMS_ON_ALARM1, Chan::IDC_SMS_ON_ALARM2,
                                    Chan::IDC_SMS_ON_RESET1, Chan::IDC_SMS_ON_RESET2};
    for (const res::Control& c : chanDialog().dialogTemplate().controls) {
        if (c.id == res::kNoId) {
            continue;
        }
        EXPECT_EQ(chanDialog().control(c.id)->isEnabled(), !disabled.contains(c.id)) << c.id;
        if (c.kind == res::Kind::Edit || c.kind == res::Kind::DropCombo) {
            EXPECT_EQ(chanDialog().control(c.id)->text(), "") << c.id;
        }
    }

    // Each field is named by the label beside it; two labels carry the same text on both quantities.
    // (That the real widgets carry these buddies is checked in ChannelPageQtTest.)
    std::map<int, std::string> labels;
    for (const res::Control& c : chanDialog().dialogTemplate().controls) {
        if (c.kind == res::Kind::Label && c.buddy != res::kNoId) {
            labels[c.buddy] = c.id != res::kNoId ? labelText(c.id) : std::string(c.text);
        }
    }
    const std::map<int, const char*>& expected = ChannelPageLabels();
    for (const auto& [id, text] : expected) {
        EXPECT_EQ(labels[id], text) << id;
    }
    EXPECT_EQ(labelText(Chan::IDC_UNIT1_LABEL), "模拟量1单位：");
    EXPECT_EQ(labelText(Chan::IDC_UNIT2_LABEL), "模拟量2单位：");
}

TEST_F(ChannelPageTest, ReadWithoutAUnitAndWriteBeforeACompleteReadAreRefused)
{
    int progressBoxes = 0;
    chan().setProgressBox([&progressBoxes] { ++progressBoxes; });
    const std::string startLog = infoLog();

    chanDialog().button(Chan::IDC_READ_CHANNELS)->click();
    chanDialog().button(Chan::IDC_WRITE_CHANNELS)->click();
    // A selected unit opens the read, not the write.
    session().m_bUnitSelected = 1;
    chanDialog().button(Chan::IDC_WRITE_CHANNELS)->click();

    EXPECT_EQ(endpoint->sentCount(), 0u);
    EXPECT_EQ(progressBoxes, 0);
    EXPECT_EQ(session().m_dwChanReadPending.load(), 0u);
    EXPECT_EQ(session().m_dwChanWritePending.load(), 0u);
    EXPECT_EQ(infoLog(), startLog);
    ASSERT_EQ(boxes().size(), 3u);
    EXPECT_EQ(boxes()[0].text, "请先搜索到设备,双击选中,再读取参数");
    EXPECT_EQ(boxes()[1].text, "请先读取通道参数，再配置!");
    EXPECT_EQ(boxes()[2].text, "请先读取通道参数，再配置!");
    for (const RecordedBox& box : boxes()) {
        EXPECT_EQ(box.caption, "警告");
        EXPECT_EQ(box.icon, MessageIcon::Warning);
        EXPECT_EQ(box.owner, MessageOwner::ChannelPage);
    }
}

TEST_F(ChannelPageTest, CompleteReadShowsChannel32WithSixDecimalsThenOneDecimalAfterAChoice)
{
    selectUnit();
    runChannelBatch(Chan::IDC_READ_CHANNELS);

    std::vector<std::uint8_t> codes(32);
    std::iota(codes.begin(), codes.end(), std::uint8_t{5});
    EXPECT_EQ(endpoint->paramCodesSent(), codes);
    EXPECT_EQ(boxText, "---通道参数读取成功!---");
    EXPECT_EQ(session().m_dwChanReadDone.load(), 0xFFFFFFFFu);
    EXPECT_EQ(session().m_bChannelRead.load(), 1);
    EXPECT_EQ(infoLog(), ""); // emptied when channel 1 was sent
    EXPECT_EQ(front.infoText(), "");
    EXPECT_TRUE(boxes().empty());
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        EXPECT_TRUE(session().records().channels[i] == UnitChannel(i)) << "channel " << i + 1;
    }

    // Channel 32 (index 31: source 64 + 12, attribute 3, relay 4) as the read left it.
    EXPECT_EQ(chanCombo(Chan::IDC_CHANNEL)->currentText(), "通道32");
    EXPECT_EQ(chanCombo(Chan::IDC_SOURCE)->currentText(), "外部开关量4");
    EXPECT_EQ(chanEdit(Chan::IDC_UPPER1)->text(), "57.000000");
    EXPECT_EQ(chanEdit(Chan::IDC_LOWER1)->text(), "-32.000000");
    EXPECT_EQ(chanEdit(Chan::IDC_HYSTERESIS1)->text(), "0.500000");
    EXPECT_EQ(chanEdit(Chan::IDC_UPPER2)->text(), "112.000000");
    EXPECT_EQ(chanEdit(Chan::IDC_HYSTERESIS2)->text(), "1.500000");
    EXPECT_EQ(chanEdit(Chan::IDC_SCALE_A1)->text(), "1.500000");
    EXPECT_EQ(chanEdit(Chan::IDC_OFFSET_B2)->text(), "0.125000");
    EXPECT_EQ(chanEdit(Chan::IDC_NAME1)->text(), "温度32");
    EXPECT_EQ(chanEdit(Chan::IDC_UNIT1)->text(), "℃");
    EXPECT_EQ(chanEdit(Chan::IDC_NAME2)->text(), "湿度32");
    EXPECT_EQ(chanEdit(Chan::IDC_UNIT2)->text(), "%RH");
    EXPECT_EQ(chanEdit(Chan::IDC_ALARM_DELAY)->text(), "131");
    EXPECT_EQ(chanCombo(Chan::IDC_RELAY_UPPER1)->currentText(), "继电器4");
    EXPECT_EQ(chanCombo(Chan::IDC_RELAY_LOWER1)->currentText(), "继电器8");
    EXPECT_EQ(chanCombo(Chan::IDC_RELAY_LOWER2)->currentText(), "无");
    EXPECT_EQ(chanCombo(Chan::IDC_ATTRIBUTE)->currentIndex(), 3);
    EXPECT_TRUE(chanCheck(Chan::IDC_SMS_ON_ALARM1)->isChecked());
    EXPECT_FALSE(chanCheck(Chan::IDC_SMS_ON_ALARM2)->isChecked());
    EXPECT_FALSE(chanCheck(Chan::IDC_SMS_ON_RESET1)->isChecked());
    EXPECT_TRUE(chanCheck(Chan::IDC_SMS_ON_RESET2)->isChecked());

    // Choosing a channel shows its limits and hystereses with one decimal, A and B with six.
    chooseChannel(1);
    EXPECT_EQ(chanEdit(Chan::IDC_UPPER1)->text(), "26.0");
    EXPECT_EQ(chanEdit(Chan::IDC_LOWER1)->text(), "-1.0");
    EXPECT_EQ(chanEdit(Chan::IDC_HYSTERESIS1)->text(), "0.5");
    EXPECT_EQ(chanEdit(Chan::IDC_UPPER2)->text(), "81.0");
    EXPECT_EQ(chanEdit(Chan::IDC_LOWER2)->text(), "20.0");
    EXPECT_EQ(chanEdit(Chan::IDC_HYSTERESIS2)->text(), "1.5");
    EXPECT_EQ(chanEdit(Chan::IDC_SCALE_A1)->text(), "1.500000");
    EXPECT_EQ(chanEdit(Chan::IDC_OFFSET_B1)->text(), "-0.250000");
    EXPECT_EQ(chanEdit(Chan::IDC_SCALE_A2)->text(), "2.000000");
    EXPECT_EQ(chanEdit(Chan::IDC_ALARM_DELAY)->text(), "100");
    EXPECT_EQ(chanEdit(Chan::IDC_NAME1)->text(), "温度1");
    // Channel 32 went back into its record as the page showed it: nothing changed.
    EXPECT_TRUE(record(32) == UnitChannel(31));
    EXPECT_EQ(endpoint->sentCount(), 32u);
}

TEST_F(ChannelPageTest, EditsStayWithTheirChannelWhileTheUserMovesBetweenChannels)
{
    readAll();
    chooseChannel(3);
    type(Chan::IDC_UPPER1, "33.3");
    type(Chan::IDC_NAME1, "机房");
    chooseChannel(5);
    EXPECT_EQ(chanEdit(Chan::IDC_UPPER1)->text(), "30.0");
    EXPECT_EQ(chanEdit(Chan::IDC_NAME1)->text(), "温度5");
    chooseChannel(3);
    EXPECT_EQ(chanEdit(Chan::IDC_UPPER1)->text(), "33.3");
    EXPECT_EQ(chanEdit(Chan::IDC_NAME1)->text(), "机房");
    EXPECT_EQ(record(3).upper1, 33.3f);
    EXPECT_TRUE(record(5) == UnitChannel(4));
    EXPECT_EQ(endpoint->sentCount(), 0u); // nothing is sent

    // Only a field that still names the channel on show stores the page: typed text that names
    // no channel, or another one, leaves every record alone.
    struct Case
    {
        const char* typed;
        bool stored;
    };
    for (const Case& c :
         {Case{"", true}, {"通道3", true}, {"通道03", false}, {"通道 3", false}, {"3", false}, {"通道7", false}}) {
        chooseChannel(3);
        type(Chan::IDC_UPPER1, "44.5");
        if (*c.typed != '\0') {
            typeChannel(c.typed);
            EXPECT_EQ(chanCombo(Chan::IDC_CHANNEL)->currentIndex(), -1) << c.typed;
        }
        chooseChannel(6);
        EXPECT_EQ(record(3).upper1, c.stored ? 44.5f : 33.3f) << c.typed;
        EXPECT_TRUE(record(7) == UnitChannel(6)) << c.typed;
        EXPECT_EQ(chanEdit(Chan::IDC_UPPER1)->text(), "31.0") << c.typed;
        record(3).upper1 = 33.3f;
    }
    EXPECT_EQ(chanCombo(Chan::IDC_CHANNEL)->count(), 32); // typed text never becomes an item
}

TEST_F(ChannelPageTest, TextsAreCutToTheirFieldsBeforeACharacterThatDoesNotFitWhole)
{
    readAll();
    struct Case
    {
        const char* typed;
        int id;
        std::string field; // the GBK bytes stored, zero-padded to the field's width
    };
    const std::string twelve = "一二三四五六七八九十壹贰"; // 24 bytes of GBK
    const std::string twentyBytes =
        "\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF\xB0\xCB\xBE\xC5\xCA\xAE"; // the first ten
    const Case cases[] = {
        {twelve.c_str(), Chan::IDC_NAME1, twentyBytes},
        {twelve.c_str(), Chan::IDC_NAME2, twentyBytes},
        {"1234567890123456789中", Chan::IDC_NAME1, std::string("1234567890123456789") + std::string(1, '\0')},
        {"abcdefghijklmnopqrstuvwxyz", Chan::IDC_NAME2, "abcdefghijklmnopqrst"},
        {"温度湿度", Chan::IDC_UNIT1, "\xCE\xC2\xB6\xC8\xCA\xAA"},
        {"abc温度", Chan::IDC_UNIT2, std::string("abc\xCE\xC2\0", 6)},
        {"m", Chan::IDC_UNIT1, std::string("m\0\0\0\0\0", 6)},
    };
    for (const Case& c : cases) {
        chooseChannel(2);
        type(c.id, c.typed);
        chooseChannel(1);
        const ChannelRecord& r = record(2);
        const std::map<int, std::span<const std::uint8_t>> fields = {{Chan::IDC_NAME1, r.name1},
                                                                     {Chan::IDC_NAME2, r.name2},
                                                                     {Chan::IDC_UNIT1, r.unit1},
                                                                     {Chan::IDC_UNIT2, r.unit2}};
        const std::span<const std::uint8_t> field = fields.at(c.id);
        std::string expected = c.field;
        expected.resize(field.size(), '\0'); // and the terminator kept in memory
        EXPECT_EQ(std::string(field.begin(), field.end()), expected) << c.typed;
    }
}

TEST_F(ChannelPageTest, WriteSendsEveryChannelWithThePageStoredIntoTheOneOnShow)
{
    readAll();
    chooseChannel(4);
    choose(chanCombo(Chan::IDC_SOURCE), 242);
    type(Chan::IDC_UPPER1, "35.5");
    type(Chan::IDC_LOWER1, "-10");
    type(Chan::IDC_HYSTERESIS1, "1.5abc");
    type(Chan::IDC_NAME1, "一二三四五六七八九十壹贰");
    type(Chan::IDC_UNIT1, "kPa");
    type(Chan::IDC_UPPER2, "x"); // no number: 0
    type(Chan::IDC_LOWER2, "1e2");
    type(Chan::IDC_HYSTERESIS2, " 0.25");
    type(Chan::IDC_NAME2, "");
    type(Chan::IDC_UNIT2, "%");
    type(Chan::IDC_SCALE_A1, "2");
    type(Chan::IDC_OFFSET_B1, "-4.5");
    type(Chan::IDC_SCALE_A2, "0.5");
    type(Chan::IDC_OFFSET_B2, "3");
    chooseIn(Chan::IDC_RELAY_UPPER1, 8);
    chooseIn(Chan::IDC_RELAY_LOWER1, 0);
    chooseIn(Chan::IDC_RELAY_UPPER2, 2);
    chooseIn(Chan::IDC_RELAY_LOWER2, 5);
    type(Chan::IDC_ALARM_DELAY, "65545"); // 16 bits: 9
    tick(Chan::IDC_SMS_ON_ALARM1, false);
    tick(Chan::IDC_SMS_ON_ALARM2, true);
    tick(Chan::IDC_SMS_ON_RESET1, true);
    tick(Chan::IDC_SMS_ON_RESET2, false);
    // Attribute 7 keeps the states attribute 3 gave. Disabled or not, every field is stored.
    choose(chanCombo(Chan::IDC_ATTRIBUTE), 7);
    for (int id : {Chan::IDC_UPPER2, Chan::IDC_LOWER2, Chan::IDC_HYSTERESIS2, Chan::IDC_NAME2, Chan::IDC_UNIT2,
                   Chan::IDC_RELAY_UPPER2, Chan::IDC_RELAY_LOWER2, Chan::IDC_SCALE_A1, Chan::IDC_OFFSET_B1,
                   Chan::IDC_SCALE_A2, Chan::IDC_OFFSET_B2, Chan::IDC_SMS_ON_ALARM1, Chan::IDC_SMS_ON_ALARM2,
                   Chan::IDC_SMS_ON_RESET1, Chan::IDC_SMS_ON_RESET2}) {
        EXPECT_FALSE(chanDialog().control(id)->isEnabled()) << id;
    }

    const std::map<std::uint8_t, Bytes> frames = writeAll();
    EXPECT_EQ(boxText, "---通道参数写入成功!---");
    ASSERT_EQ(frames.size(), 32u);
    EXPECT_EQ(frames.begin()->first, 37);
    EXPECT_EQ(frames.rbegin()->first, 68);
    EXPECT_EQ(endpoint->sentCount(), 32u);

    const Bytes channel4 =
        PayloadBytes(ChannelRecord::kPayloadSize)
            .u8(2, 242)
            .f32(3, 35.5f)
            .f32(7, -10.0f)
            .f32(11, 2.0f)
            .f32(15, -4.5f)
            .f32(19, 1.5f)
            .text(23, 20, "\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF\xB0\xCB\xBE\xC5\xCA\xAE")
            .text(43, 6, "kPa")
            .f32(49, 0.0f)
            .f32(53, 100.0f)
            .f32(57, 0.5f)
            .f32(61, 3.0f)
            .f32(65, 0.25f)
            .text(69, 20, "")
            .text(89, 6, "%")
            .u8(95, 8)
            .u8(96, 0)
            .u8(97, 2)
            .u8(98, 5)
            .u8(99, 7)
            .u16(100, 9)
            .u8(102, 0)
            .u8(103, 1)
            .u8(104, 1)
            .u8(105, 0)
            .bytes();
    EXPECT_EQ(frames.at(37 + 3), GoldenParamRequest(kUnitMac, 37 + 3, channel4));
    // The channels the user did not touch go back as they were read.
    const ParamRecords written = unit.records();
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        if (i != 3) {
            EXPECT_TRUE(written.channels[i] == UnitChannel(i)) << "channel " << i + 1;
        }
    }
    EXPECT_EQ(unit.records().channels, session().records().channels);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ChannelPageTest, CodesTheListsDoNotHoldLeaveNoSelectionAndTravelBackUnchanged)
{
    // Channel 32, shown last, comes with a source of 250 and a relay code of 9.
    ParamRecords records = unit.records();
    records.channels[31].source = 250;
    records.channels[31].relayLower2 = 9;
    records.channels[31].attribute = 8;
    unit.setRecords(records);
    readAll();
    EXPECT_EQ(chanCombo(Chan::IDC_SOURCE)->currentIndex(), -1);
    EXPECT_EQ(chanCombo(Chan::IDC_RELAY_LOWER2)->currentIndex(), -1);
    EXPECT_EQ(chanCombo(Chan::IDC_ATTRIBUTE)->currentIndex(), -1);
    EXPECT_EQ(record(32).source, 250);

    // Untouched, the codes go back as the unit gave them.
    constexpr std::size_t kAt = 10; // ParamFrame offset 0
    {
        const std::map<std::uint8_t, Bytes> frames = writeAll();
        EXPECT_EQ(record(32).source, 250);
        ASSERT_TRUE(frames.contains(68));
        const Bytes& frame = frames.at(68);
        EXPECT_EQ(frame.at(kAt + 2), 250);
        EXPECT_EQ(frame.at(kAt + 98), 9);
        EXPECT_EQ(frame.at(kAt + 99), 8);
        EXPECT_EQ(frame.at(kAt + 95), UnitChannel(31).relayUpper1);
    }
    // A list the user chooses from sends the item's code; one the user leaves without a selection
    // sends 0xFF.
    choose(chanCombo(Chan::IDC_SOURCE), 3);
    chanCombo(Chan::IDC_RELAY_LOWER2)->setCurrentIndex(2);
    chanCombo(Chan::IDC_RELAY_LOWER2)->setCurrentIndex(-1);
    chanCombo(Chan::IDC_ATTRIBUTE)->setCurrentIndex(1);
    const std::map<std::uint8_t, Bytes> frames = writeAll();
    ASSERT_TRUE(frames.contains(68));
    EXPECT_EQ(frames.at(68).at(kAt + 2), 3);
    EXPECT_EQ(frames.at(68).at(kAt + 98), 9); // back where the page showed it: untouched
    EXPECT_EQ(frames.at(68).at(kAt + 99), 1);
}

TEST_F(ChannelPageTest, WriteWithoutASelectedChannelStoresNothingAndSendsTheTable)
{
    readAll();
    chooseChannel(2);
    type(Chan::IDC_UPPER1, "99");
    typeChannel("第二路"); // the field names no channel: nothing is selected
    ASSERT_EQ(chanCombo(Chan::IDC_CHANNEL)->currentIndex(), -1);
    const ChannelTable before = session().records().channels;

    const std::map<std::uint8_t, Bytes> frames = writeAll();
    EXPECT_EQ(session().records().channels, before);
    EXPECT_EQ(record(2).upper1, UnitChannel(1).upper1);
    ASSERT_EQ(frames.size(), 32u);
    EXPECT_EQ(unit.records().channels, before);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ChannelPageTest, ProgressBoxClosedAtOnceWhileTheWriteGoesOnWithItsFailureLine)
{
    readAll();
    unit.silence(37 + 4); // channel 5 is never acknowledged
    const std::size_t textsBefore = front.progressTexts.size();
    front.closeProgressAtOnce = true;
    chanDialog().button(Chan::IDC_WRITE_CHANNELS)->click();
    front.closeProgressAtOnce = false;
    EXPECT_FALSE(front.progressOpen());
    ASSERT_TRUE(front.pumpUntil([this] { return session().m_dwChanWritePending == 0; }));
    // The batch's texts after the close are dropped; the summary never reaches the closed box.
    front.pump();
    EXPECT_NE(front.progressText(), "通道参数写入失败......");
    EXPECT_EQ(front.progressTexts.size(), textsBefore);

    const std::vector<std::uint8_t> codes = endpoint->paramCodesSent();
    for (std::uint8_t code = 37; code <= 68; ++code) {
        EXPECT_EQ(std::count(codes.begin(), codes.end(), code), code == 41 ? 4 : 1) << int(code);
    }
    EXPECT_EQ(session().m_dwChanWriteDone.load(), 0xFFFFFFFFu & ~(1u << 4));
    EXPECT_EQ(infoLog(), "通道5参数写入失败\r\n");
    EXPECT_EQ(front.infoText(), "通道5参数写入失败\r\n");
    EXPECT_EQ(session().m_bChannelRead.load(), 1); // a failed write leaves the set writable
}

// ---- The fields a data attribute uses ----

TEST_F(ChannelPageTest, FieldStatesFollowTheAttributeAndEditAllAtOnce)
{
    // The fields each kind of channel uses; with 1147 the scaling and SMS fields of the quantities
    // in use as well.
    const std::vector<int> first = {Chan::IDC_UPPER1, Chan::IDC_LOWER1,       Chan::IDC_HYSTERESIS1, Chan::IDC_NAME1,
                                    Chan::IDC_UNIT1,  Chan::IDC_RELAY_UPPER1, Chan::IDC_RELAY_LOWER1};
    const std::vector<int> second = {Chan::IDC_UPPER2, Chan::IDC_LOWER2,       Chan::IDC_HYSTERESIS2, Chan::IDC_NAME2,
                                     Chan::IDC_UNIT2,  Chan::IDC_RELAY_UPPER2, Chan::IDC_RELAY_LOWER2};
    const std::vector<int> extras1 = {Chan::IDC_SCALE_A1, Chan::IDC_OFFSET_B1, Chan::IDC_SMS_ON_ALARM1,
                                      Chan::IDC_SMS_ON_RESET1};
    const std::vector<int> extras2 = {Chan::IDC_SCALE_A2, Chan::IDC_OFFSET_B2, Chan::IDC_SMS_ON_ALARM2,
                                      Chan::IDC_SMS_ON_RESET2};
    // A switch input: the first quantity without its hysteresis, and the second unit field for
    // the reset text.
    const std::vector<int> switchInput = {Chan::IDC_UPPER1, Chan::IDC_LOWER1,       Chan::IDC_NAME1,
                                          Chan::IDC_UNIT1,  Chan::IDC_RELAY_UPPER1, Chan::IDC_RELAY_LOWER1,
                                          Chan::IDC_UNIT2};
    const auto join = [](std::initializer_list<std::vector<int>> parts) {
        std::set<int> all;
        for (const std::vector<int>& p : parts) {
            all.insert(p.begin(), p.end());
        }
        return all;
    };
    struct Case
    {
        int attribute;
        std::set<int> plain;   // enabled with 1147 unchecked
        std::set<int> editAll; // enabled with 1147 checked
        const char* label1;
        const char* label2;
    };
    const Case cases[] = {
        {0, join({first, second}), join({first, second, extras1, extras2}), "模拟量1单位：", "模拟量2单位："},
        {1, join({first}), join({first, extras1}), "模拟量1单位：", "模拟量2单位："},
        {2, join({second}), join({second, extras2}), "模拟量1单位：", "模拟量2单位："},
        {3, join({first}), join({first, extras1}), "模拟量1单位：", "模拟量2单位："},
        {4, join({first}), join({first, extras1}), "模拟量1单位：", "模拟量2单位："},
        {5, join({first}), join({first, extras1}), "模拟量1单位：", "模拟量2单位："},
        {6, join({switchInput}), join({switchInput, extras1}), "报警内容：", "复归内容："},
    };
    const std::set<int> all = join({first, second, extras1, extras2});
    const auto expectStates = [&](const std::set<int>& enabled, const std::string& what) {
        for (int id : all) {
            EXPECT_EQ(chanDialog().control(id)->isEnabled(), enabled.contains(id)) << what << ": control " << id;
        }
    };

    RecordedControl* attribute = chanCombo(Chan::IDC_ATTRIBUTE);
    RecordedControl* editAll = chanCheck(Chan::IDC_ALLOW_EDIT_ALL);
    for (const Case& c : cases) {
        for (bool checked : {false, true, false}) {
            const std::string what =
                "attribute " + std::to_string(c.attribute) + (checked ? " with" : " without") + " 1147";
            // Either order: the attribute chosen, then 1147 clicked; or 1147 first.
            if (editAll->isChecked() != checked) {
                editAll->click();
            }
            choose(attribute, c.attribute);
            expectStates(checked ? c.editAll : c.plain, what);
            EXPECT_EQ(labelText(Chan::IDC_UNIT1_LABEL), c.label1) << what;
            EXPECT_EQ(labelText(Chan::IDC_UNIT2_LABEL), c.label2) << what;

            // Attribute 7, and no attribute at all, leave everything as the last one set it.
            choose(attribute, 7);
            expectStates(checked ? c.editAll : c.plain, what + ", then 7");
            attribute->setCurrentIndex(-1);
            expectStates(checked ? c.editAll : c.plain, what + ", then none");
            EXPECT_EQ(labelText(Chan::IDC_UNIT1_LABEL), c.label1) << what;
        }
    }

    // With attribute 7, 1147 alone decides the scaling and SMS fields of both quantities.
    choose(attribute, 2);
    choose(attribute, 7);
    editAll->click();
    expectStates(join({second, extras1, extras2}), "7 with 1147 clicked on");
    editAll->click();
    expectStates(join({second}), "7 with 1147 clicked off");

    // A record shown brings its attribute, and with it its states.
    editAll->click();
    ChannelRecord r;
    r.attribute = 6;
    chan().ShowChannel(0, r);
    expectStates(join({switchInput, extras1}), "a shown switch channel");
    EXPECT_EQ(labelText(Chan::IDC_UNIT1_LABEL), "报警内容：");
}

} // namespace
} // namespace rv::test
