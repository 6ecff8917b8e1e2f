// SPDX-License-Identifier: MIT
#include "pages/ModbusParamPage.h"

#include "protocol/TextConv.h"
#include "res/Resources.h"

namespace rv {

namespace {
// The kinds of slave the unit knows, by their codes 0 to 5.
constexpr const char* kDeviceTypes[] = {"温湿度变送器", "K40控制器",    "空调控制器",
                                        "20WLux光照",   "通用采集设备", "通用控制器"};

QString SlotName(std::size_t number)
{
    return QStringLiteral("槽位%1").arg(number);
}
} // namespace

CModbusParamPage::CModbusParamPage(Session& session, QWidget* parent)
    : CParamPage(session, res::kModbusPage, MessageOwner::ModbusPage, parent)
{
    OnClicked(IDC_READ_SLOTS, &CModbusParamPage::OnReadModbusParams);
    OnClicked(IDC_WRITE_SLOTS, &CModbusParamPage::OnWriteModbusParams);
}

void CModbusParamPage::OnInitDialog()
{
    QComboBox* slots = combo(IDC_SLOT);
    slots->clear();
    for (std::size_t n = 1; n <= kModbusSlotCount; ++n) {
        slots->addItem(SlotName(n));
    }
    TypingClearsSelection(IDC_SLOT);
    OnSelchange(IDC_SLOT, &CModbusParamPage::OnSelchangeSlot);
    SetCurSel(IDC_SLOT, -1);

    QComboBox* types = combo(IDC_DEVICE_TYPE);
    types->clear();
    for (const char* type : kDeviceTypes) {
        types->addItem(QString::fromUtf8(type));
    }
    SetCurSel(IDC_DEVICE_TYPE, -1);
}

void CModbusParamPage::ShowSlot(std::size_t index, const ModbusSlotRecord& record)
{
    SetCurSel(IDC_SLOT, static_cast<int>(index));
    ShowRecord(record);
}

void CModbusParamPage::ShowRecord(const ModbusSlotRecord& r)
{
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
    r.slaveAddress = ParseLenientU8(GetDlgItemText(IDC_SLAVE_ADDRESS));
    r.enabled = IsChecked(IDC_SLOT_ENABLED) ? 1 : 0;
    r.deviceType = static_cast<std::uint8_t>(GetCurSel(IDC_DEVICE_TYPE) & 0xFF);
    r.registerStart = ParseLenientU16(GetDlgItemText(IDC_REGISTER_START));
    r.registerCount = ParseLenientU16(GetDlgItemText(IDC_REGISTER_COUNT));
}

void CModbusParamPage::OnSelchangeSlot()
{
    // The fields still hold the slot whose name the combo's field showed before the change; they
    // go back into that slot's record before the new slot is shown. A name typed over it that is
    // no slot's keeps nothing.
    const QString before = QString::fromStdString(SelchangeOldText(IDC_SLOT));
    ModbusSlotTable& table = session().records().modbusSlots;
    for (std::size_t n = 1; n <= kModbusSlotCount; ++n) {
        if (before == SlotName(n)) {
            StoreRecord(table[n - 1]);
            break;
        }
    }
    const int shown = GetCurSel(IDC_SLOT);
    if (shown >= 0) {
        ShowRecord(table[static_cast<std::size_t>(shown)]);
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
    if (!session().mayWriteBatch(BatchKind::SlotWrite)) {
        return;
    }
    // With no slot selected (a name typed into the combo's field) no record takes the fields;
    // the batch sends the table as it stands.
    if (const int selected = GetCurSel(IDC_SLOT); selected >= 0) {
        StoreRecord(session().records().modbusSlots[static_cast<std::size_t>(selected)]);
    }
    // While a slot write runs, the store above is all a click does.
    if (session().armBatch(BatchKind::SlotWrite)) {
        DoModalProgress();
    }
}

} // namespace rv
