// SPDX-License-Identifier: MIT
#pragma once

// The seam between the dialogs' logic (the seven pages, the main window) and a front end that
// draws them: Qt Widgets on Linux, the Windows dialog manager on Windows, and a recording front
// end in the tests. The logic never names a toolkit. It speaks to its dialogs in the words the
// dialogs themselves use (an item's text, a combo's selection, a check box's tick, a control
// enabled, all by control id) and hears of the user's actions as control events. The front end
// builds each dialog from its template in src/res, so ids, kinds and texts are the templates'.
//
// Every call is made on the user-interface thread, except MainWindowFrontEnd::RequestRunPosted.
// Texts are UTF-8; line breaks in texts the logic gives are CR LF, as the unit and the message
// boxes have them: a front end whose controls take another form converts them.

#include "net/SessionView.h"
#include "res/DialogTemplate.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rv {

// What the user did to a control. A front end reports only the user's own actions: what the logic
// sets itself is never reported back to it.
enum class ControlEvent
{
    Clicked,    // a push button pressed; a check box ticked or unticked
    SelChange,  // an item chosen from a combo's list, by mouse or by keys; a tab chosen
    EditChange, // the text of an edit or of a drop-down combo's field edited
    DblClk,     // a row of a list double-clicked
};

// The logic of one dialog, as its front end calls it.
class DialogHandler
{
public:
    virtual ~DialogHandler() = default;
    virtual void OnControlEvent(int id, ControlEvent event) = 0;
};

// One dialog as a front end shows it: the state of its controls, by id. A combo's selection is
// −1 when it has none; an index the combo does not hold sets none.
//
// A drop-down combo (Kind::DropCombo) behaves as the dialog manager's: typing into its field
// leaves it without a selection, and typed text never becomes an item of its list.
class DialogWindow
{
public:
    virtual ~DialogWindow() = default;

    // The text of an edit, of a combo's field or of a static text.
    virtual std::string GetDlgItemText(int id) const = 0;
    virtual void SetDlgItemText(int id, std::string_view text) = 0;
    // A combo's list.
    virtual void ResetContent(int id) = 0;
    virtual void AddString(int id, std::string_view item) = 0;
    virtual int GetCount(int id) const = 0;
    virtual std::string GetLBText(int id, int index) const = 0;
    virtual int GetCurSel(int id) const = 0;
    virtual void SetCurSel(int id, int index) = 0;
    // A check box.
    virtual bool IsDlgButtonChecked(int id) const = 0;
    virtual void CheckDlgButton(int id, bool checked) = 0;
    // Any control.
    virtual void EnableWindow(int id, bool enable) = 0;
    virtual bool IsWindowEnabled(int id) const = 0;
    // The dialog itself (a page of the tab control is shown or hidden).
    virtual void ShowWindow(bool show) = 0;
};

enum class MessageButtons
{
    Ok,
    YesNo, // No is the default: Enter, Esc and the close box answer No
};

enum class MessageAnswer
{
    Ok,
    Yes,
    No,
};

enum class FileDialogMode
{
    Save, // a file to write: an existing one is replaced after the dialog asks
    Open, // an existing file to read
};

// One row of the device list, column by column: IP, name, MAC (12 hexadecimal digits), firmware.
struct DeviceRow
{
    std::string ip;
    std::string name;
    std::string mac;
    std::string firmware;
    bool operator==(const DeviceRow&) const = default;
};

// The commands of the main window's menus. The About entry is command 16, after a separator in
// the system menu where the platform has one, and at the end of the context menu.
enum class MenuCommand : int
{
    SaveConfig = 32771,
    LoadConfig = 32772,
    Survey = 32773,
    About = 16,
};

// The main window (dialog 102) as its front end shows it: its own controls, the seven pages as
// child dialogs of its tab control, its list, info area and tab row, and the boxes it opens.
class MainWindowFrontEnd : public DialogWindow
{
public:
    // A page: a child dialog of the tab control (1047) made from its template, hidden until the
    // logic shows it. The front end keeps it as long as the main window lives and reports the
    // user's actions on it to handler.
    virtual DialogWindow& CreatePage(const res::DialogTemplate& tpl, DialogHandler& handler) = 0;

    // ---- The device list (1001) ----
    virtual void SetDeviceColumns(std::span<const std::string_view> headings) = 0;
    // rows go on top of the list, in the order given (the first of them on top).
    virtual void InsertDeviceRowsOnTop(std::span<const DeviceRow> rows) = 0;
    virtual void DeleteAllDeviceRows() = 0;
    virtual int GetDeviceRowCount() const = 0;
    // The selected row (the list takes one at a time); none when no row is selected.
    virtual std::optional<DeviceRow> GetSelectedDeviceRow() const = 0;

    // ---- The info area (1007), a multi-line edit ----
    // The text replaced, or text added at its end; either way the edit scrolls to its end, and
    // what the user types into it afterwards is the user's own.
    virtual void SetInfoText(std::string_view text) = 0;
    virtual void AppendInfoText(std::string_view text) = 0;
    // True when the user has typed into the edit since the logic last set or appended.
    virtual bool InfoEditedByUser() const = 0;

    // ---- The tab control (1047) ----
    virtual void InsertTab(int index, std::string_view text) = 0;
    virtual int GetCurTab() const = 0;
    virtual void SetCurTab(int index) = 0;

    // ---- Boxes, all modal; each returns when the user has closed it ----
    // owner: the window the box belongs to (the main window or a page).
    virtual MessageAnswer MessageBox(MessageOwner owner, std::string_view text, std::string_view caption,
                                     MessageIcon icon, MessageButtons buttons) = 0;
    // The file the user chose (UTF-8 path); none when the user cancelled. filter is
    // "Description (*.ext);;..." as the logic names it.
    virtual std::optional<std::string> AskFileName(FileDialogMode mode, std::string_view caption,
                                                   std::string_view filter) = 0;
    // The progress box (dialog 152), with its template text until SetProgressText writes one.
    // Only the user closes it (close box, Enter or Esc); what opened it goes on meanwhile.
    virtual void DoModalProgress() = 0;
    // The progress box's text 1109; dropped while the box is not open.
    virtual void SetProgressText(std::string_view text) = 0;
    // The About box (dialog 100).
    virtual void DoModalAbout() = 0;

    // ---- Work from other threads ----
    // Safe from any thread: asks the front end to call the logic's RunPosted on the
    // user-interface thread soon, once per request, after the events already waiting there.
    virtual void RequestRunPosted() = 0;
};

} // namespace rv
