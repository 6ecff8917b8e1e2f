// SPDX-License-Identifier: MIT
// The titles the X server holds for the tool's windows: each exactly its caption, and none for
// the progress box. Only a real window system formats titles, so these tests need Qt's xcb
// platform; ctest runs them on a virtual display (gui_tests_on_x11, run-on-xvfb.sh).
#include "GuiFixture.h"

#include "qt/AboutDlg.h"
#include "qt/WindowTitle.h"

#include <QGuiApplication>
#include <QTimer>

namespace rv::test {
namespace {

class X11Window : public GuiTest
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs Qt's xcb platform on an X display; ctest runs it as gui_tests_on_x11 under Xvfb";
        }
        dlg->show();
    }

    // The title of the modal box that opening() opens, read while it is shown; then it is closed.
    std::string titleOfModal(const std::function<void()>& opening)
    {
        std::string title = "(no modal box)";
        QTimer::singleShot(0, [&title] {
            QWidget* box = QApplication::activeModalWidget();
            if (box != nullptr) {
                title = WindowSystemTitle(*box).value_or("(no title)");
                box->close();
            }
        });
        opening();
        return title;
    }
};

TEST_F(X11Window, EachWindowShowsExactlyItsCaption)
{
    EXPECT_EQ(WindowSystemTitle(*dlg), "RV-7640-MQD-250 主机配置软件 V3.0");

    MessageBoxSeam::setHandler({});
    // A refusal of the session ("警告", as a read before any selection gets it), and the hint "提示"
    // that ends a network write.
    EXPECT_EQ(titleOfModal([this] {
                  dlg->logic().messageBox("请先搜索到设备,双击选中,再读取参数", "警告", MessageIcon::Warning,
                                          MessageOwner::BasePage);
              }),
              "警告");
    EXPECT_EQ(titleOfModal([this] { net().button(CNetParamPage::IDC_WRITE_NET)->click(); }), "提示");
    EXPECT_EQ(titleOfModal([this] { dlg->logic().OnAbout(); }), "关于 RV-7640-MQD-250配置软件");
}

TEST_F(X11Window, ProgressBoxHasNoCaptionText)
{
    CProgressDlg& progress = dlg->progressDlg();
    progress.show();
    EXPECT_EQ(WindowSystemTitle(progress).value_or("(none)"), "");
    // Shown again, it stays without one.
    progress.hide();
    progress.show();
    EXPECT_EQ(WindowSystemTitle(progress).value_or("(none)"), "");
    progress.hide();
}

} // namespace
} // namespace rv::test
