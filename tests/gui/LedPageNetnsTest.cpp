// SPDX-License-Identifier: MIT
// The LED page against rvunit-sim, the tool and the units each in a network namespace of their
// own: read the unit's LED settings, change two of them, write, and the unit's saved state holds
// exactly those two changes. Skipped where namespaces cannot be made.
#include "GuiFixture.h"

#include "pages/LedParamPage.h"
#include "sim/SimUnit.h"
#include "sim/StateFile.h"

#include <QDir>

namespace rv::test {
namespace {

using Led = CLedParamPage;

constexpr int kLedTab = 6;

TEST(NetnsLedPage, ReadEditTwoFieldsWriteAndTheUnitKeepsExactlyThoseEdits)
{
    if (auto why = NetnsUnavailable()) {
        GTEST_SKIP() << *why;
    }
    SimLan lan;
    ASSERT_TRUE(lan.startUnits(3));
    const std::string& stateFile = lan.stateFile;
    // The units as they left the factory; the second one is the one we change.
    std::vector<sim::SimUnit> expected = FactoryUnits(3);
    const LedRecord& factory = expected[1].params.led;

    {
        LanWindow win(lan.pc);
        ASSERT_TRUE(win.scope.ok()) << win.scope.error();
        QtMainWindow& dlg = *win.dlg;
        Session& session = dlg.session();
        ASSERT_TRUE(SearchAndSelect(dlg, expected[1].mac, 3));

        dlg.tab()->setCurrentIndex(kLedTab);
        auto* page = dlg.page(kLedTab);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
        page->button(Led::IDC_READ_LED)->click();
        ASSERT_TRUE(QTest::qWaitFor([&session] { return session.m_bLedRead != 0; }, kSafetyNetMs));

        EXPECT_EQ(page->edit(Led::IDC_PANEL_WIDTH)->text().toStdString(), FormatUnsigned(factory.panelWidth));
        EXPECT_EQ(page->edit(Led::IDC_PANEL_HEIGHT)->text().toStdString(), FormatUnsigned(factory.panelHeight));
        EXPECT_EQ(page->edit(Led::IDC_REFRESH_SECONDS)->text().toStdString(), FormatUnsigned(factory.refreshSeconds));
        EXPECT_EQ(page->combo(Led::IDC_DISPLAY_CHANNELS)->currentIndex(), factory.displayChannels - 1);
        EXPECT_EQ(page->combo(Led::IDC_COLUMN_COUNT)->currentIndex(), factory.columnCount - 1);
        EXPECT_EQ(page->checkBox(Led::IDC_SHOW_DATA_TABLE)->isChecked(), factory.showDataTable != 0);
        EXPECT_EQ(page->checkBox(Led::IDC_HEADER_ENABLED)->isChecked(), factory.headerEnabled != 0);
        EXPECT_EQ(page->checkBox(Led::IDC_FOOTER_ENABLED)->isChecked(), factory.footerEnabled != 0);
        EXPECT_EQ(page->edit(Led::IDC_HEADER_TEXT)->text(), "环境监测");
        EXPECT_EQ(page->edit(Led::IDC_FOOTER_TEXT)->text(), "数据实时刷新");

        // docs/led-page.png: the window with this page as the unit filled it.
        if (const QString dir = qEnvironmentVariable("RV_SCREENSHOT_DIR"); !dir.isEmpty()) {
            const QString shot = QDir(dir).filePath(QStringLiteral("led-page.png"));
            EXPECT_TRUE(dlg.grab().save(shot)) << shot.toStdString();
        }

        // A wider panel, and a header shorter than the one the unit holds.
        page->edit(Led::IDC_PANEL_WIDTH)->setText(QStringLiteral("256"));
        page->edit(Led::IDC_HEADER_TEXT)->setText(QStringLiteral("AB"));
        page->button(Led::IDC_WRITE_LED)->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&session] { return session.infoLog().text().find("下载LED屏参数成功！\r\n") != std::string::npos; },
            kSafetyNetMs));
        EXPECT_EQ(session.infoLog().text(), "设置LED显示屏参数... \r\n下载LED屏参数成功！\r\n");
        dlg.close();
        EXPECT_TRUE(win.boxes.empty()) << win.boxes.front().text.toStdString();
    }
    // The simulator writes its final state as it ends.
    EXPECT_EQ(lan.sim->stop(), 0) << lan.sim->output();

    std::string error;
    const std::optional<std::vector<sim::SimUnit>> saved = sim::LoadStateFile(stateFile, error);
    ASSERT_TRUE(saved) << error;
    // The header keeps the rest of "环境监测" after the new text's zero.
    LedRecord& changed = expected[1].params.led;
    changed.panelWidth = 256;
    changed.headerText[0] = 'A';
    changed.headerText[1] = 'B';
    changed.headerText[2] = 0;
    ASSERT_EQ(saved->size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_TRUE((*saved)[k] == expected[k]) << "unit " << k + 1 << " differs from what the page sent";
    }
    EXPECT_EQ((*saved)[1].params.led.panelWidth, 256);
    EXPECT_EQ((*saved)[1].params.led.headerText, changed.headerText);
}

} // namespace
} // namespace rv::test
