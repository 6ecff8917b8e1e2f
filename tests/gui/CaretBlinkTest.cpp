// SPDX-License-Identifier: MIT
// The caret stops blinking when the user leaves the tool alone, and blinks again at the next key
// or click: an idle window with the focus in an edit wakes for nothing.
#include "GuiFixture.h"

#include "app/CaretBlinkTimeout.h"
#include "pages/NetParamPage.h"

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

} // namespace
} // namespace rv::test
