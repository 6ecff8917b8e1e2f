// SPDX-License-Identifier: MIT
// The whole window on the real UDP endpoint against rvunit-sim, the tool and the units each in a
// network namespace of its own: search, double click, the network page filled from the unit.
// Skipped where namespaces cannot be made.
#include "GuiFixture.h"

#include "sim/SimUnit.h"

namespace rv::test {
namespace {

using Net = CNetParamPage;

TEST(NetnsWindow, SearchSelectAndShowTheUnitsNetworkSettings)
{
    if (auto why = NetnsUnavailable()) {
        GTEST_SKIP() << *why;
    }
    SimLan lan;
    ASSERT_TRUE(lan.start({"--units", "3"}));

    {
        LanWindow win(lan.pc);
        ASSERT_TRUE(win.scope.ok()) << win.scope.error();
        QtMainWindow& dlg = *win.dlg;
        EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.control(CConfigDlg::IDC_LOCAL_ADDRESS))->text(), "10.77.0.1");

        const sim::SimUnit unit = sim::MakeFactoryUnit(2);
        ASSERT_TRUE(SearchAndSelect(dlg, unit.mac, 3));
        const QTreeWidgetItem* row = dlg.deviceList()->currentItem();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(1).toStdString(), unit.name);
        EXPECT_EQ(row->text(0).toStdString(), FormatDottedQuad(unit.ip));

        QtDialogPage& page = dlg.netPage();
        EXPECT_EQ(page.edit(Net::IDC_MAC)->text().toStdString(), FormatMacDashed(unit.mac));
        EXPECT_EQ(page.edit(Net::IDC_STATIC_IP)->text().toStdString(), FormatDottedQuad(unit.net.staticIp));
        EXPECT_EQ(page.edit(Net::IDC_GATEWAY)->text().toStdString(), FormatDottedQuad(unit.net.gateway));
        EXPECT_EQ(page.edit(Net::IDC_SERVER1_LISTEN_PORT)->text().toStdString(),
                  FormatUnsigned(unit.net.server1ListenPort));
        EXPECT_EQ(page.combo(Net::IDC_IP_MODE)->currentIndex(), IpModeFromByte(unit.net.ipMode));
        EXPECT_NE(dlg.session().infoLog().text().find("读取网络参数成功！\r\n"), std::string::npos);

        // scripts/screenshot.sh runs this test on a real display to picture the window as it is now.
        if (const QString shot = qEnvironmentVariable("RV_SCREENSHOT"); !shot.isEmpty()) {
            EXPECT_TRUE(dlg.grab().save(shot)) << shot.toStdString();
        }
        dlg.close();
        EXPECT_TRUE(win.boxes.empty()) << win.boxes.front().text.toStdString();
    }
    EXPECT_EQ(lan.sim->stop(), 0) << lan.sim->output();
}

} // namespace
} // namespace rv::test
