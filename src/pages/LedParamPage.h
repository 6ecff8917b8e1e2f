// SPDX-License-Identifier: MIT
#pragma once

// Page 156, "LED屏参数": the settings of the LED display panel the unit drives (LedRecord): its
// size, how many channels it shows in how many columns, the refresh interval, the data table and
// a header and a footer text, each with its own switch. Sub-command 150 reads the record,
// 149 writes it.

#include "pages/ParamPage.h"

namespace rv {

class CLedParamPage : public CParamPage
{
public:
    enum : int
    {
        IDC_READ_LED = 1048,
        IDC_WRITE_LED = 1049,
        IDC_PANEL_WIDTH = 1077,
        IDC_PANEL_HEIGHT = 1078,
        IDC_DISPLAY_CHANNELS = 1083,
        IDC_COLUMN_COUNT = 1084,
        IDC_EMPTY_LIST = 1123,
        IDC_HEADER_TEXT = 1124,
        IDC_FOOTER_TEXT = 1125,
        IDC_HEADER_ENABLED = 1126,
        IDC_FOOTER_ENABLED = 1127,
        IDC_REFRESH_SECONDS = 1128,
        IDC_SHOW_DATA_TABLE = 1144,
    };

    CLedParamPage(Session& session, MainWindowFrontEnd& frontEnd);

    // Fills the combos: 1083 with "1" to "32", 1084 with "1" to "5", neither selected.
    void OnInitDialog() override;
    // A sub-command 150 reply, already in the session's record.
    void ShowRecord(const LedRecord& record);

    bool StorePage() override;
    // The page's fields into a record, as a write sends them.
    void StoreRecord(LedRecord& record) const;

    void OnReadLedParams();  // 1048
    void OnWriteLedParams(); // 1049
};

} // namespace rv
