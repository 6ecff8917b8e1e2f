// SPDX-License-Identifier: MIT
// The base page: its controls at start-up, the read and write buttons with their gates, a read
// reply shown, and the write request as bytes on the wire.
#include "DialogFixture.h"

#include "pages/BaseParamPage.h"
#include "protocol/HostFrame.h"
#include "sim/UnitCodec.h"

#include "../protocol/TestBytes.h"

namespace rv::test {
namespace {

using Base = CBaseParamPage;

constexpr MacAddress kMac{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};

// A read reply's payload, ParamFrame offsets 2..28; every field differs from the start-up page.
const Bytes kReplyPayload = Hex("03"            // 2  server count 3
                                "FF 00 AB 00"   // 3  terminal address 0x00AB00FF
                                "FF FF"         // 7  login interval 65535
                                "3C 00"         // 9  heartbeat interval 60
                                "14 00"         // 11 data frame interval 20
                                "00"            // 13 baud rate item 0, 2400
                                "0C"            // 14 enabled channels 12
                                "05 00"         // 15 normal record interval 5
                                "01 00"         // 17 alarm record interval 1
                                "03"            // 19 storage type item 3, "自动"
                                "01"            // 20 position enabled
                                "00 00 E3 42"   // 21 longitude 113.5
                                "00 00 B2 C1"); // 25 latitude -22.25

class BasePageTest : public DialogTest
{
protected:
    RecordedDialog& base() { return page(2); }
    RecordedControl* baseEdit(int id) { return base().edit(id); }
    RecordedControl* baseCombo(int id) { return base().combo(id); }

    // The unit double-clicked in the device list and its network settings received: requests now
    // carry its MAC, and reads are no longer refused.
    void selectUnit()
    {
        deliverDevice(0x0A4D0002, kMac, 1, "u");
        front.doubleClickRow(0);
        deliver(sim::BuildHostReply(3, kMac, Bytes(NetRecord::kSize, 0)));
    }
    void deliverParam(std::uint8_t code, const Bytes& payload)
    {
        deliver(sim::BuildHostReply(10, kMac, sim::BuildParamReply(code, payload, 1000)));
    }
    // The frames a click sends.
    std::vector<Bytes> click(int id)
    {
        endpoint->clearSent();
        base().button(id)->click();
        return endpoint->sent();
    }
    // The payload of the one write request a click of 1048 sends (ParamFrame offsets 2..28).
    Bytes writtenPayload()
    {
        const std::vector<Bytes> sent = click(Base::IDC_WRITE_BASE);
        if (sent.size() != 1 || sent[0].size() != 42) {
            ADD_FAILURE() << "no 42-byte write request";
            return {};
        }
        return Bytes(sent[0].begin() + 12, sent[0].begin() + 12 + BaseRecord::kPayloadSize);
    }
    // A click of 1048 sends exactly this request, raises no box and sets the InfoLog.
    void expectWriteSends(const char* hex)
    {
        const std::vector<Bytes> sent = click(Base::IDC_WRITE_BASE);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(ToHex(sent[0]), hex);
        EXPECT_EQ(infoLog(), "设置参数... \r\n");
        EXPECT_TRUE(boxes().empty());
    }
    void expectBox(const char* text, const char* caption)
    {
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].text, text);
        EXPECT_EQ(boxes()[0].caption, caption);
        EXPECT_EQ(boxes()[0].icon, MessageIcon::Warning);
        EXPECT_EQ(boxes()[0].owner, MessageOwner::BasePage);
        boxes().clear();
    }
};

std::string Items(const RecordedControl* c)
{
    std::string items;
    for (int i = 0; i < c->count(); ++i) {
        items += (i == 0 ? "" : ",") + c->itemText(i);
    }
    return items;
}

TEST_F(BasePageTest, StartsWithItsValuesStatesLabelsAndLists)
{
    struct Field
    {
        int id;
        const char* label;
        const char* text;
        bool enabled;
    };
    for (const Field& f : {Field{Base::IDC_CHANNEL_COUNT, "通道启用数量：", "1", true},
                           {Base::IDC_TERMINAL_ADDRESS, "终端地址：", "12345678", true},
                           {Base::IDC_SERVER_COUNT, "服务器数量：", "8", false},
                           {Base::IDC_LOGIN_INTERVAL, "登陆帧间隔时间：", "3", false},
                           {Base::IDC_HEARTBEAT_INTERVAL, "心跳包间隔时间：", "60", false},
                           {Base::IDC_DATA_INTERVAL, "数据帧间隔时间：", "5", false},
                           {Base::IDC_LONGITUDE, "经度：", "", true},
                           {Base::IDC_LATITUDE, "维度：", "", true},
                           {Base::IDC_BAUD_RATE, "ModBus通信波特率：", "4800", false},
                           {Base::IDC_NORMAL_RECORD_INTERVAL, "正常数据记录间隔(分钟)：", "", true},
                           {Base::IDC_ALARM_RECORD_INTERVAL, "告警数据记录间隔(分钟)：", "", true},
                           {Base::IDC_STORAGE_TYPE, "存储类型：", "", true}}) {
        const RecordedControl* w = base().control(f.id);
        ASSERT_NE(w, nullptr) << f.id;
        const std::string text = w->kind() == res::Kind::Edit ? baseEdit(f.id)->text() : baseCombo(f.id)->currentText();
        EXPECT_EQ(text, f.text) << f.id;
        EXPECT_EQ(w->isEnabled(), f.enabled) << f.id;
        // The labels naming the control (their buddy) in the template the front ends build from;
        // BasePageQtTest checks the Qt widgets' own buddies.
        std::vector<std::string> buddies;
        for (const res::Control& label : base().dialogTemplate().controls) {
            if (label.kind == res::Kind::Label && label.buddy == f.id) {
                buddies.emplace_back(label.text);
            }
        }
        EXPECT_EQ(buddies, std::vector<std::string>{f.label}) << f.id;
    }
    EXPECT_EQ(baseCombo(Base::IDC_STORAGE_TYPE)->currentIndex(), -1);
    EXPECT_TRUE(baseCombo(Base::IDC_SERVER_COUNT)->isEditable());
    EXPECT_EQ(Items(baseCombo(Base::IDC_SERVER_COUNT)), "0,1,2,3,4,5,6,7,8");
    EXPECT_EQ(baseCombo(Base::IDC_CHANNEL_COUNT)->count(), 33);
    EXPECT_EQ(baseCombo(Base::IDC_CHANNEL_COUNT)->itemText(32), "32");
    EXPECT_EQ(Items(baseCombo(Base::IDC_BAUD_RATE)), "2400,4800,9600");
    EXPECT_EQ(Items(baseCombo(Base::IDC_STORAGE_TYPE)), "关闭,关闭,开启,自动");
    for (int id : {Base::IDC_POSITION_ENABLED, Base::IDC_ALLOW_EDIT_ALL}) {
        EXPECT_FALSE(base().checkBox(id)->isChecked()) << id;
        EXPECT_TRUE(base().checkBox(id)->isEnabled()) << id;
    }
    EXPECT_EQ(base().checkBox(Base::IDC_POSITION_ENABLED)->text(), "启用");
    EXPECT_EQ(base().checkBox(Base::IDC_ALLOW_EDIT_ALL)->text(), "允许编辑所有参数");
    EXPECT_EQ(base().button(Base::IDC_READ_BASE)->text(), "读取基础参数");
    EXPECT_EQ(base().button(Base::IDC_WRITE_BASE)->text(), "写入基础参数");
}

TEST_F(BasePageTest, AllowEditingFreesTheProtectedFieldsButNeverTheServerCount)
{
    RecordedControl* allow = base().checkBox(Base::IDC_ALLOW_EDIT_ALL);
    const int protectedIds[] = {Base::IDC_LOGIN_INTERVAL, Base::IDC_HEARTBEAT_INTERVAL, Base::IDC_DATA_INTERVAL,
                                Base::IDC_BAUD_RATE};
    for (bool ticked : {true, false, true}) {
        allow->click();
        ASSERT_EQ(allow->isChecked(), ticked);
        for (int id : protectedIds) {
            EXPECT_EQ(base().control(id)->isEnabled(), ticked) << id;
        }
        EXPECT_FALSE(base().control(Base::IDC_SERVER_COUNT)->isEnabled());
        EXPECT_TRUE(baseEdit(Base::IDC_TERMINAL_ADDRESS)->isEnabled());
    }
}

TEST_F(BasePageTest, ReadIsRefusedUntilAUnitIsSelectedThenAsksTheUnit)
{
    EXPECT_TRUE(click(Base::IDC_READ_BASE).empty());
    expectBox("请先搜索到设备,双击选中,再读取参数", "警告");

    selectUnit();
    const std::vector<Bytes> sent = click(Base::IDC_READ_BASE);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ToHex(sent[0]), "AA 00 0B 0A 12 34 56 78 9A BC 7E 01 E1 D0 A4");
    EXPECT_EQ(infoLog(), "读取设备参数...\r\n");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(BasePageTest, WriteIsRefusedUntilTheRecordHasBeenRead)
{
    selectUnit();
    EXPECT_TRUE(click(Base::IDC_WRITE_BASE).empty());
    expectBox("请先\"读取设备参数\"然后进行修改再进行配置", "提示");
}

TEST_F(BasePageTest, StartupPageIsSentAsItShowsProtectedFieldsIncluded)
{
    // As after a base read of a unit that the page no longer shows (the read flag stays set), with
    // no unit selected: the target MAC is zero, the protected fields are disabled but still sent,
    // and the storage type without a selection goes as 0xFF.
    dlg->session().m_bBaseRead = 1;
    expectWriteSends("AA 00 26 0A 00 00 00 00 00 00 7E 02 "
                     "08 78 56 34 12 03 00 3C 00 05 00 01 01 00 00 00 00 FF 00 00 00 00 00 00 00 00 00 "
                     "3C FD 24");
}

TEST_F(BasePageTest, ReplyIsShownEditsAreSentAndTheAcknowledgementLogged)
{
    selectUnit();
    deliverParam(1, kReplyPayload);
    EXPECT_EQ(dlg->session().m_bBaseRead.load(), 1);
    EXPECT_EQ(baseCombo(Base::IDC_SERVER_COUNT)->currentText(), "3");
    EXPECT_EQ(baseEdit(Base::IDC_TERMINAL_ADDRESS)->text(), "00ab00ff");
    EXPECT_EQ(baseEdit(Base::IDC_LOGIN_INTERVAL)->text(), "65535");
    EXPECT_EQ(baseEdit(Base::IDC_HEARTBEAT_INTERVAL)->text(), "60");
    EXPECT_EQ(baseEdit(Base::IDC_DATA_INTERVAL)->text(), "20");
    EXPECT_EQ(baseCombo(Base::IDC_BAUD_RATE)->currentText(), "2400");
    EXPECT_EQ(baseCombo(Base::IDC_CHANNEL_COUNT)->currentText(), "12");
    EXPECT_EQ(baseEdit(Base::IDC_NORMAL_RECORD_INTERVAL)->text(), "5");
    EXPECT_EQ(baseEdit(Base::IDC_ALARM_RECORD_INTERVAL)->text(), "1");
    EXPECT_EQ(baseCombo(Base::IDC_STORAGE_TYPE)->currentText(), "自动");
    EXPECT_TRUE(base().checkBox(Base::IDC_POSITION_ENABLED)->isChecked());
    EXPECT_EQ(baseEdit(Base::IDC_LONGITUDE)->text(), "113.500000");
    EXPECT_EQ(baseEdit(Base::IDC_LATITUDE)->text(), "-22.250000");
    EXPECT_EQ(infoLog().substr(infoLog().size() - std::string("读取设备参数成功！\r\n").size()),
              "读取设备参数成功！\r\n");
    // The protected fields stay as the tick says; a reply does not touch it.
    EXPECT_FALSE(baseEdit(Base::IDC_LOGIN_INTERVAL)->isEnabled());

    base().checkBox(Base::IDC_ALLOW_EDIT_ALL)->click();
    baseEdit(Base::IDC_TERMINAL_ADDRESS)->setText("0012AB0g"); // (0, g) is 0 * 16 + 0xFF
    baseEdit(Base::IDC_LOGIN_INTERVAL)->setText("-1");
    baseEdit(Base::IDC_HEARTBEAT_INTERVAL)->setText("70000");
    baseEdit(Base::IDC_DATA_INTERVAL)->setText("12abc");
    baseCombo(Base::IDC_BAUD_RATE)->setCurrentIndex(2);
    baseCombo(Base::IDC_CHANNEL_COUNT)->setCurrentIndex(32);
    baseEdit(Base::IDC_NORMAL_RECORD_INTERVAL)->setText("  15");
    baseEdit(Base::IDC_ALARM_RECORD_INTERVAL)->setText("abc");
    baseCombo(Base::IDC_STORAGE_TYPE)->setCurrentIndex(1);
    base().checkBox(Base::IDC_POSITION_ENABLED)->click();
    baseEdit(Base::IDC_LONGITUDE)->setText(" 1e2x");
    baseEdit(Base::IDC_LATITUDE)->setText("abc");
    expectWriteSends("AA 00 26 0A 12 34 56 78 9A BC 7E 02 "
                     "03 FF AB 12 00 FF FF 70 11 0C 00 02 20 0F 00 00 00 01 00 00 00 C8 42 00 00 00 00 "
                     "93 B3 C0");

    deliverParam(2, {});
    EXPECT_EQ(infoLog(), "设置参数... \r\n下载设备参数成功！\r\n");
    EXPECT_EQ(baseEdit(Base::IDC_TERMINAL_ADDRESS)->text(), "0012AB0g");
    EXPECT_EQ(baseEdit(Base::IDC_LONGITUDE)->text(), " 1e2x");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(BasePageTest, TerminalAddressMustBeEightCharacters)
{
    selectUnit();
    deliverParam(1, kReplyPayload);
    struct Case
    {
        const char* text;
        const char* sent; // offsets 3..6; nothing when refused
    };
    for (const Case& c : {Case{"12345678", "78 56 34 12"},
                          {"abcdefAB", "AB EF CD AB"},
                          {"0012AB0g", "FF AB 12 00"},
                          {"1234567中", "6F 56 34 12"}, // a Chinese character is one character, no digit
                          {"0012ab", nullptr},
                          {"0012ab0011", nullptr},
                          {"12345678 ", nullptr},
                          {"", nullptr}}) {
        baseEdit(Base::IDC_TERMINAL_ADDRESS)->setText(c.text);
        const std::string logBefore = infoLog();
        const std::vector<Bytes> sent = click(Base::IDC_WRITE_BASE);
        if (c.sent != nullptr) {
            ASSERT_EQ(sent.size(), 1u) << c.text;
            EXPECT_EQ(ToHex(ByteView(sent[0].data() + 13, 4)), c.sent) << c.text;
            EXPECT_TRUE(boxes().empty()) << c.text;
        } else {
            EXPECT_TRUE(sent.empty()) << c.text;
            expectBox("终端地址要为8位长度", "终端地址错误");
            EXPECT_EQ(infoLog(), logBefore) << c.text;
        }
    }
}

TEST_F(BasePageTest, ValuesBeyondTheListsShowNoSelectionAndGoBackAsTheUnitSentThem)
{
    selectUnit();
    Bytes payload = kReplyPayload;
    payload[0] = 9;   // server count
    payload[11] = 3;  // baud rate
    payload[12] = 33; // enabled channels
    payload[17] = 4;  // storage type
    payload[18] = 2;  // position flag: only 1 means enabled
    deliverParam(1, payload);
    for (int id : {Base::IDC_SERVER_COUNT, Base::IDC_BAUD_RATE, Base::IDC_CHANNEL_COUNT, Base::IDC_STORAGE_TYPE}) {
        EXPECT_EQ(baseCombo(id)->currentIndex(), -1) << id;
        EXPECT_EQ(baseCombo(id)->currentText(), "") << id;
    }
    EXPECT_FALSE(base().checkBox(Base::IDC_POSITION_ENABLED)->isChecked());
    // Untouched, every byte goes back as it came.
    const Bytes r = writtenPayload();
    ASSERT_EQ(r.size(), BaseRecord::kPayloadSize);
    EXPECT_EQ(r, payload);

    // What the user changes travels converted: a tick as 1, none as 0.
    base().checkBox(Base::IDC_POSITION_ENABLED)->setChecked(true);
    EXPECT_EQ(writtenPayload().at(18), 1);
    base().checkBox(Base::IDC_POSITION_ENABLED)->setChecked(false);
    EXPECT_EQ(writtenPayload().at(18), 0);

    // The two "关闭" items look alike and travel as 0 and 1.
    for (int item : {0, 1}) {
        baseCombo(Base::IDC_STORAGE_TYPE)->setCurrentIndex(item);
        EXPECT_EQ(baseCombo(Base::IDC_STORAGE_TYPE)->currentText(), "关闭");
        EXPECT_EQ(writtenPayload().at(17), item);
    }
}

} // namespace
} // namespace rv::test
