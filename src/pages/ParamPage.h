// SPDX-License-Identifier: MIT
#pragma once

// The common base of the seven tab pages: the page is built from its dialog template, finds its
// controls by id, reaches the session, and owns the message boxes it raises.

#include "net/Session.h"
#include "protocol/ParamLists.h"
#include "qt/DialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>

namespace rv {

class CParamPage : public QWidget
{
    Q_OBJECT
public:
    CParamPage(Session& session, const res::DialogTemplate& tpl, MessageOwner owner, QWidget* parent);

    // The page's own initialisation, once its controls exist.
    virtual void OnInitDialog() {}
    // The start-up values the main window gives the page (only some pages have them).
    virtual void SetStartupValues() {}
    // The page's fields into the session's records, as its write button stores them before it
    // sends: a table page stores the record on show. False (after the page's message box) when
    // the page holds a value its write refuses; the records are then as they were.
    virtual bool StorePage() { return true; }

    MessageOwner messageOwner() const { return m_owner; }
    // How the page opens the main window's progress box modally once it has armed a batch; the
    // main window sets it. Without one, arming opens nothing.
    void setProgressBox(std::function<void()> doModal) { m_progressBox = std::move(doModal); }
    QWidget* control(int id) const { return m_controls.control(id); }
    QLineEdit* edit(int id) const { return m_controls.get<QLineEdit>(id); }
    QComboBox* combo(int id) const { return m_controls.get<QComboBox>(id); }
    QCheckBox* checkBox(int id) const { return m_controls.get<QCheckBox>(id); }
    QPushButton* button(int id) const { return m_controls.get<QPushButton>(id); }

protected:
    Session& session() const { return m_session; }

    // A text field of a record as the unit reads it: its GBK bytes up to the first zero, never
    // past the field's end.
    static QString FieldText(std::span<const std::uint8_t> field);

    // The text of an edit or of a combo's edit field, as UTF-8.
    std::string GetDlgItemText(int id) const;
    // Sets the text of an edit, of an editable combo's edit field, or of a static text.
    void SetDlgItemText(int id, const QString& text);
    void SetDlgItemText(int id, const std::string& text) { SetDlgItemText(id, QString::fromStdString(text)); }
    // A combo's list, replaced by items, none of them selected.
    void FillCombo(int id, const ItemList& items);
    // A combo's selection: an index the combo does not hold leaves it without one (−1).
    void SetCurSel(int id, int index);
    int GetCurSel(int id) const;
    // A drop-down combo whose text can be typed: typing leaves it without a selection (stored as
    // 0xFF), and nothing typed becomes an item of its list.
    void TypingClearsSelection(int id);
    void EnableItem(int id, bool enable);
    void CheckItem(int id, bool checked);
    bool IsChecked(int id) const;
    // The progress box, modal: returns when the user has closed it (the batch goes on).
    void DoModalProgress();
    // Connects a button's click to a handler of the page.
    template <typename Page>
    void OnClicked(int id, void (Page::*handler)())
    {
        connect(button(id), &QPushButton::clicked, static_cast<Page*>(this), handler);
    }
    // Connects a chooser's selection change, as the user makes it, to a handler of the page;
    // selections the page makes itself notify nothing. A chooser is a drop-down combo whose items
    // name the records of a table in order ("通道1" is record 0), one record on show at a time:
    // the one the page last selected, or the user last chose.
    template <typename Page>
    void OnSelchange(int id, void (Page::*handler)())
    {
        ConnectSelchange(id, [page = static_cast<Page*>(this), handler] { (page->*handler)(); });
    }
    // While the handler runs: the record the page's fields go back into. That is the record on
    // show, when the text the chooser's field showed before the change is its exact name; typed
    // text naming another record, or none, gives none: the fields hold the values of the record
    // on show, and storing them elsewhere would overwrite that record.
    std::optional<std::size_t> SelchangeRecordToStore(int id) const;

private:
    void ConnectSelchange(int id, std::function<void()> handler);
    // The chooser's field as it is now counts as settled; a selection in it puts that record on
    // show, and so does no selection when the page made it (SetCurSel).
    void SettleText(int id, bool pageSelection = false);

    Session& m_session;
    MessageOwner m_owner;
    res::ControlMap m_controls;
    std::function<void()> m_progressBox;
    // Per chooser: the text its field showed when the page last set it or the user last edited
    // it, and the position of the record on show (−1: none yet).
    struct Chooser
    {
        QString settledText;
        int shown = -1;
    };
    std::map<int, Chooser> m_choosers;
};

} // namespace rv
