// SPDX-License-Identifier: MIT
#include "pages/ParamPage.h"

#include "pages/MessageBoxSeam.h"
#include "protocol/Gbk.h"
#include "protocol/TextConv.h"

#include <QLabel>

namespace rv {

CParamPage::CParamPage(Session& session, const res::DialogTemplate& tpl, MessageOwner owner, QWidget* parent)
    : QWidget(parent), m_session(session), m_owner(owner)
{
    m_controls = res::BuildDialog(*this, tpl);
}

QString CParamPage::FieldText(std::span<const std::uint8_t> field)
{
    return QString::fromStdString(GbkFieldToUtf8(ByteView(field.data(), field.size())));
}

std::string CParamPage::GetDlgItemText(int id) const
{
    QWidget* w = control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        return e->text().toStdString();
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        return c->currentText().toStdString();
    }
    return {};
}

void CParamPage::SetDlgItemText(int id, const QString& text)
{
    QWidget* w = control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w); c != nullptr && c->isEditable()) {
        c->setEditText(text);
        SettleText(id);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    }
    NoteShown(id);
}

void CParamPage::FillCombo(int id, const ItemList& items)
{
    QComboBox* c = combo(id);
    c->clear();
    for (const std::string& item : items) {
        c->addItem(QString::fromStdString(item));
    }
    SetCurSel(id, -1);
}

void CParamPage::SetCurSel(int id, int index)
{
    QComboBox* c = combo(id);
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    SettleText(id, true);
    NoteShown(id);
}

int CParamPage::GetCurSel(int id) const
{
    return combo(id)->currentIndex();
}

void CParamPage::TypingClearsSelection(int id)
{
    QComboBox* c = combo(id);
    c->setInsertPolicy(QComboBox::NoInsert);
    connect(c->lineEdit(), &QLineEdit::textEdited, c, [c](const QString& text) {
        if (c->currentIndex() < 0) {
            return;
        }
        // Leaving the selection clears the edit field; the typed text and the cursor come back.
        const int cursor = c->lineEdit()->cursorPosition();
        c->setCurrentIndex(-1);
        c->lineEdit()->setText(text);
        c->lineEdit()->setCursorPosition(cursor);
    });
}

void CParamPage::ConnectSelchange(int id, std::function<void()> handler)
{
    QComboBox* c = combo(id);
    // A selection from the list, by mouse or by keys, puts the new item's name into the field
    // before Qt reports it; the old text is kept here instead. Every other change of the field is
    // the user's editing (there is no completer to fill it in) or a setting by the page.
    c->setCompleter(nullptr);
    m_choosers[id].settledText = c->currentText();
    if (QLineEdit* field = c->lineEdit()) {
        connect(field, &QLineEdit::textEdited, this,
                [this, id](const QString& text) { m_choosers[id].settledText = text; });
    }
    connect(c, &QComboBox::activated, this, [this, id, handler = std::move(handler)] {
        handler();
        SettleText(id);
    });
}

std::optional<std::size_t> CParamPage::SelchangeRecordToStore(int id) const
{
    const auto chooser = m_choosers.find(id);
    if (chooser == m_choosers.end()) {
        return std::nullopt;
    }
    const Chooser& c = chooser->second;
    if (c.shown < 0 || c.shown >= combo(id)->count() || c.settledText != combo(id)->itemText(c.shown)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(c.shown);
}

void CParamPage::SettleText(int id, bool pageSelection)
{
    if (auto chooser = m_choosers.find(id); chooser != m_choosers.end()) {
        QComboBox* c = combo(id);
        chooser->second.settledText = c->currentText();
        if (c->currentIndex() >= 0 || pageSelection) {
            chooser->second.shown = c->currentIndex();
        }
    }
}

void CParamPage::EnableItem(int id, bool enable)
{
    control(id)->setEnabled(enable);
}

void CParamPage::CheckItem(int id, bool checked)
{
    checkBox(id)->setChecked(checked);
    NoteShown(id);
}

bool CParamPage::IsChecked(int id) const
{
    return checkBox(id)->isChecked();
}

// ---- Storing only what the user changed ----

CParamPage::ShowingRecord::ShowingRecord(CParamPage& page) : m_page(page), m_before(page.m_showing)
{
    // A record shown as typed (a file's values) leaves the record's states as they were.
    if (!m_before && !m_page.m_asTyped) {
        m_page.m_shown.clear();
    }
    m_page.m_showing = true;
}

CParamPage::ShowingRecord::~ShowingRecord()
{
    m_page.m_showing = m_before;
}

CParamPage::ControlState CParamPage::StateOf(int id) const
{
    ControlState state;
    QWidget* w = control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        state.text = e->text();
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        state.index = c->currentIndex();
        state.text = c->currentText();
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
        state.checked = b->isChecked();
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        state.text = l->text();
    }
    return state;
}

void CParamPage::NoteShown(int id)
{
    if (m_showing && !m_asTyped) {
        m_shown[id] = StateOf(id);
    }
}

void CParamPage::PageStored()
{
    for (auto& [id, state] : m_shown) {
        state = StateOf(id);
    }
}

bool CParamPage::Changed(int id) const
{
    const auto shown = m_shown.find(id);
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
    if (m_recordUnits.size() <= index) {
        m_recordUnits.resize(index + 1);
    }
    m_recordUnits[index] = unit;
}

std::optional<MacAddress> CParamPage::RecordUnit(std::size_t index) const
{
    return index < m_recordUnits.size() ? m_recordUnits[index] : std::nullopt;
}

bool CParamPage::ConfirmWriteToSelected(std::size_t first, std::size_t count)
{
    const MacAddress& selected = session().selectedMac();
    for (std::size_t i = first; i < first + count; ++i) {
        const std::optional<MacAddress> unit = RecordUnit(i);
        if (!unit || *unit == selected) {
            continue;
        }
        // Copying one unit's settings to another may well be meant; it must never happen unnoticed.
        const std::string text = "本页参数读自设备 " + FormatMacDashed(*unit) + "，当前选中的设备是 " +
                                 FormatMacDashed(selected) + "。\r\n确定要写入当前选中的设备吗？";
        return MessageBoxSeam::ask(this, QString::fromStdString(text), QStringLiteral("提示"), MessageIcon::Question) ==
               MessageAnswer::Yes;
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
    StorePage();
    if (!session().armBatch(kind)) {
        return;
    }
    RecordsWrittenToSelected(0, records);
    DoModalProgress();
}

void CParamPage::DoModalProgress()
{
    if (m_progressBox) {
        m_progressBox();
    }
}

} // namespace rv
