// SPDX-License-Identifier: MIT
#include "pages/ParamPage.h"

#include "protocol/Gbk.h"
#include "protocol/TextConv.h"

namespace rv {

// The front end makes the page's dialog during construction, so window() is usable from the first
// handler on; m_window is declared after m_frontEnd, which this initialiser needs.
CParamPage::CParamPage(Session& session, const res::DialogTemplate& tpl, MessageOwner owner,
                       MainWindowFrontEnd& frontEnd)
    : m_session(session), m_template(tpl), m_owner(owner), m_frontEnd(frontEnd),
      m_window(frontEnd.CreatePage(tpl, *this))
{}

std::string CParamPage::FieldText(std::span<const std::uint8_t> field)
{
    return GbkFieldToUtf8(ByteView(field.data(), field.size()));
}

// A linear search over the template's controls. An id the template lacks counts as a label, so
// setting its text settles no chooser and its state is its text alone.
res::Kind CParamPage::KindOf(int id) const
{
    for (const res::Control& c : m_template.controls) {
        if (c.id == id) {
            return c.kind;
        }
    }
    return res::Kind::Label;
}

// Chooser bookkeeping comes first, then the page's own handler, then the watches, so a handler
// sees the chooser's record already stored and shown. Each handler is copied before it runs, so it
// may change the maps without destroying the function in use.
void CParamPage::OnControlEvent(int id, ControlEvent event)
{
    if (auto chooser = m_choosers.find(id); chooser != m_choosers.end()) {
        if (event == ControlEvent::EditChange) {
            // Typed text becomes the settled text; the next selection change compares it with the
            // name of the record on show.
            chooser->second.settledText = GetDlgItemText(id);
        } else if (event == ControlEvent::SelChange) {
            // The field already shows the chosen item's name; the text it showed before is the
            // settled one, which tells which record the page's fields belong to.
            const std::function<void()> handler = chooser->second.handler;
            handler();
            // Only after the handler has stored the old record and shown the new one does the new
            // selection count as settled and on show.
            SettleText(id);
        }
    }
    if (const auto entry = m_messageMap.find({id, event}); entry != m_messageMap.end()) {
        const std::function<void()> handler = entry->second;
        handler();
    }
    // Runs for every event, so a user's tick or selection reaches OnValueChange handlers as a
    // change made by the page would.
    CheckWatch(id);
}

void CParamPage::SetDlgItemText(int id, std::string_view text)
{
    m_window.SetDlgItemText(id, text);
    // Text the page puts into a drop-down combo's field counts as settled, like text the user
    // typed.
    if (KindOf(id) == res::Kind::DropCombo) {
        SettleText(id);
    }
    NoteShown(id);
}

void CParamPage::FillCombo(int id, const ItemList& items)
{
    m_window.ResetContent(id);
    for (const std::string& item : items) {
        m_window.AddString(id, item);
    }
    // Also settles a chooser with no record on show.
    SetCurSel(id, -1);
}

void CParamPage::SetCurSel(int id, int index)
{
    // For example, with 32 items, index 32 or −1 both give no selection, as a LED count of 0
    // (index −1) does.
    m_window.SetCurSel(id, index >= 0 && index < m_window.GetCount(id) ? index : -1);
    // pageSelection is true here: a page-made empty selection clears the record on show, whereas a
    // user's edit that leaves none keeps it.
    SettleText(id, true);
    NoteShown(id);
    CheckWatch(id);
}

std::optional<std::size_t> CParamPage::SelchangeRecordToStore(int id) const
{
    const auto chooser = m_choosers.find(id);
    if (chooser == m_choosers.end()) {
        return std::nullopt;
    }
    const Chooser& c = chooser->second;
    // For example, with shown 2 and a settled text equal to item 2's name, the result is 2. If
    // "槽位5" was typed over it first, the result is none.
    if (c.shown < 0 || c.shown >= m_window.GetCount(id) || c.settledText != m_window.GetLBText(id, c.shown)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(c.shown);
}

void CParamPage::SettleText(int id, bool pageSelection)
{
    if (auto chooser = m_choosers.find(id); chooser != m_choosers.end()) {
        chooser->second.settledText = GetDlgItemText(id);
        const int selected = GetCurSel(id);
        if (selected >= 0 || pageSelection) {
            chooser->second.shown = selected;
        }
    }
}

int CParamPage::ValueOf(int id) const
{
    // A check box gives 1 or 0; other kinds give the selection, −1 for none.
    return KindOf(id) == res::Kind::CheckBox ? (IsChecked(id) ? 1 : 0) : GetCurSel(id);
}

void CParamPage::CheckWatch(int id)
{
    const auto watch = m_watches.find(id);
    if (watch == m_watches.end()) {
        return;
    }
    const int value = ValueOf(id);
    // Setting the same value again notifies nothing; the handlers run once per actual change.
    if (value == watch->second.value) {
        return;
    }
    watch->second.value = value;
    const std::vector<std::function<void()>> handlers = watch->second.handlers;
    for (const std::function<void()>& handler : handlers) {
        handler();
    }
}

MessageAnswer CParamPage::MessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                                     MessageButtons buttons)
{
    return m_frontEnd.MessageBox(m_owner, text, caption, icon, buttons);
}

void CParamPage::CheckItem(int id, bool checked)
{
    m_window.CheckDlgButton(id, checked);
    NoteShown(id);
    CheckWatch(id);
}

// ---- Storing only what the user changed ----

CParamPage::ShowingRecord::ShowingRecord(CParamPage& page) : m_page(page), m_before(page.m_showing)
{
    // A record shown as typed (a file's values) leaves the record's states as they were.
    if (!m_before && !m_page.m_asTyped) {
        // Only the outermost guard clears the states, dropping the previous record's; a nested one
        // adds to them.
        m_page.m_shown.clear();
    }
    m_page.m_showing = true;
}

CParamPage::ShowingRecord::~ShowingRecord()
{
    // Restores the enclosing guard's flag, so nested guards unwind in order.
    m_page.m_showing = m_before;
}

CParamPage::ControlState CParamPage::StateOf(int id) const
{
    ControlState state;
    // Combos compare index and text both, so text typed over an unchanged selection counts as a
    // change.
    switch (KindOf(id)) {
    case res::Kind::CheckBox:
        state.checked = IsChecked(id);
        break;
    case res::Kind::DropList:
    case res::Kind::DropCombo:
        state.index = GetCurSel(id);
        state.text = GetDlgItemText(id);
        break;
    default:
        state.text = GetDlgItemText(id);
        break;
    }
    return state;
}

void CParamPage::NoteShown(int id)
{
    // Under AsTyped nothing is noted, so file values are compared against the record's states and
    // convert as typing does.
    if (m_showing && !m_asTyped) {
        m_shown[id] = StateOf(id);
    }
}

void CParamPage::PageStored()
{
    // Only controls noted at some point are refreshed; others stay absent and keep counting as
    // changed.
    for (auto& [id, state] : m_shown) {
        state = StateOf(id);
    }
}

bool CParamPage::Changed(int id) const
{
    const auto shown = m_shown.find(id);
    // An absent id counts as changed, so before any record is shown every control converts.
    return shown == m_shown.end() || StateOf(id) != shown->second;
}

void CParamPage::StoreU8(int id, std::uint8_t& field) const
{
    StoreChanged(id, [&field](const std::string& text) { field = ParseLenientU8(text); });
}

void CParamPage::StoreU16(int id, std::uint16_t& field) const
{
    StoreChanged(id, [&field](const std::string& text) { field = ParseLenientU16(text); });
}

void CParamPage::StoreFloat(int id, float& field) const
{
    StoreChanged(id, [&field](const std::string& text) { field = ParseLenientFloat(text); });
}

void CParamPage::StoreSelection(int id, std::uint8_t& field) const
{
    if (Changed(id)) {
        // For example, −1 & 0xFF gives 0xFF.
        field = static_cast<std::uint8_t>(GetCurSel(id) & 0xFF);
    }
}

void CParamPage::StoreSelection(int id, int& field) const
{
    if (Changed(id)) {
        field = GetCurSel(id);
    }
}

void CParamPage::StoreCheck(int id, std::uint8_t& field) const
{
    if (Changed(id)) {
        field = IsChecked(id) ? 1 : 0;
    }
}

// ---- Which unit the records came from ----

void CParamPage::RecordReadFrom(std::size_t index, const MacAddress& unit)
{
    // Grows on demand; the slots in between hold no unit.
    if (m_recordUnits.size() <= index) {
        m_recordUnits.resize(index + 1);
    }
    m_recordUnits[index] = unit;
}

std::optional<MacAddress> CParamPage::RecordUnit(std::size_t index) const
{
    // An index never filled gives none, which ConfirmWriteToSelected passes without asking.
    return index < m_recordUnits.size() ? m_recordUnits[index] : std::nullopt;
}

bool CParamPage::ConfirmWriteToSelected(std::size_t first, std::size_t count)
{
    const MacAddress& selected = session().selectedMac();
    for (std::size_t i = first; i < first + count; ++i) {
        const std::optional<MacAddress> unit = RecordUnit(i);
        // Records no reply filled, and the selected unit's own, need no question.
        if (!unit || *unit == selected) {
            continue;
        }
        // Copying one unit's settings to another may well be meant; it must never happen unnoticed.
        const std::string text = "本页参数读自设备 " + FormatMacDashed(*unit) + "，当前选中的设备是 " +
                                 FormatMacDashed(selected) + "。\r\n确定要写入当前选中的设备吗？";
        // The first foreign record decides the whole range with one question; later ones are not
        // looked at.
        return MessageBox(text, "提示", MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes;
    }
    return true;
}

void CParamPage::RecordsWrittenToSelected(std::size_t first, std::size_t count)
{
    for (std::size_t i = first; i < first + count; ++i) {
        RecordReadFrom(i, session().selectedMac());
    }
}

void CParamPage::WriteTable(BatchKind kind, std::size_t records)
{
    if (!session().mayWriteBatch(kind) || !ConfirmWriteToSelected(0, records)) {
        return;
    }
    // The store happens even when arming then fails because a batch of the kind runs; records
    // count as the selected unit's only once arming succeeds.
    StorePage();
    if (!session().armBatch(kind)) {
        return;
    }
    RecordsWrittenToSelected(0, records);
    DoModalProgress();
}

void CParamPage::DoModalProgress()
{
    // With no progress box set, arming opens nothing.
    if (m_progressBox) {
        m_progressBox();
    }
}

} // namespace rv
