// SPDX-License-Identifier: MIT
#pragma once

// The main window (dialog 102) on Windows: a modeless dialog made by the dialog manager from the
// template, the seven pages as child dialogs of its tab control, the device list as a report-view
// list control, the info area as a multi-line edit, and the boxes as Windows' own (MessageBoxW,
// the common file dialogs, the About and progress templates as modal dialog boxes). The logic
// (CConfigDlg) runs on the thread that made the window; calls posted from other threads reach it
// through one posted window message.

#include "dialogs/ConfigDlg.h"
#include "win32/Win32DialogWindow.h"

#include <windows.h>

#include <commdlg.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rv::win32 {

// The message that wakes the logic's runner of posted calls.
inline constexpr UINT WM_RUN_POSTED = WM_APP + 1;

// The flags of MessageBoxW for a box of the logic: its icon, and Yes/No with No the default.
UINT MessageBoxFlags(MessageIcon icon, MessageButtons buttons);
// A filter as the logic names it ("配置文件 (*.json);;所有文件 (*)") in the file dialogs' form:
// description NUL patterns NUL, for each entry, and one more NUL at the end. The patterns are those
// between the parentheses at the end of each description, separated by ';'.
std::wstring FileDialogFilter(std::string_view filter);

// Where the boxes are shown. Each defaults to Windows' own box; tests put an answerer in its place
// (an empty function restores the box).
struct BoxSeams
{
    // MessageBoxW(owner, text, caption, flags): returns IDOK, IDYES or IDNO.
    static std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags)> messageBox;
    // GetSaveFileNameW or GetOpenFileNameW on the filled structure: true when a file was chosen.
    static std::function<bool(OPENFILENAMEW& ofn, FileDialogMode mode)> fileDialog;
    // Called in WM_INITDIALOG of each modal template box (About 100, progress 152), which then
    // runs as the user would: a test closes it from here by posting it a message.
    static std::function<void(HWND box, int templateId)> boxOpened;
};

class Win32MainWindow : public Win32DialogControls<MainWindowFrontEnd>
{
public:
    // Makes the window (hidden) and its logic on endpoint, and initialises the logic; the caller
    // shows it. quitOnClose: closing the window ends the thread's message loop (the program's
    // window does; a test's does not).
    Win32MainWindow(std::unique_ptr<Endpoint> endpoint, SessionOptions options = {}, bool quitOnClose = false);
    ~Win32MainWindow() override;
    Win32MainWindow(const Win32MainWindow&) = delete;
    Win32MainWindow& operator=(const Win32MainWindow&) = delete;

    CConfigDlg& logic() const { return *m_logic; }
    // A page's dialog by tab index (0 network ... 6 LED); nullptr when there is none.
    HWND pageWindow(int tabIndex) const;
    HWND progressWindow() const { return m_progress; }

    // ---- MainWindowFrontEnd ----
    DialogWindow& CreatePage(const res::DialogTemplate& tpl, DialogHandler& handler) override;
    void SetDeviceColumns(std::span<const std::string_view> headings) override;
    void InsertDeviceRowsOnTop(std::span<const DeviceRow> rows) override;
    void DeleteAllDeviceRows() override;
    int GetDeviceRowCount() const override;
    std::optional<DeviceRow> GetSelectedDeviceRow() const override;
    void SetInfoText(std::string_view text) override;
    void AppendInfoText(std::string_view text) override;
    bool InfoEditedByUser() const override;
    void InsertTab(int index, std::string_view text) override;
    int GetCurTab() const override;
    void SetCurTab(int index) override;
    MessageAnswer MessageBox(MessageOwner owner, std::string_view text, std::string_view caption, MessageIcon icon,
                             MessageButtons buttons) override;
    std::optional<std::string> AskFileName(FileDialogMode mode, std::string_view caption,
                                           std::string_view filter) override;
    void DoModalProgress() override;
    void SetProgressText(std::string_view text) override;
    void DoModalAbout() override;
    void RequestRunPosted() override;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK AboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void showContextMenu(LPARAM lParam);
    void scrollInfoToEnd();
    HWND ownerWindow(MessageOwner owner) const;

    std::unique_ptr<CConfigDlg> m_logic;
    std::vector<std::unique_ptr<Win32DialogPage>> m_pages;
    HWND m_list = nullptr;
    HWND m_info = nullptr;
    HWND m_tab = nullptr;
    HWND m_progress = nullptr;
    bool m_quitOnClose = false;
};

} // namespace rv::win32
