// SPDX-License-Identifier: MIT
// The base page as Qt widgets, where only the widgets can tell: each field is named by exactly its
// label as Qt knows it (the label's buddy, which screen readers and the label's mnemonic follow).
// The page's logic is tested on the recording front end in tests/dialogs/BasePageTest.cpp.
#include "GuiFixture.h"

#include "pages/BaseParamPage.h"

#include <QLabel>

namespace rv::test {
namespace {

using Base = CBaseParamPage;
using BasePageQtTest = GuiTest;

TEST_F(BasePageQtTest, EveryFieldIsTheBuddyOfExactlyItsLabel)
{
    struct Field
    {
        int id;
        const char* label;
    };
    QtDialogPage& base = dlg->basePage();
    for (const Field& f : {Field{Base::IDC_CHANNEL_COUNT, "通道启用数量："},
                           {Base::IDC_TERMINAL_ADDRESS, "终端地址："},
                           {Base::IDC_SERVER_COUNT, "服务器数量："},
                           {Base::IDC_LOGIN_INTERVAL, "登陆帧间隔时间："},
                           {Base::IDC_HEARTBEAT_INTERVAL, "心跳包间隔时间："},
                           {Base::IDC_DATA_INTERVAL, "数据帧间隔时间："},
                           {Base::IDC_LONGITUDE, "经度："},
                           {Base::IDC_LATITUDE, "维度："},
                           {Base::IDC_BAUD_RATE, "ModBus通信波特率："},
                           {Base::IDC_NORMAL_RECORD_INTERVAL, "正常数据记录间隔(分钟)："},
                           {Base::IDC_ALARM_RECORD_INTERVAL, "告警数据记录间隔(分钟)："},
                           {Base::IDC_STORAGE_TYPE, "存储类型："}}) {
        QWidget* w = base.control(f.id);
        ASSERT_NE(w, nullptr) << f.id;
        QStringList buddies;
        for (const QLabel* label : base.findChildren<QLabel*>()) {
            if (label->buddy() == w) {
                buddies << label->text();
            }
        }
        EXPECT_EQ(buddies, QStringList{QString::fromUtf8(f.label)}) << f.id;
    }
}

} // namespace
} // namespace rv::test
