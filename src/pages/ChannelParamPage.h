// SPDX-License-Identifier: MIT
#pragma once

// Page 147, "通道参数": the unit's 32 channels (ChannelTable), one on show at a time. A channel
// read batch (sub-commands 5..36) fills the table and shows each channel as it arrives; the user
// edits one channel at a time, the page keeping each channel's edits in the table as the user
// moves between them; a channel write batch (sub-commands 37..68) sends all 32 back.
//
// Which fields a channel uses depends on its data attribute (combo 1122) and on "允许编辑所有参数"
// (1147): the page enables and disables its fields whenever either changes.

#include "pages/ParamPage.h"

#include <cstddef>

namespace rv {

class CChannelParamPage : public CParamPage
{
public:
    enum : int
    {
        IDC_READ_CHANNELS = 1048,
        IDC_CHANNEL = 1083,
        IDC_WRITE_CHANNELS = 1084,
        IDC_SOURCE = 1102,
        IDC_UPPER1 = 1103,
        IDC_LOWER1 = 1104,
        IDC_UPPER2 = 1105,
        IDC_LOWER2 = 1106,
        IDC_RELAY_UPPER1 = 1115,
        IDC_RELAY_LOWER1 = 1116,
        IDC_RELAY_UPPER2 = 1117,
        IDC_RELAY_LOWER2 = 1118,
        IDC_ALARM_DELAY = 1121,
        IDC_ATTRIBUTE = 1122,
        IDC_NAME1 = 1135,
        IDC_UNIT1 = 1136,
        IDC_NAME2 = 1137,
        IDC_UNIT2 = 1138,
        IDC_SCALE_A1 = 1139,
        IDC_OFFSET_B1 = 1140,
        IDC_SCALE_A2 = 1141,
        IDC_OFFSET_B2 = 1142,
        IDC_SMS_ON_RESET1 = 1143,
        IDC_SMS_ON_ALARM1 = 1144,
        IDC_SMS_ON_RESET2 = 1145,
        IDC_SMS_ON_ALARM2 = 1146,
        IDC_ALLOW_EDIT_ALL = 1147,
        IDC_UNIT1_LABEL = 1148,
        IDC_UNIT2_LABEL = 1149,
        IDC_HYSTERESIS1 = 1500,
        IDC_HYSTERESIS2 = 1501,
    };

    CChannelParamPage(Session& session, MainWindowFrontEnd& frontEnd);

    // Fills the channel chooser, the 243 data sources, the attributes and the relay combos ("无",
    // "继电器1".."继电器8"), none selected.
    void OnInitDialog() override;
    // A read reply for channel index + 1, already in the session's table: the channel is selected
    // in 1083 and shown with six decimals.
    void ShowChannel(std::size_t index, const ChannelRecord& record);

    bool StorePage() override;
    // The selected record shown again from the table, as a read shows it (a table loaded from a
    // file); with none selected the page stays as it is.
    void ShowLoaded();

    void OnReadChannelParams();  // 1048
    void OnWriteChannelParams(); // 1084
    void OnSelchangeChannel();   // 1083
    void OnAllowEditAll();       // 1147

private:
    enum class Shown
    {
        AfterRead,      // every float "%f", the alarm delay "%u"
        AfterSelchange, // limits and hystereses "%.1f", A and B "%f"
    };
    void ShowRecord(std::size_t index, const ChannelRecord& record, Shown how);
    // The page into a record, every control read whether enabled or not.
    void StoreRecord(ChannelRecord& record) const;
    // Enables the fields and sets the labels 1148 and 1149 by the data attribute and 1147. An
    // attribute the table does not cover (7, or none selected) leaves everything as it is.
    void UpdateFieldStates();
};

} // namespace rv
