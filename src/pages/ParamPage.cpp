// SPDX-License-Identifier: MIT
#include "pages/ParamPage.h"

#include "protocol/Gbk.h"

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
}

bool CParamPage::IsChecked(int id) const
{
    return checkBox(id)->isChecked();
}

void CParamPage::DoModalProgress()
{
    if (m_progressBox) {
        m_progressBox();
    }
}

} // namespace rv
