// SPDX-License-Identifier: MIT
#include "pages/RelayParamPage.h"

#include "protocol/TextConv.h"
#include "res/Resources.h"

#include <optional>

namespace rv {

CRelayParamPage::CRelayParamPage(Session& session, MainWindowFrontEnd& frontEnd)
    : CParamPage(session, res::kRelayPage, MessageOwner::RelayPage, frontEnd)
{
    OnClicked(IDC_READ_RELAYS, &CRelayParamPage::OnReadRelayParams);
    OnClicked(IDC_WRITE_RELAYS, &CRelayParamPage::OnWriteRelayParams);
    // Typing over the name leaves no relay selected; a write then stores the page nowhere.
    // Only the user's choices count as a selection change: a read reply selects its relay
    // without one.
    OnSelchange(IDC_RELAY, &CRelayParamPage::OnSelchangeRelay);
}

void CRelayParamPage::OnInitDialog()
{
    FillCombo(IDC_RELAY, RelayNameItems());
    // The working modes in the order of their codes.
    FillCombo(IDC_MODE, RelayModeItems());
}

void CRelayParamPage::ShowRelay(std::size_t index, const RelayRecord& record)
{
    SetCurSel(IDC_RELAY, static_cast<int>(index));
    ShowFields(record);
}

void CRelayParamPage::ShowFields(const RelayRecord& record)
{
    const ShowingRecord showing(*this);
    // A mode the list does not hold (the unit sent 3, or a store without a selection left 255)
    // shows no selection.
    SetCurSel(IDC_MODE, record.mode);
    SetDlgItemText(IDC_START_INTERVAL, FormatUnsigned(record.startInterval));
    SetDlgItemText(IDC_DURATION, FormatUnsigned(record.duration));
}

void CRelayParamPage::StoreFields(RelayRecord& r) const
{
    // Nothing is range-checked: no mode selected travels as 0xFF, and each number wraps to its
    // low 16 bits.
    StoreSelection(IDC_MODE, r.mode);
    StoreU16(IDC_START_INTERVAL, r.startInterval);
    StoreU16(IDC_DURATION, r.duration);
}

void CRelayParamPage::OnReadRelayParams()
{
    if (!session().mayReadBatch(BatchKind::RelayRead) || !session().armBatch(BatchKind::RelayRead)) {
        return;
    }
    // Each reply selects and shows its relay as it comes: relay 8 is on show at the end.
    DoModalProgress();
}

void CRelayParamPage::OnSelchangeRelay()
{
    // The page holds the relay that was on show; it goes back into that relay's record only when
    // the field still names it exactly.
    RelayTable& relays = session().records().relays;
    if (const std::optional<std::size_t> shown = SelchangeRecordToStore(IDC_RELAY); shown && *shown < kRelayCount) {
        StoreFields(relays[*shown]);
    }
    const int chosen = GetCurSel(IDC_RELAY);
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < kRelayCount) {
        ShowFields(relays[static_cast<std::size_t>(chosen)]);
    }
}

bool CRelayParamPage::StorePage()
{
    // The page goes into the selected relay's record; with none selected (the user typed over
    // the name) a write sends the table as it stands.
    const int selected = GetCurSel(IDC_RELAY);
    if (selected >= 0 && static_cast<std::size_t>(selected) < kRelayCount) {
        StoreFields(session().records().relays[static_cast<std::size_t>(selected)]);
        PageStored();
    }
    return true;
}

void CRelayParamPage::ShowLoaded()
{
    const int selected = GetCurSel(IDC_RELAY);
    if (selected >= 0 && static_cast<std::size_t>(selected) < kRelayCount) {
        const std::size_t index = static_cast<std::size_t>(selected);
        ShowRelay(index, session().records().relays[index]);
    }
}

void CRelayParamPage::OnWriteRelayParams()
{
    WriteTable(BatchKind::RelayWrite, kRelayCount);
}

} // namespace rv
