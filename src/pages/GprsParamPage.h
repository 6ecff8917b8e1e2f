// SPDX-License-Identifier: MIT
#pragma once

// Page 143, "GPRS参数": the unit's GPRS and SMS parameters (GprsRecord). Here 1048 reads and 1049
// writes, the other way round from the base page.

#include "pages/ParamPage.h"

namespace rv {

class CGprsParamPage : public CParamPage
{
public:
    enum : int
    {
        IDC_READ_GPRS = 1048,
        IDC_WRITE_GPRS = 1049,
        IDC_TARGET_ADDRESS = 1078,
        IDC_TARGET_PORT = 1079,
        IDC_PHONE1 = 1080,
        IDC_SMS_INTERVAL = 1081,
        IDC_LOGIN_INTERVAL = 1082,
        IDC_HEARTBEAT_INTERVAL = 1083,
        IDC_DATA_INTERVAL = 1084,
        IDC_PHONE2 = 1085,
        IDC_PHONE3 = 1086,
        IDC_PHONE4 = 1087,
        IDC_PHONE5 = 1088,
        IDC_WORK_TYPE = 1094,
        IDC_ALLOW_EDIT_ALL = 1136,
    };
    // The edits of alarm phone numbers 1 to 5, in the order of the record's slots and mask bits.
    static constexpr int kPhoneIds[GprsRecord::kPhoneCount] = {IDC_PHONE1, IDC_PHONE2, IDC_PHONE3, IDC_PHONE4,
                                                               IDC_PHONE5};

    CGprsParamPage(Session& session, MainWindowFrontEnd& frontEnd);

    // Fills the lists, none selected.
    void OnInitDialog() override;
    void SetStartupValues() override;
    // A sub-command 3 reply, already in the session's record.
    void ShowRecord(const GprsRecord& record);

    bool StorePage() override;
    // The page's fields into a record; the slot of a number too short to be present keeps its
    // bytes.
    void StoreRecord(GprsRecord& record) const;

    void OnReadGprsParams();  // 1048
    void OnWriteGprsParams(); // 1049
    void OnAllowEditAll();    // 1136
};

} // namespace rv
