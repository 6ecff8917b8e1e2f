// SPDX-License-Identifier: MIT
// The main window: its start-up state, search and the device list, selection, tab switching,
// keys that must not end it, and its close.
#include "GuiFixture.h"

#include "pages/BaseParamPage.h"
#include "pages/GprsParamPage.h"
#include "protocol/ParamFrame.h"
#include "qt/AboutDlg.h"
#include "qt/ConfigApp.h"
#include "qt/DialogFont.h"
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

TEST(DeviceListColumns, AreThreeEleventhsThriceAndTwoElevenths)
{
    EXPECT_EQ(CConfigDlg::DeviceListColumnWidths(550), (std::array<int, 4>{150, 150, 150, 100}));
    // Integer division truncates each column on its own.
    EXPECT_EQ(CConfigDlg::DeviceListColumnWidths(100), (std::array<int, 4>{27, 27, 27, 18}));
}

TEST_F(GuiTest, StartsWithHelpTextNetworkPageAndPort)
{
    const std::string help =
        "  本软件适用于：RV-7640-MQD-250产品的参数配置。\r\n"
        "单击\"搜索\"按钮搜索设备，设备出现在设备列表后，双击设备更新信息到右边信息框中修改参数后，"
        "点击\"配置参数\"按钮，设备将保存参数并自动重启\r\n"
        "注意事项:\r\n"
        "1、确保软件与设备在同一局域网内\r\n"
        "2、请确定当前PC只使用一个网卡\r\n"
        "3、请按照 搜索->双击选中并读取->配置参数 的步骤来操作\r\n";
    EXPECT_EQ(infoLog(), help);
    QString shown = QString::fromStdString(help);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(dlg->infoEdit()->toPlainText(), shown);

    EXPECT_EQ(dlg->tab()->currentIndex(), 0);
    EXPECT_FALSE(dlg->page(0)->isHidden());
    for (int i = 1; i < 7; ++i) {
        EXPECT_TRUE(dlg->page(i)->isHidden()) << "page of tab " << i;
    }
    const QStringList tabs{"网口参数 ", "GPRS参数 ", "基础参数 ", "通道参数 ", "ModBus参数", "继电器参数", "LED屏参数"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(dlg->tab()->tabBar()->tabText(i), tabs[i]);
    }

    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg->control(CConfigDlg::IDC_PORT))->text(), "1901");
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg->control(CConfigDlg::IDC_LOCAL_ADDRESS))->text(), "10.77.0.1");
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

TEST_F(GuiTest, PagesCarryTheirStartupValues)
{
    struct Text
    {
        int id;
        const char* text;
        bool enabled;
    };
    for (const Text& t : {Text{Net::IDC_STATIC_IP, "192.168.0.9", true},
                          {Net::IDC_SUBNET_MASK, "255.255.255.0", true},
                          {Net::IDC_GATEWAY, "192.168.0.1", true},
                          {Net::IDC_SERVER1_SOURCE_PORT, "2000", true},
                          {Net::IDC_SERVER1_LISTEN_PORT, "2404", true},
                          {Net::IDC_SERVER1_ADDRESS, "192.168.0.166", true},
                          {Net::IDC_SERVER2_SOURCE_PORT, "0", false},
                          {Net::IDC_SERVER2_LISTEN_PORT, "0", false},
                          {Net::IDC_SERVER2_ADDRESS, "", false},
                          {Net::IDC_MAC, "02-3C-7A-00-00-00", false}}) {
        EXPECT_EQ(netEdit(t.id)->text(), QString::fromUtf8(t.text)) << t.id;
        EXPECT_EQ(netEdit(t.id)->isEnabled(), t.enabled) << t.id;
    }
    EXPECT_EQ(netCombo(Net::IDC_IP_MODE)->currentIndex(), 0);
    EXPECT_TRUE(netCombo(Net::IDC_IP_MODE)->isEnabled());
    EXPECT_EQ(netCombo(Net::IDC_MAX_CONNECTIONS)->currentText(), "8");
    EXPECT_FALSE(netCombo(Net::IDC_MAX_CONNECTIONS)->isEnabled());

    CBaseParamPage& base = dlg->basePage();
    EXPECT_EQ(base.combo(CBaseParamPage::IDC_SERVER_COUNT)->currentIndex(), 8);
    EXPECT_EQ(base.edit(CBaseParamPage::IDC_TERMINAL_ADDRESS)->text(), "12345678");
    EXPECT_EQ(base.edit(CBaseParamPage::IDC_LOGIN_INTERVAL)->text(), "3");
    EXPECT_EQ(base.edit(CBaseParamPage::IDC_HEARTBEAT_INTERVAL)->text(), "60");
    EXPECT_EQ(base.edit(CBaseParamPage::IDC_DATA_INTERVAL)->text(), "5");
    EXPECT_FALSE(base.edit(CBaseParamPage::IDC_DATA_INTERVAL)->isEnabled());
    EXPECT_EQ(base.combo(CBaseParamPage::IDC_CHANNEL_COUNT)->currentIndex(), 1);
    EXPECT_EQ(base.combo(CBaseParamPage::IDC_BAUD_RATE)->currentText(), "4800");
    EXPECT_EQ(base.combo(CBaseParamPage::IDC_STORAGE_TYPE)->currentIndex(), -1); // not listed: no selection

    CGprsParamPage& gprs = dlg->gprsPage();
    EXPECT_EQ(gprs.edit(CGprsParamPage::IDC_DATA_INTERVAL)->text(), "20");
    EXPECT_EQ(gprs.edit(CGprsParamPage::IDC_TARGET_ADDRESS)->text(), "192.168.1.1");
    EXPECT_EQ(gprs.edit(CGprsParamPage::IDC_PHONE5)->text(), "13000000000");
    EXPECT_EQ(gprs.combo(CGprsParamPage::IDC_WORK_TYPE)->currentText(), "传输模式");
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

TEST_F(GuiTest, SearchListsEveryReplyNewestOnTop)
{
    endpoint->clearSent();
    dlg->findChild<QPushButton*>(QStringLiteral("ctl1002"))->click();
    ASSERT_EQ(endpoint->sent().size(), 1u);
    EXPECT_EQ(endpoint->sent()[0], (Bytes{0xAA, 0x00, 0x01, 0x02, 0x02}));
    EXPECT_EQ(infoLog(), "搜索...\r\n");

    deliverDevice(0xC0A80009, {0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F}, 0x012E, "一号机");
    deliverDevice(0x0A4D0002, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, 7, "unit2");
    QTreeWidget* list = dlg->deviceList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const QTreeWidgetItem* top = list->topLevelItem(0);
    EXPECT_EQ(top->text(0), "10.77.0.2");
    EXPECT_EQ(top->text(1), "unit2");
    EXPECT_EQ(top->text(2), "123456789ABC");
    EXPECT_EQ(top->text(3), "7");
    const QTreeWidgetItem* first = list->topLevelItem(1);
    EXPECT_EQ(first->text(0), "192.168.0.9");
    EXPECT_EQ(first->text(1), "一号机");
    EXPECT_EQ(first->text(2), "1A2B3C4D5E6F");
    EXPECT_EQ(first->text(3), "302");
    EXPECT_EQ(infoLog(), "搜索...\r\n搜索到设备\r\n搜索到设备\r\n");

    // The next search starts an empty list.
    dlg->OnSearch();
    EXPECT_EQ(list->topLevelItemCount(), 0);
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

Bytes DiscoveryReply(int unit)
{
    const auto n = static_cast<std::uint8_t>(unit);
    return sim::EncodeDiscoveryReply(DeviceRecord{0x0A4D0000u + static_cast<std::uint32_t>(unit),
                                                  {0x02, 0x3C, 0x7A, 0x00, static_cast<std::uint8_t>(unit >> 8), n},
                                                  static_cast<std::uint16_t>(unit),
                                                  "unit" + std::to_string(unit)});
}

TEST_F(GuiTest, ABurstOfRepliesIsListedNewestOnTopAndLoggedWhole)
{
    dlg->OnSearch();
    // Replies that reach the window before it gets a turn are shown together, in their order.
    constexpr int kUnits = 500;
    for (int unit = 1; unit <= kUnits; ++unit) {
        endpoint->inject(DiscoveryReply(unit));
    }
    QTreeWidget* list = dlg->deviceList();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->topLevelItemCount() >= kUnits; }, 20000));
    ASSERT_EQ(list->topLevelItemCount(), kUnits);
    for (int row = 0; row < kUnits; ++row) {
        ASSERT_EQ(list->topLevelItem(row)->text(1).toStdString(), "unit" + std::to_string(kUnits - row)) << row;
    }
    std::string log = "搜索...\r\n";
    for (int unit = 1; unit <= kUnits; ++unit) {
        log += "搜索到设备\r\n";
    }
    EXPECT_EQ(infoLog(), log);
    EXPECT_EQ(dlg->infoEdit()->toPlainText(), ShownWhole(log));
}

TEST_F(GuiTest, InfoAreaShowsTheWholeLogAfterEveryRefresh)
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

TEST_F(GuiTest, ABoxOpenedByAPostedCallShowsWhatCameBeforeAndRepliesGoOn)
{
    dlg->OnSearch();
    QTreeWidget* list = dlg->deviceList();
    int rowsWhenOpened = -1;
    QString logWhenOpened;
    bool laterReplyListedWhileOpen = false;
    MessageBoxSeam::setHandler([&](const MessageBoxRequest& box) {
        boxes.push_back(box);
        rowsWhenOpened = list->topLevelItemCount();
        logWhenOpened = dlg->infoEdit()->toPlainText();
        // The box's own event loop dispatches the reply that waits behind it.
        laterReplyListedWhileOpen = QTest::qWaitFor([list] { return list->topLevelItemCount() == 2; }, 20000);
    });
    endpoint->inject(DiscoveryReply(1));
    dlg->post([this] { endpoint->fail("端口被占用"); });
    endpoint->inject(DiscoveryReply(2));
    QApplication::processEvents();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(rowsWhenOpened, 1);
    EXPECT_EQ(logWhenOpened, ShownWhole("搜索...\r\n搜索到设备\r\n"));
    EXPECT_TRUE(laterReplyListedWhileOpen);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "unit2");
    EXPECT_EQ(dlg->infoEdit()->toPlainText(), ShownWhole(infoLog()));
}

TEST_F(GuiTest, DoubleClickSelectsTheUnitAndReadsItsNetworkSettings)
{
    deliverDevice(0xC0A80009, {0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F}, 302, "u");
    endpoint->clearSent();
    QTreeWidget* list = dlg->deviceList();

    // Nothing selected: nothing is sent.
    dlg->OnDblclkDeviceList();
    EXPECT_EQ(endpoint->sentCount(), 0u);

    dlg->show();
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_GE(endpoint->sentCount(), 1u);
    EXPECT_EQ(endpoint->sent().back(), (Bytes{0xAA, 0x00, 0x07, 0x03, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x9E}));
    EXPECT_EQ(netEdit(Net::IDC_MAC)->text(), "1A-2B-3C-4D-5E-6F");
    EXPECT_EQ(infoLog(), "读取参数...\r\n");
}

// Everything the pages show: each edit's text, each list's choice, each box's tick, in widget order.
QStringList PagesShown(const CConfigDlg& dlg)
{
    QStringList shown;
    for (const QLineEdit* edit : dlg.findChildren<QLineEdit*>()) {
        shown << edit->objectName() + "=" + edit->text();
    }
    for (const QComboBox* combo : dlg.findChildren<QComboBox*>()) {
        shown << combo->objectName() + "#" + QString::number(combo->currentIndex());
    }
    for (const QAbstractButton* box : dlg.findChildren<QCheckBox*>()) {
        shown << box->objectName() + (box->isChecked() ? "+" : "-");
    }
    return shown;
}

// Any host on the LAN can send to port 1901. After a double click, a reply whose bytes 4-9 name
// another unit (a second host answering the broadcast with its own records) changes no page, no
// record, no flag and no InfoLog line; the selected unit's own replies still fill every page.
TEST_F(GuiTest, RepliesOfAnotherUnitChangeNoPage)
{
    const sim::SimUnit own = sim::MakeFactoryUnit(1);
    const sim::SimUnit other = sim::MakeFactoryUnit(9);
    deliverDevice(own.ip, own.mac, own.firmware, own.name);
    dlg->deviceList()->setCurrentItem(dlg->deviceList()->topLevelItem(0));
    dlg->OnDblclkDeviceList();
    const QStringList before = PagesShown(*dlg);

    const auto replies = [](const sim::SimUnit& unit) {
        Bytes net;
        ByteWriter writer(net);
        unit.net.encode(writer);
        std::vector<Bytes> all{sim::BuildHostReply(3, unit.mac, net)};
        for (const std::uint8_t code : {kBaseRead, kGprsRead, kLedRead, std::uint8_t{kChannelReadBase + 2},
                                        std::uint8_t{kRelayReadBase + 1}, std::uint8_t{kSlotReadBase + 3}}) {
            all.push_back(sim::BuildHostReply(10, unit.mac,
                                              sim::BuildParamReply(code, EncodeParamPayload(code, unit.params), 1000)));
        }
        return all;
    };
    for (const Bytes& reply : replies(other)) {
        deliver(reply);
    }
    EXPECT_EQ(PagesShown(*dlg), before);
    EXPECT_EQ(dlg->session().records(), ParamRecords{});
    EXPECT_EQ(dlg->session().netRecord(), NetRecord{});
    EXPECT_EQ(dlg->session().m_bUnitSelected.load(), 0);
    EXPECT_EQ(dlg->session().m_bBaseRead.load(), 0);
    EXPECT_EQ(dlg->session().m_dwChanReadDone.load(), 0u);
    EXPECT_EQ(infoLog(), "读取参数...\r\n");

    for (const Bytes& reply : replies(own)) {
        deliver(reply);
    }
    EXPECT_NE(PagesShown(*dlg), before);
    EXPECT_EQ(dlg->session().netRecord(), own.net);
    EXPECT_EQ(dlg->session().records().base, own.params.base);
    EXPECT_EQ(dlg->session().records().channels[2], own.params.channels[2]);
    EXPECT_EQ(dlg->session().records().modbusSlots[3], own.params.modbusSlots[3]);
    EXPECT_EQ(dlg->session().m_dwChanReadDone.load(), 0x4u);
    EXPECT_EQ(infoLog(), "读取参数...\r\n读取网络参数成功！\r\n读取设备参数成功！\r\n读取GPRS无线参数成功！\r\n"
                         "读取LED屏参数成功！\r\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GuiTest, SwitchingTabsShowsOnePageAndSendsNothing)
{
    endpoint->clearSent();
    const std::string before = infoLog();
    for (int shown : {3, 6, 1, 0}) {
        dlg->tab()->setCurrentIndex(shown);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(dlg->page(i)->isHidden(), i != shown) << "tab " << shown << " page " << i;
        }
    }
    EXPECT_EQ(endpoint->sentCount(), 0u);
    EXPECT_EQ(infoLog(), before);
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

TEST_F(GuiTest, ClosingTheWindowClosesTheInterfaceSockets)
{
    dlg->show();
    const int before = endpoint->closeInterfaceCount();
    EXPECT_TRUE(dlg->close());
    EXPECT_EQ(endpoint->closeInterfaceCount(), before + 1);
}

TEST_F(GuiTest, NetworkFailuresShowWithTheApplicationsName)
{
    endpoint->fail("套接字创建失败");
    QApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "套接字创建失败");
    EXPECT_EQ(boxes[0].caption, QString::fromUtf8(kAppName));
    EXPECT_EQ(boxes[0].icon, MessageIcon::None);
    EXPECT_EQ(boxes[0].owner, dlg.get());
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
    EXPECT_EQ(entries, QStringList({QStringLiteral("保存配置到文件..."), QStringLiteral("从文件载入配置..."), QString(),
                                    QStringLiteral("关于 RV-7640-MQD-250(&A)...")}));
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
            dlg->setProgressText("正在读取继电器1参数");
            EXPECT_EQ(box.progressText()->text(), "正在读取继电器1参数");
            close();
        });
        box.DoModal();
        EXPECT_TRUE(seen);
        EXPECT_FALSE(box.isVisible());
    }
    // Closed, the box takes no text (each showing above started from "Static" again).
    dlg->setProgressText("---继电器参数读取成功!---");
    EXPECT_EQ(box.progressText()->text(), "正在读取继电器1参数");
}

} // namespace
} // namespace rv::test
