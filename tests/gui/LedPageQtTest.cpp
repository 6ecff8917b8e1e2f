// SPDX-License-Identifier: MIT
// The LED page as Qt widgets, where only the widgets can tell: every control inside the tab pane
// in pixels, the empty list without columns or rows, and the labels Qt knows as the fields'
// buddies. The page's logic is tested on the recording front end in tests/dialogs/LedPageTest.cpp.
#include "GuiFixture.h"
#include "support/PageLabels.h"

#include "pages/LedParamPage.h"

#include <QLabel>
#include <QTreeWidget>

namespace rv::test {
namespace {

using Led = CLedParamPage;

class LedPageQtTest : public GuiTest
{
protected:
    QtDialogPage& led() { return *dlg->page(6); }
};

TEST_F(LedPageQtTest, EveryControlLiesInsideTheTabPane)
{
    // The tab pane leaves the page 527 x 485 pixels, less than its template once asked for: the
    // empty list 1123 ran past the pane's right edge and the two buttons past its bottom edge.
    const QRect pane = led().rect();
    ASSERT_TRUE(dlg->tab()->rect().contains(led().geometry()));
    for (const QWidget* w : led().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(pane.contains(w->geometry())) << w->objectName().toStdString() << " at " << w->x() << "," << w->y()
                                                  << " " << w->width() << "x" << w->height();
    }
    EXPECT_TRUE(led().control(Led::IDC_EMPTY_LIST)->isVisibleTo(&led()));
}

TEST_F(LedPageQtTest, TheEmptyListHasNoColumnsOrRowsAndEveryLabelNamesItsControl)
{
    auto* list = qobject_cast<QTreeWidget*>(led().control(Led::IDC_EMPTY_LIST));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->columnCount(), 0);
    EXPECT_EQ(list->topLevelItemCount(), 0);

    for (const auto& [text, id] : LedPageLabels()) {
        const QLabel* label = nullptr;
        for (const QLabel* l : led().findChildren<QLabel*>()) {
            if (l->text() == QString::fromUtf8(text)) {
                label = l;
            }
        }
        ASSERT_NE(label, nullptr) << text;
        EXPECT_EQ(label->buddy(), led().control(id)) << text;
    }
}

} // namespace
} // namespace rv::test
