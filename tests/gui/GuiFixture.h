// SPDX-License-Identifier: MIT
#pragma once

// The main window on a fake endpoint, with every message box recorded instead of shown; and the
// window against rvunit-sim on a LAN of network namespaces.

#include "net/UdpEndpoint.h"
#include "pages/NetParamPage.h"
#include "protocol/DeviceRecord.h"
#include "protocol/TextConv.h"
#include "qt/MessageBoxSeam.h"
#include "qt/QtMainWindow.h"
#include "sim/SimUnit.h"
#include "sim/StateFile.h"
#include "sim/UnitCodec.h"
#include "support/FakeEndpoint.h"
#include "support/Netns.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rv::test {

class GuiTest : public ::testing::Test
{
protected:
    // Batch tests pass short poll intervals, so that retries and give-ups take milliseconds.
    explicit GuiTest(SessionOptions options = {})
    {
        MessageBoxSeam::setHandler([this](const MessageBoxRequest& box) { boxes.push_back(box); });
        auto fake = std::make_unique<FakeEndpoint>();
        endpoint = fake.get();
        dlg = std::make_unique<QtMainWindow>(std::move(fake), options);
    }
    ~GuiTest() override
    {
        dlg.reset();
        MessageBoxSeam::setHandler({});
    }

    // A datagram as the receive thread hands it over, dispatched on this (the GUI) thread.
    void deliver(const Bytes& datagram)
    {
        endpoint->inject(datagram);
        QApplication::processEvents();
    }
    void deliverDevice(std::uint32_t ip, const MacAddress& mac, std::uint16_t firmware, const std::string& name)
    {
        deliver(sim::EncodeDiscoveryReply(DeviceRecord{ip, mac, firmware, name}));
    }

    QtDialogPage& net() { return dlg->netPage(); }
    QLineEdit* netEdit(int id) { return net().edit(id); }
    QComboBox* netCombo(int id) { return net().combo(id); }
    std::string infoLog() { return dlg->session().infoLog().text(); }

    std::vector<MessageBoxRequest> boxes;
    FakeEndpoint* endpoint = nullptr;
    std::unique_ptr<QtMainWindow> dlg;
};

// ---- Batches and list choices, as the user makes them ----

// The label on a page that shows exactly text; nullptr when there is none.
inline const QLabel* LabelWithText(const QWidget& page, const char* text)
{
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        if (label->text() == QString::fromUtf8(text)) {
            return label;
        }
    }
    return nullptr;
}

// Only reached when something is lost; the tests never measure time.
inline constexpr int kSafetyNetMs = 20000;

// The control that the page's label with this text names (its buddy); none without such a label.
inline QWidget* LabelBuddy(const QWidget& page, const char* text)
{
    const QLabel* label = LabelWithText(page, text);
    return label != nullptr ? label->buddy() : nullptr;
}

// Picks item index from the combo's drop-down list with the mouse: the combo reports it as the
// user's selection change (activated), which a programmatic setCurrentIndex never does.
inline ::testing::AssertionResult ChooseItem(QComboBox* combo, int index)
{
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    const QModelIndex item = view->model()->index(index, 0);
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    if (combo->currentIndex() != index) {
        return ::testing::AssertionFailure() << "item " << index << " not chosen, " << combo->currentIndex() << " is";
    }
    return ::testing::AssertionSuccess();
}

// Presses a batch button and serves the progress box it opens as the user does: whileOpen runs in
// the box, then the box stays open until the batch shows its summary, and is closed. Returns the
// summary; empty when no box opened.
inline QString RunBatchThroughBox(QtMainWindow& dlg, QPushButton* button, const std::function<void()>& whileOpen = {})
{
    CProgressDlg& box = dlg.progressDlg();
    QString summary;
    // Fires in the box's own loop; destroyed unfired when the press opens no box.
    QTimer inBox;
    inBox.setSingleShot(true);
    QObject::connect(&inBox, &QTimer::timeout, &box, [&] {
        if (whileOpen) {
            whileOpen();
        }
        // Every batch summary ends in "---" (complete) or "......" (a record given up).
        const auto ended = [&box] {
            const QString text = box.progressText()->text();
            return text.endsWith(QStringLiteral("---")) || text.endsWith(QStringLiteral("......"));
        };
        if (QTest::qWaitFor(ended, kSafetyNetMs)) {
            summary = box.progressText()->text();
        }
        box.reject();
    });
    inBox.start(0);
    button->click();
    return summary;
}

// Opens the main window's context menu as a right click does and triggers the entry showing text;
// then runs in the modal loop the entry opens, if any. Returns the texts of the menu's entries (a
// separator as an empty text); none when no menu opened.
inline QStringList TriggerMenuEntry(QtMainWindow& dlg, const QString& text, const std::function<void()>& then = {})
{
    QStringList entries;
    QTimer::singleShot(0, [&entries, &text, then] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            entries << action->text();
            if (action->text() == text) {
                chosen = action;
            }
        }
        if (then) {
            QTimer::singleShot(0, then);
        }
        menu->close();
        if (chosen != nullptr) {
            chosen->trigger();
        }
    });
    dlg.show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dlg.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&dlg, &event);
    return entries;
}

// ---- The window against rvunit-sim ----

// The PC's namespace (10.77.0.1) and the units' (10.77.0.2, routing everything out of its cable so
// that the simulator can answer by broadcast) on one segment, rvunit-sim running in the latter.
// Callers skip first when NetnsUnavailable() says why namespaces cannot be made.
struct SimLan
{
    NetnsLab lab;
    std::string pc;
    std::string units;
    std::unique_ptr<NetnsProcess> sim;

    ::testing::AssertionResult start(const std::vector<std::string>& simArgs)
    {
        if (!lab.ok()) {
            return ::testing::AssertionFailure() << lab.error();
        }
        pc = lab.addNamespace("gui-pc");
        if (pc.empty() || !lab.connect(pc, "eth0", "10.77.0.1/24")) {
            return ::testing::AssertionFailure() << lab.error();
        }
        units = lab.addNamespace("gui-units");
        if (units.empty() || !lab.connect(units, "eth0", "10.77.0.2/24", true)) {
            return ::testing::AssertionFailure() << lab.error();
        }
        sim = std::make_unique<NetnsProcess>(units, RV_SIM_PATH, simArgs);
        if (!sim->waitForOutput("replies to", std::chrono::seconds(20))) {
            return ::testing::AssertionFailure() << sim->output();
        }
        return ::testing::AssertionSuccess();
    }

    // rvunit-sim with count units as they leave the factory, saving its state as it ends.
    ::testing::AssertionResult startUnits(std::uint32_t count)
    {
        stateFile = lab.tempPath("units.json");
        return start({"--units", std::to_string(count), "--state", stateFile});
    }
    // Stops the simulator started by startUnits and compares the units it saved with expected.
    ::testing::AssertionResult savedUnitsAre(const std::vector<sim::SimUnit>& expected)
    {
        if (const int status = sim->stop(); status != 0) {
            return ::testing::AssertionFailure() << "rvunit-sim ended with " << status << ": " << sim->output();
        }
        std::string error;
        const std::optional<std::vector<sim::SimUnit>> saved = sim::LoadStateFile(stateFile, error);
        if (!saved) {
            return ::testing::AssertionFailure() << error;
        }
        if (saved->size() != expected.size()) {
            return ::testing::AssertionFailure() << saved->size() << " units saved, " << expected.size() << " expected";
        }
        for (std::size_t k = 0; k < expected.size(); ++k) {
            if (!((*saved)[k] == expected[k])) {
                return ::testing::AssertionFailure() << "unit " << k + 1 << " differs from what the page sent";
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::string stateFile;
};

// The units rvunit-sim --units count starts with.
inline std::vector<sim::SimUnit> FactoryUnits(std::uint32_t count)
{
    std::vector<sim::SimUnit> units;
    for (std::uint32_t n = 1; n <= count; ++n) {
        units.push_back(sim::MakeFactoryUnit(n));
    }
    return units;
}

// The window on the real UDP endpoint in the PC's namespace: its sockets are made while this
// thread is in the namespace, so they belong to it. Message boxes are recorded in boxes.
struct LanWindow
{
    explicit LanWindow(const std::string& pcNamespace) : scope(pcNamespace)
    {
        MessageBoxSeam::setHandler([this](const MessageBoxRequest& box) { boxes.push_back(box); });
        if (scope.ok()) {
            dlg = std::make_unique<QtMainWindow>(std::make_unique<UdpEndpoint>());
            dlg->show();
        }
    }
    ~LanWindow()
    {
        dlg.reset();
        MessageBoxSeam::setHandler({});
    }
    LanWindow(const LanWindow&) = delete;
    LanWindow& operator=(const LanWindow&) = delete;

    NetnsScope scope;
    std::vector<MessageBoxRequest> boxes;
    std::unique_ptr<QtMainWindow> dlg; // none when the namespace could not be entered
};

// As the user does it: "搜索", wait for rows rows, double-click the row of mac, wait for the
// unit's network settings. The row stays the list's current item.
inline ::testing::AssertionResult SearchAndSelect(QtMainWindow& dlg, const MacAddress& mac, int rows)
{
    dlg.findChild<QPushButton*>(QStringLiteral("ctl1002"))->click();
    QTreeWidget* list = dlg.deviceList();
    if (!QTest::qWaitFor([list, rows] { return list->topLevelItemCount() >= rows; }, kSafetyNetMs)) {
        return ::testing::AssertionFailure() << list->topLevelItemCount() << " of " << rows << " units answered";
    }
    QTreeWidgetItem* row = list->findItems(QString::fromStdString(FormatMacPlain(mac)), Qt::MatchExactly, 2).value(0);
    if (row == nullptr) {
        return ::testing::AssertionFailure() << "no row for " << FormatMacPlain(mac);
    }
    const QRect rect = list->visualItemRect(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    if (!QTest::qWaitFor([&dlg] { return dlg.session().m_bUnitSelected != 0; }, kSafetyNetMs)) {
        return ::testing::AssertionFailure() << "the unit's network settings never came";
    }
    return ::testing::AssertionSuccess();
}

} // namespace rv::test
