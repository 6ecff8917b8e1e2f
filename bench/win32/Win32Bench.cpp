// SPDX-License-Identifier: MIT
// Figures of rvconfig.exe's main window on Windows (or under wine), printed, judged by nobody.
// bench/run-windows-figures.sh runs it inside a network namespace with rvunit-sim beside it.
//
//   rv_win32_bench search UNITS [ROUNDS]
//       The main window on the real endpoint (UDP 1901 on the PC's addresses): "搜索" pressed,
//       then the time until the device list holds UNITS rows, the rows and the distinct MACs
//       among them, the units lost, and the CPU time of the GUI thread and of the process. A
//       round ends when every unit is listed or when no row has come for five seconds.
//   rv_win32_bench inject UNITS
//       The same window without a network (see Inject below).
//   rv_win32_bench startup PATH-TO-rvconfig.exe [ROUNDS]
//       rvconfig.exe (or another windowed program, for comparison) started and its start-up timed
//       until its window is shown and it waits for input (WaitForInputIdle), then closed by its
//       close box.
#include "win32/Win32MainWindow.h"

#include "net/UdpEndpoint.h"
#include "protocol/DeviceRecord.h"
#include "sim/UnitCodec.h"
#include "support/FakeEndpoint.h"
#include "support/Win32Driving.h"
#include "win32/DialogTemplateEx.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double CpuMs(const FILETIME& kernel, const FILETIME& user)
{
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e4; // 100 ns ticks
}

double ThreadCpuMs()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    return CpuMs(kernel, user);
}

double ProcessCpuMs()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    return CpuMs(kernel, user);
}

// Runs the thread's messages until done() holds or `quiet` passes without one; sleeps between.
template <typename Done>
void PumpUntil(HWND dialog, Done done, Clock::duration quiet)
{
    auto lastMessage = Clock::now();
    while (!done()) {
        const auto left = lastMessage + quiet - Clock::now();
        if (left <= Clock::duration::zero()) {
            return;
        }
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
        if (::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(waitMs), QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
            WAIT_TIMEOUT) {
            continue;
        }
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            lastMessage = Clock::now();
            if (!::IsDialogMessageW(dialog, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
}

int Search(int units, int rounds)
{
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    rv::win32::Win32MainWindow window(std::make_unique<rv::UdpEndpoint>());
    const HWND hwnd = window.hwnd();
    if (hwnd == nullptr) {
        std::fprintf(stderr, "rv_win32_bench: no window\n");
        return 1;
    }
    ::ShowWindow(hwnd, SW_SHOW);
    PumpUntil(
        hwnd, [] { return false; }, 300ms); // the window drawn and settled
    const HWND list = ::GetDlgItem(hwnd, rv::CConfigDlg::IDC_DEVICE_LIST);
    const HWND search = ::GetDlgItem(hwnd, rv::CConfigDlg::IDC_SEARCH);

    std::printf("== search answered by %d units, %d rounds ==\n", units, rounds);
    std::printf("round  rows  distinct  lost  last row ms  GUI thread CPU ms  process CPU ms\n");
    for (int round = 1; round <= rounds; ++round) {
        const double thread0 = ThreadCpuMs();
        const double process0 = ProcessCpuMs();
        const auto pressed = Clock::now();
        auto lastRow = pressed;
        int rows = 0;
        ::SendMessageW(search, BM_CLICK, 0, 0); // the search empties the list first
        PumpUntil(
            hwnd,
            [&] {
                const int now = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
                if (now != rows) {
                    rows = now;
                    lastRow = Clock::now();
                }
                return rows >= units;
            },
            5s);
        const double threadMs = ThreadCpuMs() - thread0;
        const double processMs = ProcessCpuMs() - process0;
        std::set<std::string> macs;
        for (int row = 0; row < rows; ++row) {
            macs.insert(rv::win32::ListCellText(list, row, 2));
        }
        const int distinct = static_cast<int>(macs.size());
        std::printf("%5d  %4d  %8d  %4d  %11.0f  %17.0f  %14.0f\n", round, rows, distinct, units - distinct,
                    Ms(lastRow - pressed), threadMs, processMs);
        std::fflush(stdout);
    }
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    return 0;
}

// The window alone, without a network: the time to make it, then UNITS discovery replies handed
// to it at once through a stand-in endpoint, and the time and CPU until the list holds them all.
int Inject(int units)
{
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    auto fake = std::make_unique<rv::test::FakeEndpoint>();
    rv::test::FakeEndpoint& endpoint = *fake;
    const auto made0 = Clock::now();
    rv::win32::Win32MainWindow window(std::move(fake));
    const HWND hwnd = window.hwnd();
    ::ShowWindow(hwnd, SW_SHOW);
    std::printf("window and its seven pages made in %.0f ms\n", Ms(Clock::now() - made0));
    PumpUntil(
        hwnd, [] { return false; }, 300ms);
    const HWND list = ::GetDlgItem(hwnd, rv::CConfigDlg::IDC_DEVICE_LIST);
    ::SendMessageW(::GetDlgItem(hwnd, rv::CConfigDlg::IDC_SEARCH), BM_CLICK, 0, 0);
    const double thread0 = ThreadCpuMs();
    const auto start = Clock::now();
    for (int n = 1; n <= units; ++n) {
        const rv::MacAddress mac{0x02, 0x3C, 0x7A, 0, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
        endpoint.inject(rv::sim::EncodeDiscoveryReply(rv::DeviceRecord{0x0A4D0002, mac, 310, "一号机房监控主机"}));
    }
    PumpUntil(
        hwnd, [&] { return ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) >= units; }, 5s);
    std::printf("%d replies injected: %d rows after %.0f ms, GUI thread CPU %.0f ms\n", units,
                static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)), Ms(Clock::now() - start),
                ThreadCpuMs() - thread0);
    ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    return 0;
}

int Startup(const std::wstring& program, int rounds)
{
    std::printf("== start-up of %ls, %d rounds ==\n", program.c_str(), rounds);
    std::vector<double> times;
    for (int round = 1; round <= rounds; ++round) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::wstring commandLine = L"\"" + program + L"\"";
        const auto started = Clock::now();
        if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process)) {
            std::fprintf(stderr, "rv_win32_bench: cannot start %ls (%lu)\n", program.c_str(), ::GetLastError());
            return 1;
        }
        const DWORD idle = ::WaitForInputIdle(process.hProcess, 30000);
        const double ms = Ms(Clock::now() - started);
        // The window the process shows (its first visible top-level window); closed by its close box.
        struct Search
        {
            DWORD pid;
            HWND found;
        } search{process.dwProcessId, nullptr};
        ::EnumWindows(
            [](HWND w, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                ::GetWindowThreadProcessId(w, &owner);
                if (owner == s->pid && ::IsWindowVisible(w) != FALSE && ::GetWindow(w, GW_OWNER) == nullptr) {
                    s->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        const HWND window = search.found;
        const bool shown = window != nullptr;
        std::printf("round %d: %s %.0f ms (%s)\n", round,
                    idle == 0 && shown ? "window shown and idle after" : "FAILED after", ms,
                    shown ? rv::win32::Utf8FromWide(rv::win32::WindowTextOf(window)).c_str() : "no window");
        if (window != nullptr) {
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        }
        if (::WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
            ::TerminateProcess(process.hProcess, 1);
        }
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        if (idle == 0 && shown) {
            times.push_back(ms);
        }
    }
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        std::printf("start-up to the window shown: median %.0f ms, min %.0f ms, max %.0f ms (%zu rounds)\n",
                    times[times.size() / 2], times.front(), times.back(), times.size());
    }
    return times.size() == static_cast<std::size_t>(rounds) ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"search" && argc > 2) {
        return Search(std::wcstol(argv[2], nullptr, 10), argc > 3 ? std::wcstol(argv[3], nullptr, 10) : 3);
    }
    if (mode == L"inject" && argc > 2) {
        return Inject(std::wcstol(argv[2], nullptr, 10));
    }
    if (mode == L"startup" && argc > 2) {
        return Startup(argv[2], argc > 3 ? std::wcstol(argv[3], nullptr, 10) : 5);
    }
    std::fprintf(stderr, "usage: rv_win32_bench search UNITS [ROUNDS] | startup PATH-TO-rvconfig.exe [ROUNDS]\n");
    return 2;
}
