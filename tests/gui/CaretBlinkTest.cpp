// SPDX-License-Identifier: MIT
// The caret stops blinking when the user leaves the tool alone, and blinks again at the next key
// or click: an idle window with the focus in an edit wakes for nothing.
#include "GuiFixture.h"

#include "pages/NetParamPage.h"
#include "qt/CaretBlinkTimeout.h"

namespace rv::test {
namespace {

class CaretBlinkTest : public GuiTest
{
protected:
    CaretBlinkTest() : caret(qApp->findChild<CaretBlinkTimeout*>(QString(), Qt::FindDirectChildrenOnly)) {}
    ~CaretBlinkTest() override
    {
        if (caret != nullptr) {
            caret->setTimeout(CaretBlinkTimeout::kDefaultTimeout);
        }
    }

    CaretBlinkTimeout* caret;
};

TEST_F(CaretBlinkTest, StopsAfterTheTimeOutWithoutInputAndBlinksAgainAtTheNextKeyOrClick)
{
    ASSERT_NE(caret, nullptr) << "the application is prepared as the tool prepares it";
    const int flashTime = QApplication::cursorFlashTime();
    dlg->show();
    QLineEdit* gateway = netEdit(CNetParamPage::IDC_GATEWAY);
    gateway->setFocus();

    caret->setTimeout(std::chrono::milliseconds(20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !caret->blinking(); }, kSafetyNetMs));
    EXPECT_EQ(QApplication::cursorFlashTime(), 0);

    QTest::keyClick(gateway, Qt::Key_End);
    EXPECT_TRUE(caret->blinking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !caret->blinking(); }, kSafetyNetMs));

    QTest::mouseClick(gateway, Qt::LeftButton);
    EXPECT_TRUE(caret->blinking());
    if (flashTime != 0) {
        EXPECT_EQ(QApplication::cursorFlashTime(), flashTime) << "at the flash time it started with";
    }
}

// Where no caret is shown nothing blinks, and the time-out does not wake the window either.
TEST_F(CaretBlinkTest, CountsOnlyWhileTheFocusIsInATextField)
{
    ASSERT_NE(caret, nullptr);
    dlg->show();
    dlg->activateWindow(); // the focus moves only in the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QLineEdit* gateway = netEdit(CNetParamPage::IDC_GATEWAY);
    auto* search = dlg->findChild<QPushButton*>(QStringLiteral("ctl1002"));
    ASSERT_NE(search, nullptr);

    gateway->setFocus();
    EXPECT_TRUE(caret->counting());
    search->setFocus();
    EXPECT_FALSE(caret->counting());
    QTest::keyClick(search, Qt::Key_Shift);
    EXPECT_FALSE(caret->counting()) << "input while no caret shows";

    caret->setTimeout(std::chrono::milliseconds(20));
    gateway->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !caret->blinking(); }, kSafetyNetMs));
    search->setFocus();
    gateway->setFocus();
    EXPECT_TRUE(caret->blinking()) << "the caret blinks again where the focus comes back";
    EXPECT_TRUE(caret->counting());
}

} // namespace
} // namespace rv::test
