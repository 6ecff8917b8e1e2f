// SPDX-License-Identifier: MIT
// The whole window on the real UDP endpoint against rvunit-sim, the tool and the units each in a
// network namespace of its own: search, double click, the network page filled from the unit.
// Skipped where namespaces cannot be made.
#include "NetnsWindowFixture.h"

#include "net/UdpEndpoint.h"
#include "pages/NetParamPage.h"
#include "sim/SimUnit.h"

namespace rv::test {
namespace {

using Net = CNetParamPage;

using NetnsWindow = NetnsWindowFixture;

TEST_F(NetnsWindow, SearchSelectAndShowTheUnitsNetworkSettings)
{
    ASSERT_NO_FATAL_FAILURE(startSim({"--units", "3"}));
    {
        // The window's sockets are made on this thread, so they belong to the PC's namespace.
        NetnsScope scope(pc);
        ASSERT_TRUE(scope.ok()) << scope.error();
        CConfigDlg dlg(std::make_unique<UdpEndpoint>());
        dlg.show();
        EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.control(CConfigDlg::IDC_LOCAL_ADDRESS))->text(), "10.77.0.1");

        const sim::SimUnit unit = sim::MakeFactoryUnit(2);
        QTreeWidgetItem* row = searchAndSelect(dlg, unit.mac, 3);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(1).toStdString(), unit.name);
        EXPECT_EQ(row->text(0).toStdString(), FormatDottedQuad(unit.ip));

        CNetParamPage& page = dlg.netPage();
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
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    EXPECT_EQ(sim->stop(), 0) << sim->output();
}

} // namespace
} // namespace rv::test
