// SPDX-License-Identifier: MIT
// The channel page against rvunit-sim, the tool and the units each in a network namespace of their
// own: read all 32 channels, edit two of them, write all 32, and the unit's saved state holds
// exactly those two edits. Skipped where namespaces cannot be made.
#include "GuiFixture.h"

#include "pages/ChannelParamPage.h"
#include "protocol/Gbk.h"

#include <QDir>

namespace rv::test {
namespace {

using Chan = CChannelParamPage;

constexpr int kChannelTab = 3;

void ChooseChannel(QtDialogPage& page, int number)
{
    ChooseItem(page.combo(Chan::IDC_CHANNEL), number - 1);
}

TEST(NetnsChannelPage, ReadAllEditTwoChannelsWriteAllAndTheUnitKeepsExactlyThoseEdits)
{
    if (auto why = NetnsUnavailable()) {
        GTEST_SKIP() << *why;
    }
    SimLan lan;
    ASSERT_TRUE(lan.startUnits(2));
    const std::vector<sim::SimUnit> factoryUnits = FactoryUnits(2);
    const sim::SimUnit& unit = factoryUnits[1];
    const ChannelTable& factory = unit.params.channels;

    {
        LanWindow win(lan.pc);
        ASSERT_TRUE(win.scope.ok()) << win.scope.error();
        QtMainWindow& dlg = *win.dlg;
        Session& session = dlg.session();
        ASSERT_TRUE(SearchAndSelect(dlg, unit.mac, 2));

        dlg.tab()->setCurrentIndex(kChannelTab);
        auto* page = dlg.page(kChannelTab);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
        EXPECT_EQ(RunBatchThroughBox(dlg, page->button(Chan::IDC_READ_CHANNELS)).toStdString(),
                  "---通道参数读取成功!---");
        ASSERT_EQ(session.m_bChannelRead.load(), 1);
        EXPECT_EQ(session.m_dwChanReadDone.load(), 0xFFFFFFFFu);
        EXPECT_EQ(session.records().channels, factory);
        EXPECT_EQ(page->combo(Chan::IDC_CHANNEL)->currentText(), "通道32");
        EXPECT_EQ(page->edit(Chan::IDC_UPPER1)->text().toStdString(), FormatFloat6(factory[31].upper1));

        // Channel 1, the on-board temperature and humidity, as the unit filled it.
        ChooseChannel(*page, 1);
        EXPECT_EQ(page->combo(Chan::IDC_SOURCE)->currentText(), "机载温湿度");
        EXPECT_EQ(page->edit(Chan::IDC_NAME1)->text(), "温度");
        EXPECT_EQ(page->edit(Chan::IDC_UNIT1)->text(), "℃");
        EXPECT_EQ(page->edit(Chan::IDC_UPPER1)->text().toStdString(), FormatFloat1(factory[0].upper1));
        EXPECT_EQ(page->combo(Chan::IDC_RELAY_UPPER1)->currentText(), "继电器1");

        // docs/channel-page.png: the window with this page as the unit filled it.
        if (const QString dir = qEnvironmentVariable("RV_SCREENSHOT_DIR"); !dir.isEmpty()) {
            const QString shot = QDir(dir).filePath(QStringLiteral("channel-page.png"));
            EXPECT_TRUE(dlg.grab().save(shot)) << shot.toStdString();
        }

        // A higher temperature limit on channel 1; a new reset text on channel 6, the door contact,
        // which is on show when the write stores it.
        page->edit(Chan::IDC_UPPER1)->setText(QStringLiteral("35.5"));
        ChooseChannel(*page, 6);
        EXPECT_EQ(page->edit(Chan::IDC_UNIT2)->text(), "关门");
        page->edit(Chan::IDC_UNIT2)->setText(QStringLiteral("已关门"));
        EXPECT_EQ(RunBatchThroughBox(dlg, page->button(Chan::IDC_WRITE_CHANNELS)).toStdString(),
                  "---通道参数写入成功!---");
        EXPECT_EQ(session.m_dwChanWriteDone.load(), 0xFFFFFFFFu);
        EXPECT_EQ(session.infoLog().text(), "");
        dlg.close();
        EXPECT_TRUE(win.boxes.empty()) << win.boxes.front().text.toStdString();
    }
    // The unit holds exactly the two edits; the other unit is untouched.
    std::vector<sim::SimUnit> expected = factoryUnits;
    ChannelTable& changed = expected[1].params.channels;
    changed[0].upper1 = 35.5f;
    StoreGbkCleared(changed[5].unit2, "已关门", ChannelRecord::kUnitSize);
    EXPECT_TRUE(lan.savedUnitsAre(expected));
}

} // namespace
} // namespace rv::test
