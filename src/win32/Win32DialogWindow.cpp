// SPDX-License-Identifier: MIT
#include "win32/Win32DialogWindow.h"

#include "win32/DialogTemplateEx.h"

#include <commctrl.h>

namespace rv::win32 {

namespace {

// Turns the src/res templates into live Win32 dialogs and gives the dialog logic access to their
// controls by id. Each dialog is built from a freshly made template in one font face, chosen once;
// combo boxes get their listed items after creation. Win32DialogControls reads and sets controls
// through window messages, and its setters hold a Quiet while they send. OnCommand turns control
// notifications into ControlEvents for the handler, except while m_quiet is above zero, when they
// count as the code's own change. Win32DialogPage creates a tab page as a child of the tab control
// and routes its WM_COMMAND to itself through DWLP_USER.
const std::wstring& DialogFace()
{
    // A function-local static: the font enumeration runs only on the first dialog, and every later
    // template reuses that face.
    static const std::wstring face = ChooseDialogFace();
    return face;
}

// The uint32 storage gives the DWORD alignment the dialog manager wants; the pointer lives only as
// long as the vector.
LPCDLGTEMPLATEW AsTemplate(const std::vector<std::uint32_t>& bytes)
{
    return reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data());
}

} // namespace

HWND CreateDialogFromTemplate(const res::DialogTemplate& tpl, HWND parent, DLGPROC proc, LPARAM lParam)
{
    // The dialog and its controls are made inside the call, so the template is only needed until
    // it returns.
    const std::vector<std::uint32_t> bytes = BuildDialogTemplate(tpl, RoleOf(tpl), DialogFace());
    // The process's own module, from which the dialog manager loads the icon ordinal written into
    // Icon controls.
    return ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), AsTemplate(bytes), parent, proc, lParam);
}

INT_PTR DialogBoxFromTemplate(const res::DialogTemplate& tpl, HWND owner, DLGPROC proc, LPARAM lParam)
{
    // The modal call returns only when the box closes, so the vector outlives the dialog.
    const std::vector<std::uint32_t> bytes = BuildDialogTemplate(tpl, RoleOf(tpl), DialogFace());
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), AsTemplate(bytes), owner, proc, lParam);
}

// Items are one UTF-8 string split at '\n': "A\nB" gives "A" and "B"; "A\n" gives "A" and an empty
// item, and "" gives one empty item. The dialog must already exist, as the boxes are found by id.
void FillCombos(HWND dialog, const res::DialogTemplate& tpl)
{
    for (const res::Control& c : tpl.controls) {
        if (c.items == nullptr || (c.kind != res::Kind::DropList && c.kind != res::Kind::DropCombo)) {
            continue;
        }
        const HWND combo = ::GetDlgItem(dialog, c.id);
        std::string_view rest = c.items;
        while (true) {
            // At the last item end is npos and substr takes the rest.
            const std::size_t end = rest.find('\n');
            const std::wstring item = WideFromUtf8(rest.substr(0, end));
            ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
            if (end == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(end + 1);
        }
    }
}

std::string ListCellText(HWND list, int row, int column)
{
    // Cell text longer than 255 characters comes back cut to fit the buffer.
    wchar_t buffer[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 256;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return Utf8FromWide(buffer);
}

void FitMargins(HWND edit, const std::wstring& text)
{
    RECT client{};
    ::GetClientRect(edit, &client);
    SIZE extent{};
    HDC dc = ::GetDC(edit);
    // Measured in the edit's own font; with the screen's default font the width could be wrong.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(edit, WM_GETFONT, 0, 0)));
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(edit, dc);
    // The font's margins where the text fits between them, none where it would not: a field the
    // user cannot scroll (the network page's MAC, disabled) would hide its last digit.
    ::SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, EC_USEFONTINFO);
    // The low word is the left margin in pixels, the high word the right.
    const auto margins = static_cast<DWORD>(::SendMessageW(edit, EM_GETMARGINS, 0, 0));
    // Say the client is 100 pixels wide, the text 96 and the margins 3 and 3: 102 > 100, so both
    // margins go to 0.
    if (extent.cx + LOWORD(margins) + HIWORD(margins) > client.right - client.left) {
        ::SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    }
}

std::wstring WindowTextOf(HWND window)
{
    const auto length = static_cast<int>(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    // One more than the length for the terminator; the resize to what was copied drops it, and a
    // negative result gives an empty string.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = static_cast<int>(
        ::SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<std::size_t>(copied < 0 ? 0 : copied));
    return text;
}

// A linear search of the table; null without a template or for an id it lacks, and the first row
// wins when two share an id.
template <typename Base>
const res::Control* Win32DialogControls<Base>::control(int id) const
{
    if (m_template == nullptr) {
        return nullptr;
    }
    for (const res::Control& c : m_template->controls) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

template <typename Base>
std::string Win32DialogControls<Base>::GetDlgItemText(int id) const
{
    // A drop-down list's "text" is its selected item, as the dialog manager gives it.
    return Utf8FromWide(WindowTextOf(item(id)));
}

template <typename Base>
void Win32DialogControls<Base>::SetDlgItemText(int id, std::string_view text)
{
    const res::Control* c = control(id);
    if (c != nullptr && c->kind == res::Kind::DropList) {
        return; // a drop-down list shows only its items
    }
    // The EN_CHANGE that WM_SETTEXT raises then reaches OnCommand as the code's own change, not as
    // the user's.
    const Quiet quiet(*this);
    const std::wstring wide = WideFromUtf8(text);
    ::SendMessageW(item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    // Only single-line edits are fitted; multi-line ones wrap.
    if (c != nullptr && c->kind == res::Kind::Edit && (c->flags & res::Flag::MultiLine) == 0) {
        FitMargins(item(id), wide);
    }
}

template <typename Base>
void Win32DialogControls<Base>::ResetContent(int id)
{
    const Quiet quiet(*this);
    ::SendMessageW(item(id), CB_RESETCONTENT, 0, 0);
}

template <typename Base>
void Win32DialogControls<Base>::AddString(int id, std::string_view text)
{
    const Quiet quiet(*this);
    const std::wstring wide = WideFromUtf8(text);
    ::SendMessageW(item(id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

template <typename Base>
int Win32DialogControls<Base>::GetCount(int id) const
{
    const auto count = static_cast<int>(::SendMessageW(item(id), CB_GETCOUNT, 0, 0));
    // CB_ERR (−1) becomes 0, so callers can loop to the count directly.
    return count < 0 ? 0 : count;
}

template <typename Base>
std::string Win32DialogControls<Base>::GetLBText(int id, int index) const
{
    const HWND combo = item(id);
    const auto length = static_cast<int>(::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
    // CB_GETLBTEXTLEN returns CB_ERR for an index outside the list.
    if (length < 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = static_cast<int>(
        ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<std::size_t>(copied < 0 ? 0 : copied));
    return Utf8FromWide(text);
}

template <typename Base>
int Win32DialogControls<Base>::GetCurSel(int id) const
{
    return static_cast<int>(::SendMessageW(item(id), CB_GETCURSEL, 0, 0)); // CB_ERR is −1: none
}

template <typename Base>
void Win32DialogControls<Base>::SetCurSel(int id, int index)
{
    const Quiet quiet(*this);
    const int count = GetCount(id);
    // An index outside the list becomes −1, which clears the selection: index 5 of 3 items shows
    // none.
    const int chosen = index >= 0 && index < count ? index : -1;
    ::SendMessageW(item(id), CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

template <typename Base>
bool Win32DialogControls<Base>::IsDlgButtonChecked(int id) const
{
    return ::SendMessageW(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

template <typename Base>
void Win32DialogControls<Base>::CheckDlgButton(int id, bool checked)
{
    const Quiet quiet(*this);
    ::SendMessageW(item(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

template <typename Base>
void Win32DialogControls<Base>::EnableWindow(int id, bool enable)
{
    ::EnableWindow(item(id), enable ? TRUE : FALSE);
}

template <typename Base>
bool Win32DialogControls<Base>::IsWindowEnabled(int id) const
{
    return ::IsWindowEnabled(item(id)) != FALSE;
}

template <typename Base>
void Win32DialogControls<Base>::ShowWindow(bool show)
{
    ::ShowWindow(m_hwnd, show ? SW_SHOW : SW_HIDE);
}

template <typename Base>
bool Win32DialogControls<Base>::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    const res::Control* c = control(id);
    // A control notification carries the control's window in lParam; zero means it came from
    // elsewhere.
    if (c == nullptr || m_handler == nullptr || lParam == 0) {
        return false; // a menu, an accelerator or the dialog manager's IDOK and IDCANCEL
    }
    if (m_quiet > 0) {
        return true; // the logic's own change
    }
    switch (c->kind) {
    case res::Kind::PushButton:
    case res::Kind::CheckBox:
        if (code == BN_CLICKED) {
            m_handler->OnControlEvent(id, ControlEvent::Clicked);
            return true;
        }
        break;
    case res::Kind::Edit:
        // The info area's text is the InfoLog's: what the user types there is for the user only.
        if (code == EN_CHANGE && (c->flags & res::Flag::MultiLine) == 0) {
            m_handler->OnControlEvent(id, ControlEvent::EditChange);
            return true;
        }
        break;
    case res::Kind::DropCombo:
        if (code == CBN_EDITCHANGE) {
            // Typing leaves the combo without a selection; the typed text and the caret stay.
            const HWND combo = item(id);
            if (::SendMessageW(combo, CB_GETCURSEL, 0, 0) != CB_ERR) {
                const std::wstring typed = WindowTextOf(combo);
                DWORD start = 0;
                DWORD end = 0;
                ::SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
                const Quiet quiet(*this);
                ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                ::SendMessageW(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
                ::SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
            }
            m_handler->OnControlEvent(id, ControlEvent::EditChange);
            return true;
        }
        // A DropCombo's list choice is reported like a DropList's.
        [[fallthrough]];
    case res::Kind::DropList:
        if (code == CBN_SELCHANGE) {
            m_handler->OnControlEvent(id, ControlEvent::SelChange);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

// The members are defined only in this file, so these two bases are the only ones that link.
template class Win32DialogControls<DialogWindow>;
template class Win32DialogControls<MainWindowFrontEnd>;

Win32DialogPage::Win32DialogPage(const res::DialogTemplate& tpl, DialogHandler& handler, HWND tabControl)
{
    m_template = &tpl;
    m_handler = &handler;
    // WM_INITDIALOG arrives inside this call, before m_hwnd is set; messages before it find no
    // page and are left to the dialog manager.
    m_hwnd = CreateDialogFromTemplate(tpl, tabControl, DialogProc, reinterpret_cast<LPARAM>(this));
    // On failure the page has no window and no combos are filled.
    if (m_hwnd == nullptr) {
        return;
    }
    FillCombos(m_hwnd, tpl);
    // The page fills the tab control's display area, below its row of tabs.
    RECT area;
    ::GetClientRect(tabControl, &area);
    ::SendMessageW(tabControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    ::SetWindowPos(m_hwnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

// DWLP_USER is cleared first so that messages sent during DestroyWindow no longer reach this
// object.
Win32DialogPage::~Win32DialogPage()
{
    if (m_hwnd != nullptr && ::IsWindow(m_hwnd)) {
        ::SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
        ::DestroyWindow(m_hwnd);
    }
}

INT_PTR CALLBACK Win32DialogPage::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        // FALSE keeps the dialog manager from moving the focus to the page's first control.
        return FALSE; // the main window keeps the focus
    }
    auto* page = reinterpret_cast<Win32DialogPage*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    if (page == nullptr) {
        return FALSE;
    }
    if (message == WM_COMMAND) {
        return page->OnCommand(wParam, lParam) ? TRUE : FALSE;
    }
    return FALSE;
}

} // namespace rv::win32
