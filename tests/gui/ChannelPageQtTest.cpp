// SPDX-License-Identifier: MIT
// The channel page as Qt widgets, for what only the real widgets tell: each label names its field
// as the widget's buddy, every control lies inside the tab pane, and the chooser's field, typed
// into through the input method, is left without a selection and never gains an item, and the
// page then stores nothing into a channel the field does not name. The page's logic itself is
// tested on the recording front end (tests/dialogs/ChannelPageTest.cpp).
#include "GuiFixture.h"
#include "support/PageLabels.h"

#include "pages/ChannelParamPage.h"

#include <QInputMethodEvent>
#include <QLabel>

#include <map>

namespace rv::test {
namespace {

using Chan = CChannelParamPage;

constexpr int kChannelTab = 3;

class ChannelPageQtTest : public GuiTest
{
protected:
    QtDialogPage& chan() { return *dlg->page(kChannelTab); }
    QComboBox* chooser() { return chan().combo(Chan::IDC_CHANNEL); }
    ChannelRecord& record(int number)
    {
        return dlg->session().records().channels[static_cast<std::size_t>(number - 1)];
    }
    // Typed over the whole field; Chinese comes from the input method, as a committed string.
    void typeChannel(const QString& text)
    {
        QLineEdit* field = chooser()->lineEdit();
        field->selectAll();
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(field, &typed);
    }
};

TEST_F(ChannelPageQtTest, EveryLabelNamesItsFieldAsItsBuddy)
{
    // Two labels carry the same text on both quantities.
    std::map<int, QString> labels;
    for (const QLabel* l : chan().findChildren<QLabel*>()) {
        if (l->buddy() != nullptr) {
            labels[l->buddy()->objectName().mid(3).toInt()] = l->text();
        }
    }
    const std::map<int, const char*>& expected = ChannelPageLabels();
    for (const auto& [id, text] : expected) {
        EXPECT_EQ(labels[id], QString::fromUtf8(text)) << id;
    }
}

TEST_F(ChannelPageQtTest, EveryControlLiesInsideTheTabPane)
{
    const QRect pane = chan().rect();
    ASSERT_TRUE(dlg->tab()->rect().contains(chan().geometry()));
    for (const QWidget* w : chan().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(pane.contains(w->geometry())) << w->objectName().toStdString() << " at " << w->x() << "," << w->y()
                                                  << " " << w->width() << "x" << w->height();
    }
}

TEST_F(ChannelPageQtTest, TextTypedIntoTheChooserLeavesNoSelectionAndOnlyItsChannelIsStored)
{
    const float untouched = record(3).upper1;
    struct Case
    {
        const char* typed;
        bool stored;
    };
    for (const Case& c : {Case{"", true}, {"通道3", true}, {"通道7", false}}) {
        ASSERT_TRUE(ChooseItem(chooser(), 2));
        chan().edit(Chan::IDC_UPPER1)->setText(QStringLiteral("44.5"));
        if (*c.typed != '\0') {
            typeChannel(QString::fromUtf8(c.typed));
            EXPECT_EQ(chooser()->currentText(), QString::fromUtf8(c.typed));
            EXPECT_EQ(chooser()->currentIndex(), -1) << c.typed;
        }
        ASSERT_TRUE(ChooseItem(chooser(), 5));
        EXPECT_EQ(record(3).upper1, c.stored ? 44.5f : untouched) << c.typed;
        EXPECT_EQ(record(7).upper1, untouched) << c.typed;
        record(3).upper1 = untouched;
    }
    EXPECT_EQ(chooser()->count(), 32); // typed text never becomes an item
}

} // namespace
} // namespace rv::test
