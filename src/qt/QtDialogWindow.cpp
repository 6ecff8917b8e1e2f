// SPDX-License-Identifier: MIT
#include "qt/QtDialogWindow.h"

#include <QLabel>
#include <QTreeWidget>

namespace rv {

namespace {
// The view's length is passed explicitly, so the text need not end in a null and embedded nulls
// are kept.
QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

// The text is read according to the widget type, tried in this order. A combo gives its current
// text whether or not it is editable; any other widget, or none, gives an empty string.
template <typename Base>
std::string QtDialogControls<Base>::GetDlgItemText(int id) const
{
    QWidget* w = control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        return e->text().toStdString();
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        return c->currentText().toStdString();
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
        return l->text().toStdString();
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        return b->text().toStdString();
    }
    return {};
}

// Only an editable combo's field is set. A combo that cannot be edited, like any widget outside
// these four kinds, keeps its text.
template <typename Base>
void QtDialogControls<Base>::SetDlgItemText(int id, std::string_view text)
{
    QWidget* w = control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(FromUtf8(text));
    } else if (auto* c = qobject_cast<QComboBox*>(w); c != nullptr && c->isEditable()) {
        c->setEditText(FromUtf8(text));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(FromUtf8(text));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(FromUtf8(text));
    }
}

template <typename Base>
void QtDialogControls<Base>::ResetContent(int id)
{
    combo(id)->clear();
}

template <typename Base>
void QtDialogControls<Base>::AddString(int id, std::string_view item)
{
    combo(id)->addItem(FromUtf8(item));
}

// Counts and indexes are those of the combo's items. GetCurSel gives -1 when nothing is selected.
template <typename Base>
int QtDialogControls<Base>::GetCount(int id) const
{
    return combo(id)->count();
}

template <typename Base>
std::string QtDialogControls<Base>::GetLBText(int id, int index) const
{
    return combo(id)->itemText(index).toStdString();
}

template <typename Base>
int QtDialogControls<Base>::GetCurSel(int id) const
{
    return combo(id)->currentIndex();
}

template <typename Base>
void QtDialogControls<Base>::SetCurSel(int id, int index)
{
    QComboBox* c = combo(id);
    // An index out of range clears the selection instead of being passed on: with 3 items, both
    // SetCurSel(3) and SetCurSel(-5) give -1.
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

template <typename Base>
bool QtDialogControls<Base>::IsDlgButtonChecked(int id) const
{
    return checkBox(id)->isChecked();
}

template <typename Base>
void QtDialogControls<Base>::CheckDlgButton(int id, bool checked)
{
    checkBox(id)->setChecked(checked);
}

// Enabling works on any kind of control, not only on buttons or combos.
template <typename Base>
void QtDialogControls<Base>::EnableWindow(int id, bool enable)
{
    control(id)->setEnabled(enable);
}

template <typename Base>
bool QtDialogControls<Base>::IsWindowEnabled(int id) const
{
    return control(id)->isEnabled();
}

// These are explicit instantiations for the two bases. The header declares them extern, so other
// files do not instantiate the members again.
template class QtDialogControls<DialogWindow>;
template class QtDialogControls<MainWindowFrontEnd>;

namespace {

// Typing into the field leaves the combo without a selection; the typed text and the cursor stay.
// Nothing typed becomes an item, and nothing completes the text to an item it does not select.
void BehaveAsDropDownCombo(QComboBox& combo)
{
    // With NoInsert, Enter does not turn the typed text into an item. Without a completer, nothing
    // fills in an item's text while the user types.
    combo.setInsertPolicy(QComboBox::NoInsert);
    combo.setCompleter(nullptr);
    // textEdited comes only from typing, not from setText, so the setText below does not call this
    // lambda again.
    QObject::connect(combo.lineEdit(), &QLineEdit::textEdited, &combo, [c = &combo](const QString& text) {
        // A combo already without a selection keeps the typed text as it stands.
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

} // namespace

// Each template control with an id is wired by its kind. The connections end when context is
// destroyed. Every slot holds the handler's address, so the handler has to outlive context.
void ConnectControlEvents(const res::DialogTemplate& tpl, const res::ControlMap& controls, QObject& context,
                          DialogHandler& handler)
{
    for (const res::Control& c : tpl.controls) {
        // A control without an id cannot be named to the handler, so it reports nothing.
        if (c.id == res::kNoId) {
            continue;
        }
        const int id = c.id;
        DialogHandler* h = &handler;
        // report(event) makes a slot that passes this control's id and the event to the handler,
        // ignoring the signal's own arguments.
        const auto report = [h, id](ControlEvent event) { return [h, id, event] { h->OnControlEvent(id, event); }; };
        QWidget* w = controls.control(id);
        switch (c.kind) {
        case res::Kind::PushButton:
        case res::Kind::CheckBox:
            QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, &context,
                             report(ControlEvent::Clicked));
            break;
        case res::Kind::DropCombo: {
            auto* combo = static_cast<QComboBox*>(w);
            // The drop-down behaviour is connected first, and Qt runs slots in connection order.
            // So by the time the handler hears EditChange, the combo is already without a
            // selection.
            BehaveAsDropDownCombo(*combo);
            QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, &context, report(ControlEvent::EditChange));
            // activated fires only on the user's choice, not on setCurrentIndex, so the logic's
            // own SetCurSel reports nothing.
            QObject::connect(combo, &QComboBox::activated, &context, report(ControlEvent::SelChange));
            break;
        }
        case res::Kind::DropList:
            QObject::connect(static_cast<QComboBox*>(w), &QComboBox::activated, &context,
                             report(ControlEvent::SelChange));
            break;
        case res::Kind::Edit:
            // Only a single-line edit reports changes. A multi-line edit of this kind stays
            // silent.
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                QObject::connect(e, &QLineEdit::textEdited, &context, report(ControlEvent::EditChange));
            }
            break;
        case res::Kind::ListView:
            QObject::connect(static_cast<QTreeWidget*>(w), &QTreeWidget::itemDoubleClicked, &context,
                             report(ControlEvent::DblClk));
            break;
        case res::Kind::TabControl:
            // Unlike the activated signals, currentChanged also fires when the logic calls
            // SetCurTab, and when the first tab is inserted.
            QObject::connect(static_cast<res::TabControl*>(w)->tabBar(), &QTabBar::currentChanged, &context,
                             report(ControlEvent::SelChange));
            break;
        case res::Kind::GroupBox:
        case res::Kind::Label:
        case res::Kind::Icon:
            break;
        }
    }
}

QtDialogPage::QtDialogPage(const res::DialogTemplate& tpl, DialogHandler& handler, QWidget* parent)
    : QWidget(parent), m_template(tpl)
{
    // The controls are built before ConnectControlEvents looks them up by id.
    m_controls = res::BuildDialog(*this, tpl);
    ConnectControlEvents(tpl, m_controls, *this, handler);
    // The page starts hidden and appears only through ShowWindow(true).
    setVisible(false);
}

} // namespace rv
