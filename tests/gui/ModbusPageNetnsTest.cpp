// SPDX-License-Identifier: MIT
// The ModBus slot page against rvunit-sim, the tool and the units each in a network namespace of
// their own: read all 32 slots, edit two of them, write all 32, and the unit's saved state holds
// exactly those edits. Skipped where namespaces cannot be made.
#include "GuiFixture.h"

#include "pages/ModbusParamPage.h"

#include <QDir>

namespace rv::test {
namespace {

using Page = CModbusParamPage;

constexpr int kModbusTab = 4;

TEST(NetnsModbusPage, ReadAllEditTwoSlotsWriteAllAndTheUnitKeepsExactlyThoseEdits)
{
    if (auto why = NetnsUnavailable()) {
        GTEST_SKIP() << *why;
    }
    SimLan lan;
    ASSERT_TRUE(lan.startUnits(3));

    // The units as they left the factory; the second one is the one we change.
    std::vector<sim::SimUnit> expected = FactoryUnits(3);
    ModbusSlotTable& slots = expected[1].params.modbusSlots;

    {
        LanWindow win(lan.pc);
        ASSERT_TRUE(win.scope.ok()) << win.scope.error();
        QtMainWindow& dlg = *win.dlg;
        Session& session = dlg.session();
        ASSERT_TRUE(SearchAndSelect(dlg, expected[1].mac, 3));

        dlg.tab()->setCurrentIndex(kModbusTab);
        auto* page = dlg.page(kModbusTab);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
        EXPECT_EQ(RunBatchThroughBox(dlg, page->button(Page::IDC_READ_SLOTS)), "---ModBus参数读取成功!---");
        EXPECT_EQ(session.m_bModbusRead.load(), 1);
        EXPECT_EQ(session.records().modbusSlots, slots);

        // The batch ends with slot 32 on show.
        const ModbusSlotRecord& last = slots[31];
        EXPECT_EQ(page->combo(Page::IDC_SLOT)->currentText(), "槽位32");
        EXPECT_EQ(page->edit(Page::IDC_SLAVE_ADDRESS)->text().toStdString(), FormatUnsigned(last.slaveAddress));
        EXPECT_EQ(page->checkBox(Page::IDC_SLOT_ENABLED)->isChecked(), last.enabled != 0);
        EXPECT_EQ(page->combo(Page::IDC_DEVICE_TYPE)->currentIndex(), last.deviceType);
        EXPECT_EQ(page->edit(Page::IDC_REGISTER_START)->text().toStdString(), FormatUnsigned(last.registerStart));
        EXPECT_EQ(page->edit(Page::IDC_REGISTER_COUNT)->text().toStdString(), FormatUnsigned(last.registerCount));

        // docs/modbus-page.png: the window with this page as the unit filled it.
        if (const QString dir = qEnvironmentVariable("RV_SCREENSHOT_DIR"); !dir.isEmpty()) {
            const QString shot = QDir(dir).filePath(QStringLiteral("modbus-page.png"));
            EXPECT_TRUE(dlg.grab().save(shot)) << shot.toStdString();
        }

        // Slot 4 switched the other way and made a general controller; slot 9 at an address typed
        // as 300 (the unit takes its low byte, 44) and reading from register 40001.
        ChooseItem(page->combo(Page::IDC_SLOT), 3);
        QTest::mouseClick(page->checkBox(Page::IDC_SLOT_ENABLED), Qt::LeftButton);
        ChooseItem(page->combo(Page::IDC_DEVICE_TYPE), 5);
        ChooseItem(page->combo(Page::IDC_SLOT), 8);
        page->edit(Page::IDC_SLAVE_ADDRESS)->setText(QStringLiteral("300"));
        page->edit(Page::IDC_REGISTER_START)->setText(QStringLiteral("40001"));
        EXPECT_EQ(RunBatchThroughBox(dlg, page->button(Page::IDC_WRITE_SLOTS)), "---ModBus参数写入成功!---");
        EXPECT_EQ(session.m_dwModbusWriteDone.load(), 0xFFFFFFFFu);
        dlg.close();
        EXPECT_TRUE(win.boxes.empty()) << win.boxes.front().text.toStdString();
    }
    slots[3].enabled = slots[3].enabled != 0 ? 0 : 1;
    slots[3].deviceType = 5;
    slots[8].slaveAddress = 44;
    slots[8].registerStart = 40001;
    EXPECT_TRUE(lan.savedUnitsAre(expected));
}

} // namespace
} // namespace rv::test
