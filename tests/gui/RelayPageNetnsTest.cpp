// SPDX-License-Identifier: MIT
// The relay page against rvunit-sim, the tool and the units each in a network namespace of their
// own: read the unit's 8 relays, edit two of them, write all 8, and the unit's saved state holds
// exactly those two edits. Skipped where namespaces cannot be made.
#include "GuiFixture.h"

#include "pages/RelayParamPage.h"

#include <QDir>

namespace rv::test {
namespace {

using Relay = CRelayParamPage;

constexpr int kRelayTab = 5;

TEST(NetnsRelayPage, ReadEditTwoRelaysWriteAllAndTheUnitKeepsExactlyThoseEdits)
{
    if (auto why = NetnsUnavailable()) {
        GTEST_SKIP() << *why;
    }
    SimLan lan;
    ASSERT_TRUE(lan.startUnits(3));
    // The units as they left the factory; the second one is the one we change.
    std::vector<sim::SimUnit> expected = FactoryUnits(3);
    const RelayTable factory = expected[1].params.relays;

    {
        LanWindow win(lan.pc);
        ASSERT_TRUE(win.scope.ok()) << win.scope.error();
        QtMainWindow& dlg = *win.dlg;
        Session& session = dlg.session();
        ASSERT_TRUE(SearchAndSelect(dlg, expected[1].mac, 3));

        dlg.tab()->setCurrentIndex(kRelayTab);
        auto* page = dlg.page(kRelayTab);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
        QComboBox* relays = page->combo(Relay::IDC_RELAY);
        QComboBox* mode = page->combo(Relay::IDC_MODE);
        QLineEdit* interval = page->edit(Relay::IDC_START_INTERVAL);
        QLineEdit* duration = page->edit(Relay::IDC_DURATION);

        ASSERT_EQ(RunBatchThroughBox(dlg, page->button(Relay::IDC_READ_RELAYS)),
                  QStringLiteral("---继电器参数读取成功!---"));
        EXPECT_EQ(session.m_bRelayRead.load(), 1);
        EXPECT_EQ(session.records().relays, factory);
        EXPECT_EQ(relays->currentText(), "继电器8");
        EXPECT_EQ(mode->currentIndex(), factory[7].mode);
        EXPECT_EQ(interval->text().toStdString(), FormatUnsigned(factory[7].startInterval));
        EXPECT_EQ(duration->text().toStdString(), FormatUnsigned(factory[7].duration));

        // Relay 4 airs the room: the one relay whose every field the unit has set.
        ASSERT_TRUE(ChooseItem(relays, 3));
        EXPECT_EQ(mode->currentText(), "定时控制");
        EXPECT_EQ(interval->text(), "60");
        EXPECT_EQ(duration->text(), "30");
        // docs/relay-page.png: the window with this page as the unit filled it.
        if (const QString dir = qEnvironmentVariable("RV_SCREENSHOT_DIR"); !dir.isEmpty()) {
            const QString shot = QDir(dir).filePath(QStringLiteral("relay-page.png"));
            EXPECT_TRUE(dlg.grab().save(shot)) << shot.toStdString();
        }

        // Relay 2 becomes timed, every 15 minutes; relay 5 runs 120 s; relay 8 is on show when
        // the write stores the page, unchanged.
        ASSERT_TRUE(ChooseItem(relays, 1));
        mode->setCurrentIndex(2);
        interval->setText(QStringLiteral("15"));
        ASSERT_TRUE(ChooseItem(relays, 4));
        duration->setText(QStringLiteral("120"));
        ASSERT_TRUE(ChooseItem(relays, 7));
        ASSERT_EQ(RunBatchThroughBox(dlg, page->button(Relay::IDC_WRITE_RELAYS)),
                  QStringLiteral("---继电器参数写入成功!---"));
        EXPECT_EQ(session.infoLog().text(), "");
        dlg.close();
        EXPECT_TRUE(win.boxes.empty()) << win.boxes.front().text.toStdString();
    }
    expected[1].params.relays[1] = RelayRecord{2, 15, factory[1].duration};
    expected[1].params.relays[4].duration = 120;
    EXPECT_TRUE(lan.savedUnitsAre(expected));
}

} // namespace
} // namespace rv::test
