// SPDX-License-Identifier: MIT
// rvconfig.exe: the configuration tool's main window on Windows, on the real endpoint (UDP port
// 1901 on every IPv4 address of the PC).
#include "net/UdpEndpoint.h"
#include "win32/Win32MainWindow.h"

#include <windows.h>

#include <commctrl.h>

#include <memory>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    int exitCode = 0;
    {
        rv::win32::Win32MainWindow window(std::make_unique<rv::UdpEndpoint>(), {}, true);
        const HWND hwnd = window.hwnd();
        if (hwnd == nullptr) {
            return 1;
        }
        ::ShowWindow(hwnd, show);
        ::UpdateWindow(hwnd);
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // The dialog manager's keys (Tab, arrows, mnemonics) in the main window and its pages.
            if (!::IsWindow(hwnd) || !::IsDialogMessageW(hwnd, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        exitCode = static_cast<int>(msg.wParam);
    } // the session closes every socket with the window
    return exitCode;
}
