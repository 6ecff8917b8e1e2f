// SPDX-License-Identifier: MIT
// The GPRS page as Qt widgets, where only the widgets can tell: the labels Qt knows as the fields'
// buddies, and the work-type combo typed into as a user types Chinese (through the input method)
// and ended with Return. The page's logic is tested on the recording front end in
// tests/dialogs/GprsPageTest.cpp.
#include "GuiFixture.h"

#include "pages/GprsParamPage.h"
#include "sim/UnitCodec.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <map>

namespace rv::test {
namespace {

using Gprs = CGprsParamPage;

constexpr MacAddress kMac{0x02, 0x3C, 0x7A, 0x5A, 0x00, 0x01};

class GprsPageQtTest : public GuiTest
{
protected:
    QtDialogPage& page() { return dlg->gprsPage(); }
    QComboBox* workType() { return page().combo(Gprs::IDC_WORK_TYPE); }

    // The unit is selected and its network settings have been read.
    void selectUnit()
    {
        deliverDevice(0x0A4D0002, kMac, 1000, "u");
        dlg->deviceList()->setCurrentItem(dlg->deviceList()->topLevelItem(0));
        dlg->logic().OnDblclkDeviceList();
        deliver(sim::BuildHostReply(3, kMac, Bytes(NetRecord::kSize, 0)));
    }
};

TEST_F(GprsPageQtTest, EveryFieldIsTheBuddyOfItsLabel)
{
    const std::pair<int, const char*> fields[] = {
        {Gprs::IDC_LOGIN_INTERVAL, "登陆帧间隔："},     {Gprs::IDC_HEARTBEAT_INTERVAL, "心跳帧间隔："},
        {Gprs::IDC_DATA_INTERVAL, "数据帧间隔："},      {Gprs::IDC_TARGET_ADDRESS, "GPRS目标地址或域名："},
        {Gprs::IDC_TARGET_PORT, "GPRS目标端口："},      {Gprs::IDC_PHONE1, "告警目标手机号码1："},
        {Gprs::IDC_PHONE2, "告警目标手机号码2："},      {Gprs::IDC_PHONE3, "告警目标手机号码3："},
        {Gprs::IDC_PHONE4, "告警目标手机号码4："},      {Gprs::IDC_PHONE5, "告警目标手机号码5："},
        {Gprs::IDC_SMS_INTERVAL, "报警短信发送间隔："}, {Gprs::IDC_WORK_TYPE, "GPRS工作类型："},
    };
    std::map<const QWidget*, QString> labels;
    for (const QLabel* label : page().findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->buddy() != nullptr) {
            labels[label->buddy()] = label->text();
        }
    }
    for (const auto& [id, text] : fields) {
        const QWidget* w = page().control(id);
        ASSERT_NE(w, nullptr) << id;
        EXPECT_EQ(labels[w], QString::fromUtf8(text)) << id;
    }
    EXPECT_EQ(labels.size(), std::size(fields));
}

TEST_F(GprsPageQtTest, WorkTypeTypedThroughTheInputMethodLeavesNoSelectionAndTravelsAs0xFF)
{
    selectUnit();
    dlg->session().m_bGprsRead = 1;
    // Typed text is no item: the selection goes, the text stays as typed (nothing completes it
    // to an item it does not select), and nothing is added to the list.
    // Chinese comes from the input method, as a committed string.
    EXPECT_TRUE(workType()->isEditable());
    workType()->lineEdit()->selectAll();
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("传输"));
    QApplication::sendEvent(workType()->lineEdit(), &typed);
    EXPECT_EQ(workType()->currentIndex(), -1);
    EXPECT_EQ(workType()->currentText(), "传输");
    QTest::keyClick(workType()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(workType()->count(), 3);

    endpoint->clearSent();
    page().button(Gprs::IDC_WRITE_GPRS)->click();
    const std::vector<Bytes> sent = endpoint->sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 152u);
    // The work type's byte, ParamFrame offset 138, behind the host header (10 bytes).
    EXPECT_EQ(sent[0][10 + 138], 0xFF);
}

} // namespace
} // namespace rv::test
