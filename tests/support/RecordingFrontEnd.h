// SPDX-License-Identifier: MIT
#pragma once

// A front end without windows, for the tests of the dialogs' logic on every platform. It holds
// the state of every control of the main window and of each page as the dialog manager would
// (made from the same templates), records every box, and lets a test act as the user: type, choose,
// tick, click, double-click a row, choose a tab, answer boxes. What the test does as the user is
// reported to the logic exactly as a real front end reports it; what the logic sets is not.
//
// Posted calls: RequestRunPosted may come from any thread; the test runs them on its own thread
// with pump() or pumpUntil(), as the event loop of a real front end would.

#include "dialogs/FrontEnd.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rv::test {

class RecordedDialog;

// One control. The reading methods tell what a user would see; the acting methods are the user's
// own actions and are reported to the dialog's logic.
class RecordedControl
{
public:
    RecordedControl(RecordedDialog& dialog, const res::Control& tpl);

    int id() const { return m_id; }
    res::Kind kind() const { return m_kind; }

    // ---- What the user sees ----
    const std::string& text() const { return m_text; } // an edit's, a combo's field, a caption
    std::string currentText() const { return m_text; }
    int currentIndex() const { return m_index; }
    int count() const { return static_cast<int>(m_items.size()); }
    std::string itemText(int index) const;
    const std::vector<std::string>& items() const { return m_items; }
    bool isChecked() const { return m_checked; }
    bool isEnabled() const { return m_enabled; }
    bool isEditable() const { return m_kind == res::Kind::DropCombo; }
    bool isReadOnly() const { return m_readOnly; }

    // ---- What the user does ----
    // Types text over the whole field of an edit or a drop-down combo (a drop-down combo is then
    // left without a selection). Refused (false) on a disabled or read-only control.
    bool setText(std::string_view text);
    // Chooses item index from a combo's list (−1: none, which no real list offers but a test may
    // need); the field shows the item. Reported as a choice even when it was already selected.
    bool setCurrentIndex(int index);
    // Presses a button, or ticks or unticks a check box.
    bool click();
    // Clicks a check box when its tick differs from checked.
    bool setChecked(bool checked);

private:
    friend class RecordedDialog;
    RecordedDialog& m_dialog;
    int m_id;
    res::Kind m_kind;
    std::string m_text;
    std::vector<std::string> m_items;
    int m_index = -1;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_readOnly = false;
};

// One dialog (the main window's own controls, or a page) as the logic sees it.
class RecordedDialog : public DialogWindow
{
public:
    RecordedDialog(const res::DialogTemplate& tpl, DialogHandler* handler);

    const res::DialogTemplate& dialogTemplate() const { return m_template; }
    // The control with the id; a test that names a control the dialog lacks fails, it never
    // crashes.
    RecordedControl* control(int id);
    const RecordedControl* control(int id) const;
    RecordedControl* edit(int id) { return control(id); }
    RecordedControl* combo(int id) { return control(id); }
    RecordedControl* checkBox(int id) { return control(id); }
    RecordedControl* button(int id) { return control(id); }
    bool isVisible() const { return m_visible; }
    void setHandler(DialogHandler* handler) { m_handler = handler; }
    void report(int id, ControlEvent event);

    // ---- DialogWindow ----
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
    void ShowWindow(bool show) override { m_visible = show; }

private:
    const res::DialogTemplate& m_template;
    DialogHandler* m_handler;
    std::map<int, std::unique_ptr<RecordedControl>> m_controls;
    bool m_visible = true;
};

// A message box as the logic opened it.
struct RecordedBox
{
    MessageOwner owner = MessageOwner::MainWindow;
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

struct RecordedFileRequest
{
    FileDialogMode mode = FileDialogMode::Open;
    std::string caption;
    std::string filter;
};

class RecordingFrontEnd : public MainWindowFrontEnd
{
public:
    RecordingFrontEnd();
    ~RecordingFrontEnd() override;

    // The logic of the main window: its control events go there. Set before the logic's
    // OnInitDialog.
    void setHandler(DialogHandler* handler) { m_main.setHandler(handler); }
    // Called by pump() for every RequestRunPosted (the logic's RunPosted).
    void setRunPosted(std::function<void()> runPosted) { m_runPosted = std::move(runPosted); }

    RecordedDialog& mainDialog() { return m_main; }
    RecordedControl* control(int id) { return m_main.control(id); }
    // The pages in the order the logic made them.
    const std::vector<std::unique_ptr<RecordedDialog>>& pages() const { return m_pages; }
    // The page made from the template with this id (137 network ... 156 LED).
    RecordedDialog* pageOf(int templateId);

    // ---- The device list, as the user sees it and acts on it ----
    const std::vector<DeviceRow>& rows() const { return m_rows; }
    const std::vector<std::string>& columns() const { return m_columns; }
    int selectedRow() const { return m_selectedRow; }
    void selectRow(int row) { m_selectedRow = row; }
    // Selects the row and double-clicks it (row −1: a double-click beside every row).
    void doubleClickRow(int row);
    // The row whose MAC column reads mac; −1 when none does.
    int rowOfMac(std::string_view mac) const;

    // ---- The info area ----
    const std::string& infoText() const { return m_info; }
    int infoSets() const { return m_infoSets; }
    int infoAppends() const { return m_infoAppends; }
    void typeIntoInfo(std::string_view text);

    // ---- The tab row ----
    const std::vector<std::string>& tabs() const { return m_tabs; }
    int currentTab() const { return m_currentTab; }
    // The user chooses a tab.
    void chooseTab(int index);

    // ---- Boxes ----
    std::vector<RecordedBox> boxes;
    // How the user answers a box; without one, each box gets its default (OK, or No to a question).
    std::function<MessageAnswer(const RecordedBox&)> answerBox;
    std::vector<RecordedFileRequest> fileRequests;
    // The file the user chooses; without one, the user cancels.
    std::function<std::optional<std::string>(const RecordedFileRequest&)> answerFile;
    // The progress box: while it is open, whileProgressOpen runs (the user's actions in it), then
    // the box stays open until the batch writes its summary (a text ending in "---" or "......")
    // or the safety net has passed, and the user closes it. closeProgressAtOnce: the user closes it
    // as soon as it opens.
    std::function<void()> whileProgressOpen;
    bool closeProgressAtOnce = false;
    bool progressOpen() const { return m_progressOpen; }
    const std::string& progressText() const { return m_progressText; }
    // Every text the progress box showed, in order, and the summary each showing ended with.
    std::vector<std::string> progressTexts;
    std::vector<std::string> progressSummaries;
    int progressShown() const { return m_progressShown; }
    int aboutShown() const { return m_aboutShown; }

    // ---- Posted calls ----
    // Runs the posted calls waiting now (and those they post), as the event loop would.
    void pump();
    // Pumps until done() holds or timeout passes; true when it held.
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));

    // ---- MainWindowFrontEnd ----
    std::string GetDlgItemText(int id) const override { return m_main.GetDlgItemText(id); }
    void SetDlgItemText(int id, std::string_view text) override { m_main.SetDlgItemText(id, text); }
    void ResetContent(int id) override { m_main.ResetContent(id); }
    void AddString(int id, std::string_view item) override { m_main.AddString(id, item); }
    int GetCount(int id) const override { return m_main.GetCount(id); }
    std::string GetLBText(int id, int index) const override { return m_main.GetLBText(id, index); }
    int GetCurSel(int id) const override { return m_main.GetCurSel(id); }
    void SetCurSel(int id, int index) override { m_main.SetCurSel(id, index); }
    bool IsDlgButtonChecked(int id) const override { return m_main.IsDlgButtonChecked(id); }
    void CheckDlgButton(int id, bool checked) override { m_main.CheckDlgButton(id, checked); }
    void EnableWindow(int id, bool enable) override { m_main.EnableWindow(id, enable); }
    bool IsWindowEnabled(int id) const override { return m_main.IsWindowEnabled(id); }
    void ShowWindow(bool show) override { m_main.ShowWindow(show); }
    DialogWindow& CreatePage(const res::DialogTemplate& tpl, DialogHandler& handler) override;
    void SetDeviceColumns(std::span<const std::string_view> headings) override;
    void InsertDeviceRowsOnTop(std::span<const DeviceRow> rows) override;
    void DeleteAllDeviceRows() override;
    int GetDeviceRowCount() const override { return static_cast<int>(m_rows.size()); }
    std::optional<DeviceRow> GetSelectedDeviceRow() const override;
    void SetInfoText(std::string_view text) override;
    void AppendInfoText(std::string_view text) override;
    bool InfoEditedByUser() const override { return m_infoEdited; }
    void InsertTab(int index, std::string_view text) override;
    int GetCurTab() const override { return m_currentTab; }
    void SetCurTab(int index) override;
    MessageAnswer MessageBox(MessageOwner owner, std::string_view text, std::string_view caption, MessageIcon icon,
                             MessageButtons buttons) override;
    std::optional<std::string> AskFileName(FileDialogMode mode, std::string_view caption,
                                           std::string_view filter) override;
    void DoModalProgress() override;
    void SetProgressText(std::string_view text) override;
    void DoModalAbout() override { ++m_aboutShown; }
    void RequestRunPosted() override;

private:
    bool takeRequest();

    RecordedDialog m_main;
    std::vector<std::unique_ptr<RecordedDialog>> m_pages;
    std::vector<std::string> m_columns;
    std::vector<DeviceRow> m_rows;
    int m_selectedRow = -1;
    std::string m_info;
    int m_infoSets = 0;
    int m_infoAppends = 0;
    bool m_infoEdited = false;
    std::vector<std::string> m_tabs;
    int m_currentTab = -1;
    bool m_progressOpen = false;
    std::string m_progressText;
    int m_progressShown = 0;
    int m_aboutShown = 0;
    std::function<void()> m_runPosted;

    std::mutex m_postMutex;
    std::condition_variable m_postCv;
    int m_requests = 0;
};

} // namespace rv::test
