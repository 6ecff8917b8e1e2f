// SPDX-License-Identifier: MIT
// rvconfig.exe's main window as Windows' dialog manager makes it, on a fake endpoint, driven by
// the window messages a user's mouse and keys would send: the controls and their classes, the
// tab row over the pages, a search and its replies in the list, a double-click that selects a
// unit, the system menu's About entry, the program's icon, the progress box, and the boxes
// through their seams.
// First: windows.h renames GetDlgItemText, SetDlgItemText and MessageBox by macros, which this
// header takes back after including it.
#include "win32/Win32MainWindow.h"

#include "pages/BaseParamPage.h"
#include "pages/ParamPage.h"
#include "protocol/DeviceRecord.h"
#include "protocol/HostFrame.h"
#include "protocol/ParamFrame.h"
#include "protocol/TextConv.h"
#include "res/Resources.h"
#include "sim/UnitCodec.h"
#include "support/FakeEndpoint.h"
#include "support/FakeUnit.h"
#include "support/Win32Driving.h"
#include "win32/DialogTemplateEx.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

namespace rv {
namespace {

using test::FakeEndpoint;
using win32::BoxSeams;
using win32::Win32MainWindow;

constexpr UINT kDrained = WM_APP + 50;

std::wstring ClassOf(HWND w)
{
    wchar_t name[64] = {};
    ::GetClassNameW(w, name, 64);
    std::wstring lower(name);
    for (wchar_t& ch : lower) {
        ch = static_cast<wchar_t>(std::towlower(ch));
    }
    return lower;
}

// The icon an icon static of the window shows, or nullptr when it has no such static or no icon.
HICON IconOfStatic(HWND parent)
{
    for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == L"static" && (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            return reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
        }
    }
    return nullptr;
}

// An icon's width in pixels, 0 for none.
int IconWidth(HICON icon)
{
    ICONINFO info{};
    if (icon == nullptr || !::GetIconInfo(icon, &info)) {
        return 0;
    }
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

class MainWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&controls);
    }

    MainWindowTest()
    {
        auto fake = std::make_unique<FakeEndpoint>();
        endpoint = fake.get();
        window = std::make_unique<Win32MainWindow>(std::move(fake));
        hwnd = window->hwnd();
        ::ShowWindow(hwnd, SW_SHOW);
        drain();
    }
    ~MainWindowTest() override
    {
        window.reset();
        BoxSeams::messageBox = {};
        BoxSeams::fileDialog = {};
        BoxSeams::boxOpened = {};
    }

    // Runs the thread's queue until everything posted before this call has been handled, the
    // session's posted calls among them.
    void drain()
    {
        ::PostThreadMessageW(::GetCurrentThreadId(), kDrained, 0, 0);
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.hwnd == nullptr && msg.message == kDrained) {
                return;
            }
            if (!::IsDialogMessageW(hwnd, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }

    HWND item(int id) const { return ::GetDlgItem(hwnd, id); }

    void notify(int id, UINT code) { test::Notify(hwnd, id, code); }
    void chooseTab(int index) { test::ChooseTab(hwnd, CConfigDlg::IDC_TAB, index); }

    FakeEndpoint* endpoint = nullptr;
    std::unique_ptr<Win32MainWindow> window;
    HWND hwnd = nullptr;
};

TEST_F(MainWindowTest, ControlsAreTheDialogManagersWithTheTemplateIds)
{
    ASSERT_NE(hwnd, nullptr);
    struct Case
    {
        int id;
        const wchar_t* windowClass;
    };
    const Case cases[] = {
        {CConfigDlg::IDC_DEVICE_LIST, L"syslistview32"},
        {CConfigDlg::IDC_SEARCH, L"button"},
        {CConfigDlg::IDC_LOCAL_ADDRESS, L"edit"},
        {CConfigDlg::IDC_PORT, L"edit"},
        {CConfigDlg::IDC_INFO, L"edit"},
        {CConfigDlg::IDC_TAB, L"systabcontrol32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(item(c.id), nullptr);
        EXPECT_EQ(ClassOf(item(c.id)), c.windowClass);
    }
    EXPECT_EQ(win32::WindowTextOf(item(CConfigDlg::IDC_SEARCH)), L"搜索");
    EXPECT_EQ(win32::WindowTextOf(item(CConfigDlg::IDC_LOCAL_ADDRESS)), L"10.77.0.1");
    EXPECT_NE(::GetWindowLongPtrW(item(CConfigDlg::IDC_INFO), GWL_STYLE) & ES_MULTILINE, 0);

    const HWND list = item(CConfigDlg::IDC_DEVICE_LIST);
    EXPECT_NE(::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT, 0);
    const HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 4);
    EXPECT_EQ(::SendMessageW(item(CConfigDlg::IDC_TAB), TCM_GETITEMCOUNT, 0, 0), 7);

    // The help text, CR LF as the edit shows lines, with the caret at its end.
    const std::wstring info = win32::WindowTextOf(item(CConfigDlg::IDC_INFO));
    EXPECT_EQ(info, win32::WideFromUtf8(CConfigDlg::kHelpText));
    EXPECT_FALSE(window->InfoEditedByUser());
}

TEST_F(MainWindowTest, EachTabShowsExactlyItsPage)
{
    const HWND tab = item(CConfigDlg::IDC_TAB);
    std::vector<HWND> pages;
    for (int index = 0; index < 7; ++index) {
        pages.push_back(window->pageWindow(index));
        ASSERT_NE(pages.back(), nullptr);
        EXPECT_EQ(::GetParent(pages.back()), tab) << "page " << index << " is a child of the tab control";
    }
    for (int index : {3, 0, 6, 1, 5, 2, 4}) {
        chooseTab(index);
        for (int other = 0; other < 7; ++other) {
            EXPECT_EQ(::IsWindowVisible(pages[static_cast<std::size_t>(other)]) != FALSE, other == index)
                << "tab " << index << ", page " << other;
        }
        EXPECT_EQ(window->GetCurTab(), index);
    }
}

TEST_F(MainWindowTest, SearchSendsADiscoveryAndRepliesGoOnTop)
{
    endpoint->clearSent();
    ::SendMessageW(item(CConfigDlg::IDC_SEARCH), BM_CLICK, 0, 0);
    drain();
    const std::vector<Bytes> sent = endpoint->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0xAA, 0x00, 0x01, 0x02, 0x02}));

    const MacAddress first{0x02, 0x3C, 0x7A, 0x00, 0x00, 0x01};
    const MacAddress second{0x02, 0x3C, 0x7A, 0x00, 0x00, 0x02};
    endpoint->inject(sim::EncodeDiscoveryReply(DeviceRecord{0xC0A800C9, first, 302, "1号机房监控主机"}));
    drain();
    endpoint->inject(sim::EncodeDiscoveryReply(DeviceRecord{0xC0A800CA, second, 302, "二号配电室监控主机"}));
    drain();

    const HWND list = item(CConfigDlg::IDC_DEVICE_LIST);
    ASSERT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    struct Row
    {
        int row;
        const char* ip;
        const char* name;
        const char* mac;
    };
    // Newest on top.
    const Row rows[] = {{0, "192.168.0.202", "二号配电室监控主机", "023C7A000002"},
                        {1, "192.168.0.201", "1号机房监控主机", "023C7A000001"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(win32::ListCellText(list, r.row, 0), r.ip);
        EXPECT_EQ(win32::ListCellText(list, r.row, 1), r.name);
        EXPECT_EQ(win32::ListCellText(list, r.row, 2), r.mac);
    }

    // A double-click on the second row selects that unit: its network settings are asked for and
    // its MAC goes to the network page.
    endpoint->clearSent();
    test::DoubleClickRow(hwnd, CConfigDlg::IDC_DEVICE_LIST, 1);
    drain();
    ASSERT_EQ(endpoint->sent().size(), 1u);
    EXPECT_EQ(endpoint->sent()[0], BuildReadNetRequest(first));
    const HWND macField = ::GetDlgItem(window->pageWindow(0), 1030);
    EXPECT_EQ(win32::WindowTextOf(macField), L"02-3C-7A-00-00-01");
    // All of it shows: the field is disabled, so nobody can scroll to a last digit it cut off.
    SIZE digit{};
    HDC dc = ::GetDC(macField);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(macField, WM_GETFONT, 0, 0)));
    ::GetTextExtentPoint32W(dc, L"1", 1, &digit);
    ::SelectObject(dc, old);
    ::ReleaseDC(macField, dc);
    RECT client{};
    ::GetClientRect(macField, &client);
    const auto lastDigit = static_cast<DWORD>(::SendMessageW(macField, EM_POSFROMCHAR, 16, 0));
    EXPECT_LE(static_cast<int>(LOWORD(lastDigit)) + digit.cx, client.right);
}

TEST_F(MainWindowTest, EnterAndEscDoNotCloseTheWindowTheCloseBoxDoes)
{
    for (WPARAM command : {IDOK, IDCANCEL}) {
        ::SendMessageW(hwnd, WM_COMMAND, command, 0);
        drain();
        EXPECT_TRUE(::IsWindow(hwnd)) << command;
    }
    // The keys themselves, typed into an address field of the network page: the dialog manager
    // turns them into IDOK and IDCANCEL, which neither close the window nor press a page button.
    chooseTab(0);
    const HWND staticIp = ::GetDlgItem(window->pageWindow(0), 1020);
    ASSERT_NE(staticIp, nullptr);
    ::SetFocus(staticIp);
    endpoint->clearSent();
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        ::PostMessageW(staticIp, WM_KEYDOWN, key, 0);
        ::PostMessageW(staticIp, WM_KEYUP, key, 0);
        drain();
        EXPECT_TRUE(::IsWindow(hwnd)) << key;
    }
    EXPECT_TRUE(endpoint->sent().empty());

    const int closedBefore = endpoint->closeInterfaceCount();
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_GT(endpoint->closeInterfaceCount(), closedBefore);
}

TEST_F(MainWindowTest, SystemMenuCarriesAboutAfterASeparator)
{
    const HMENU menu = ::GetSystemMenu(hwnd, FALSE);
    const int count = ::GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(::GetMenuItemID(menu, count - 1), 16u);
    wchar_t text[64] = {};
    ::GetMenuStringW(menu, count - 1, text, 64, MF_BYPOSITION);
    EXPECT_EQ(win32::Utf8FromWide(text), res::IDS_ABOUTBOX);
    MENUITEMINFOW separator{};
    separator.cbSize = sizeof separator;
    separator.fMask = MIIM_FTYPE;
    ::GetMenuItemInfoW(menu, static_cast<UINT>(count - 2), TRUE, &separator);
    EXPECT_NE(separator.fType & MFT_SEPARATOR, 0u);

    // Chosen, it opens the About box (template 100); its OK closes it.
    std::vector<int> opened;
    std::wstring caption;
    BoxSeams::boxOpened = [&](HWND box, int templateId) {
        opened.push_back(templateId);
        caption = win32::WindowTextOf(box);
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    };
    ::SendMessageW(hwnd, WM_SYSCOMMAND, 16, 0);
    EXPECT_EQ(opened, std::vector<int>{100});
    EXPECT_EQ(win32::Utf8FromWide(caption), res::kAboutDialog.caption);
}

// The program's icon, from this program's resources: the window's own in the sizes the caption and
// Alt+Tab draw, and in 32 pixels on the About box and on the pages that show it (channel, Modbus,
// relay), whose icon statics the dialog manager fills from the module the dialogs are made for.
TEST_F(MainWindowTest, WindowAboutBoxAndPagesShowTheProgramsIcon)
{
    const auto bigIcon = reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
    const auto smallIcon = reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
    EXPECT_EQ(IconWidth(bigIcon), ::GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(IconWidth(smallIcon), ::GetSystemMetrics(SM_CXSMICON));

    for (int tab : {3, 4, 5}) {
        EXPECT_EQ(IconWidth(IconOfStatic(window->pageWindow(tab))), 32) << "tab " << tab;
    }

    HICON about = nullptr;
    BoxSeams::boxOpened = [&](HWND box, int) {
        about = IconOfStatic(box);
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    };
    ::SendMessageW(hwnd, WM_SYSCOMMAND, 16, 0);
    EXPECT_EQ(IconWidth(about), 32);
}

// The progress box shows the texts it is given while open, and the user closes it with Enter,
// Esc or its close box.
TEST_F(MainWindowTest, ProgressBoxTakesItsTextAndClosesByEnterEscOrCloseBox)
{
    struct Close
    {
        const char* how;
        UINT message;
        WPARAM wParam;
    };
    const Close closes[] = {
        {"Enter", WM_KEYDOWN, VK_RETURN}, {"Esc", WM_KEYDOWN, VK_ESCAPE}, {"close box", WM_CLOSE, 0}};
    for (const Close& close : closes) {
        SCOPED_TRACE(close.how);
        std::wstring shown;
        std::wstring caption = L"?";
        BoxSeams::boxOpened = [&](HWND box, int templateId) {
            EXPECT_EQ(templateId, 152);
            caption = win32::WindowTextOf(box);
            window->SetProgressText("正在读取通道 3...");
            shown = win32::WindowTextOf(::GetDlgItem(box, 1109));
            ::PostMessageW(box, close.message, close.wParam, 0);
        };
        window->DoModalProgress();
        EXPECT_EQ(win32::Utf8FromWide(shown), "正在读取通道 3...");
        EXPECT_EQ(caption, L"");
        EXPECT_EQ(window->progressWindow(), nullptr);
    }
    window->SetProgressText("dropped while closed"); // no box: nothing happens
}

TEST_F(MainWindowTest, MessageBoxesGoToTheirOwnerWithIconAndButtons)
{
    struct Case
    {
        MessageOwner owner;
        int ownerTab; // −1: the main window
        MessageIcon icon;
        MessageButtons buttons;
        int pressed;
        UINT flags;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {MessageOwner::MainWindow, -1, MessageIcon::Warning, MessageButtons::Ok, IDOK, MB_OK | MB_ICONWARNING,
         MessageAnswer::Ok},
        {MessageOwner::NetPage, 0, MessageIcon::Information, MessageButtons::Ok, IDOK, MB_OK | MB_ICONINFORMATION,
         MessageAnswer::Ok},
        {MessageOwner::ChannelPage, 3, MessageIcon::Question, MessageButtons::YesNo, IDYES,
         MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, MessageAnswer::Yes},
        {MessageOwner::LedPage, 6, MessageIcon::Question, MessageButtons::YesNo, IDNO,
         MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, MessageAnswer::No},
        {MessageOwner::RelayPage, 5, MessageIcon::None, MessageButtons::Ok, IDOK, MB_OK, MessageAnswer::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownerTab);
        HWND owner = nullptr;
        UINT flags = 0;
        std::wstring text;
        std::wstring caption;
        BoxSeams::messageBox = [&](HWND o, const std::wstring& t, const std::wstring& cap, UINT f) {
            owner = o;
            text = t;
            caption = cap;
            flags = f;
            return c.pressed;
        };
        EXPECT_EQ(window->MessageBox(c.owner, "本页参数读自设备\r\n确定吗？", "提示", c.icon, c.buttons), c.answer);
        EXPECT_EQ(owner, c.ownerTab < 0 ? hwnd : window->pageWindow(c.ownerTab));
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(text, L"本页参数读自设备\r\n确定吗？");
        EXPECT_EQ(caption, L"提示");
    }
}

// The page-safety question, the whole way a user meets it: the base page read from unit A, unit B
// double-clicked, "写入基础参数" pressed. The question is owned by the base page, Yes/No with No
// the default; No sends nothing, Yes writes the page to B.
TEST_F(MainWindowTest, WriteOfAnotherUnitsPageAsksAndNoSendsNothing)
{
    const MacAddress unitA = test::kUnitMac;
    const MacAddress unitB{0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x70};
    auto a = std::make_shared<test::FakeUnit>(unitA);
    auto b = std::make_shared<test::FakeUnit>(unitB);
    endpoint->setResponder([a, b](const Bytes& sent) {
        std::vector<Bytes> replies = a->answer(sent);
        for (Bytes& reply : b->answer(sent)) {
            replies.push_back(std::move(reply));
        }
        return replies;
    });
    // Every box the logic shows, answered with `pressed`.
    struct Box
    {
        HWND owner;
        std::wstring text;
        UINT flags;
    };
    std::vector<Box> boxes;
    int pressed = IDOK;
    BoxSeams::messageBox = [&](HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
        boxes.push_back(Box{owner, caption + L": " + text, flags});
        return pressed;
    };
    ::SendMessageW(item(CConfigDlg::IDC_SEARCH), BM_CLICK, 0, 0);
    endpoint->inject(sim::EncodeDiscoveryReply(DeviceRecord{0xC0A800C9, unitA, 302, "A"}));
    endpoint->inject(sim::EncodeDiscoveryReply(DeviceRecord{0xC0A800CA, unitB, 302, "B"}));
    drain();
    const HWND list = item(CConfigDlg::IDC_DEVICE_LIST);
    ASSERT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    const auto doubleClickRow = [&](int row) {
        test::DoubleClickRow(hwnd, CConfigDlg::IDC_DEVICE_LIST, row);
        drain();
    };
    doubleClickRow(1); // A, listed first, is below B
    // A answers its selection with its network settings, as a unit does.
    endpoint->inject(sim::BuildHostReply(3, unitA, Bytes(NetRecord::kSize, 0x11)));
    drain();
    chooseTab(2);
    const HWND basePage = window->pageWindow(2);
    ::SendMessageW(::GetDlgItem(basePage, CBaseParamPage::IDC_READ_BASE), BM_CLICK, 0, 0);
    drain();
    doubleClickRow(0); // B

    struct Case
    {
        int pressed;
        bool written;
    };
    for (const Case c : {Case{IDNO, false}, Case{IDYES, true}}) {
        SCOPED_TRACE(c.pressed);
        boxes.clear();
        pressed = c.pressed;
        endpoint->clearSent();
        ::SendMessageW(::GetDlgItem(basePage, CBaseParamPage::IDC_WRITE_BASE), BM_CLICK, 0, 0);
        drain();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(
            boxes[0].text.rfind(L"提示: 本页参数读自设备 1A-2B-3C-4D-5E-6F，当前选中的设备是 1A-2B-3C-4D-5E-70", 0), 0u)
            << win32::Utf8FromWide(boxes[0].text);
        EXPECT_EQ(boxes[0].owner, basePage);
        EXPECT_EQ(boxes[0].flags, UINT{MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION});
        const std::vector<Bytes> sent = endpoint->sent();
        if (!c.written) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(test::ParamCodeOf(sent[0]), std::optional<std::uint8_t>(kBaseWrite));
        EXPECT_TRUE(std::equal(unitB.begin(), unitB.end(), sent[0].begin() + kHostMacOffset));
    }
}

TEST(FileDialogFilterTest, LogicsFilterBecomesDoubleNulList)
{
    struct Case
    {
        const char* filter;
        std::wstring expected;
    };
    const Case cases[] = {
        {"配置文件 (*.json);;所有文件 (*)", std::wstring(L"配置文件 (*.json)\0*.json\0所有文件 (*)\0*\0\0", 33)},
        {"Pictures (*.png *.bmp)", std::wstring(L"Pictures (*.png *.bmp)\0*.png;*.bmp\0\0", 36)},
        {"Anything", std::wstring(L"Anything\0*\0\0", 12)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32::FileDialogFilter(c.filter), c.expected) << c.filter;
    }
}

TEST_F(MainWindowTest, FileDialogsAskAndGiveTheChosenPathAsUtf8)
{
    struct Case
    {
        FileDialogMode mode;
        bool chosen;
        DWORD mustHave;
    };
    const Case cases[] = {{FileDialogMode::Save, true, OFN_OVERWRITEPROMPT},
                          {FileDialogMode::Open, true, OFN_FILEMUSTEXIST},
                          {FileDialogMode::Save, false, OFN_OVERWRITEPROMPT}};
    for (const Case& c : cases) {
        std::wstring filter;
        DWORD flags = 0;
        BoxSeams::fileDialog = [&](OPENFILENAMEW& ofn, FileDialogMode mode) {
            EXPECT_EQ(mode, c.mode);
            EXPECT_EQ(ofn.hwndOwner, hwnd);
            flags = ofn.Flags;
            filter.assign(ofn.lpstrFilter, 33);
            if (c.chosen) {
                wcscpy(ofn.lpstrFile, L"C:\\配置\\二号机房.json");
            }
            return c.chosen;
        };
        const std::optional<std::string> path =
            window->AskFileName(c.mode, "保存配置", "配置文件 (*.json);;所有文件 (*)");
        EXPECT_EQ(filter, std::wstring(L"配置文件 (*.json)\0*.json\0所有文件 (*)\0*\0\0", 33));
        EXPECT_EQ(flags & c.mustHave, c.mustHave);
        if (c.chosen) {
            EXPECT_EQ(path, std::optional<std::string>("C:\\配置\\二号机房.json"));
        } else {
            EXPECT_EQ(path, std::nullopt);
        }
    }
}

// The context menu's save and load, chosen with the keys, through a folder and file named in
// Chinese: the file dialog's UTF-16 path reaches the file system as it is, whatever the ANSI code
// page (1252 under wine here).
TEST_F(MainWindowTest, ContextMenuSavesAndLoadsUnderAChinesePath)
{
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring folder = std::wstring(temp) + L"配置-" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring file = folder + L"\\二号机房.json";

    std::vector<FileDialogMode> asked;
    BoxSeams::fileDialog = [&](OPENFILENAMEW& ofn, FileDialogMode mode) {
        asked.push_back(mode);
        wcscpy(ofn.lpstrFile, file.c_str());
        return true;
    };
    std::vector<std::wstring> boxes;
    BoxSeams::messageBox = [&](HWND, const std::wstring& text, const std::wstring& caption, UINT) {
        boxes.push_back(caption + L": " + text);
        return IDOK;
    };
    // The entry `downs` rows down the menu, opened from the keyboard (Shift+F10's message).
    const auto chooseFromContextMenu = [&](int downs) {
        for (int i = 0; i < downs; ++i) {
            ::PostMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 0);
        }
        ::PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
        ::SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        drain();
    };
    chooseTab(2);
    const HWND longitude = ::GetDlgItem(window->pageWindow(2), CBaseParamPage::IDC_LONGITUDE);

    test::TypeInto(longitude, L"113.5");
    chooseFromContextMenu(1); // "保存配置到文件..."
    ASSERT_EQ(asked, std::vector<FileDialogMode>{FileDialogMode::Save});
    EXPECT_TRUE(boxes.empty()) << win32::Utf8FromWide(boxes.front());
    FILE* in = ::_wfopen(file.c_str(), L"rb");
    ASSERT_NE(in, nullptr) << "no file under its Chinese name";
    std::string saved(4096, '\0');
    saved.resize(std::fread(saved.data(), 1, saved.size(), in));
    std::fclose(in);
    EXPECT_NE(saved.find("113.5"), std::string::npos) << saved.substr(0, 400);

    test::TypeInto(longitude, L"100.25");
    chooseFromContextMenu(2); // "从文件载入配置..."
    ASSERT_EQ(asked, (std::vector<FileDialogMode>{FileDialogMode::Save, FileDialogMode::Open}));
    EXPECT_TRUE(boxes.empty()) << win32::Utf8FromWide(boxes.front());
    EXPECT_EQ(win32::WindowTextOf(longitude).rfind(L"113.5", 0), 0u)
        << win32::Utf8FromWide(win32::WindowTextOf(longitude));

    ::DeleteFileW(file.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

// Typing into a drop-down combo's field leaves it without a selection and keeps the typed text;
// the logic's own choice of an item is no edit of the user's.
TEST_F(MainWindowTest, TypingIntoADropDownComboLeavesNoSelection)
{
    constexpr int kWorkType = 1094; // GPRS page
    chooseTab(1);
    const HWND page = window->pageWindow(1);
    const HWND combo = ::GetDlgItem(page, kWorkType);
    ASSERT_NE(combo, nullptr);
    ASSERT_GT(::SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
    auto* dialog = dynamic_cast<DialogWindow*>(&window->logic().page(1)->window());
    ASSERT_NE(dialog, nullptr);
    dialog->SetCurSel(kWorkType, 1);
    EXPECT_EQ(dialog->GetCurSel(kWorkType), 1);

    const HWND field = ::FindWindowExW(combo, nullptr, L"Edit", nullptr);
    ASSERT_NE(field, nullptr);
    ::SendMessageW(field, EM_SETSEL, 0, -1);
    ::SendMessageW(field, WM_CHAR, L'7', 0);
    drain();
    EXPECT_EQ(dialog->GetCurSel(kWorkType), -1);
    EXPECT_EQ(dialog->GetDlgItemText(kWorkType), "7");
}

} // namespace
} // namespace rv
