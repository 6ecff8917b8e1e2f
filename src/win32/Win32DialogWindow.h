// SPDX-License-Identifier: MIT
#pragma once

// A dialog of the tool as the Windows dialog manager made it from its template: the state of its
// controls by id, through the controls' own messages, and the user's actions on them reported to
// the dialog's logic. The logic's own changes (a text set, an item chosen, a box ticked) make the
// controls notify too; those notifications are not the user's and are not passed on.

#include "dialogs/FrontEnd.h"
#include "res/DialogTemplate.h"

#include <windows.h>
// windows.h names its A and W functions by macros that would rename the interface's methods.
#undef GetDlgItemText
#undef SetDlgItemText
#undef MessageBox

#include <string>
#include <vector>

namespace rv::win32 {

// The in-memory template of tpl built with the dialog font, and the dialog made from it with
// CreateDialogIndirectParamW; the combos get their template items. lParam reaches WM_INITDIALOG.
HWND CreateDialogFromTemplate(const res::DialogTemplate& tpl, HWND parent, DLGPROC proc, LPARAM lParam);
// The same as a modal box: returns what EndDialog was given.
INT_PTR DialogBoxFromTemplate(const res::DialogTemplate& tpl, HWND owner, DLGPROC proc, LPARAM lParam);
// The template's items into each combo that has them.
void FillCombos(HWND dialog, const res::DialogTemplate& tpl);

std::wstring WindowTextOf(HWND window);
// A cell of a report-view list control, as UTF-8.
std::string ListCellText(HWND list, int row, int column);
// Gives a single-line edit the margins of its font, or none where text would not fit between them.
void FitMargins(HWND edit, const std::wstring& text);

// The DialogWindow calls over one dialog's controls. Base is DialogWindow or MainWindowFrontEnd.
template <typename Base>
class Win32DialogControls : public Base
{
public:
    std::string GetDlgItemText(int id) const override;
    void SetDlgItemText(int id, std::string_view text) override;
    void ResetContent(int id) override;
    void AddString(int id, std::string_view item) override;
    int GetCount(int id) const override;
    std::string GetLBText(int id, int index) const override;
    int GetCurSel(int id) const override;
    void SetCurSel(int id, int index) override;
    bool IsDlgButtonChecked(int id) const override;
    void CheckDlgButton(int id, bool checked) override;
    void EnableWindow(int id, bool enable) override;
    bool IsWindowEnabled(int id) const override;
    void ShowWindow(bool show) override;

    HWND hwnd() const { return m_hwnd; }

protected:
    // While one lives, the controls' notifications come from the logic's own calls.
    class Quiet
    {
    public:
        explicit Quiet(const Win32DialogControls& owner) : m_owner(owner) { ++m_owner.m_quiet; }
        ~Quiet() { --m_owner.m_quiet; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        const Win32DialogControls& m_owner;
    };

    // A WM_COMMAND of the dialog as an event of the user for handler; false when it is none.
    bool OnCommand(WPARAM wParam, LPARAM lParam);
    HWND item(int id) const { return ::GetDlgItem(m_hwnd, id); }
    const res::Control* control(int id) const;

    HWND m_hwnd = nullptr;
    const res::DialogTemplate* m_template = nullptr;
    DialogHandler* m_handler = nullptr;
    mutable int m_quiet = 0;
};

// A tab page: a child dialog of the main window's tab control.
class Win32DialogPage : public Win32DialogControls<DialogWindow>
{
public:
    Win32DialogPage(const res::DialogTemplate& tpl, DialogHandler& handler, HWND tabControl);
    ~Win32DialogPage() override;
    Win32DialogPage(const Win32DialogPage&) = delete;
    Win32DialogPage& operator=(const Win32DialogPage&) = delete;

    const res::DialogTemplate& dialogTemplate() const { return *m_template; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

} // namespace rv::win32
