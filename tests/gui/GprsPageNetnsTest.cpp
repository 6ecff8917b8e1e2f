// SPDX-License-Identifier: MIT
// The GPRS page against rvunit-sim over real broadcasts, the tool and the units each in a network
// namespace of its own: a unit's GPRS record read onto the page, two fields edited and written,
// and the unit's saved state holding exactly those two edits. Skipped where namespaces cannot be
// made.
#include "GuiFixture.h"

#include "pages/GprsParamPage.h"
#include "sim/SimUnit.h"
#include "sim/StateFile.h"

#include <QTabBar>

namespace rv::test {
namespace {

using Gprs = CGprsParamPage;
TEST(GprsPageNetns, ReadEditTwoFieldsWriteAndTheUnitHoldsExactlyTheEdits)
{
    if (auto why = NetnsUnavailable()) {
        GTEST_SKIP() << *why;
    }
    SimLan lan;
    ASSERT_TRUE(lan.startUnits(3));
    const std::string& stateFile = lan.stateFile;
    // The units as they leave the factory; the test edits unit 2.
    const std::vector<sim::SimUnit> factory = FactoryUnits(3);
    const sim::SimUnit& unit = factory[1];
    const GprsRecord& gprs = unit.params.gprs;

    {
        LanWindow win(lan.pc);
        ASSERT_TRUE(win.scope.ok()) << win.scope.error();
        QtMainWindow& dlg = *win.dlg;
        ASSERT_TRUE(SearchAndSelect(dlg, unit.mac, 3));

        QTabBar* tabs = dlg.tab()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QtDialogPage& page = dlg.gprsPage();
        ASSERT_TRUE(page.isVisible());

        page.button(Gprs::IDC_READ_GPRS)->click();
        ASSERT_TRUE(QTest::qWaitFor([&dlg] { return dlg.session().m_bGprsRead != 0; }, kSafetyNetMs));
        EXPECT_EQ(page.edit(Gprs::IDC_TARGET_ADDRESS)->text(), "192.168.1.200");
        EXPECT_EQ(page.edit(Gprs::IDC_HEARTBEAT_INTERVAL)->text().toStdString(),
                  FormatUnsigned(gprs.heartbeatInterval));
        for (std::size_t k = 0; k < GprsRecord::kPhoneCount; ++k) {
            const bool present = (gprs.phoneMask & (1u << k)) != 0;
            const std::string digits(gprs.phones[k].begin(), gprs.phones[k].begin() + GprsRecord::kPhoneDigits);
            EXPECT_EQ(page.edit(Gprs::kPhoneIds[k])->text().toStdString(), present ? digits : "") << k;
        }
        EXPECT_EQ(page.edit(Gprs::IDC_SMS_INTERVAL)->text().toStdString(), FormatUnsigned(gprs.smsInterval));
        EXPECT_EQ(page.combo(Gprs::IDC_WORK_TYPE)->currentIndex(), gprs.workType);

        // On a real display (Xvfb) with RV_SCREENSHOT_DIR set: the window with the page as the unit filled it.
        if (const QString dir = qEnvironmentVariable("RV_SCREENSHOT_DIR"); !dir.isEmpty()) {
            EXPECT_TRUE(dlg.grab().save(dir + QStringLiteral("/gprs-page.png")));
        }

        QLineEdit* address = page.edit(Gprs::IDC_TARGET_ADDRESS);
        address->selectAll();
        QTest::keyClicks(address, QStringLiteral("gprs.example.cn"));
        QLineEdit* sms = page.edit(Gprs::IDC_SMS_INTERVAL);
        sms->selectAll();
        QTest::keyClicks(sms, QStringLiteral("45"));
        page.button(Gprs::IDC_WRITE_GPRS)->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&dlg] { return dlg.session().infoLog().text().find("下载GPRS无线参数成功！\r\n") != std::string::npos; },
            kSafetyNetMs));
        dlg.close();
        EXPECT_TRUE(win.boxes.empty()) << win.boxes.front().text.toStdString();
    }

    // The simulator writes its state once more as it stops: that file is the units' last word.
    EXPECT_EQ(lan.sim->stop(), 0) << lan.sim->output();
    std::string error;
    const std::optional<std::vector<sim::SimUnit>> saved = sim::LoadStateFile(stateFile, error);
    ASSERT_TRUE(saved) << error;
    // Field by field, the saved state differs from the factory's in the two edits alone.
    const nlohmann::ordered_json edits = nlohmann::ordered_json::parse(R"([
        {"op": "replace", "path": "/units/1/gprs/targetAddress", "value": "gprs.example.cn"},
        {"op": "replace", "path": "/units/1/gprs/smsInterval", "value": 45}
    ])");
    EXPECT_EQ(nlohmann::ordered_json::diff(sim::StateToJson(factory), sim::StateToJson(*saved)), edits);
}

} // namespace
} // namespace rv::test
