// SPDX-License-Identifier: MIT
// rvconfig.exe's main window on the real endpoint against simulated units on a LAN, driven by the
// window messages a technician's mouse and keys send: "搜索", a double-click on the unit's row, the
// base page read, two fields typed, the page written. scripts/ci-windows.sh runs it inside a network
// namespace beside rvunit-sim.exe, names the unit in RV_ROUND_TRIP_UNIT, and afterwards compares
// the unit with the backup it took before: the unit must differ in exactly the two typed fields.
// Alone, without a unit to talk to, it has nothing to do and says so.
#include "win32/Win32MainWindow.h"

#include "net/UdpEndpoint.h"
#include "pages/BaseParamPage.h"
#include "support/Win32Driving.h"
#include "win32/DialogTemplateEx.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace rv {
namespace {

using namespace std::chrono_literals;
using win32::BoxSeams;
using win32::Win32MainWindow;

// Only reached when something is lost; the test never measures time.
constexpr auto kSafetyNet = 20s;
constexpr int kNetTab = 0;
constexpr int kBaseTab = 2;
constexpr int kMacField = 1030; // network page

// RV_SCREENSHOT_DIR, a Windows path, asks for the pictures of docs/: the main window with a unit
// selected, and the base page with its question about another unit's values. They are written as
// 24-bit BMP files of what the screen shows; scripts/screenshot-windows.sh makes PNG files of them.
std::wstring ShotPath(const wchar_t* name)
{
    wchar_t dir[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"RV_SCREENSHOT_DIR", dir, MAX_PATH) == 0) {
        return {};
    }
    return std::wstring(dir) + L"\\" + name;
}

// Pictures the rectangle of the screen that the windows cover together and writes it as a 24-bit
// BMP file.
bool SaveWindowsBmp(std::initializer_list<HWND> windows, const std::wstring& path)
{
    RECT all{};
    for (HWND w : windows) {
        RECT r{};
        ::GetWindowRect(w, &r);
        ::UnionRect(&all, &all, &r);
    }
    const int width = all.right - all.left;
    const int height = all.bottom - all.top;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height; // bottom-up, as BMP files store rows
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~DWORD{3};
    const DWORD size = stride * static_cast<DWORD>(height);

    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, dib);
    const bool drawn = ::BitBlt(memory, 0, 0, width, height, screen, all.left, all.top, SRCCOPY) != FALSE;
    ::GdiFlush();

    bool written = false;
    if (FILE* out = ::_wfopen(path.c_str(), L"wb"); out != nullptr) {
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42; // "BM"
        file.bfOffBits = sizeof file + sizeof header;
        file.bfSize = file.bfOffBits + size;
        written = drawn && std::fwrite(&file, sizeof file, 1, out) == 1 &&
                  std::fwrite(&header, sizeof header, 1, out) == 1 && std::fwrite(bits, size, 1, out) == 1;
        written = std::fclose(out) == 0 && written;
    }
    ::SelectObject(memory, old);
    ::DeleteObject(dib);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return written;
}

// The box on show is pictured together with the main window from a timer of the box's own modal
// loop, and then answered No.
struct BoxShot
{
    HWND main = nullptr;
    std::wstring path;
    bool saved = false;
    UINT_PTR timer = 0;
};
BoxShot g_boxShot;

void CALLBACK ShootBox(HWND, UINT, UINT_PTR, DWORD)
{
    ::KillTimer(nullptr, g_boxShot.timer);
    const HWND box = ::GetActiveWindow();
    g_boxShot.saved = box != g_boxShot.main && SaveWindowsBmp({g_boxShot.main, box}, g_boxShot.path);
    ::PostMessageW(box, WM_COMMAND, IDNO, 0);
}

class RoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* unit = std::getenv("RV_ROUND_TRIP_UNIT");
        if (unit == nullptr || *unit == '\0') {
            GTEST_SKIP() << "no unit to talk to: scripts/ci-windows.sh runs this beside rvunit-sim.exe in a network "
                            "namespace and names the unit in RV_ROUND_TRIP_UNIT";
        }
        mac = unit;
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
        ::InitCommonControlsEx(&controls);
        // Every box the logic shows is recorded and answered OK; a round trip that goes well shows none.
        BoxSeams::messageBox = [this](HWND, const std::wstring& text, const std::wstring& caption, UINT) {
            boxes.push_back(win32::Utf8FromWide(caption + L": " + text));
            return IDOK;
        };
        window = std::make_unique<Win32MainWindow>(std::make_unique<UdpEndpoint>());
        hwnd = window->hwnd();
        ASSERT_NE(hwnd, nullptr);
        ::ShowWindow(hwnd, SW_SHOW);
    }
    void TearDown() override
    {
        if (window != nullptr) {
            ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
            window.reset();
        }
        BoxSeams::messageBox = {};
    }

    // Runs the window's messages until done() holds; false when the safety net is reached first.
    // It sleeps in MsgWaitForMultipleObjectsEx between messages: the session's replies arrive as
    // one posted message each, so nothing here polls.
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kSafetyNet;
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= 0ms) {
                return false;
            }
            ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                          MWMO_INPUTAVAILABLE);
            dispatchWaiting();
        }
        return true;
    }

    // Runs the window's messages for a while (for the pictures only).
    void pumpFor(std::chrono::milliseconds span)
    {
        const auto until = std::chrono::steady_clock::now() + span;
        for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
            ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()) + 1, QS_ALLINPUT,
                                          MWMO_INPUTAVAILABLE);
            dispatchWaiting();
        }
    }
    void dispatchWaiting()
    {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!::IsDialogMessageW(hwnd, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }

    HWND item(int id) const { return ::GetDlgItem(hwnd, id); }
    bool infoHas(const char* text) const
    {
        return win32::Utf8FromWide(win32::WindowTextOf(item(CConfigDlg::IDC_INFO))).find(text) != std::string::npos;
    }
    void chooseTab(int index) { test::ChooseTab(hwnd, CConfigDlg::IDC_TAB, index); }

    std::string mac; // as the network page shows it: 02-3C-7A-00-00-02
    std::vector<std::string> boxes;
    std::unique_ptr<Win32MainWindow> window;
    HWND hwnd = nullptr;
};

TEST_F(RoundTrip, SearchSelectReadTypeWriteTheBasePage)
{
    // The list shows the MAC without dashes.
    std::string listMac;
    for (char ch : mac) {
        if (ch != '-') {
            listMac += ch;
        }
    }
    const HWND list = item(CConfigDlg::IDC_DEVICE_LIST);
    int row = -1;
    const auto findRow = [&] {
        const int rows = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int r = 0; r < rows; ++r) {
            if (win32::ListCellText(list, r, 2) == listMac) {
                row = r;
                return true;
            }
        }
        return false;
    };
    ::SendMessageW(item(CConfigDlg::IDC_SEARCH), BM_CLICK, 0, 0);
    ASSERT_TRUE(pumpUntil(findRow)) << "no row for " << mac;

    test::DoubleClickRow(hwnd, CConfigDlg::IDC_DEVICE_LIST, row);
    ASSERT_TRUE(pumpUntil([&] { return infoHas("读取网络参数成功！"); }));
    EXPECT_EQ(win32::Utf8FromWide(win32::WindowTextOf(::GetDlgItem(window->pageWindow(kNetTab), kMacField))), mac);
    if (const std::wstring shot = ShotPath(L"windows-main-window.bmp"); !shot.empty()) {
        // Wine hands what a window draws to the X server a moment later: the picture waits.
        pumpFor(1500ms);
        EXPECT_TRUE(SaveWindowsBmp({hwnd}, shot));
    }

    chooseTab(kBaseTab);
    const HWND page = window->pageWindow(kBaseTab);
    ASSERT_TRUE(::IsWindowVisible(page));
    ::SendMessageW(::GetDlgItem(page, CBaseParamPage::IDC_READ_BASE), BM_CLICK, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return infoHas("读取设备参数成功！"); }));

    // One protected field, freed by the tick, and one coordinate.
    ::SendMessageW(::GetDlgItem(page, CBaseParamPage::IDC_ALLOW_EDIT_ALL), BM_CLICK, 0, 0);
    const HWND heartbeat = ::GetDlgItem(page, CBaseParamPage::IDC_HEARTBEAT_INTERVAL);
    ASSERT_TRUE(::IsWindowEnabled(heartbeat));
    test::TypeInto(heartbeat, L"90");
    test::TypeInto(::GetDlgItem(page, CBaseParamPage::IDC_LONGITUDE), L"113.5");
    ::SendMessageW(::GetDlgItem(page, CBaseParamPage::IDC_WRITE_BASE), BM_CLICK, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return infoHas("下载设备参数成功！"); }));
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The picture of the question: another unit selected, the page read from this one written.
    const std::wstring shot = ShotPath(L"windows-base-page-question.bmp");
    if (shot.empty()) {
        return;
    }
    const int rows = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    ASSERT_GE(rows, 2) << "the picture needs a second unit";
    const int other = row == 0 ? 1 : 0;
    const std::string otherMac = win32::ListCellText(list, other, 2);
    test::DoubleClickRow(hwnd, CConfigDlg::IDC_DEVICE_LIST, other);
    chooseTab(kNetTab);
    ASSERT_TRUE(pumpUntil([&] {
        std::string shown =
            win32::Utf8FromWide(win32::WindowTextOf(::GetDlgItem(window->pageWindow(kNetTab), kMacField)));
        std::erase(shown, '-');
        return shown == otherMac;
    }));
    chooseTab(kBaseTab);
    g_boxShot = BoxShot{hwnd, shot};
    BoxSeams::messageBox = [this](HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
        boxes.push_back(win32::Utf8FromWide(caption + L": " + text));
        g_boxShot.timer = ::SetTimer(nullptr, 0, 1500, ShootBox);
        return ::MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
    };
    ::SendMessageW(::GetDlgItem(page, CBaseParamPage::IDC_WRITE_BASE), BM_CLICK, 0, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("提示: 本页参数读自设备 " + mac, 0), 0u) << boxes[0];
    EXPECT_TRUE(g_boxShot.saved);
}

} // namespace
} // namespace rv
