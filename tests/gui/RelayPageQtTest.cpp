// SPDX-License-Identifier: MIT
// The relay page as Qt widgets, for what only the real widgets tell: each label names its control
// as the widget's buddy, the page fits the tab pane, and the relay chooser's field, typed into
// through the input method and the keyboard, is left without a selection, so that the page stores
// nothing but the relay on show. The page's logic itself is tested on the recording front end
// (tests/dialogs/RelayPageTest.cpp).
#include "GuiFixture.h"
#include "support/PageLabels.h"

#include "pages/RelayParamPage.h"

#include <QInputMethodEvent>
#include <QLabel>

#include <utility>

namespace rv::test {
namespace {

using Relay = CRelayParamPage;

constexpr int kRelayTab = 5;

class RelayPageQtTest : public GuiTest
{
protected:
    QtDialogPage& relay() { return *dlg->page(kRelayTab); }
    QComboBox* relayCombo() { return relay().combo(Relay::IDC_RELAY); }
    QLineEdit* duration() { return relay().edit(Relay::IDC_DURATION); }
    RelayTable& table() { return dlg->session().records().relays; }
    // As the user picks relay n (1 to 8) from 1083's list.
    void chooseRelay(int n) { ASSERT_TRUE(ChooseItem(relayCombo(), n - 1)); }
};

TEST_F(RelayPageQtTest, LabelsNameTheirControlsAsBuddiesAndThePageFitsTheTabPane)
{
    for (const auto& [text, id] : RelayPageLabels()) {
        EXPECT_EQ(LabelBuddy(relay(), text), relay().control(id)) << text;
    }

    const QRect pane = relay().rect();
    for (const QWidget* w : relay().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(pane.contains(w->geometry())) << w->objectName().toStdString();
    }
}

TEST_F(RelayPageQtTest, TypingOverTheRelayNameStoresNothingButTheRelayOnShow)
{
    table() = DistinctRelays();
    chooseRelay(1);
    duration()->setText(QStringLiteral("55"));
    // The user types another relay's name over relay 1's, then picks relay 3: relay 1's values
    // never land in relay 6, and relay 1 keeps its record too. A name of no relay stores nothing.
    // Chinese comes from the input method, as a committed string.
    relayCombo()->lineEdit()->selectAll();
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("继电器6"));
    QApplication::sendEvent(relayCombo()->lineEdit(), &typed);
    EXPECT_EQ(relayCombo()->currentText(), "继电器6");
    EXPECT_EQ(relayCombo()->currentIndex(), -1);
    chooseRelay(3);
    EXPECT_EQ(table()[5], DistinctRelays()[5]);
    EXPECT_EQ(table()[0], DistinctRelays()[0]);

    duration()->setText(QStringLiteral("66"));
    relayCombo()->lineEdit()->end(false);
    QTest::keyClicks(relayCombo()->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(relayCombo()->currentText(), "继电器3x");
    EXPECT_EQ(relayCombo()->currentIndex(), -1);
    chooseRelay(4);
    EXPECT_EQ(table()[2], DistinctRelays()[2]);
}

} // namespace
} // namespace rv::test
