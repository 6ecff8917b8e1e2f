// SPDX-License-Identifier: MIT
#include "win32/Win32MainWindow.h"

#include "pages/ParamPage.h"
#include "res/AppIconDrawing.h"
#include "res/Resources.h"
#include "win32/DialogTemplateEx.h"

#include <commctrl.h>

#include <array>

namespace rv::win32 {

// Each seam starts empty, and every caller tests it before use and falls back to the Windows box,
// so a test assigns an answerer and restores the real box by assigning an empty function.
std::function<int(HWND, const std::wstring&, const std::wstring&, UINT)> BoxSeams::messageBox;
std::function<bool(OPENFILENAMEW&, FileDialogMode)> BoxSeams::fileDialog;
std::function<void(HWND, int)> BoxSeams::boxOpened;

namespace {

// Id of the progress template's text item, the one item SetProgressText writes into.
constexpr int kProgressText = 1109;
// The system-menu entry uses the About command's own value as its id, so handle() can compare the
// masked WM_SYSCOMMAND wParam with it directly; the system keeps the low four bits of such ids,
// and this value leaves them clear.
constexpr UINT kAboutCommand = static_cast<UINT>(MenuCommand::About); // 16, res::IDS_ABOUTBOX

// With no hook set, the box just runs until the user closes it.
void NotifyBoxOpened(HWND box, int templateId)
{
    if (BoxSeams::boxOpened) {
        BoxSeams::boxOpened(box, templateId);
    }
}

} // namespace

// Warning with YesNo gives MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING; None with any other buttons
// gives MB_OK alone.
UINT MessageBoxFlags(MessageIcon icon, MessageButtons buttons)
{
    UINT flags = buttons == MessageButtons::YesNo ? UINT{MB_YESNO | MB_DEFBUTTON2} : UINT{MB_OK};
    switch (icon) {
    case MessageIcon::None:
        break;
    case MessageIcon::Warning:
        flags |= MB_ICONWARNING;
        break;
    case MessageIcon::Question:
        flags |= MB_ICONQUESTION;
        break;
    case MessageIcon::Information:
        flags |= MB_ICONINFORMATION;
        break;
    }
    return flags;
}

// "Config (*.json *.cfg);;All (*)" becomes "Config (*.json *.cfg)" NUL "*.json;*.cfg" NUL "All
// (*)" NUL "*" NUL NUL; an entry with no parenthesised part gets "*" as its pattern.
std::wstring FileDialogFilter(std::string_view filter)
{
    std::wstring out;
    while (!filter.empty()) {
        const std::size_t end = filter.find(";;");
        const std::string_view entry = filter.substr(0, end);
        // When no ";;" is left, end is npos: the entry takes the whole rest and the loop ends on
        // the emptied filter.
        filter = end == std::string_view::npos ? std::string_view{} : filter.substr(end + 2);
        // Empty entries, as from ";;;;" or a trailing ";;", add nothing.
        if (entry.empty()) {
            continue;
        }
        std::string patterns = "*";
        const std::size_t open = entry.rfind('(');
        const std::size_t close = entry.rfind(')');
        // The last '(' and the last ')' are used, and only when the ')' comes after the '('; "x)
        // (y" keeps "*".
        if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
            patterns.assign(entry.substr(open + 1, close - open - 1));
            for (char& ch : patterns) {
                if (ch == ' ') {
                    ch = ';';
                }
            }
        }
        out += WideFromUtf8(entry);
        out.push_back(L'\0');
        out += WideFromUtf8(patterns);
        out.push_back(L'\0');
    }
    // This NUL ends the list; an empty filter yields only this one.
    out.push_back(L'\0');
    return out;
}

// The logic is made last, once the window, its combos and its three control handles exist; until
// m_handler is set, handle() drops every WM_NOTIFY, so notifications raised while the controls are
// set up never reach a handler.
Win32MainWindow::Win32MainWindow(std::unique_ptr<Endpoint> endpoint, SessionOptions options, bool quitOnClose)
    : m_quitOnClose(quitOnClose)
{
    m_template = &res::kMainDialog;
    // this travels as lParam to DialogProc's WM_INITDIALOG, which stores it in DWLP_USER before
    // CreateDialogFromTemplate returns.
    m_hwnd = CreateDialogFromTemplate(res::kMainDialog, nullptr, DialogProc, reinterpret_cast<LPARAM>(this));
    FillCombos(m_hwnd, res::kMainDialog);
    // The three controls are children of the dialog, so these handles stay valid as long as m_hwnd
    // does.
    m_list = item(CConfigDlg::IDC_DEVICE_LIST);
    m_info = item(CConfigDlg::IDC_INFO);
    m_tab = item(CConfigDlg::IDC_TAB);

    ::SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // The InfoLog grows for as long as the tool runs: no limit of 32 K characters.
    ::SendMessageW(m_info, EM_SETLIMITTEXT, 0, 0);
    // The dialog manager walks into the pages (children of the tab control) for Tab and mnemonics.
    ::SetWindowLongPtrW(m_tab, GWL_EXSTYLE, ::GetWindowLongPtrW(m_tab, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);

    // The program's icon: the dialog manager gives a window made from a template none. The small
    // one shows in the caption, the big one where Windows shows windows larger (Alt+Tab, the task
    // bar), each loaded in the size the system draws it at. Shared icons live as long as the program.
    const auto setIcon = [this](WPARAM which, int widthMetric, int heightMetric) {
        // With LR_SHARED the system owns each icon, so neither is destroyed here; the two calls
        // load two images of different sizes.
        const HANDLE icon = ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(res::IDR_MAINFRAME), IMAGE_ICON,
                                         ::GetSystemMetrics(widthMetric), ::GetSystemMetrics(heightMetric), LR_SHARED);
        ::SendMessageW(m_hwnd, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    };
    setIcon(ICON_BIG, SM_CXICON, SM_CYICON);
    setIcon(ICON_SMALL, SM_CXSMICON, SM_CYSMICON);

    // The About entry after a separator in the system menu, as command 16.
    if (HMENU system = ::GetSystemMenu(m_hwnd, FALSE)) {
        const std::wstring about = WideFromUtf8(res::IDS_ABOUTBOX);
        ::AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(system, MF_STRING, kAboutCommand, about.c_str());
    }

    // The logic gets this object as its front end; during OnInitDialog it may already call back
    // into CreatePage, InsertTab and the other front-end methods.
    m_logic = std::make_unique<CConfigDlg>(*this, std::move(endpoint), options);
    m_handler = m_logic.get();
    m_logic->OnInitDialog();
}

// Before DestroyWindow, DWLP_USER is zeroed, so DialogProc finds no object and returns FALSE for
// WM_DESTROY; a window still open when the object dies therefore posts no quit message.
Win32MainWindow::~Win32MainWindow()
{
    // The session's threads post to this window: the logic stops them while the window is whole.
    m_handler = nullptr;
    m_logic.reset();
    m_pages.clear();
    // IsWindow skips a window that WM_CLOSE has already destroyed.
    if (m_hwnd != nullptr && ::IsWindow(m_hwnd)) {
        ::SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
        ::DestroyWindow(m_hwnd);
    }
}

// nullptr when the logic has no page at that index, or when its window is not a Win32DialogPage.
HWND Win32MainWindow::pageWindow(int tabIndex) const
{
    CParamPage* page = m_logic->page(tabIndex);
    auto* window = page != nullptr ? dynamic_cast<Win32DialogPage*>(&page->window()) : nullptr;
    return window != nullptr ? window->hwnd() : nullptr;
}

// ---- MainWindowFrontEnd ----

DialogWindow& Win32MainWindow::CreatePage(const res::DialogTemplate& tpl, DialogHandler& handler)
{
    // The vector owns the pages in creation order; the reference returned stays valid as the
    // vector grows, because only the unique_ptrs move.
    m_pages.push_back(std::make_unique<Win32DialogPage>(tpl, handler, m_tab));
    return *m_pages.back();
}

void Win32MainWindow::SetDeviceColumns(std::span<const std::string_view> headings)
{
    RECT client;
    ::GetClientRect(m_list, &client);
    // A fifth or later heading has no width in the array and gets 80 pixels.
    const std::array<int, 4> widths = CConfigDlg::DeviceListColumnWidths(client.right - client.left);
    for (std::size_t column = 0; column < headings.size(); ++column) {
        std::wstring text = WideFromUtf8(headings[column]);
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.pszText = text.data();
        col.cx = column < widths.size() ? widths[column] : 80;
        col.iSubItem = static_cast<int>(column);
        ::SendMessageW(m_list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&col));
    }
}

// Rows A, B, C: C goes in at 0, then B, then A, so A, B, C end on top in their given order, above
// the rows already shown.
void Win32MainWindow::InsertDeviceRowsOnTop(std::span<const DeviceRow> rows)
{
    // A batch goes in without drawing: the list control would otherwise scroll and draw itself
    // for every row put on top, which in a search answered by many units costs more than
    // everything else the window does (under wine, 38 ms a row). It draws once the batch is in.
    ::SendMessageW(m_list, WM_SETREDRAW, FALSE, 0);
    // The last row first, each at the top: the first of them ends on top.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // The list control copies the text during each SendMessage, so these strings need live
        // only for this iteration.
        std::array<std::wstring, 4> texts{WideFromUtf8(row->ip), WideFromUtf8(row->name), WideFromUtf8(row->mac),
                                          WideFromUtf8(row->firmware)};
        LVITEMW lv{};
        lv.mask = LVIF_TEXT;
        lv.iItem = 0;
        lv.pszText = texts[0].data();
        // Only column 0 goes in with the item; columns 1 to 3 are then set on the index the insert
        // returned.
        const auto index = static_cast<int>(::SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
        for (int column = 1; column < 4; ++column) {
            LVITEMW sub{};
            sub.iSubItem = column;
            sub.pszText = texts[static_cast<std::size_t>(column)].data();
            ::SendMessageW(m_list, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
        }
    }
    ::SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list, nullptr, TRUE);
}

void Win32MainWindow::DeleteAllDeviceRows()
{
    ::SendMessageW(m_list, LVM_DELETEALLITEMS, 0, 0);
}

int Win32MainWindow::GetDeviceRowCount() const
{
    return static_cast<int>(::SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0));
}

std::optional<DeviceRow> Win32MainWindow::GetSelectedDeviceRow() const
{
    // A start of -1 searches from the first item; the result is the first selected row, or -1 when
    // none is selected.
    const auto index = static_cast<int>(
        ::SendMessageW(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)));
    if (index < 0) {
        return std::nullopt;
    }
    // The row is read back from the control's cells (ip, name, mac, firmware), so it is exactly
    // what the list shows.
    return DeviceRow{ListCellText(m_list, index, 0), ListCellText(m_list, index, 1), ListCellText(m_list, index, 2),
                     ListCellText(m_list, index, 3)};
}

void Win32MainWindow::SetInfoText(std::string_view text)
{
    // Quiet keeps the edit's change notification from WM_SETTEXT from reaching the logic as the
    // user's edit.
    const Quiet quiet(*this);
    const std::wstring wide = WideFromUtf8(text); // CR LF, as the edit wants its lines
    ::SendMessageW(m_info, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    scrollInfoToEnd();
}

void Win32MainWindow::AppendInfoText(std::string_view text)
{
    const Quiet quiet(*this);
    const std::wstring wide = WideFromUtf8(text);
    // Selecting the empty range at the end puts the caret there, so EM_REPLACESEL appends instead
    // of replacing text.
    const auto length = ::SendMessageW(m_info, WM_GETTEXTLENGTH, 0, 0);
    ::SendMessageW(m_info, EM_SETSEL, static_cast<WPARAM>(length), length);
    // Like a whole refresh, this leaves nothing to undo.
    ::SendMessageW(m_info, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
    scrollInfoToEnd();
}

// Clearing the modify flag after each programmatic change means InfoEditedByUser is true only for
// typing since the last Set or Append.
void Win32MainWindow::scrollInfoToEnd()
{
    ::SendMessageW(m_info, EM_SETMODIFY, FALSE, 0);
    const auto length = ::SendMessageW(m_info, WM_GETTEXTLENGTH, 0, 0);
    ::SendMessageW(m_info, EM_SETSEL, static_cast<WPARAM>(length), length);
    ::SendMessageW(m_info, EM_SCROLLCARET, 0, 0);
}

bool Win32MainWindow::InfoEditedByUser() const
{
    return ::SendMessageW(m_info, EM_GETMODIFY, 0, 0) != FALSE;
}

void Win32MainWindow::InsertTab(int index, std::string_view text)
{
    std::wstring wide = WideFromUtf8(text);
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = wide.data();
    ::SendMessageW(m_tab, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab));
}

int Win32MainWindow::GetCurTab() const
{
    return static_cast<int>(::SendMessageW(m_tab, TCM_GETCURSEL, 0, 0));
}

void Win32MainWindow::SetCurTab(int index)
{
    // TCM_SETCURSEL sends no TCN_SELCHANGE: the logic's own choice is not reported back.
    ::SendMessageW(m_tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
}

HWND Win32MainWindow::ownerWindow(MessageOwner owner) const
{
    // A box for a page's tab is owned by that page's dialog when it exists, otherwise by the main
    // window.
    const HWND page = pageWindow(CConfigDlg::TabOf(owner));
    return page != nullptr ? page : m_hwnd;
}

MessageAnswer Win32MainWindow::MessageBox(MessageOwner owner, std::string_view text, std::string_view caption,
                                          MessageIcon icon, MessageButtons buttons)
{
    const HWND ownerHwnd = ownerWindow(owner);
    const std::wstring wideText = WideFromUtf8(text);
    const std::wstring wideCaption = WideFromUtf8(caption);
    const UINT flags = MessageBoxFlags(icon, buttons);
    const int answer = BoxSeams::messageBox ? BoxSeams::messageBox(ownerHwnd, wideText, wideCaption, flags)
                                            : ::MessageBoxW(ownerHwnd, wideText.c_str(), wideCaption.c_str(), flags);
    // In a Yes/No box any answer other than IDYES, as from a test's answerer, counts as No; any
    // other box always answers Ok.
    if (buttons == MessageButtons::YesNo) {
        return answer == IDYES ? MessageAnswer::Yes : MessageAnswer::No;
    }
    return MessageAnswer::Ok;
}

std::optional<std::string> Win32MainWindow::AskFileName(FileDialogMode mode, std::string_view caption,
                                                        std::string_view filter)
{
    const std::wstring wideFilter = FileDialogFilter(filter);
    const std::wstring title = WideFromUtf8(caption);
    // The buffer starts all NUL, so the dialog opens with no file name; on success c_str() stops
    // at the first NUL, the end of the chosen path.
    std::wstring file(32768, L'\0'); // a long path's worth
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hwnd;
    ofn.lpstrFilter = wideFilter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrTitle = title.c_str();
    // Added when the user types a name without an extension.
    ofn.lpstrDefExt = L"json";
    ofn.Flags =
        OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
        (mode == FileDialogMode::Save ? DWORD{OFN_OVERWRITEPROMPT} : DWORD{OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST});
    bool chosen = false;
    if (BoxSeams::fileDialog) {
        chosen = BoxSeams::fileDialog(ofn, mode);
    } else {
        chosen = (mode == FileDialogMode::Save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn)) != FALSE;
    }
    if (!chosen) {
        return std::nullopt;
    }
    return Utf8FromWide(file.c_str());
}

// DialogBoxFromTemplate runs its own modal loop until the box ends; ProgressProc sets m_progress
// at WM_INITDIALOG and it is cleared here, so SetProgressText reaches the box only while it is
// open.
void Win32MainWindow::DoModalProgress()
{
    DialogBoxFromTemplate(res::kProgressDialog, m_hwnd, ProgressProc, reinterpret_cast<LPARAM>(this));
    m_progress = nullptr;
}

void Win32MainWindow::SetProgressText(std::string_view text)
{
    if (m_progress == nullptr) {
        return;
    }
    const std::wstring wide = WideFromUtf8(text);
    ::SetDlgItemTextW(m_progress, kProgressText, wide.c_str());
}

void Win32MainWindow::DoModalAbout()
{
    DialogBoxFromTemplate(res::kAboutDialog, m_hwnd, AboutProc, 0);
}

// Posted, not sent: the logic's runner then runs on the window's thread from its message loop,
// whichever thread asked; each request posts its own message.
void Win32MainWindow::RequestRunPosted()
{
    ::PostMessageW(m_hwnd, WM_RUN_POSTED, 0, 0);
}

// ---- Window procedures ----

INT_PTR CALLBACK Win32MainWindow::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages before WM_INITDIALOG find DWLP_USER still zero and get FALSE; returning TRUE lets
    // the dialog manager set the first focus.
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        return TRUE;
    }
    auto* window = reinterpret_cast<Win32MainWindow*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    return window != nullptr ? window->handle(message, wParam, lParam) : FALSE;
}

INT_PTR Win32MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_RUN_POSTED:
        // The logic is absent while the constructor has not yet made it.
        if (m_logic) {
            m_logic->RunPosted();
        }
        return TRUE;
    case WM_COMMAND:
        // Enter and Esc reach the dialog as IDOK and IDCANCEL; neither closes the main window.
        if (lParam == 0 && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            return TRUE;
        }
        return OnCommand(wParam, lParam) ? TRUE : FALSE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Notifications raised while a Quiet lives come from the logic's own calls and are
        // dropped.
        if (m_handler == nullptr || m_quiet > 0) {
            return FALSE;
        }
        if (header->idFrom == CConfigDlg::IDC_DEVICE_LIST && header->code == NM_DBLCLK) {
            m_handler->OnControlEvent(CConfigDlg::IDC_DEVICE_LIST, ControlEvent::DblClk);
            return TRUE;
        }
        if (header->idFrom == CConfigDlg::IDC_TAB && header->code == TCN_SELCHANGE) {
            m_handler->OnControlEvent(CConfigDlg::IDC_TAB, ControlEvent::SelChange);
            return TRUE;
        }
        return FALSE;
    }
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam, so they are masked off before comparing.
        if ((wParam & 0xFFF0) == kAboutCommand) {
            m_logic->OnMenuCommand(MenuCommand::About);
            return TRUE;
        }
        return FALSE;
    case WM_CONTEXTMENU:
        showContextMenu(lParam);
        return TRUE;
    case WM_CLOSE:
        // The close box: the bound interface sockets are closed, then the window goes.
        m_logic->OnClose();
        ::DestroyWindow(m_hwnd);
        return TRUE;
    case WM_DESTROY:
        if (m_quitOnClose) {
            ::PostQuitMessage(0);
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void Win32MainWindow::showContextMenu(LPARAM lParam)
{
    // The coordinates are taken as signed shorts, so a point on a monitor left of or above the
    // primary one stays negative.
    POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // A context menu opened from the keyboard sends -1 as the position.
    if (lParam == -1) { // from the keyboard: at the window's top left corner
        RECT r;
        ::GetWindowRect(m_hwnd, &r);
        at = POINT{r.left + 16, r.top + 16};
    }
    HMENU menu = ::CreatePopupMenu();
    for (const CConfigDlg::MenuEntry& entry : CConfigDlg::ContextMenu()) {
        // A null text marks a separator.
        if (entry.text == nullptr) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            const std::wstring text = WideFromUtf8(entry.text);
            ::AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(entry.command), text.c_str());
        }
    }
    // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, and TPM_NONOTIFY
    // suppresses the menu's notifications; 0 means the menu was dismissed, and the menu is
    // destroyed before any command runs.
    const BOOL command =
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, m_hwnd, nullptr);
    ::DestroyMenu(menu);
    if (command != 0) {
        m_logic->OnMenuCommand(static_cast<MenuCommand>(command));
    }
}

namespace {
// A modal box closes on its OK button or Enter (IDOK), and on Esc or its close box (IDCANCEL).
INT_PTR EndOnOkOrCancel(HWND hwnd, UINT message, WPARAM wParam)
{
    // EndDialog receives the command's id, so DialogBoxFromTemplate returns IDOK or IDCANCEL.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        ::EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    }
    if (message == WM_CLOSE) {
        ::EndDialog(hwnd, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}
} // namespace

INT_PTR CALLBACK Win32MainWindow::ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // DoModalProgress passed the main window as lParam; recording the box here lets
        // SetProgressText reach it while DoModalProgress is blocked.
        auto* window = reinterpret_cast<Win32MainWindow*>(lParam);
        window->m_progress = hwnd;
        NotifyBoxOpened(hwnd, res::IDD_PROGRESS);
        return TRUE;
    }
    default:
        // The box has no buttons: Enter, Esc and the close box close it; the batch goes on.
        return EndOnOkOrCancel(hwnd, message, wParam);
    }
}

// The About box needs no lParam; DoModalAbout passes 0.
INT_PTR CALLBACK Win32MainWindow::AboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        NotifyBoxOpened(hwnd, res::IDD_ABOUT);
        return TRUE;
    default:
        return EndOnOkOrCancel(hwnd, message, wParam);
    }
}

} // namespace rv::win32
