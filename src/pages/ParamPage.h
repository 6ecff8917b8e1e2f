// SPDX-License-Identifier: MIT
#pragma once

// The common base of the seven tab pages: the page asks its front end for a child dialog of the
// main window's tab control made from its template, speaks to its controls by id, reaches the
// session, and owns the message boxes it raises. No toolkit: the front end draws.

#include "dialogs/FrontEnd.h"
#include "net/Session.h"
#include "protocol/ParamLists.h"
#include "res/DialogTemplate.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rv {

class CParamPage : public DialogHandler
{
public:
    CParamPage(Session& session, const res::DialogTemplate& tpl, MessageOwner owner, MainWindowFrontEnd& frontEnd);
    CParamPage(const CParamPage&) = delete;
    CParamPage& operator=(const CParamPage&) = delete;

    // The page's own initialisation, once its controls exist.
    virtual void OnInitDialog() {}
    // The start-up values the main window gives the page (only some pages have them).
    virtual void SetStartupValues() {}
    // The page's fields into the session's records, as its write button stores them before it
    // sends: a table page stores the record on show. False (after the page's message box) when
    // the page holds a value its write refuses; the records are then as they were.
    virtual bool StorePage() { return true; }

    MessageOwner messageOwner() const { return m_owner; }
    const res::DialogTemplate& dialogTemplate() const { return m_template; }
    // The page's dialog as its front end shows it.
    DialogWindow& window() const { return m_window; }
    // How the page opens the main window's progress box modally once it has armed a batch; the
    // main window sets it. Without one, arming opens nothing.
    void setProgressBox(std::function<void()> doModal) { m_progressBox = std::move(doModal); }

    // The user's actions, from the front end: the page's message map.
    void OnControlEvent(int id, ControlEvent event) override;

    // The text of an edit or of a combo's edit field, as UTF-8.
    std::string GetDlgItemText(int id) const { return m_window.GetDlgItemText(id); }
    // Sets the text of an edit, of an editable combo's edit field, or of a static text.
    void SetDlgItemText(int id, std::string_view text);

    // While one lives, what the page puts on its controls counts as typed by the user, not as the
    // record on show: a configuration file's values go onto the page this way, and its write then
    // converts them as it converts typing.
    class AsTyped
    {
    public:
        explicit AsTyped(CParamPage& page) : m_page(page), m_before(page.m_asTyped) { m_page.m_asTyped = true; }
        ~AsTyped() { m_page.m_asTyped = m_before; }
        AsTyped(const AsTyped&) = delete;
        AsTyped& operator=(const AsTyped&) = delete;

    private:
        CParamPage& m_page;
        bool m_before;
    };

    // A reply of the selected unit has just filled record index of the page: the record now
    // belongs to that unit, until a reply of another one fills it or a write sends it elsewhere.
    void RecordReadFrom(std::size_t index, const MacAddress& unit);
    // The unit whose reply last filled record index; none when no reply has.
    std::optional<MacAddress> RecordUnit(std::size_t index) const;

protected:
    Session& session() const { return m_session; }

    // A text field of a record as the unit reads it: its GBK bytes up to the first zero, never
    // past the field's end, as UTF-8.
    static std::string FieldText(std::span<const std::uint8_t> field);

    // A combo's list, replaced by items, none of them selected.
    void FillCombo(int id, const ItemList& items);
    // A combo's selection: an index the combo does not hold leaves it without one (−1).
    void SetCurSel(int id, int index);
    int GetCurSel(int id) const { return m_window.GetCurSel(id); }
    void EnableItem(int id, bool enable) { m_window.EnableWindow(id, enable); }
    void CheckItem(int id, bool checked);
    bool IsChecked(int id) const { return m_window.IsDlgButtonChecked(id); }
    // A modal message box owned by the page.
    MessageAnswer MessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                             MessageButtons buttons = MessageButtons::Ok);
    // The progress box, modal: returns when the user has closed it (the batch goes on).
    void DoModalProgress();
    // A button's click (a check box's tick or untick, by the user) runs a handler of the page.
    template <typename Page>
    void OnClicked(int id, void (Page::*handler)())
    {
        m_messageMap[{id, ControlEvent::Clicked}] = [page = static_cast<Page*>(this), handler] { (page->*handler)(); };
    }
    // Runs a handler of the page after every change of a combo's selection or a check box's tick,
    // whoever makes it: the user, or the page itself.
    template <typename Page>
    void OnValueChange(int id, void (Page::*handler)())
    {
        Watch& watch = m_watches[id];
        watch.value = ValueOf(id);
        watch.handlers.push_back([page = static_cast<Page*>(this), handler] { (page->*handler)(); });
    }
    // Connects a chooser's selection change, as the user makes it, to a handler of the page;
    // selections the page makes itself notify nothing. A chooser is a drop-down combo whose items
    // name the records of a table in order ("通道1" is record 0), one record on show at a time:
    // the one the page last selected, or the user last chose.
    template <typename Page>
    void OnSelchange(int id, void (Page::*handler)())
    {
        m_choosers[id] =
            Chooser{GetDlgItemText(id), -1, [page = static_cast<Page*>(this), handler] { (page->*handler)(); }};
    }
    // While the handler runs: the record the page's fields go back into. That is the record on
    // show, when the text the chooser's field showed before the change is its exact name; typed
    // text naming another record, or none, gives none: the fields hold the values of the record
    // on show, and storing them elsewhere would overwrite that record.
    std::optional<std::size_t> SelchangeRecordToStore(int id) const;

    // ---- Storing only what the user changed ----
    // A record is put on show inside a ShowingRecord: the state each control is then left in is
    // remembered as the record's. Storing the page converts only the controls whose state differs
    // from it; a control the user did not touch keeps its record's bytes exactly. The shown form
    // of a value does not always give its bytes back ("%.1f" of 1.25, a text that is no valid GBK,
    // a code the list lacks, a check byte of 2), and browsing must never change what the unit
    // gets.
    class ShowingRecord
    {
    public:
        explicit ShowingRecord(CParamPage& page);
        ~ShowingRecord();
        ShowingRecord(const ShowingRecord&) = delete;
        ShowingRecord& operator=(const ShowingRecord&) = delete;

    private:
        CParamPage& m_page;
        bool m_before;
    };
    // True when the control's state is not the one the page left it in when it last showed a
    // record (or no record has been shown yet): its value is then the user's, and is converted.
    bool Changed(int id) const;
    // The page has just been stored into the record on show: the record now holds what every
    // control shows, so their states count as the record's from here on.
    void PageStored();
    // The conversions of the pages, each applied only to a changed control.
    void StoreU8(int id, std::uint8_t& field) const;
    void StoreU16(int id, std::uint16_t& field) const;
    void StoreFloat(int id, float& field) const;
    // The selection as one byte: no selection (−1) travels as 0xFF.
    void StoreSelection(int id, std::uint8_t& field) const;
    void StoreSelection(int id, int& field) const;
    // A tick as 1, none as 0.
    void StoreCheck(int id, std::uint8_t& field) const;
    // Any other conversion: store gets the control's text, and runs only for a changed control.
    template <typename Store>
    void StoreChanged(int id, Store&& store) const
    {
        if (Changed(id)) {
            store(GetDlgItemText(id));
        }
    }

    // ---- Writing records that another unit's reply filled ----
    // Before a write of records [first, first + count): when a reply of a unit other than the
    // selected one filled one of them, asks whether to write them to the selected unit anyway
    // (No is the default). True when the write may go on.
    bool ConfirmWriteToSelected(std::size_t first, std::size_t count);
    // The records have gone to the selected unit: they count as its own from now on.
    void RecordsWrittenToSelected(std::size_t first, std::size_t count);
    // A table page's write button: the read-flag gate, the question when another unit's replies
    // filled the table (once for the whole batch), the record on show stored, the batch armed
    // with the table and the MAC as they are now, and the progress box. While a batch of the kind
    // runs, the store is all a click does: that batch already took its copy.
    void WriteTable(BatchKind kind, std::size_t records);

private:
    // The chooser's field as it is now counts as settled; a selection in it puts that record on
    // show, and so does no selection when the page made it (SetCurSel).
    void SettleText(int id, bool pageSelection = false);
    // A combo's selection or a check box's tick, as an OnValueChange handler watches it.
    int ValueOf(int id) const;
    // Runs the handlers of a watched control whose value is no longer the one they last saw.
    void CheckWatch(int id);
    res::Kind KindOf(int id) const;

    Session& m_session;
    const res::DialogTemplate& m_template;
    MessageOwner m_owner;
    MainWindowFrontEnd& m_frontEnd;
    DialogWindow& m_window;
    std::function<void()> m_progressBox;
    std::map<std::pair<int, ControlEvent>, std::function<void()>> m_messageMap;
    // Per chooser: the text its field showed when the page last set it or the user last edited
    // it, the position of the record on show (−1: none yet), and the page's handler.
    struct Chooser
    {
        std::string settledText;
        int shown = -1;
        std::function<void()> handler;
    };
    std::map<int, Chooser> m_choosers;
    struct Watch
    {
        int value = 0;
        std::vector<std::function<void()>> handlers;
    };
    std::map<int, Watch> m_watches;

    // What a control shows, as far as storing it can tell a change.
    struct ControlState
    {
        std::string text;
        int index = -1;
        bool checked = false;
        bool operator==(const ControlState&) const = default;
    };
    ControlState StateOf(int id) const;
    // A control the page has just set: inside a ShowingRecord its state is the record's.
    void NoteShown(int id);
    bool m_showing = false;
    bool m_asTyped = false;
    std::map<int, ControlState> m_shown;
    // Per record of the page, the unit whose reply filled it last.
    std::vector<std::optional<MacAddress>> m_recordUnits;
};

} // namespace rv
