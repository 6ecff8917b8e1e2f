// SPDX-License-Identifier: MIT
#include "pages/LedParamPage.h"

#include "protocol/Gbk.h"
#include "protocol/TextConv.h"
#include "res/Resources.h"

#include <QTreeWidget>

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

CLedParamPage::CLedParamPage(Session& session, QWidget* parent)
    : CParamPage(session, res::kLedPage, MessageOwner::LedPage, parent)
{
    OnClicked(IDC_READ_LED, &CLedParamPage::OnReadLedParams);
    OnClicked(IDC_WRITE_LED, &CLedParamPage::OnWriteLedParams);
}

void CLedParamPage::OnInitDialog()
{
    // The list area below the settings is empty: no columns, no rows, no behaviour.
    if (auto* list = qobject_cast<QTreeWidget*>(control(IDC_EMPTY_LIST))) {
        list->setColumnCount(0);
    }
    FillCombo(IDC_DISPLAY_CHANNELS, LedDisplayChannelItems());
    FillCombo(IDC_COLUMN_COUNT, LedColumnItems());
}

void CLedParamPage::ShowRecord(const LedRecord& record)
{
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
    if (!session().mayWriteLed()) {
        return;
    }
    StorePage();
    session().writeLed();
}

bool CLedParamPage::StorePage()
{
    StoreRecord(session().records().led);
    return true;
}

void CLedParamPage::StoreRecord(LedRecord& r) const
{
    // Nothing is range-checked: the panel's sizes are the unit's to interpret, a number wraps to
    // its low 16 bits, and a combo without a selection sends 0.
    r.panelWidth = ParseLenientU16(GetDlgItemText(IDC_PANEL_WIDTH));
    r.panelHeight = ParseLenientU16(GetDlgItemText(IDC_PANEL_HEIGHT));
    r.displayChannels = static_cast<std::uint16_t>(GetCurSel(IDC_DISPLAY_CHANNELS) + 1);
    r.columnCount = static_cast<std::uint16_t>(GetCurSel(IDC_COLUMN_COUNT) + 1);
    r.refreshSeconds = ParseLenientU16(GetDlgItemText(IDC_REFRESH_SECONDS));
    r.headerEnabled = IsChecked(IDC_HEADER_ENABLED) ? 1 : 0;
    r.footerEnabled = IsChecked(IDC_FOOTER_ENABLED) ? 1 : 0;
    r.showDataTable = IsChecked(IDC_SHOW_DATA_TABLE) ? 1 : 0;
    StoreArea(r.headerText, GetDlgItemText(IDC_HEADER_TEXT));
    StoreArea(r.footerText, GetDlgItemText(IDC_FOOTER_TEXT));
}

} // namespace rv
