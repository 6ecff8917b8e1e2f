// SPDX-License-Identifier: MIT
// The base page against rvunit-sim, the tool and the units each in a network namespace of their
// own: read a unit's base parameters, change two of them, write them back, and the unit keeps
// exactly those two changes. Skipped where namespaces cannot be made.
#include "GuiFixture.h"

#include "pages/BaseParamPage.h"
#include "protocol/TextConv.h"
#include "sim/SimUnit.h"
#include "sim/StateFile.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace rv::test {
namespace {

using namespace std::chrono_literals;
using Base = CBaseParamPage;
using nlohmann::ordered_json;

constexpr int kBaseTab = 2;

bool LogHas(QtMainWindow& dlg, const char* text)
{
    return dlg.session().infoLog().text().find(text) != std::string::npos;
}

TEST(BasePageNetns, ReadEditTwoFieldsWriteAndTheUnitKeepsExactlyThose)
{
    if (auto why = NetnsUnavailable()) {
        GTEST_SKIP() << *why;
    }
    SimLan lan;
    ASSERT_TRUE(lan.startUnits(3));
    const std::string& stateFile = lan.stateFile;
    const std::vector<sim::SimUnit> factory = FactoryUnits(3);
    const sim::SimUnit& unit = factory[1];

    {
        LanWindow win(lan.pc);
        ASSERT_TRUE(win.scope.ok()) << win.scope.error();
        QtMainWindow& dlg = *win.dlg;
        ASSERT_TRUE(SearchAndSelect(dlg, unit.mac, 3));

        QTabBar* tabs = dlg.tab()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(kBaseTab).center());
        QtDialogPage& page = dlg.basePage();
        ASSERT_TRUE(page.isVisible());

        page.button(Base::IDC_READ_BASE)->click();
        ASSERT_TRUE(QTest::qWaitFor([&dlg] { return dlg.session().m_bBaseRead != 0; }, kSafetyNetMs));
        const BaseRecord& b = unit.params.base;
        EXPECT_EQ(page.edit(Base::IDC_TERMINAL_ADDRESS)->text().toStdString(), FormatHex8(b.terminalAddress));
        EXPECT_EQ(page.edit(Base::IDC_HEARTBEAT_INTERVAL)->text().toStdString(), FormatUnsigned(b.heartbeatInterval));
        EXPECT_EQ(page.edit(Base::IDC_LONGITUDE)->text().toStdString(), FormatFloat6(b.longitude));
        EXPECT_EQ(page.combo(Base::IDC_CHANNEL_COUNT)->currentIndex(), b.channelCount);
        EXPECT_EQ(page.combo(Base::IDC_STORAGE_TYPE)->currentIndex(), b.storageType);
        EXPECT_TRUE(LogHas(dlg, "读取设备参数成功！\r\n"));

        // Run on a real display (Xvfb) with RV_SCREENSHOT_DIR set, the test pictures the window
        // with the page as the unit filled it: docs/base-page.png.
        if (const QString dir = qEnvironmentVariable("RV_SCREENSHOT_DIR"); !dir.isEmpty()) {
            const QString shot = QDir(dir).filePath(QStringLiteral("base-page.png"));
            EXPECT_TRUE(dlg.grab().save(shot)) << shot.toStdString();
        }

        // One protected field, freed by the tick, and one coordinate.
        page.checkBox(Base::IDC_ALLOW_EDIT_ALL)->click();
        page.edit(Base::IDC_HEARTBEAT_INTERVAL)->setText(QStringLiteral("90"));
        page.edit(Base::IDC_LONGITUDE)->setText(QStringLiteral("113.5"));
        page.button(Base::IDC_WRITE_BASE)->click();
        ASSERT_TRUE(QTest::qWaitFor([&dlg] { return LogHas(dlg, "下载设备参数成功！\r\n"); }, kSafetyNetMs));
        dlg.close();
        EXPECT_TRUE(win.boxes.empty()) << win.boxes.front().text.toStdString();
    }

    // The simulator writes its final state when it stops.
    ASSERT_EQ(lan.sim->stop(), 0) << lan.sim->output();
    std::ifstream in(stateFile);
    const ordered_json saved = ordered_json::parse(in, nullptr, false);
    ASSERT_FALSE(saved.is_discarded()) << stateFile;
    const ordered_json changes = ordered_json::diff(sim::StateToJson(factory), saved);
    ordered_json expected = ordered_json::array();
    expected.push_back({{"op", "replace"}, {"path", "/units/1/base/heartbeatInterval"}, {"value", 90}});
    expected.push_back({{"op", "replace"}, {"path", "/units/1/base/longitude"}, {"value", 113.5}});
    EXPECT_EQ(changes, expected) << changes.dump(1);
}

} // namespace
} // namespace rv::test
