// SPDX-License-Identifier: MIT
// The GPRS page: its controls as the window starts, the read and the write with their gates, a
// reply shown, and every conversion of the write pinned against request bytes put together here
// byte by byte, never by the tool's own encoders.
#include "DialogFixture.h"
#include "support/GoldenRequest.h"

#include "pages/GprsParamPage.h"
#include "protocol/HostFrame.h"
#include "sim/UnitCodec.h"

#include <map>
#include <string_view>

namespace rv::test {
namespace {

using Gprs = CGprsParamPage;

constexpr MacAddress kMac{0x02, 0x3C, 0x7A, 0x5A, 0x00, 0x01};
constexpr std::size_t kPayloadSize = 137;
constexpr std::size_t kPayloadAt = 12; // the payload behind the host header (10) and 7E, sub-command

// A GprsRecord payload (PayloadBytes), with the five phone slots of 11 bytes from offset 82.
class Payload : public PayloadBytes
{
public:
    Payload() : PayloadBytes(kPayloadSize) {}
    Payload& phone(std::size_t k, std::string_view s)
    {
        text(82 + 11 * k, 11, s);
        return *this;
    }
};

Bytes GoldenRequest(std::uint8_t sub, const Bytes& payload)
{
    return GoldenParamRequest(kMac, sub, payload);
}

// The page's start-up values as the record carries them.
Payload StartupPayload()
{
    Payload p;
    p.u16(2, 3).u16(4, 60).u16(6, 20).text(8, 65, "192.168.1.1").text(73, 8, "2404").u8(81, 0x1F);
    for (std::size_t k = 0; k < 5; ++k) {
        p.phone(k, "13000000000");
    }
    p.u8(137, 0).u8(138, 0);
    return p;
}

class GprsPageTest : public DialogTest
{
protected:
    RecordedDialog& page() { return DialogTest::page(1); }
    RecordedControl* edit(int id) { return page().edit(id); }
    RecordedControl* workType() { return page().combo(Gprs::IDC_WORK_TYPE); }

    // The unit is selected and its network settings have been read.
    void selectUnit()
    {
        deliverDevice(0x0A4D0002, kMac, 1000, "u");
        front.doubleClickRow(0);
        deliver(sim::BuildHostReply(3, kMac, Bytes(NetRecord::kSize, 0)));
    }
    void deliverRead(const Bytes& payload)
    {
        deliver(sim::BuildHostReply(10, kMac, sim::BuildParamReply(3, payload, 1000)));
    }
    // The one frame a click of the write button sends.
    Bytes write()
    {
        endpoint->clearSent();
        page().button(Gprs::IDC_WRITE_GPRS)->click();
        const std::vector<Bytes> sent = endpoint->sent();
        if (sent.size() != 1 || sent[0].size() != 152) {
            ADD_FAILURE() << sent.size() << " frames sent; no 152-byte write request";
            return Bytes(152, 0);
        }
        return sent[0];
    }
    // The payload of the write request just sent.
    Bytes writtenPayload()
    {
        const Bytes frame = write();
        return Bytes(frame.begin() + kPayloadAt, frame.begin() + kPayloadAt + kPayloadSize);
    }
    static std::uint8_t mask(const Bytes& payload) { return payload[81 - 2]; }
    static Bytes phoneOf(const Bytes& payload, std::size_t k)
    {
        return Bytes(payload.begin() + 80 + 11 * k, payload.begin() + 91 + 11 * k);
    }
};

TEST_F(GprsPageTest, StartsWithTheTemplatesControlsAndTheStartupValues)
{
    struct Field
    {
        int id;
        const char* label;
        const char* value;
        bool enabled;
    };
    const Field fields[] = {
        {Gprs::IDC_LOGIN_INTERVAL, "登陆帧间隔：", "3", false},
        {Gprs::IDC_HEARTBEAT_INTERVAL, "心跳帧间隔：", "60", false},
        {Gprs::IDC_DATA_INTERVAL, "数据帧间隔：", "20", false},
        {Gprs::IDC_TARGET_ADDRESS, "GPRS目标地址或域名：", "192.168.1.1", true},
        {Gprs::IDC_TARGET_PORT, "GPRS目标端口：", "2404", true},
        {Gprs::IDC_PHONE1, "告警目标手机号码1：", "13000000000", true},
        {Gprs::IDC_PHONE2, "告警目标手机号码2：", "13000000000", true},
        {Gprs::IDC_PHONE3, "告警目标手机号码3：", "13000000000", true},
        {Gprs::IDC_PHONE4, "告警目标手机号码4：", "13000000000", true},
        {Gprs::IDC_PHONE5, "告警目标手机号码5：", "13000000000", true},
        {Gprs::IDC_SMS_INTERVAL, "报警短信发送间隔：", "0", true},
        {Gprs::IDC_WORK_TYPE, "GPRS工作类型：", "传输模式", true},
    };
    // The labels of the template the front ends build from, by the control each names (its
    // buddy); GprsPageQtTest checks the Qt widgets' own buddies.
    std::map<int, std::string> labels;
    for (const res::Control& label : page().dialogTemplate().controls) {
        if (label.kind == res::Kind::Label && label.buddy != res::kNoId) {
            labels[label.buddy] = label.text;
        }
    }
    for (const Field& f : fields) {
        const RecordedControl* w = page().control(f.id);
        ASSERT_NE(w, nullptr) << f.id;
        EXPECT_EQ(labels[f.id], f.label) << f.id;
        EXPECT_EQ(w->isEnabled(), f.enabled) << f.id;
        const std::string text = f.id == Gprs::IDC_WORK_TYPE ? workType()->currentText() : edit(f.id)->text();
        EXPECT_EQ(text, f.value) << f.id;
    }
    EXPECT_EQ(labels.size(), std::size(fields));

    EXPECT_TRUE(workType()->isEditable());
    EXPECT_EQ(workType()->currentIndex(), 0);
    ASSERT_EQ(workType()->count(), 3);
    EXPECT_EQ(workType()->itemText(1), "短信报警模式");
    EXPECT_EQ(workType()->itemText(2), "传输与短信报警同时模式");
    EXPECT_EQ(page().button(Gprs::IDC_READ_GPRS)->text(), "读取GPRS参数");
    EXPECT_EQ(page().button(Gprs::IDC_WRITE_GPRS)->text(), "下载GPRS参数");
    EXPECT_EQ(page().checkBox(Gprs::IDC_ALLOW_EDIT_ALL)->text(), "允许编辑所有参数");
    EXPECT_FALSE(page().checkBox(Gprs::IDC_ALLOW_EDIT_ALL)->isChecked());
}

TEST_F(GprsPageTest, ReadAndWriteAreRefusedUntilTheirRecordsArrived)
{
    page().button(Gprs::IDC_READ_GPRS)->click();
    page().button(Gprs::IDC_WRITE_GPRS)->click();
    EXPECT_EQ(endpoint->sentCount(), 0u);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].text, "请先搜索到设备,双击选中,再读取参数");
    EXPECT_EQ(boxes()[0].caption, "警告");
    EXPECT_EQ(boxes()[1].text, "请先\"读取GPRS参数\"然后进行修改再进行配置");
    EXPECT_EQ(boxes()[1].caption, "提示");
    for (const RecordedBox& box : boxes()) {
        EXPECT_EQ(box.icon, MessageIcon::Warning);
        EXPECT_EQ(box.owner, MessageOwner::GprsPage);
    }

    // Once the network settings are in, a read goes out: 7E 03 and its check, nothing else.
    selectUnit();
    endpoint->clearSent();
    page().button(Gprs::IDC_READ_GPRS)->click();
    ASSERT_EQ(endpoint->sentCount(), 1u);
    EXPECT_EQ(endpoint->sent()[0], GoldenRequest(0x03, {}));
    EXPECT_EQ(infoLog(), "读取GPRS运行参数...\r\n");
    EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(GprsPageTest, WriteOfTheStartupValues)
{
    selectUnit();
    dlg->session().m_bGprsRead = 1;
    EXPECT_EQ(write(), GoldenRequest(0x04, StartupPayload().bytes()));
    EXPECT_EQ(infoLog(), "设置GPRS无线参数... \r\n");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(GprsPageTest, ReplyIsShownAndTheEditedPageWrittenBack)
{
    selectUnit();
    // Every field distinct; phones 2 and 4 present, the slots of the others hold digits all the
    // same. The address fills its 64 characters; the port has no NUL before the field's end.
    const std::string longAddress(64, 'a');
    Payload reply;
    reply.u16(2, 0x1234).u16(4, 65535).u16(6, 7).text(8, 65, longAddress).text(73, 8, "1234567").u8(81, 0x0A);
    reply.phone(0, "13911111111").phone(1, "13922222222").phone(2, "13933333333").phone(3, "13944444444");
    reply.phone(4, "13955555555").u8(137, 200).u8(138, 2);
    deliverRead(reply.bytes());

    const std::pair<int, const char*> shown[] = {
        {Gprs::IDC_LOGIN_INTERVAL, "4660"},
        {Gprs::IDC_HEARTBEAT_INTERVAL, "65535"},
        {Gprs::IDC_DATA_INTERVAL, "7"},
        {Gprs::IDC_TARGET_PORT, "1234567"},
        {Gprs::IDC_PHONE1, ""},
        {Gprs::IDC_PHONE2, "13922222222"},
        {Gprs::IDC_PHONE3, ""},
        {Gprs::IDC_PHONE4, "13944444444"},
        {Gprs::IDC_PHONE5, ""},
        {Gprs::IDC_SMS_INTERVAL, "200"},
    };
    for (const auto& [id, text] : shown) {
        EXPECT_EQ(edit(id)->text(), text) << id;
    }
    EXPECT_EQ(edit(Gprs::IDC_TARGET_ADDRESS)->text(), longAddress);
    EXPECT_EQ(workType()->currentIndex(), 2);
    EXPECT_EQ(dlg->session().m_bGprsRead.load(), 1);
    EXPECT_EQ(infoLog(), "读取参数...\r\n读取网络参数成功！\r\n读取GPRS无线参数成功！\r\n");

    // Unedited, the page goes back as it came.
    EXPECT_EQ(write(), GoldenRequest(0x04, reply.bytes()));

    // Edited: the intervals through 1136, a shorter address (the old one's tail is cleared),
    // phone 1 added, phone 4 removed (its slot goes back as the reply left it), another mode.
    page().checkBox(Gprs::IDC_ALLOW_EDIT_ALL)->click();
    edit(Gprs::IDC_LOGIN_INTERVAL)->setText("5");
    edit(Gprs::IDC_HEARTBEAT_INTERVAL)->setText("120");
    edit(Gprs::IDC_DATA_INTERVAL)->setText("30");
    edit(Gprs::IDC_TARGET_ADDRESS)->setText("gprs.example.cn");
    edit(Gprs::IDC_TARGET_PORT)->setText("9000");
    edit(Gprs::IDC_PHONE1)->setText("15800000001");
    edit(Gprs::IDC_PHONE4)->setText("");
    edit(Gprs::IDC_SMS_INTERVAL)->setText("15");
    workType()->setCurrentIndex(1);
    Payload edited = reply;
    edited.u16(2, 5).u16(4, 120).u16(6, 30).text(8, 65, "gprs.example.cn").text(73, 8, "9000").u8(81, 0x03);
    edited.phone(0, "15800000001").u8(137, 15).u8(138, 1);
    EXPECT_EQ(write(), GoldenRequest(0x04, edited.bytes()));
    EXPECT_EQ(infoLog(), "设置GPRS无线参数... \r\n");

    // The acknowledgement only says so.
    deliver(sim::BuildHostReply(10, kMac, sim::BuildParamReply(4, {}, 1000)));
    EXPECT_EQ(infoLog(), "设置GPRS无线参数... \r\n下载GPRS无线参数成功！\r\n");
    EXPECT_EQ(edit(Gprs::IDC_PHONE1)->text(), "15800000001");
    EXPECT_EQ(edit(Gprs::IDC_PHONE4)->text(), "");
    EXPECT_EQ(workType()->currentIndex(), 1);
}

TEST_F(GprsPageTest, AllowEditingEnablesTheIntervalsWhichAreSentEitherWay)
{
    dlg->session().m_bGprsRead = 1;
    RecordedControl* allow = page().checkBox(Gprs::IDC_ALLOW_EDIT_ALL);
    // Unticked (disabled) the intervals are still taken, leniently and cut to 16 bits. The user
    // ticks to type and unticks again before writing.
    struct Case
    {
        const char* text;
        std::uint16_t value;
    };
    for (const Case& c : {Case{"70000", 4464}, {"-1", 65535}, {" 12abc", 12}, {"abc", 0}, {"", 0}}) {
        allow->click();
        edit(Gprs::IDC_HEARTBEAT_INTERVAL)->setText(c.text);
        allow->click();
        ASSERT_FALSE(edit(Gprs::IDC_HEARTBEAT_INTERVAL)->isEnabled()) << c.text;
        const Bytes p = writtenPayload();
        EXPECT_EQ(p[2] | (p[3] << 8), c.value) << c.text;
    }

    for (bool ticked : {true, false}) {
        allow->click();
        EXPECT_EQ(allow->isChecked(), ticked);
        for (int id : {Gprs::IDC_LOGIN_INTERVAL, Gprs::IDC_HEARTBEAT_INTERVAL, Gprs::IDC_DATA_INTERVAL}) {
            EXPECT_EQ(edit(id)->isEnabled(), ticked) << id;
        }
    }
}

TEST_F(GprsPageTest, PhoneTextsTrimmedAndCountedBeforeTheyAreStored)
{
    selectUnit();
    dlg->session().m_bGprsRead = 1;
    // A number that is not taken leaves its bit clear and its slot as the last write left it.
    struct Case
    {
        const char* text;
        bool present;
        Bytes sent; // the slot's 11 bytes on the wire
    };
    const auto digits = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    const Case cases[] = {
        {" 13812345678 ", true, digits("13812345678")},
        {"\t13812345678\t", true, digits("13812345678")},
        {"138123456789012", true, digits("13812345678")},
        {"1381234567", false, digits("13812345678")},     // 10 digits: the slot keeps the last number
        {"  1381234567  ", false, digits("13812345678")}, // 10 once trimmed
        {"", false, digits("13812345678")},
        {"+8613800000", true, digits("+8613800000")}, // the characters are not examined
        // Six Chinese characters are 12 GBK bytes: five fit whole, the 11th byte is a NUL.
        {"一二三四五六", true,
         [] {
             Bytes b{0xD2, 0xBB, 0xB6, 0xFE, 0xC8, 0xFD, 0xCB, 0xC4, 0xCE, 0xE5};
             b.push_back(0);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        edit(Gprs::IDC_PHONE1)->setText(c.text);
        const Bytes p = writtenPayload();
        EXPECT_EQ(mask(p), c.present ? 0x1F : 0x1E) << c.text;
        EXPECT_EQ(phoneOf(p, 0), c.sent) << c.text;
    }

    // Phones 2 and 4 alone give the mask 0x0A. A number sent without its bit shows as an empty
    // field after the next read, whatever its slot holds.
    for (int id : {Gprs::IDC_PHONE1, Gprs::IDC_PHONE3, Gprs::IDC_PHONE5}) {
        edit(id)->setText("1390000000");
    }
    const Bytes p = writtenPayload();
    EXPECT_EQ(mask(p), 0x0A);
    deliverRead(p);
    for (int id : Gprs::kPhoneIds) {
        EXPECT_EQ(edit(id)->text(), (id == Gprs::IDC_PHONE2 || id == Gprs::IDC_PHONE4) ? "13000000000" : "") << id;
    }
}

TEST_F(GprsPageTest, SmsIntervalIsTheTextsAbsoluteValueModulo256)
{
    dlg->session().m_bGprsRead = 1;
    struct Case
    {
        const char* text;
        std::uint8_t sent;
    };
    for (const Case& c : {Case{"300", 44},
                          {"-5", 5},
                          {"12abc", 12},
                          {" -300", 44},
                          {"+7", 7},
                          {"abc", 0},
                          {"1000", 232},
                          {"-99999999999999999999", 255}}) { // 10^20 is a multiple of 256
        edit(Gprs::IDC_SMS_INTERVAL)->setText(c.text);
        EXPECT_EQ(writtenPayload()[137 - 2], c.sent) << c.text;
    }
}

TEST_F(GprsPageTest, TargetTextsAreCutToTheirFieldsAndCleared)
{
    dlg->session().m_bGprsRead = 1;
    const std::string address70 = std::string(60, 'x') + "0123456789";
    edit(Gprs::IDC_TARGET_ADDRESS)->setText(address70);
    edit(Gprs::IDC_TARGET_PORT)->setText("12345678");
    Payload expected = StartupPayload();
    expected.text(8, 65, address70.substr(0, 64)).text(73, 8, "1234567");
    EXPECT_EQ(writtenPayload(), expected.bytes());

    // Shorter texts afterwards leave nothing of the longer ones behind.
    edit(Gprs::IDC_TARGET_ADDRESS)->setText("a.cn");
    edit(Gprs::IDC_TARGET_PORT)->setText("80");
    expected.text(8, 65, "a.cn").text(73, 8, "80");
    EXPECT_EQ(writtenPayload(), expected.bytes());
}

TEST_F(GprsPageTest, WorkTypeWithoutASelectionTravelsAs0xFF)
{
    selectUnit();
    dlg->session().m_bGprsRead = 1;
    // Typed text is no item: the selection goes, the text stays as typed (nothing completes it
    // to an item it does not select), and nothing is added to the list. GprsPageQtTest types it
    // into the Qt combo through the input method and ends it with Return.
    ASSERT_TRUE(workType()->setText("传输"));
    EXPECT_EQ(workType()->currentIndex(), -1);
    EXPECT_EQ(workType()->currentText(), "传输");
    EXPECT_EQ(workType()->count(), 3);
    EXPECT_EQ(writtenPayload()[138 - 2], 0xFF);

    // A work type the list does not hold, read from a unit, shows no selection and goes back as
    // the unit sent it; one it holds is selected again.
    struct Case
    {
        std::uint8_t received;
        int index;
        std::uint8_t sent;
    };
    for (const Case& c : {Case{7, -1, 7}, {1, 1, 1}}) {
        Payload reply = StartupPayload();
        reply.u8(138, c.received);
        deliverRead(reply.bytes());
        EXPECT_EQ(workType()->currentIndex(), c.index) << int{c.received};
        EXPECT_EQ(writtenPayload()[138 - 2], c.sent) << int{c.received};
    }
    EXPECT_EQ(workType()->currentText(), "短信报警模式");
}

} // namespace
} // namespace rv::test
