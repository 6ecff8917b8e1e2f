// SPDX-License-Identifier: MIT
#pragma once

// The Windows main window driven as a technician's mouse and keys drive it, by the window
// messages the controls send and take: what the window tests, the round trip against the
// simulator and the Windows benchmark share. Windows only.

#include "win32/Win32DialogWindow.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <string_view>

namespace rv::test {

// What a common control (list, tab) tells its dialog when the user acts on it.
inline void Notify(HWND dialog, int id, UINT code)
{
    NMHDR header{::GetDlgItem(dialog, id), static_cast<UINT_PTR>(id), code};
    ::SendMessageW(dialog, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
}

// The user clicks tab `index` of the dialog's tab control `tabId`.
inline void ChooseTab(HWND dialog, int tabId, int index)
{
    ::SendMessageW(::GetDlgItem(dialog, tabId), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    Notify(dialog, tabId, TCN_SELCHANGE);
}

// The user double-clicks a row of the dialog's list `listId`: it is selected and focused first.
inline void DoubleClickRow(HWND dialog, int listId, int row)
{
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(::GetDlgItem(dialog, listId), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&state));
    Notify(dialog, listId, NM_DBLCLK);
}

// The user selects all of an edit's text and types over it, a character at a time.
inline void TypeInto(HWND field, std::wstring_view text)
{
    ::SetFocus(field);
    ::SendMessageW(field, EM_SETSEL, 0, -1);
    for (wchar_t ch : text) {
        ::SendMessageW(field, WM_CHAR, ch, 0);
    }
}

} // namespace rv::test
