// SPDX-License-Identifier: MIT
// The main window's logic: its start-up state, search and the device list, selection, tab
// switching, the info area, boxes opened by posted calls, its menu commands and its close. What
// only the Qt window can answer (labels, accessibility, size, keys, the real boxes and menu) is
// in tests/gui/MainWindowTest.cpp.
#include "DialogFixture.h"

#include "net/AppName.h"
#include "pages/BaseParamPage.h"
#include "pages/GprsParamPage.h"
#include "pages/NetParamPage.h"
#include "protocol/ParamFrame.h"
#include "res/Resources.h"
#include "sim/SimUnit.h"

#include <functional>
#include <future>
#include <string>

namespace rv::test {
namespace {

using namespace std::chrono_literals;
using Net = CNetParamPage;

// Each of the first three columns gets width*3/11 and the last width*2/11, each computed on its
// own. At 550 that is 1650/11 = 150 and 1100/11 = 100, which fill the width exactly. At 100 the
// four columns add to 99.
TEST(DeviceListColumns, AreThreeEleventhsThriceAndTwoElevenths)
{
    EXPECT_EQ(CConfigDlg::DeviceListColumnWidths(550), (std::array<int, 4>{150, 150, 150, 100}));
    // Integer division truncates each column on its own.
    EXPECT_EQ(CConfigDlg::DeviceListColumnWidths(100), (std::array<int, 4>{27, 27, 27, 18}));
}

// At start the help text fills both the log and the visible info edit. The first of seven tabs is
// current, with only its page shown, and the port and local address edits hold their start-up
// values.
TEST_F(DialogTest, StartsWithHelpTextNetworkPageAndPort)
{
    const std::string help =
        "  本软件适用于：RV-7640-MQD-250产品的参数配置。\r\n"
        "单击\"搜索\"按钮搜索设备，设备出现在设备列表后，双击设备更新信息到右边信息框中修改参数后，"
        "点击\"配置参数\"按钮，设备将保存参数并自动重启\r\n"
        "注意事项:\r\n"
        "1、确保软件与设备在同一局域网内\r\n"
        "2、请确定当前PC只使用一个网卡\r\n"
        "3、请按照 搜索->双击选中并读取->配置参数 的步骤来操作\r\n";
    // The log and the edit are checked apart, so a text that reaches the log but not the edit
    // still fails.
    EXPECT_EQ(infoLog(), help);
    EXPECT_EQ(front.infoText(), help);

    EXPECT_EQ(front.currentTab(), 0);
    EXPECT_TRUE(page(0).isVisible());
    for (int i = 1; i < 7; ++i) {
        // Pages 1 to 6 are hidden; page 0 is the only one shown.
        EXPECT_FALSE(page(i).isVisible()) << "page of tab " << i;
    }
    // Tab titles are compared exactly, trailing spaces included.
    EXPECT_EQ(front.tabs(), (std::vector<std::string>{"网口参数 ", "GPRS参数 ", "基础参数 ", "通道参数 ", "ModBus参数",
                                                      "继电器参数", "LED屏参数"}));

    EXPECT_EQ(front.control(CConfigDlg::IDC_PORT)->text(), "1901");
    EXPECT_EQ(front.control(CConfigDlg::IDC_LOCAL_ADDRESS)->text(), "10.77.0.1");
    EXPECT_EQ(front.columns(), (std::vector<std::string>{"设备IP", "设备名称", "MAC地址", "固件版本"}));
}

// These are the start-up values of the network, GPRS and base pages before any unit is read. Each
// network edit is compared with both its text and its enabled state.
TEST_F(DialogTest, PagesCarryTheirStartupValues)
{
    struct Text
    {
        int id;
        const char* text;
        bool enabled;
    };
    // Server 2's ports and address and the MAC start disabled; the first server's fields start
    // enabled.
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
        EXPECT_EQ(netEdit(t.id)->text(), t.text) << t.id;
        EXPECT_EQ(netEdit(t.id)->isEnabled(), t.enabled) << t.id;
    }
    EXPECT_EQ(netCombo(Net::IDC_IP_MODE)->currentIndex(), 0);
    EXPECT_TRUE(netCombo(Net::IDC_IP_MODE)->isEnabled());
    EXPECT_EQ(netCombo(Net::IDC_MAX_CONNECTIONS)->currentText(), "8");
    // The connection count shows 8 but is disabled at start.
    EXPECT_FALSE(netCombo(Net::IDC_MAX_CONNECTIONS)->isEnabled());

    RecordedDialog& base = page(2);
    EXPECT_EQ(base.combo(CBaseParamPage::IDC_SERVER_COUNT)->currentIndex(), 8);
    EXPECT_EQ(base.edit(CBaseParamPage::IDC_TERMINAL_ADDRESS)->text(), "12345678");
    EXPECT_EQ(base.edit(CBaseParamPage::IDC_LOGIN_INTERVAL)->text(), "3");
    EXPECT_EQ(base.edit(CBaseParamPage::IDC_HEARTBEAT_INTERVAL)->text(), "60");
    EXPECT_EQ(base.edit(CBaseParamPage::IDC_DATA_INTERVAL)->text(), "5");
    EXPECT_FALSE(base.edit(CBaseParamPage::IDC_DATA_INTERVAL)->isEnabled());
    EXPECT_EQ(base.combo(CBaseParamPage::IDC_CHANNEL_COUNT)->currentIndex(), 1);
    EXPECT_EQ(base.combo(CBaseParamPage::IDC_BAUD_RATE)->currentText(), "4800");
    EXPECT_EQ(base.combo(CBaseParamPage::IDC_STORAGE_TYPE)->currentIndex(), -1); // not listed: no selection

    RecordedDialog& gprs = page(1);
    EXPECT_EQ(gprs.edit(CGprsParamPage::IDC_DATA_INTERVAL)->text(), "20");
    EXPECT_EQ(gprs.edit(CGprsParamPage::IDC_TARGET_ADDRESS)->text(), "192.168.1.1");
    EXPECT_EQ(gprs.edit(CGprsParamPage::IDC_PHONE5)->text(), "13000000000");
    EXPECT_EQ(gprs.combo(CGprsParamPage::IDC_WORK_TYPE)->currentText(), "传输模式");
}

// A click on search sends exactly one datagram, pinned byte for byte, and logs one line. Each
// discovery reply then adds a row at the top and a log line of its own.
TEST_F(DialogTest, SearchListsEveryReplyNewestOnTop)
{
    endpoint->clearSent();
    front.control(CConfigDlg::IDC_SEARCH)->click();
    ASSERT_EQ(endpoint->sent().size(), 1u);
    EXPECT_EQ(endpoint->sent()[0], (Bytes{0xAA, 0x00, 0x01, 0x02, 0x02}));
    EXPECT_EQ(infoLog(), "搜索...\r\n");

    deliverDevice(0xC0A80009, {0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F}, 0x012E, "一号机");
    deliverDevice(0x0A4D0002, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, 7, "unit2");
    ASSERT_EQ(front.rows().size(), 2u);
    EXPECT_EQ(front.rows()[0], (DeviceRow{"10.77.0.2", "unit2", "123456789ABC", "7"}));
    // Firmware 0x012E shows as 302, and the first reply has moved down to row 1.
    EXPECT_EQ(front.rows()[1], (DeviceRow{"192.168.0.9", "一号机", "1A2B3C4D5E6F", "302"}));
    EXPECT_EQ(infoLog(), "搜索...\r\n搜索到设备\r\n搜索到设备\r\n");

    // The next search starts an empty list.
    dlg->OnSearch();
    // Calling OnSearch directly takes the same path as the button, and it empties the list before
    // anything answers.
    EXPECT_TRUE(front.rows().empty());
}

Bytes DiscoveryReply(int unit)
{
    const auto n = static_cast<std::uint8_t>(unit);
    return sim::EncodeDiscoveryReply(DeviceRecord{0x0A4D0000u + static_cast<std::uint32_t>(unit),
                                                  {0x02, 0x3C, 0x7A, 0x00, static_cast<std::uint8_t>(unit >> 8), n},
                                                  static_cast<std::uint16_t>(unit),
                                                  "unit" + std::to_string(unit)});
}

// All 500 replies are injected before the window gets a turn. Every one must be listed in reverse
// order and logged once, with none dropped or merged.
TEST_F(DialogTest, ABurstOfRepliesIsListedNewestOnTopAndLoggedWhole)
{
    dlg->OnSearch();
    // Replies that reach the window before it gets a turn are shown together, in their order.
    constexpr int kUnits = 500;
    for (int unit = 1; unit <= kUnits; ++unit) {
        endpoint->inject(DiscoveryReply(unit));
    }
    // pumpUntil runs the window's queue until the predicate holds or 20 seconds pass; the ASSERT
    // stops the test if the rows never arrive.
    ASSERT_TRUE(front.pumpUntil([this] { return front.rows().size() >= kUnits; }, 20000ms));
    ASSERT_EQ(front.rows().size(), static_cast<std::size_t>(kUnits));
    for (int row = 0; row < kUnits; ++row) {
        // Newest on top means row r shows unit 500 - r: row 0 is unit500 and row 499 is unit1.
        ASSERT_EQ(front.rows()[static_cast<std::size_t>(row)].name, "unit" + std::to_string(kUnits - row)) << row;
    }
    // The expected log is the search line followed by one line per reply, 500 in all.
    std::string log = "搜索...\r\n";
    for (int unit = 1; unit <= kUnits; ++unit) {
        log += "搜索到设备\r\n";
    }
    EXPECT_EQ(infoLog(), log);
    EXPECT_EQ(front.infoText(), log);
}

// Each step changes the session's log, or types into the edit itself, and then calls refresh.
// After that the edit must equal the whole log, whatever the change was.
TEST_F(DialogTest, InfoAreaShowsTheWholeLogAfterEveryRefresh)
{
    struct Step
    {
        const char* what;
        std::function<void(InfoLog&)> change;
    };
    // The steps run in order on one log, so each starts from what the previous step left. For
    // example, "cleared" empties the text that was set, and the lone CR of one append is completed
    // by the LF that opens the next.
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
        {"text typed into the edit", [this](InfoLog&) { front.typeIntoInfo("typed"); }},
        {"a line after typed text",
         [this](InfoLog& log) {
             // Text typed into the edit is not part of the log, so the refresh that follows must
             // replace it with the log's text.
             front.typeIntoInfo("typed");
             log.append("c\r\n");
         }},
    };
    Session& session = dlg->session();
    for (const Step& step : steps) {
        step.change(session.infoLog());
        session.refresh();
        EXPECT_EQ(front.infoText(), infoLog()) << step.what;
    }
}

// Reply 1, a posted call that fails the endpoint, and reply 2 are all queued before a single pump.
// The box the failure opens must see only what came before it, and reply 2 must still be handled
// while that box is open.
TEST_F(DialogTest, ABoxOpenedByAPostedCallShowsWhatCameBeforeAndRepliesGoOn)
{
    dlg->OnSearch();
    std::size_t rowsWhenOpened = 0;
    std::string logWhenOpened;
    bool laterReplyListedWhileOpen = false;
    // answerBox runs while the box is up, before it returns. It records the rows and info text at
    // that moment, then pumps to see whether reply 2 gets dispatched.
    front.answerBox = [&](const RecordedBox&) {
        rowsWhenOpened = front.rows().size();
        logWhenOpened = front.infoText();
        // The box's own event loop dispatches the reply that waits behind it.
        laterReplyListedWhileOpen = front.pumpUntil([this] { return front.rows().size() == 2; }, 20000ms);
        return MessageAnswer::Ok;
    };
    endpoint->inject(DiscoveryReply(1));
    // fail is posted rather than called, so it takes its turn in the queue between the two
    // injected replies.
    dlg->post([this] { endpoint->fail("端口被占用"); });
    endpoint->inject(DiscoveryReply(2));
    front.pump();

    ASSERT_EQ(boxes().size(), 1u);
    // One row when the box opened means reply 1 was handled before the posted call and reply 2 was
    // not yet.
    EXPECT_EQ(rowsWhenOpened, 1u);
    EXPECT_EQ(logWhenOpened, "搜索...\r\n搜索到设备\r\n");
    EXPECT_TRUE(laterReplyListedWhileOpen);
    ASSERT_EQ(front.rows().size(), 2u);
    EXPECT_EQ(front.rows()[0].name, "unit2");
    // After the box closes, the edit still matches the log.
    EXPECT_EQ(front.infoText(), infoLog());
}

// A double-click with no selected row sends nothing. On a row it sends a network-settings read for
// that row's MAC, shows the MAC on the network page and sets the log to a single line.
TEST_F(DialogTest, DoubleClickSelectsTheUnitAndReadsItsNetworkSettings)
{
    deliverDevice(0xC0A80009, {0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F}, 302, "u");
    endpoint->clearSent();

    // Nothing selected: nothing is sent.
    dlg->OnDblclkDeviceList();
    EXPECT_EQ(endpoint->sentCount(), 0u);

    front.doubleClickRow(0);
    // The double click may send more than one datagram; only the last one is pinned.
    ASSERT_GE(endpoint->sentCount(), 1u);
    EXPECT_EQ(endpoint->sent().back(), (Bytes{0xAA, 0x00, 0x07, 0x03, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x9E}));
    EXPECT_EQ(netEdit(Net::IDC_MAC)->text(), "1A-2B-3C-4D-5E-6F");
    // The log holds only this line, so the help text and the device line from deliverDevice were
    // replaced rather than appended to.
    EXPECT_EQ(infoLog(), "读取参数...\r\n");
}

// Everything the window and its pages show: each edit's text, each list's choice, each box's
// tick, dialog by dialog in template order.
std::vector<std::string> PagesShown(RecordingFrontEnd& front)
{
    // Each entry names a control as "dialog id.control id" and appends "=text" for edits, "#index"
    // for drop lists and combos, and "+" or "-" for check boxes. Comparing two such lists shows
    // whether anything shown has changed.
    std::vector<std::string> shown;
    const auto add = [&shown](const RecordedDialog& dialog) {
        for (const res::Control& c : dialog.dialogTemplate().controls) {
            // Controls with no id, and ids the front end did not record, are skipped.
            const RecordedControl* control = c.id == res::kNoId ? nullptr : dialog.control(c.id);
            if (control == nullptr) {
                continue;
            }
            // The dialog id is part of the name, so equal control ids on two pages stay apart.
            const std::string name = std::to_string(dialog.dialogTemplate().id) + "." + std::to_string(c.id);
            switch (c.kind) {
            case res::Kind::Edit:
                shown.push_back(name + "=" + control->text());
                break;
            case res::Kind::DropList:
            case res::Kind::DropCombo:
                shown.push_back(name + "#" + std::to_string(control->currentIndex()));
                break;
            case res::Kind::CheckBox:
                shown.push_back(name + (control->isChecked() ? "+" : "-"));
                break;
            // Labels, buttons and other kinds hold nothing the user sets, so they are left out.
            default:
                break;
            }
        }
    };
    // The main dialog comes first, then each page in the front end's order.
    add(front.mainDialog());
    for (const std::unique_ptr<RecordedDialog>& page : front.pages()) {
        add(*page);
    }
    return shown;
}

// Any host on the LAN can send to port 1901. After a double click, a reply whose bytes 4-9 name
// another unit (a second host answering the broadcast with its own records) changes no page, no
// record, no flag and no InfoLog line; the selected unit's own replies still fill every page.
TEST_F(DialogTest, RepliesOfAnotherUnitChangeNoPage)
{
    // The first half of the test holds only if unit 9's replies carry a MAC other than unit 1's.
    const sim::SimUnit own = sim::MakeFactoryUnit(1);
    const sim::SimUnit other = sim::MakeFactoryUnit(9);
    deliverDevice(own.ip, own.mac, own.firmware, own.name);
    front.selectRow(0);
    // The snapshot is taken after the double click, so the double click's own effect on the
    // network page is already part of before.
    dlg->OnDblclkDeviceList();
    const std::vector<std::string> before = PagesShown(front);

    // Builds a unit's full set of replies: its network settings under command 3, then six
    // parameter replies under command 10. Each of those carries the payload EncodeParamPayload
    // makes for its code from the unit's records.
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
    EXPECT_EQ(PagesShown(front), before);
    // None of the other unit's records is stored, and neither the selection flag nor any read flag
    // is set.
    EXPECT_EQ(dlg->session().records(), ParamRecords{});
    EXPECT_EQ(dlg->session().netRecord(), NetRecord{});
    EXPECT_EQ(dlg->session().m_bUnitSelected.load(), 0);
    EXPECT_EQ(dlg->session().m_bBaseRead.load(), 0);
    EXPECT_EQ(dlg->session().m_dwChanReadDone.load(), 0u);
    // The log is unchanged since the double click.
    EXPECT_EQ(infoLog(), "读取参数...\r\n");

    for (const Bytes& reply : replies(own)) {
        deliver(reply);
    }
    // Now at least one shown value differs from the snapshot.
    EXPECT_NE(PagesShown(front), before);
    EXPECT_EQ(dlg->session().netRecord(), own.net);
    EXPECT_EQ(dlg->session().records().base, own.params.base);
    EXPECT_EQ(dlg->session().records().channels[2], own.params.channels[2]);
    EXPECT_EQ(dlg->session().records().modbusSlots[3], own.params.modbusSlots[3]);
    // 0x4 is bit 2 alone (1 << 2), for the single channel read, channel 2.
    EXPECT_EQ(dlg->session().m_dwChanReadDone.load(), 0x4u);
    // There are four success lines, for network, base, GPRS and LED; the channel, relay and slot
    // replies add none.
    EXPECT_EQ(infoLog(), "读取参数...\r\n读取网络参数成功！\r\n读取设备参数成功！\r\n读取GPRS无线参数成功！\r\n"
                         "读取LED屏参数成功！\r\n");
    EXPECT_TRUE(boxes().empty());
}

// The tabs are chosen in the order 3, 6, 1, 0, and after each choice exactly the chosen page is
// visible. No choice sends a datagram or adds a log line.
TEST_F(DialogTest, SwitchingTabsShowsOnePageAndSendsNothing)
{
    endpoint->clearSent();
    const std::string before = infoLog();
    for (int shown : {3, 6, 1, 0}) {
        front.chooseTab(shown);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(page(i).isVisible(), i == shown) << "tab " << shown << " page " << i;
        }
    }
    EXPECT_EQ(endpoint->sentCount(), 0u);
    EXPECT_EQ(infoLog(), before);
}

TEST_F(DialogTest, ClosingTheWindowClosesTheInterfaceSockets)
{
    // The count is taken relative to its value at this point, so only OnClose's own close is
    // measured.
    const int before = endpoint->closeInterfaceCount();
    dlg->OnClose();
    EXPECT_EQ(endpoint->closeInterfaceCount(), before + 1);
}

// An endpoint failure becomes a box whose text is the failure message, captioned with the
// application's name, without an icon and owned by the main window. The pump lets the window
// handle the failure.
TEST_F(DialogTest, NetworkFailuresShowWithTheApplicationsName)
{
    endpoint->fail("套接字创建失败");
    front.pump();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "套接字创建失败");
    EXPECT_EQ(boxes()[0].caption, kAppName);
    EXPECT_EQ(boxes()[0].icon, MessageIcon::None);
    EXPECT_EQ(boxes()[0].owner, MessageOwner::MainWindow);
}

// The separator is an entry with a null text. It shows as "" in entries and adds no command.
TEST_F(DialogTest, AboutCommandOpensTheAboutBoxAfterTheFileEntriesOfTheContextMenu)
{
    // The configuration file's entries first, the About entry after a separator.
    std::vector<std::string> entries;
    std::vector<MenuCommand> commands;
    for (const CConfigDlg::MenuEntry& entry : CConfigDlg::ContextMenu()) {
        entries.emplace_back(entry.text != nullptr ? entry.text : "");
        if (entry.text != nullptr) {
            commands.push_back(entry.command);
        }
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"保存配置到文件...", "从文件载入配置...", "网络诊断...", "",
                                                 "关于 RV-7640-MQD-250(&A)..."}));
    EXPECT_EQ(commands, (std::vector<MenuCommand>{MenuCommand::SaveConfig, MenuCommand::LoadConfig, MenuCommand::Survey,
                                                  MenuCommand::About}));

    // About opens the about box only: no message box and no file request.
    dlg->OnMenuCommand(MenuCommand::About);
    EXPECT_EQ(front.aboutShown(), 1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(front.fileRequests.empty());
}

TEST_F(DialogTest, SurveyRunsBesideTheWindowWithThePortLentAndShowsItsReportInABox)
{
    // The survey blocks for seconds: it runs on a thread of its own while the window goes on.
    std::promise<void> mayFinish;
    // The future is shared, so each run's copy can wait on it. Once set_value is called every
    // later wait returns at once, which lets the second survey finish without a new promise.
    std::shared_future<void> finish = mayFinish.get_future().share();
    int runs = 0;
    dlg->setSurveyRunner([&runs, finish] {
        ++runs;
        // This blocks the survey's thread, not the window, until the test allows it to finish.
        finish.wait();
        return std::string("本机网卡 10.77.0.1/24\r\n未发现问题。\r\n");
    });
    // The counts are taken first, so only the survey's own close and bind are measured.
    const int bindsBefore = endpoint->bindCount();
    const int closesBefore = endpoint->closeInterfaceCount();

    dlg->OnMenuCommand(MenuCommand::Survey);
    // The port is lent: the interface sockets are closed while the survey searches.
    EXPECT_EQ(endpoint->closeInterfaceCount(), closesBefore + 1);
    // A second request while one runs does nothing; the window still takes replies meanwhile.
    dlg->OnMenuCommand(MenuCommand::Survey);
    // A reply delivered during the survey is still listed, and no box appears until the survey
    // ends.
    deliverDevice(0x0A4D0002, MacAddress{0x02, 0x3C, 0x7A, 0, 0, 1}, 302, "u");
    EXPECT_EQ(front.rows().size(), 1u);
    EXPECT_TRUE(boxes().empty());

    mayFinish.set_value();
    // The report reaches the window as a box; pumpUntil runs the queue until it does.
    ASSERT_TRUE(front.pumpUntil([this] { return !boxes().empty(); }));
    // runs is 1, so the second request, made while the first survey ran, started no survey.
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "本机网卡 10.77.0.1/24\r\n未发现问题。\r\n");
    EXPECT_EQ(boxes()[0].caption, "网络诊断");
    EXPECT_EQ(boxes()[0].icon, MessageIcon::Information);
    EXPECT_EQ(boxes()[0].owner, MessageOwner::MainWindow);
    // The sockets are bound again for the window's own requests, and a new survey may start.
    EXPECT_EQ(endpoint->bindCount(), bindsBefore + 1);
    // finish is already set, so this survey returns at once and its report becomes the second box.
    dlg->OnMenuCommand(MenuCommand::Survey);
    ASSERT_TRUE(front.pumpUntil([this] { return boxes().size() == 2; }));
    EXPECT_EQ(runs, 2);
}

} // namespace
} // namespace rv::test
