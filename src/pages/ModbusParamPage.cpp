// SPDX-License-Identifier: MIT
#include "pages/ModbusParamPage.h"

#include "protocol/TextConv.h"
#include "res/Resources.h"

#include <optional>

namespace rv {

CModbusParamPage::CModbusParamPage(Session& session, MainWindowFrontEnd& frontEnd)
    : CParamPage(session, res::kModbusPage, MessageOwner::ModbusPage, frontEnd)
{
    OnClicked(IDC_READ_SLOTS, &CModbusParamPage::OnReadModbusParams);
    OnClicked(IDC_WRITE_SLOTS, &CModbusParamPage::OnWriteModbusParams);
}

void CModbusParamPage::OnInitDialog()
{
    FillCombo(IDC_SLOT, SlotNameItems());
    OnSelchange(IDC_SLOT, &CModbusParamPage::OnSelchangeSlot);
    // The kinds of slave the unit knows, by their codes 0 to 5.
    FillCombo(IDC_DEVICE_TYPE, ModbusDeviceTypeItems());
}

void CModbusParamPage::ShowSlot(std::size_t index, const ModbusSlotRecord& record)
{
    SetCurSel(IDC_SLOT, static_cast<int>(index));
    ShowRecord(record);
}

void CModbusParamPage::ShowRecord(const ModbusSlotRecord& r)
{
    const ShowingRecord showing(*this);
    SetDlgItemText(IDC_SLAVE_ADDRESS, FormatUnsigned(r.slaveAddress));
    CheckItem(IDC_SLOT_ENABLED, r.enabled != 0);
    // A code beyond the six types leaves the combo empty; storing it then sends 0xFF.
    SetCurSel(IDC_DEVICE_TYPE, r.deviceType);
    SetDlgItemText(IDC_REGISTER_START, FormatUnsigned(r.registerStart));
    SetDlgItemText(IDC_REGISTER_COUNT, FormatUnsigned(r.registerCount));
}

void CModbusParamPage::StoreRecord(ModbusSlotRecord& r) const
{
    // Nothing is range-checked: an address wraps to its low 8 bits, a register number to 16.
    StoreU8(IDC_SLAVE_ADDRESS, r.slaveAddress);
    StoreCheck(IDC_SLOT_ENABLED, r.enabled);
    StoreSelection(IDC_DEVICE_TYPE, r.deviceType);
    StoreU16(IDC_REGISTER_START, r.registerStart);
    StoreU16(IDC_REGISTER_COUNT, r.registerCount);
}

void CModbusParamPage::OnSelchangeSlot()
{
    // The fields hold the slot that was on show; they go back into that slot's record only when
    // the field still names it exactly.
    ModbusSlotTable& table = session().records().modbusSlots;
    if (const std::optional<std::size_t> before = SelchangeRecordToStore(IDC_SLOT);
        before && *before < kModbusSlotCount) {
        StoreRecord(table[*before]);
    }
    const int shown = GetCurSel(IDC_SLOT);
    if (shown >= 0) {
        ShowRecord(table[static_cast<std::size_t>(shown)]);
    }
}

bool CModbusParamPage::StorePage()
{
    // With no slot selected (a name typed into the combo's field) no record takes the fields;
    // a write sends the table as it stands.
    if (const int selected = GetCurSel(IDC_SLOT); selected >= 0) {
        StoreRecord(session().records().modbusSlots[static_cast<std::size_t>(selected)]);
        PageStored();
    }
    return true;
}

void CModbusParamPage::ShowLoaded()
{
    if (const int selected = GetCurSel(IDC_SLOT); selected >= 0) {
        const std::size_t index = static_cast<std::size_t>(selected);
        ShowSlot(index, session().records().modbusSlots[index]);
    }
}

void CModbusParamPage::OnReadModbusParams()
{
    if (!session().mayReadBatch(BatchKind::SlotRead)) {
        return;
    }
    // A click while a slot read runs does nothing more.
    if (session().armBatch(BatchKind::SlotRead)) {
        DoModalProgress();
    }
}

void CModbusParamPage::OnWriteModbusParams()
{
    WriteTable(BatchKind::SlotWrite, kModbusSlotCount);
}

} // namespace rv
