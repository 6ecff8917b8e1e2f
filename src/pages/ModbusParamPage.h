// SPDX-License-Identifier: MIT
#pragma once

// Page 153, "ModBus参数": the 32 slots of the unit's ModBus-RTU master (ModbusSlotTable), one on
// show at a time. Each slot names a slave on the unit's ModBus line: its address, whether the unit
// polls it, the kind of device, and the block of registers it reads. The channel sources
// "ModBus槽位%d" take their values from slot %d. Slot i + 1 is read with sub-command 85 + i and
// written with 117 + i, always all 32 in one batch.

#include "pages/ParamPage.h"

#include <cstddef>

namespace rv {

class CModbusParamPage : public CParamPage
{
public:
    enum : int
    {
        IDC_READ_SLOTS = 1048,
        IDC_WRITE_SLOTS = 1049,
        IDC_SLOT = 1083,
        IDC_SLAVE_ADDRESS = 1111,
        IDC_DEVICE_TYPE = 1112,
        IDC_REGISTER_START = 1113,
        IDC_REGISTER_COUNT = 1114,
        IDC_SLOT_ENABLED = 1117,
    };

    CModbusParamPage(Session& session, MainWindowFrontEnd& frontEnd);

    // Fills combo 1083 with "槽位1" to "槽位32" and 1112 with the six device types, neither
    // selected.
    void OnInitDialog() override;
    // A slot read reply, already in the session's table: the slot is selected and shown.
    void ShowSlot(std::size_t index, const ModbusSlotRecord& record);

    bool StorePage() override;
    // The selected record shown again from the table, as a read shows it (a table loaded from a
    // file); with none selected the page stays as it is.
    void ShowLoaded();

    void OnReadModbusParams();  // 1048
    void OnWriteModbusParams(); // 1049
    void OnSelchangeSlot();     // 1083

private:
    void ShowRecord(const ModbusSlotRecord& record);
    // The fields on show into a record, as a write sends it.
    void StoreRecord(ModbusSlotRecord& record) const;
};

} // namespace rv
