// SPDX-License-Identifier: MIT
#pragma once

// The whole window on the real UDP endpoint against rvunit-sim: the PC and the units each in a
// network namespace of its own, on one segment. Skipped where namespaces cannot be made. The test
// makes its window inside NetnsScope(pc), so that the window's sockets belong to the PC.

#include "app/ConfigDlg.h"
#include "pages/MessageBoxSeam.h"
#include "protocol/TextConv.h"
#include "support/Netns.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rv::test {

class NetnsWindowFixture : public ::testing::Test
{
protected:
    // Only reached when something is lost; the tests never measure time.
    static constexpr int kSafetyNetMs = 20000;

    void SetUp() override
    {
        if (auto why = NetnsUnavailable()) {
            GTEST_SKIP() << *why;
        }
        lab.emplace();
        ASSERT_TRUE(lab->ok()) << lab->error();
        pc = lab->addNamespace("gui-pc");
        ASSERT_TRUE(lab->connect(pc, "eth0", "10.77.0.1/24")) << lab->error();
        units = lab->addNamespace("gui-units");
        ASSERT_TRUE(lab->connect(units, "eth0", "10.77.0.2/24", true)) << lab->error();
        MessageBoxSeam::setHandler([this](const MessageBoxRequest& box) { boxes.push_back(box); });
    }
    void TearDown() override { MessageBoxSeam::setHandler({}); }

    // rvunit-sim in the units' namespace, ready once it says it replies.
    void startSim(const std::vector<std::string>& args)
    {
        sim.emplace(units, RV_SIM_PATH, args);
        ASSERT_TRUE(sim->waitForOutput("replies to", std::chrono::seconds(20))) << sim->output();
    }

    // Presses "搜索", waits for rows devices, clicks and double-clicks the row of mac and waits
    // for the unit's network settings. The row, or nothing (after a failure) when it is not so.
    static QTreeWidgetItem* searchAndSelect(CConfigDlg& dlg, const MacAddress& mac, int rows)
    {
        dlg.findChild<QPushButton*>(QStringLiteral("ctl1002"))->click();
        QTreeWidget* list = dlg.deviceList();
        if (!QTest::qWaitFor([list, rows] { return list->topLevelItemCount() >= rows; }, kSafetyNetMs)) {
            ADD_FAILURE() << list->topLevelItemCount() << " of " << rows << " units answered the search";
            return nullptr;
        }
        QTreeWidgetItem* row =
            list->findItems(QString::fromStdString(FormatMacPlain(mac)), Qt::MatchExactly, 2).value(0);
        if (row == nullptr) {
            ADD_FAILURE() << "no row for " << FormatMacPlain(mac);
            return nullptr;
        }
        const QRect rect = list->visualItemRect(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        if (!QTest::qWaitFor([&dlg] { return dlg.session().m_bUnitSelected != 0; }, kSafetyNetMs)) {
            ADD_FAILURE() << "the unit's network settings never arrived";
            return nullptr;
        }
        return row;
    }

    std::optional<NetnsLab> lab;
    std::string pc;
    std::string units;
    std::optional<NetnsProcess> sim;
    std::vector<MessageBoxRequest> boxes;
};

} // namespace rv::test
