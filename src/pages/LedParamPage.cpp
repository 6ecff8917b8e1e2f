// SPDX-License-Identifier: MIT
#include "pages/LedParamPage.h"

#include "protocol/Gbk.h"
#include "protocol/TextConv.h"
#include "res/Resources.h"

namespace rv {

namespace {
using TextArea = std::array<std::uint8_t, LedRecord::kTextSize + 1>;

// At most 64 bytes of GBK (cut before a character that does not fit whole) and a zero; a text of
// 64 bytes puts its zero into the terminator byte, which never goes on the wire. The bytes after
// the zero keep what they held, the tail of a longer text, and travel back as they are.
void StoreArea(TextArea& area, const std::string& text)
{
    StoreGbkKeepTail(area, text, LedRecord::kTextSize);
}
} // namespace

CLedParamPage::CLedParamPage(Session& session, MainWindowFrontEnd& frontEnd)
    : CParamPage(session, res::kLedPage, MessageOwner::LedPage, frontEnd)
{
    OnClicked(IDC_READ_LED, &CLedParamPage::OnReadLedParams);
    OnClicked(IDC_WRITE_LED, &CLedParamPage::OnWriteLedParams);
}

void CLedParamPage::OnInitDialog()
{
    // The list area below the settings stays empty: a list has no columns until its dialog
    // gives it some, and this one never does.
    FillCombo(IDC_DISPLAY_CHANNELS, LedDisplayChannelItems());
    FillCombo(IDC_COLUMN_COUNT, LedColumnItems());
}

void CLedParamPage::ShowRecord(const LedRecord& record)
{
    const ShowingRecord showing(*this);
    SetDlgItemText(IDC_PANEL_WIDTH, FormatUnsigned(record.panelWidth));
    SetDlgItemText(IDC_PANEL_HEIGHT, FormatUnsigned(record.panelHeight));
    SetDlgItemText(IDC_REFRESH_SECONDS, FormatUnsigned(record.refreshSeconds));
    // A count of 0, or one beyond the list, leaves the combo without a selection.
    SetCurSel(IDC_DISPLAY_CHANNELS, record.displayChannels - 1);
    SetCurSel(IDC_COLUMN_COUNT, record.columnCount - 1);
    // The unit writes 0 or 1; any other byte counts as switched on.
    CheckItem(IDC_HEADER_ENABLED, record.headerEnabled != 0);
    CheckItem(IDC_FOOTER_ENABLED, record.footerEnabled != 0);
    CheckItem(IDC_SHOW_DATA_TABLE, record.showDataTable != 0);
    SetDlgItemText(IDC_HEADER_TEXT, FieldText(record.headerText));
    SetDlgItemText(IDC_FOOTER_TEXT, FieldText(record.footerText));
}

void CLedParamPage::OnReadLedParams()
{
    session().readLed();
}

void CLedParamPage::OnWriteLedParams()
{
    if (!session().mayWriteLed() || !ConfirmWriteToSelected(0, 1)) {
        return;
    }
    StorePage();
    session().writeLed();
    RecordsWrittenToSelected(0, 1);
}

bool CLedParamPage::StorePage()
{
    StoreRecord(session().records().led);
    PageStored();
    return true;
}

void CLedParamPage::StoreRecord(LedRecord& r) const
{
    // Nothing is range-checked: the panel's sizes are the unit's to interpret, a number wraps to
    // its low 16 bits, and a combo without a selection sends 0.
    StoreU16(IDC_PANEL_WIDTH, r.panelWidth);
    StoreU16(IDC_PANEL_HEIGHT, r.panelHeight);
    // The lists count from 1: item k is the value k + 1.
    StoreChanged(IDC_DISPLAY_CHANNELS, [this, &r](const std::string&) {
        r.displayChannels = static_cast<std::uint16_t>(GetCurSel(IDC_DISPLAY_CHANNELS) + 1);
    });
    StoreChanged(IDC_COLUMN_COUNT, [this, &r](const std::string&) {
        r.columnCount = static_cast<std::uint16_t>(GetCurSel(IDC_COLUMN_COUNT) + 1);
    });
    StoreU16(IDC_REFRESH_SECONDS, r.refreshSeconds);
    StoreCheck(IDC_HEADER_ENABLED, r.headerEnabled);
    StoreCheck(IDC_FOOTER_ENABLED, r.footerEnabled);
    StoreCheck(IDC_SHOW_DATA_TABLE, r.showDataTable);
    StoreChanged(IDC_HEADER_TEXT, [&r](const std::string& text) { StoreArea(r.headerText, text); });
    StoreChanged(IDC_FOOTER_TEXT, [&r](const std::string& text) { StoreArea(r.footerText, text); });
}

} // namespace rv
