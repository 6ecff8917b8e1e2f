// SPDX-License-Identifier: MIT
#pragma once

// Page 154, "继电器参数": the unit's 8 relays (RelayTable), each with its working mode, its start
// interval in minutes and its start duration in seconds. The page edits one relay at a time and
// keeps the others' edits in the table; the relay read and write batches move all 8 records, one
// ParamFrame each (sub-commands 69..76 read, 77..84 write). Channels link a limit to a relay by
// the same numbers 1 to 8.

#include "pages/ParamPage.h"

#include <cstddef>

namespace rv {

class CRelayParamPage : public CParamPage
{
public:
    enum : int
    {
        IDC_READ_RELAYS = 1048,
        IDC_WRITE_RELAYS = 1049,
        IDC_RELAY = 1083,
        IDC_MODE = 1084,
        IDC_START_INTERVAL = 1116,
        IDC_DURATION = 1117,
    };

    CRelayParamPage(Session& session, MainWindowFrontEnd& frontEnd);

    // Fills 1083 with "继电器1" to "继电器8" and 1084 with the working modes, none selected.
    void OnInitDialog() override;
    // A sub-command 69 + index reply, already in the session's table: the relay is selected in
    // 1083 (without a selection change) and its values shown.
    void ShowRelay(std::size_t index, const RelayRecord& record);

    bool StorePage() override;
    // The selected record shown again from the table, as a read shows it (a table loaded from a
    // file); with none selected the page stays as it is.
    void ShowLoaded();

    void OnReadRelayParams();  // 1048
    void OnSelchangeRelay();   // 1083, a selection the user made
    void OnWriteRelayParams(); // 1049

private:
    void ShowFields(const RelayRecord& record);
    void StoreFields(RelayRecord& record) const;
};

} // namespace rv
