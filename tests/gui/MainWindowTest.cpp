// SPDX-License-Identifier: MIT
// The main window as Qt shows it: the info edit's line breaks, the title, the list's columns and
// selection, edits named by their labels and for screen readers, the window's size, Qt's own
// texts, keys that must not end it, the close box, the context menu, the real progress and About
// boxes, and the file dialog's owner. The window's logic is tested on the recording front end
// (tests/dialogs/MainWindowTest.cpp).
#include "GuiFixture.h"

#include "qt/AboutDlg.h"
#include "qt/ConfigApp.h"
#include "qt/DialogFont.h"
#include "qt/FileDialogSeam.h"
#include "res/Resources.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

namespace rv::test {
namespace {

using Net = CNetParamPage;

TEST_F(GuiTest, ShowsTheHelpTextWithLfLineBreaksTheTitleAndTheListsColumns)
{
    // The edit holds LF line breaks where the logic gives CR LF.
    QString shown = QString::fromUtf8(CConfigDlg::kHelpText);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(dlg->infoEdit()->toPlainText(), shown);

    EXPECT_EQ(dlg->windowTitle(), "RV-7640-MQD-250 主机配置软件 V3.0");

    QTreeWidget* list = dlg->deviceList();
    const QStringList headings{"设备IP", "设备名称", "MAC地址", "固件版本"};
    const auto widths = CConfigDlg::DeviceListColumnWidths(list->contentsRect().width());
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(list->headerItem()->text(c), headings[c]);
        EXPECT_EQ(list->header()->sectionSize(c), widths[static_cast<std::size_t>(c)]);
    }
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(GuiTest, EditsAreNamedByTheirLabels)
{
    QLineEdit* ip = netEdit(Net::IDC_STATIC_IP);
    EXPECT_EQ(ip->accessibleName(), "静态IP：");
    bool buddyFound = false;
    for (QLabel* label : net().findChildren<QLabel*>()) {
        buddyFound = buddyFound || (label->buddy() == ip && label->text() == "静态IP：");
    }
    EXPECT_TRUE(buddyFound);
    EXPECT_EQ(net().button(Net::IDC_WRITE_MAC)->text(), "写MAC");
}

TEST_F(GuiTest, WindowIsTheSizeItsTemplateMeans)
{
    // 641 × 373 units; at 9 pt both base units are 1.5 pixels on a 96 DPI screen.
    if (QGuiApplication::primaryScreen()->logicalDotsPerInchY() != 96) {
        GTEST_SKIP() << "the figures are for a 96 DPI screen";
    }
    const res::DialogUnits units(res::DialogFont(9));
    EXPECT_EQ(units.baseX(), 6);
    EXPECT_EQ(units.baseY(), 12);
    EXPECT_EQ(dlg->size(), QSize(962, 560));
}

TEST_F(GuiTest, ScreenReadersNameTheAddressEditsAndSeeADialog)
{
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(dlg.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Dialog);
    EXPECT_EQ(window->text(QAccessible::Name), "RV-7640-MQD-250 主机配置软件 V3.0");
    for (const auto& [id, name] :
         {std::pair{CConfigDlg::IDC_LOCAL_ADDRESS, "电脑网卡IP地址"}, std::pair{CConfigDlg::IDC_PORT, "UDP端口"}}) {
        QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(dlg->control(id));
        ASSERT_NE(edit, nullptr) << id;
        EXPECT_EQ(edit->text(QAccessible::Name), QString::fromUtf8(name)) << id;
    }
}

TEST(QtTranslations, StandardButtonsAndMenusReadChineseWhateverTheLocale)
{
    // The translations are chosen by name, not by the user's locale.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_FALSE(CConfigApp::LoadQtTranslations(*QCoreApplication::instance()).isEmpty());
    QLocale::setDefault(before);

    QMessageBox box(QMessageBox::Warning, QStringLiteral("警告"), QStringLiteral("x"), QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), "确定");
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << action->text();
    }
    EXPECT_TRUE(texts.filter(QStringLiteral("复制")).size() == 1) << texts.join(QLatin1Char('|')).toStdString();
}

// What edit 1007 shows when the whole InfoLog is put into it at once.
QString ShownWhole(const std::string& log)
{
    QString text = QString::fromStdString(log);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QPlainTextEdit edit;
    edit.setPlainText(text);
    return edit.toPlainText();
}

// The edit's form of the log (LF line breaks, a CR LF split between two appends one break) and
// the user's typing into it, as the real edit sees them.
TEST_F(GuiTest, InfoEditShowsTheWholeLogWithLfLineBreaksAfterEveryRefresh)
{
    struct Step
    {
        const char* what;
        std::function<void(InfoLog&)> change;
    };
    const Step steps[] = {
        {"a line appended", [](InfoLog& log) { log.append("一\r\n"); }},
        {"two lines appended at once", [](InfoLog& log) { log.append("二\r\n三\r\n"); }},
        {"nothing changed", [](InfoLog&) {}},
        {"set", [](InfoLog& log) { log.set("读取参数...\r\n"); }},
        {"set to the same text", [](InfoLog& log) { log.set("读取参数...\r\n"); }},
        {"cleared", [](InfoLog& log) { log.clear(); }},
        {"appended to an empty log", [](InfoLog& log) { log.append("x\r\n"); }},
        {"a line ending in a lone CR", [](InfoLog& log) { log.append("a\r"); }},
        {"its LF in the next append", [](InfoLog& log) { log.append("\nb\r\n"); }},
        {"text typed into the edit", [this](InfoLog&) { QTest::keyClicks(dlg->infoEdit(), "typed"); }},
        {"a line after typed text",
         [this](InfoLog& log) {
             QTest::keyClicks(dlg->infoEdit(), "typed");
             log.append("c\r\n");
         }},
    };
    Session& session = dlg->session();
    for (const Step& step : steps) {
        step.change(session.infoLog());
        session.refresh();
        EXPECT_EQ(dlg->infoEdit()->toPlainText(), ShownWhole(infoLog())) << step.what;
    }
}

TEST_F(GuiTest, EnterAndEscapeNeitherCloseTheWindowNorPressAButton)
{
    dlg->show();
    endpoint->clearSent();
    for (QWidget* target : {static_cast<QWidget*>(dlg.get()), static_cast<QWidget*>(netEdit(Net::IDC_STATIC_IP)),
                            static_cast<QWidget*>(net().button(Net::IDC_WRITE_NET))}) {
        target->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(target, key);
        }
    }
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(endpoint->sentCount(), 0u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GuiTest, TheCloseBoxClosesTheInterfaceSocketsThroughTheWindow)
{
    dlg->show();
    const int before = endpoint->closeInterfaceCount();
    EXPECT_TRUE(dlg->close());
    EXPECT_EQ(endpoint->closeInterfaceCount(), before + 1);
}

TEST_F(GuiTest, AboutBoxOpensFromTheMenuEntryAndClosesWithOk)
{
    QString caption;
    const auto closeAbout = [&caption] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        caption = about->windowTitle();
        about->findChild<QPushButton*>(QStringLiteral("ctl1"))->click();
    };
    const QStringList entries = TriggerMenuEntry(*dlg, QStringLiteral("关于 RV-7640-MQD-250(&A)..."), closeAbout);
    // The configuration file's entries first, the About entry after a separator.
    EXPECT_EQ(entries,
              QStringList({QStringLiteral("保存配置到文件..."), QStringLiteral("从文件载入配置..."),
                           QStringLiteral("网络诊断..."), QString(), QStringLiteral("关于 RV-7640-MQD-250(&A)...")}));
    EXPECT_EQ(caption, "关于 RV-7640-MQD-250配置软件");
    EXPECT_TRUE(dlg->isVisible());
}

// The progress box: modal over the main window, the template's "Static" at every showing until a
// batch writes its text, closed by the user with Enter, Esc or the close box only.
TEST_F(GuiTest, ProgressBoxIsModalShowsStaticAndClosesOnEnterEscAndCloseBox)
{
    CProgressDlg& box = dlg->progressDlg();
    EXPECT_EQ(box.parentWidget(), dlg.get());
    EXPECT_TRUE(box.windowTitle().isEmpty());
    const std::function<void()> closers[] = {
        [&box] { QTest::keyClick(&box, Qt::Key_Return); },
        [&box] { QTest::keyClick(&box, Qt::Key_Enter); },
        [&box] { QTest::keyClick(&box, Qt::Key_Escape); },
        [&box] { box.close(); },
    };
    for (const auto& close : closers) {
        bool seen = false;
        QTimer::singleShot(0, &box, [&] {
            seen = true;
            EXPECT_TRUE(box.isVisible());
            EXPECT_EQ(QApplication::activeModalWidget(), &box);
            EXPECT_EQ(box.progressText()->text(), "Static");
            dlg->logic().setProgressText("正在读取继电器1参数");
            EXPECT_EQ(box.progressText()->text(), "正在读取继电器1参数");
            close();
        });
        box.DoModal();
        EXPECT_TRUE(seen);
        EXPECT_FALSE(box.isVisible());
    }
    // Closed, the box takes no text (each showing above started from "Static" again).
    dlg->logic().setProgressText("---继电器参数读取成功!---");
    EXPECT_EQ(box.progressText()->text(), "正在读取继电器1参数");
}

// The file dialogs of the context menu's entries belong to the window.
TEST_F(GuiTest, ConfigFileDialogBelongsToTheWindow)
{
    std::vector<FileDialogRequest> requests;
    FileDialogSeam::setHandler([&requests](const FileDialogRequest& request) {
        requests.push_back(request);
        return QString(); // cancelled: nothing is written
    });
    TriggerMenuEntry(*dlg, QStringLiteral("保存配置到文件..."));
    FileDialogSeam::setHandler({});

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, FileDialogMode::Save);
    EXPECT_EQ(requests[0].owner, dlg.get());
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace rv::test
