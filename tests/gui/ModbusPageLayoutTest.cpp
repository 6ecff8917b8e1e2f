// SPDX-License-Identifier: MIT
// The ModBus slot page as the Qt window lays it out: each label names the control beside it (its
// buddy, which screen readers and the label's mnemonic use), and every control lies inside the
// tab pane. The page's logic is tested on the recording front end (tests/dialogs).
#include "GuiFixture.h"

#include "pages/ModbusParamPage.h"

namespace rv::test {
namespace {

using Page = CModbusParamPage;

constexpr int kModbusTab = 4;

TEST_F(GuiTest, ModbusPageLabelsNameTheirControlsInsideTheTabPane)
{
    dlg->show();
    dlg->tab()->setCurrentIndex(kModbusTab);
    QtDialogPage& page = *dlg->page(kModbusTab);

    struct Buddy
    {
        const char* label;
        int id;
    };
    for (const Buddy& b : {Buddy{"ModBus槽位：", Page::IDC_SLOT},
                           {"ModBus从站地址：", Page::IDC_SLAVE_ADDRESS},
                           {"ModBus设备类型：", Page::IDC_DEVICE_TYPE},
                           {"寄存器起始地址：", Page::IDC_REGISTER_START},
                           {"寄存器个数：", Page::IDC_REGISTER_COUNT}}) {
        const QLabel* label = LabelWithText(page, b.label);
        ASSERT_NE(label, nullptr) << b.label;
        EXPECT_EQ(label->buddy(), page.control(b.id)) << b.label;
    }

    const QRect pane = page.rect();
    ASSERT_TRUE(dlg->tab()->rect().contains(page.geometry()));
    for (const QWidget* w : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(pane.contains(w->geometry())) << w->objectName().toStdString();
    }
}

} // namespace
} // namespace rv::test
