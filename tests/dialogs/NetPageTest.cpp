// SPDX-License-Identifier: MIT
// The network page: a command-3 reply shown, the record written back, the MAC write and the
// factory reset, as bytes on the wire.
#include "DialogFixture.h"

#include "pages/NetParamPage.h"
#include "protocol/HostFrame.h"
#include "sim/UnitCodec.h"

namespace rv::test {
namespace {

using Net = CNetParamPage;

constexpr std::size_t kRecordOffset = 10; // the record follows the header and the target MAC
constexpr MacAddress kMac{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};

class NetPageTest : public DialogTest
{
protected:
    // The record of the one write frame sent since the last clearSent().
    Bytes writtenRecord()
    {
        const std::vector<Bytes> sent = endpoint->sent();
        EXPECT_EQ(sent.size(), 1u);
        if (sent.size() != 1 || sent[0].size() != 303) {
            ADD_FAILURE() << "no 303-byte write frame";
            return Bytes(NetRecord::kSize, 0);
        }
        EXPECT_EQ(sent[0][3], 4); // HC_WRITE_NET
        return Bytes(sent[0].begin() + kRecordOffset, sent[0].begin() + kRecordOffset + NetRecord::kSize);
    }
    Bytes write()
    {
        endpoint->clearSent();
        net().button(Net::IDC_WRITE_NET)->click();
        return writtenRecord();
    }
    void selectUnit(const MacAddress& mac)
    {
        deliverDevice(0x0A4D0002, mac, 1, "u");
        front.doubleClickRow(0);
    }
    // Text put into a field that the user cannot type into (the template disables it for good):
    // only the logic fills it, from a reply, the selected row or a configuration file. Put here as
    // such a source puts it, without an edit reported; the page finds the field changed when it
    // stores it.
    void putText(int id, std::string_view text) { net().SetDlgItemText(id, text); }
    static Bytes slice(const Bytes& b, std::size_t at, std::size_t n)
    {
        return Bytes(b.begin() + at, b.begin() + at + n);
    }
};

TEST_F(NetPageTest, WriteBeforeAnyReadSendsThePageAndZerosElsewhere)
{
    const Bytes r = write();
    EXPECT_EQ(slice(endpoint->sent()[0], 0, 10), (Bytes{0xAA, 0x01, 0x2B, 0x04, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r[0], 0x80);
    EXPECT_EQ(slice(r, 1, 4), (Bytes{0x09, 0x00, 0xA8, 0xC0})); // 192.168.0.9
    EXPECT_EQ(slice(r, 5, 4), (Bytes{0x01, 0x00, 0xA8, 0xC0})); // gateway 192.168.0.1
    EXPECT_EQ(slice(r, 9, 4), (Bytes{0x00, 0xFF, 0xFF, 0xFF})); // mask 255.255.255.0
    EXPECT_EQ(slice(r, 13, 6), Bytes(6, 0));
    EXPECT_EQ(r[19], 8);
    EXPECT_EQ(slice(r, 20, 4), (Bytes{0xD0, 0x07, 0x64, 0x09})); // 2000, 2404
    const std::string server = "192.168.0.166";
    EXPECT_EQ(slice(r, 24, server.size()), Bytes(server.begin(), server.end()));
    EXPECT_EQ(slice(r, 24 + server.size(), 30 - server.size()), Bytes(30 - server.size(), 0));
    EXPECT_EQ(slice(r, 54, NetRecord::kSize - 54), Bytes(NetRecord::kSize - 54, 0));

    EXPECT_EQ(infoLog(), "设置参数... \r\n");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "网络参数已下发，请重新搜索设备，双击设备列表来验证是否下发成功");
    EXPECT_EQ(boxes()[0].caption, "提示");
    EXPECT_EQ(boxes()[0].icon, MessageIcon::None);
    EXPECT_EQ(boxes()[0].owner, MessageOwner::NetPage);
}

TEST_F(NetPageTest, ReplyIsShownAndWrittenBackWithUneditedBytesKept)
{
    selectUnit(kMac);
    Bytes payload(NetRecord::kSize, 0);
    payload[0] = 0x81;
    const Bytes ip{0x09, 0x00, 0xA8, 0xC0}, gateway{0xFE, 0x00, 0x0A, 0x0A}, mask{0x00, 0x00, 0xFF, 0xFF};
    std::copy(ip.begin(), ip.end(), payload.begin() + 1);
    std::copy(gateway.begin(), gateway.end(), payload.begin() + 5);
    std::copy(mask.begin(), mask.end(), payload.begin() + 9);
    std::fill(payload.begin() + 13, payload.begin() + 19, 0xEE);
    payload[19] = 3;
    payload[20] = 0xFF, payload[21] = 0xFF; // 65535
    payload[22] = 0x34, payload[23] = 0x12; // 4660
    const std::string server1 = "example.org";
    std::copy(server1.begin(), server1.end(), payload.begin() + 24);
    std::fill(payload.begin() + 58, payload.begin() + 88, 'A'); // no NUL up to the field's end
    std::fill(payload.begin() + 88, payload.end(), 0x5A);
    deliver(sim::BuildHostReply(3, kMac, payload));

    EXPECT_EQ(netCombo(Net::IDC_IP_MODE)->currentText(), "StaticIP");
    EXPECT_EQ(netEdit(Net::IDC_STATIC_IP)->text(), "192.168.0.9");
    EXPECT_EQ(netEdit(Net::IDC_GATEWAY)->text(), "10.10.0.254");
    EXPECT_EQ(netEdit(Net::IDC_SUBNET_MASK)->text(), "255.255.0.0");
    EXPECT_TRUE(netEdit(Net::IDC_STATIC_IP)->isEnabled());
    EXPECT_EQ(netEdit(Net::IDC_SERVER1_SOURCE_PORT)->text(), "65535");
    EXPECT_EQ(netEdit(Net::IDC_SERVER1_LISTEN_PORT)->text(), "4660");
    EXPECT_EQ(netEdit(Net::IDC_SERVER1_ADDRESS)->text(), "example.org");
    EXPECT_EQ(netEdit(Net::IDC_SERVER2_ADDRESS)->text(), std::string(30, 'A'));
    EXPECT_EQ(netCombo(Net::IDC_MAX_CONNECTIONS)->currentIndex(), 3);
    EXPECT_EQ(infoLog().substr(infoLog().size() - std::string("读取网络参数成功！\r\n").size()),
              "读取网络参数成功！\r\n");
    EXPECT_EQ(dlg->session().m_bUnitSelected.load(), 1);

    const Bytes r = write();
    EXPECT_EQ(r[0], 0x81); // untouched: the low bits the page does not show are kept
    EXPECT_EQ(slice(r, 1, 12), slice(payload, 1, 12));
    EXPECT_EQ(slice(r, 13, 6), Bytes(6, 0xEE));
    EXPECT_EQ(r[19], 3);
    EXPECT_EQ(slice(r, 20, 4), slice(payload, 20, 4));
    // Untouched, the server 2 text comes back as it came, without a NUL.
    EXPECT_EQ(slice(r, 58, 30), Bytes(30, 'A'));
    // Edited, it is cut to 29 characters and its NUL, and the mode is the item's byte.
    putText(Net::IDC_SERVER2_ADDRESS, std::string(31, 'B'));
    netCombo(Net::IDC_IP_MODE)->setCurrentIndex(1);
    netCombo(Net::IDC_IP_MODE)->setCurrentIndex(0);
    const Bytes edited = write();
    EXPECT_EQ(slice(edited, 58, 30), [] {
        Bytes b(29, 'B');
        b.push_back(0);
        return b;
    }());
    EXPECT_EQ(edited[0], 0x81); // StaticIP again, as the page showed it: untouched
    EXPECT_EQ(slice(r, 88, NetRecord::kSize - 88), Bytes(NetRecord::kSize - 88, 0x5A));
}

TEST_F(NetPageTest, DhcpDisablesTheAddressesButStillSendsThem)
{
    // The user types the address while it can be typed, then chooses DHCP.
    netEdit(Net::IDC_STATIC_IP)->setText("10.1");
    netCombo(Net::IDC_IP_MODE)->setCurrentIndex(1);
    for (int id : {Net::IDC_STATIC_IP, Net::IDC_SUBNET_MASK, Net::IDC_GATEWAY}) {
        EXPECT_FALSE(netEdit(id)->isEnabled()) << id;
    }
    const Bytes r = write();
    EXPECT_EQ(r[0], 0x00);
    EXPECT_EQ(slice(r, 1, 4), (Bytes{0x01, 0x0A, 0x00, 0x00})); // "10.1" is 0x0A01
    EXPECT_EQ(slice(r, 9, 4), (Bytes{0x00, 0xFF, 0xFF, 0xFF}));

    netCombo(Net::IDC_IP_MODE)->setCurrentIndex(0);
    EXPECT_TRUE(netEdit(Net::IDC_GATEWAY)->isEnabled());
    netCombo(Net::IDC_IP_MODE)->setCurrentIndex(-1);
    EXPECT_EQ(write()[0], 0x80); // no selection counts as static
}

TEST_F(NetPageTest, ReceivedModeAndConnectionCountOutsideTheListsAreShownAndSentBack)
{
    selectUnit(kMac);
    // Mode byte 0x00: DHCP, the three address fields disabled. A connection count of 9 has no item
    // in 1046: no selection, and a write sends the 9 back, untouched.
    Bytes payload(NetRecord::kSize, 0);
    payload[19] = 9;
    deliver(sim::BuildHostReply(3, kMac, payload));
    EXPECT_EQ(netCombo(Net::IDC_IP_MODE)->currentText(), "DHCP/autoIP");
    for (int id : {Net::IDC_STATIC_IP, Net::IDC_SUBNET_MASK, Net::IDC_GATEWAY}) {
        EXPECT_FALSE(netEdit(id)->isEnabled()) << id;
    }
    EXPECT_EQ(netCombo(Net::IDC_MAX_CONNECTIONS)->currentIndex(), -1);
    EXPECT_EQ(netCombo(Net::IDC_MAX_CONNECTIONS)->currentText(), "");
    const Bytes r = write();
    EXPECT_EQ(r[0], 0x00);
    EXPECT_EQ(r[19], 9);

    // A static unit afterwards enables them again, and a count in the list is selected.
    payload[0] = 0x80;
    payload[19] = 8;
    deliver(sim::BuildHostReply(3, kMac, payload));
    for (int id : {Net::IDC_STATIC_IP, Net::IDC_SUBNET_MASK, Net::IDC_GATEWAY}) {
        EXPECT_TRUE(netEdit(id)->isEnabled()) << id;
    }
    EXPECT_EQ(write()[19], 8);
}

TEST_F(NetPageTest, PortsAreTakenLenientlyModulo65536)
{
    struct Case
    {
        const char* text;
        std::uint16_t value;
    };
    for (const Case& c : {Case{"70000", 4464}, {"abc", 0}, {"  -1", 65535}, {"2404x", 2404}, {"", 0}}) {
        netEdit(Net::IDC_SERVER1_SOURCE_PORT)->setText(c.text);
        const Bytes r = write();
        EXPECT_EQ(r[20] | (r[21] << 8), c.value) << c.text;
    }
}

TEST_F(NetPageTest, ServerTextIsCutBeforeACharacterThatDoesNotFit)
{
    // Fifteen Chinese characters are 30 GBK bytes: fourteen fit before the NUL.
    netEdit(Net::IDC_SERVER1_ADDRESS)->setText("一二三四五六七八九十一二三四五");
    const Bytes r = write();
    EXPECT_NE(r[24 + 27], 0);
    EXPECT_EQ(slice(r, 24 + 28, 2), (Bytes{0, 0}));
    EXPECT_EQ(slice(r, 54, 4), (Bytes{0, 0, 0, 0})); // server 2's ports stay where they were
}

TEST_F(NetPageTest, MacTextsAreCheckedBeforeTheyAreWritten)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    for (const Case& c : {Case{"12-34-56-78-9a-bc", true},
                          {"12-34-56-78-9A-BC", true},
                          {"12:34:56:78:9A:BC", false},
                          {"123456789ABC", false},
                          {"12-34-56-78-9A", false}}) {
        endpoint->clearSent();
        putText(Net::IDC_MAC, c.text);
        net().button(Net::IDC_WRITE_MAC)->click();
        if (c.accepted) {
            ASSERT_EQ(endpoint->sentCount(), 1u) << c.text;
            const Bytes frame = endpoint->sent()[0];
            EXPECT_EQ(slice(frame, 0, 4), (Bytes{0xAA, 0x00, 0x0D, 0x0F})) << c.text;
            EXPECT_EQ(slice(frame, 10, 6), Bytes(kMac.begin(), kMac.end())) << c.text;
            EXPECT_EQ(infoLog(), "写入MAC地址...\r\n");
        } else {
            EXPECT_EQ(endpoint->sentCount(), 0u) << c.text;
            EXPECT_EQ(infoLog(), "不合格的MAC地址格式!!!\r\n");
        }
    }
}

TEST_F(NetPageTest, FactoryResetIsAddressedToTheSelectedUnit)
{
    selectUnit(kMac);
    EXPECT_EQ(netEdit(Net::IDC_MAC)->text(), "12-34-56-78-9A-BC");
    endpoint->clearSent();
    net().button(Net::IDC_NET_DEFAULTS)->click();
    ASSERT_EQ(endpoint->sentCount(), 1u);
    EXPECT_EQ(endpoint->sent()[0], (Bytes{0xAA, 0x00, 0x07, 0x06, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x70}));
    EXPECT_EQ(infoLog(), "恢复出厂设置...\r\n");
}

TEST_F(NetPageTest, ServerTextsKeepTheBytesAfterTheirNul)
{
    selectUnit(kMac);
    // The last reply held longer texts, with bytes after each NUL that the unit left there.
    Bytes payload(NetRecord::kSize, 0);
    const std::string server1 = "old-longer-name.example.com";
    std::copy(server1.begin(), server1.end(), payload.begin() + 24);
    payload[24 + 28] = 0xA1;
    payload[24 + 29] = 0xA2;
    const std::string server2 = "abc";
    std::copy(server2.begin(), server2.end(), payload.begin() + 58);
    std::fill(payload.begin() + 58 + 4, payload.begin() + 88, 'T');
    deliver(sim::BuildHostReply(3, kMac, payload));

    netEdit(Net::IDC_SERVER1_ADDRESS)->setText("10.0.0.1");
    const Bytes r = write();
    const std::string typed = "10.0.0.1";
    EXPECT_EQ(slice(r, 24, typed.size() + 1), [&] {
        Bytes b(typed.begin(), typed.end());
        b.push_back(0);
        return b;
    }());
    // Behind the new NUL the rest of the old text, its NUL and the bytes after it, as they came.
    EXPECT_EQ(slice(r, 24 + typed.size() + 1, 30 - typed.size() - 1),
              slice(payload, 24 + typed.size() + 1, 30 - typed.size() - 1));
    // Server 2 is written back as shown: its text, its NUL and the 'T's after it.
    EXPECT_EQ(slice(r, 58, 30), slice(payload, 58, 30));
}

} // namespace
} // namespace rv::test
