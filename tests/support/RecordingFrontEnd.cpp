// SPDX-License-Identifier: MIT
#include "support/RecordingFrontEnd.h"

#include "res/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rv::test {

namespace {

bool EndsWith(const std::string& text, std::string_view end)
{
    // False whenever end is longer than text, so an empty or short text is never taken for a
    // summary.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every batch summary ends in "---" (complete) or "......" (a record given up).
bool IsSummary(const std::string& text)
{
    return EndsWith(text, "---") || EndsWith(text, "......");
}

} // namespace

// ---- RecordedControl ----

RecordedControl::RecordedControl(RecordedDialog& dialog, const res::Control& tpl)
    : m_dialog(dialog), m_id(tpl.id), m_kind(tpl.kind), m_enabled((tpl.flags & res::Flag::Disabled) == 0),
      m_readOnly((tpl.flags & res::Flag::ReadOnly) != 0)
{
    // Edit and drop-down controls start empty whatever the template says; labels, buttons and
    // boxes keep the template text.
    if (tpl.kind != res::Kind::Edit && tpl.kind != res::Kind::DropList && tpl.kind != res::Kind::DropCombo) {
        m_text = tpl.text;
    }
    if (tpl.items != nullptr) {
        std::string_view items = tpl.items;
        // Items are split at each newline: "a", newline, "b" gives two items, a trailing newline
        // adds an empty last item, and an empty string gives one empty item.
        for (std::size_t at = 0;;) {
            const std::size_t end = items.find('\n', at);
            m_items.emplace_back(items.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
            if (end == std::string_view::npos) {
                break;
            }
            at = end + 1;
        }
    }
}

std::string RecordedControl::itemText(int index) const
{
    // Any index outside the items, -1 included, reads as an empty string.
    return index >= 0 && index < count() ? m_items[static_cast<std::size_t>(index)] : std::string();
}

bool RecordedControl::setText(std::string_view text)
{
    // Typing as a user would: a disabled, read-only or non-typable control fails the test without
    // stopping it, and nothing changes.
    if (!m_enabled || m_readOnly || (m_kind != res::Kind::Edit && m_kind != res::Kind::DropCombo)) {
        ADD_FAILURE() << "control " << m_id << " takes no typing";
        return false;
    }
    m_text = text;
    if (m_kind == res::Kind::DropCombo) {
        // As the dialog manager's drop-down combo: typing leaves no item selected.
        m_index = -1;
    }
    // Reported after the text is stored, so the handler reads the new text.
    m_dialog.report(m_id, ControlEvent::EditChange);
    return true;
}

bool RecordedControl::setCurrentIndex(int index)
{
    if (!m_enabled || (m_kind != res::Kind::DropList && m_kind != res::Kind::DropCombo) || index >= count()) {
        ADD_FAILURE() << "control " << m_id << " offers no item " << index;
        return false;
    }
    // Any negative index means no selection, and the field then shows an empty string.
    m_index = index < 0 ? -1 : index;
    m_text = itemText(m_index);
    m_dialog.report(m_id, ControlEvent::SelChange);
    return true;
}

bool RecordedControl::click()
{
    if (!m_enabled || (m_kind != res::Kind::PushButton && m_kind != res::Kind::CheckBox)) {
        ADD_FAILURE() << "control " << m_id << " cannot be clicked";
        return false;
    }
    if (m_kind == res::Kind::CheckBox) {
        // Toggled before the report, so the handler sees the new state.
        m_checked = !m_checked;
    }
    m_dialog.report(m_id, ControlEvent::Clicked);
    return true;
}

bool RecordedControl::setChecked(bool checked)
{
    // Clicks only when the state must change, so setting the current state reports nothing.
    return checked == m_checked || click();
}

// ---- RecordedDialog ----

RecordedDialog::RecordedDialog(const res::DialogTemplate& tpl, DialogHandler* handler)
    : m_template(tpl), m_handler(handler)
{
    for (const res::Control& c : tpl.controls) {
        // Controls with kNoId cannot be addressed; of two controls with one id the later one is
        // kept.
        if (c.id != res::kNoId) {
            m_controls[c.id] = std::make_unique<RecordedControl>(*this, c);
        }
    }
}

RecordedControl* RecordedDialog::control(int id)
{
    // Unlike the const overload, an unknown id here fails the test: writes to a missing control
    // are reported, while reads of it quietly give defaults.
    const auto found = m_controls.find(id);
    if (found == m_controls.end()) {
        ADD_FAILURE() << "dialog " << m_template.id << " has no control " << id;
        return nullptr;
    }
    return found->second.get();
}

const RecordedControl* RecordedDialog::control(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second.get();
}

void RecordedDialog::report(int id, ControlEvent event)
{
    // Without a handler, as for the main dialog constructed with none, events are dropped.
    if (m_handler != nullptr) {
        m_handler->OnControlEvent(id, event);
    }
}

std::string RecordedDialog::GetDlgItemText(int id) const
{
    const RecordedControl* c = control(id);
    return c != nullptr ? c->m_text : std::string();
}

void RecordedDialog::SetDlgItemText(int id, std::string_view text)
{
    // Programmatic writes like this one change the control without reporting an event, unlike
    // setText.
    if (RecordedControl* c = control(id)) {
        c->m_text = text;
    }
}

void RecordedDialog::ResetContent(int id)
{
    // Emptying the list also drops the selection and the shown text.
    if (RecordedControl* c = control(id)) {
        c->m_items.clear();
        c->m_index = -1;
        c->m_text.clear();
    }
}

void RecordedDialog::AddString(int id, std::string_view item)
{
    if (RecordedControl* c = control(id)) {
        c->m_items.emplace_back(item);
    }
}

int RecordedDialog::GetCount(int id) const
{
    const RecordedControl* c = control(id);
    return c != nullptr ? c->count() : 0;
}

std::string RecordedDialog::GetLBText(int id, int index) const
{
    const RecordedControl* c = control(id);
    return c != nullptr ? c->itemText(index) : std::string();
}

int RecordedDialog::GetCurSel(int id) const
{
    const RecordedControl* c = control(id);
    return c != nullptr ? c->m_index : -1;
}

void RecordedDialog::SetCurSel(int id, int index)
{
    if (RecordedControl* c = control(id)) {
        // An out-of-range index, such as 5 in a list of 3, selects nothing and clears the field.
        c->m_index = index >= 0 && index < c->count() ? index : -1;
        // A selection shows its item in the field; none empties it.
        c->m_text = c->itemText(c->m_index);
    }
}

bool RecordedDialog::IsDlgButtonChecked(int id) const
{
    const RecordedControl* c = control(id);
    return c != nullptr && c->m_checked;
}

void RecordedDialog::CheckDlgButton(int id, bool checked)
{
    if (RecordedControl* c = control(id)) {
        c->m_checked = checked;
    }
}

void RecordedDialog::EnableWindow(int id, bool enable)
{
    if (RecordedControl* c = control(id)) {
        c->m_enabled = enable;
    }
}

bool RecordedDialog::IsWindowEnabled(int id) const
{
    const RecordedControl* c = control(id);
    return c != nullptr && c->m_enabled;
}

// ---- RecordingFrontEnd ----

RecordingFrontEnd::RecordingFrontEnd() : m_main(res::kMainDialog, nullptr) {}

RecordingFrontEnd::~RecordingFrontEnd() = default;

RecordedDialog* RecordingFrontEnd::pageOf(int templateId)
{
    for (const std::unique_ptr<RecordedDialog>& page : m_pages) {
        // The first page created from that template wins.
        if (page->dialogTemplate().id == templateId) {
            return page.get();
        }
    }
    ADD_FAILURE() << "no page of template " << templateId;
    return nullptr;
}

void RecordingFrontEnd::doubleClickRow(int row)
{
    // An out-of-range row leaves no row selected, yet the double click on control 1001 of the main
    // dialog is still reported.
    m_selectedRow = row >= 0 && row < static_cast<int>(m_rows.size()) ? row : -1;
    m_main.report(1001, ControlEvent::DblClk);
}

int RecordingFrontEnd::rowOfMac(std::string_view mac) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].mac == mac) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void RecordingFrontEnd::typeIntoInfo(std::string_view text)
{
    // m_infoEdited marks text typed by the user; SetInfoText and AppendInfoText clear it again.
    m_info += text;
    m_infoEdited = true;
}

void RecordingFrontEnd::chooseTab(int index)
{
    m_currentTab = index;
    m_main.report(1047, ControlEvent::SelChange);
}

DialogWindow& RecordingFrontEnd::CreatePage(const res::DialogTemplate& tpl, DialogHandler& handler)
{
    // Pages start hidden; each is owned by the front end through unique_ptr, so the returned
    // reference stays valid as m_pages grows.
    m_pages.push_back(std::make_unique<RecordedDialog>(tpl, &handler));
    m_pages.back()->ShowWindow(false);
    return *m_pages.back();
}

void RecordingFrontEnd::SetDeviceColumns(std::span<const std::string_view> headings)
{
    m_columns.assign(headings.begin(), headings.end());
}

void RecordingFrontEnd::InsertDeviceRowsOnTop(std::span<const DeviceRow> rows)
{
    m_rows.insert(m_rows.begin(), rows.begin(), rows.end());
    // Keeps the same row selected: with row 0 selected, inserting 3 rows moves the selection to 3.
    if (m_selectedRow >= 0) {
        m_selectedRow += static_cast<int>(rows.size());
    }
}

void RecordingFrontEnd::DeleteAllDeviceRows()
{
    m_rows.clear();
    m_selectedRow = -1;
}

std::optional<DeviceRow> RecordingFrontEnd::GetSelectedDeviceRow() const
{
    if (m_selectedRow < 0 || m_selectedRow >= static_cast<int>(m_rows.size())) {
        return std::nullopt;
    }
    return m_rows[static_cast<std::size_t>(m_selectedRow)];
}

void RecordingFrontEnd::SetInfoText(std::string_view text)
{
    m_info = text;
    m_infoEdited = false;
    ++m_infoSets;
}

void RecordingFrontEnd::AppendInfoText(std::string_view text)
{
    m_info += text;
    m_infoEdited = false;
    ++m_infoAppends;
}

void RecordingFrontEnd::InsertTab(int index, std::string_view text)
{
    // The position is clamped to 0..size, so -1 inserts at the front and any too large index at
    // the end; the first tab inserted becomes current.
    m_tabs.insert(m_tabs.begin() + std::clamp(index, 0, static_cast<int>(m_tabs.size())), std::string(text));
    if (m_currentTab < 0) {
        m_currentTab = 0;
    }
}

void RecordingFrontEnd::SetCurTab(int index)
{
    m_currentTab = index;
}

MessageAnswer RecordingFrontEnd::MessageBox(MessageOwner owner, std::string_view text, std::string_view caption,
                                            MessageIcon icon, MessageButtons buttons)
{
    boxes.push_back(RecordedBox{owner, std::string(text), std::string(caption), icon, buttons});
    // answerBox decides the answer; without it a Yes/No box is answered No and every other box Ok.
    if (answerBox) {
        return answerBox(boxes.back());
    }
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

std::optional<std::string> RecordingFrontEnd::AskFileName(FileDialogMode mode, std::string_view caption,
                                                          std::string_view filter)
{
    fileRequests.push_back(RecordedFileRequest{mode, std::string(caption), std::string(filter)});
    // Without answerFile the request is answered like a cancelled dialog, with nullopt.
    return answerFile ? answerFile(fileRequests.back()) : std::nullopt;
}

void RecordingFrontEnd::DoModalProgress()
{
    // Counts and opens the box, then resets its text to the template control's before anything
    // runs.
    ++m_progressShown;
    m_progressOpen = true;
    // Each showing starts from the template's text.
    m_progressText = res::kProgressDialog.controls.front().text;
    if (!closeProgressAtOnce) {
        if (whileProgressOpen) {
            whileProgressOpen();
        }
        // The box's own loop dispatches what the batch posts until its summary.
        pumpUntil([this] { return IsSummary(m_progressText); });
    }
    // An empty string records a box that closed with no summary showing, such as when pumpUntil
    // gave up at its timeout.
    progressSummaries.push_back(IsSummary(m_progressText) ? m_progressText : std::string());
    m_progressOpen = false;
}

void RecordingFrontEnd::SetProgressText(std::string_view text)
{
    // Text set while no box is open is neither shown nor recorded.
    if (m_progressOpen) {
        m_progressText = text;
        progressTexts.emplace_back(text);
    }
}

void RecordingFrontEnd::RequestRunPosted()
{
    {
        // May be called from any thread; the count is raised under the lock and waiters are woken
        // after it is released.
        std::lock_guard lock(m_postMutex);
        ++m_requests;
    }
    m_postCv.notify_all();
}

bool RecordingFrontEnd::takeRequest()
{
    std::lock_guard lock(m_postMutex);
    if (m_requests == 0) {
        return false;
    }
    --m_requests;
    return true;
}

void RecordingFrontEnd::pump()
{
    // Runs the posted work once per request on the calling thread; requests made while it runs are
    // drained in the same call, and without m_runPosted they are consumed and dropped.
    while (takeRequest()) {
        if (m_runPosted) {
            m_runPosted();
        }
    }
}

bool RecordingFrontEnd::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // Drains, checks done, and otherwise sleeps until a new request or the deadline; done is only
    // ever evaluated on this thread after a drain. At the deadline one last drain decides the
    // result.
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pump();
        if (done()) {
            return true;
        }
        std::unique_lock lock(m_postMutex);
        if (!m_postCv.wait_until(lock, end, [this] { return m_requests > 0; })) {
            lock.unlock();
            pump();
            return done();
        }
    }
}

} // namespace rv::test
