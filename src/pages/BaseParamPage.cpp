// SPDX-License-Identifier: MIT
#include "pages/BaseParamPage.h"

#include "protocol/TextConv.h"
#include "res/Resources.h"

#include <optional>
#include <string>

namespace rv {

namespace {
// The terminal address is eight characters as the user sees them: a Chinese character counts
// once, like a digit. Each character outside ASCII becomes one byte that is no hexadecimal digit,
// so it enters its pair as 0xFF like any other non-digit.
std::optional<std::uint32_t> TerminalAddressOf(std::string_view utf8)
{
    std::string chars;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            chars.push_back(c);
        } else if ((byte & 0xC0) != 0x80) {
            chars.push_back('\xFF'); // the lead byte of a character outside ASCII
        }
    }
    return ParseTerminalAddress(chars);
}
} // namespace

CBaseParamPage::CBaseParamPage(Session& session, MainWindowFrontEnd& frontEnd)
    : CParamPage(session, res::kBasePage, MessageOwner::BasePage, frontEnd)
{
    OnClicked(IDC_READ_BASE, &CBaseParamPage::OnReadBaseParams);
    OnClicked(IDC_WRITE_BASE, &CBaseParamPage::OnWriteBaseParams);
    OnValueChange(IDC_ALLOW_EDIT_ALL, &CBaseParamPage::OnAllowEditAll);
}

void CBaseParamPage::OnInitDialog()
{
    FillCombo(IDC_CHANNEL_COUNT, ChannelCountItems());
    FillCombo(IDC_SERVER_COUNT, ServerCountItems());
    FillCombo(IDC_BAUD_RATE, BaudRateItems());
    FillCombo(IDC_STORAGE_TYPE, StorageTypeItems());
}

void CBaseParamPage::SetStartupValues()
{
    SetCurSel(IDC_SERVER_COUNT, 8);
    // The terminal address 0x12345678, as its eight digits "%02X%02X%02X%02X".
    SetDlgItemText(IDC_TERMINAL_ADDRESS, FormatHex2(0x12) + FormatHex2(0x34) + FormatHex2(0x56) + FormatHex2(0x78));
    SetDlgItemText(IDC_LOGIN_INTERVAL, FormatInt(3));
    SetDlgItemText(IDC_HEARTBEAT_INTERVAL, FormatInt(60));
    SetDlgItemText(IDC_DATA_INTERVAL, FormatInt(5));
    SetCurSel(IDC_CHANNEL_COUNT, 1);
    SetCurSel(IDC_BAUD_RATE, 1);
}

void CBaseParamPage::ShowRecord(const BaseRecord& record)
{
    const ShowingRecord showing(*this);
    SetCurSel(IDC_SERVER_COUNT, record.serverCount);
    SetDlgItemText(IDC_TERMINAL_ADDRESS, FormatHex8(record.terminalAddress));
    SetDlgItemText(IDC_LOGIN_INTERVAL, FormatUnsigned(record.loginInterval));
    SetDlgItemText(IDC_HEARTBEAT_INTERVAL, FormatUnsigned(record.heartbeatInterval));
    SetDlgItemText(IDC_DATA_INTERVAL, FormatUnsigned(record.dataInterval));
    SetDlgItemText(IDC_NORMAL_RECORD_INTERVAL, FormatUnsigned(record.normalRecordInterval));
    SetDlgItemText(IDC_ALARM_RECORD_INTERVAL, FormatUnsigned(record.alarmRecordInterval));
    // An index beyond a list leaves its combo without a selection; a write sends that as 0xFF.
    SetCurSel(IDC_BAUD_RATE, record.baudRate);
    SetCurSel(IDC_STORAGE_TYPE, record.storageType);
    SetCurSel(IDC_CHANNEL_COUNT, record.channelCount);
    // 1 is the only value that means enabled: any other shows unticked, never the tick of the
    // unit shown before.
    CheckItem(IDC_POSITION_ENABLED, record.positionEnabled == 1);
    SetDlgItemText(IDC_LONGITUDE, FormatFloat6(record.longitude));
    SetDlgItemText(IDC_LATITUDE, FormatFloat6(record.latitude));
}

void CBaseParamPage::OnReadBaseParams()
{
    session().readBase();
}

void CBaseParamPage::OnWriteBaseParams()
{
    if (!session().mayWriteBase() || !ConfirmWriteToSelected(0, 1) || !StorePage()) {
        return;
    }
    session().writeBase();
    RecordsWrittenToSelected(0, 1);
}

bool CBaseParamPage::StorePage()
{
    // The page is stored into a copy first: a refused terminal address leaves the record as it was.
    BaseRecord r = session().records().base;
    if (!StoreRecord(r)) {
        MessageBox("终端地址要为8位长度", "终端地址错误", MessageIcon::Warning);
        return false;
    }
    session().records().base = r;
    PageStored();
    return true;
}

bool CBaseParamPage::StoreRecord(BaseRecord& r) const
{
    StoreSelection(IDC_SERVER_COUNT, r.serverCount);
    // An address the user left as the unit gave it is kept, whatever its digits.
    bool terminalValid = true;
    if (Changed(IDC_TERMINAL_ADDRESS)) {
        const std::optional<std::uint32_t> terminal = TerminalAddressOf(GetDlgItemText(IDC_TERMINAL_ADDRESS));
        if (terminal) {
            r.terminalAddress = *terminal;
        }
        terminalValid = terminal.has_value();
    }
    // The protected fields are sent with what they show, enabled or not.
    StoreU16(IDC_LOGIN_INTERVAL, r.loginInterval);
    StoreU16(IDC_HEARTBEAT_INTERVAL, r.heartbeatInterval);
    StoreU16(IDC_DATA_INTERVAL, r.dataInterval);
    StoreSelection(IDC_BAUD_RATE, r.baudRate);
    StoreSelection(IDC_CHANNEL_COUNT, r.channelCount);
    StoreU16(IDC_NORMAL_RECORD_INTERVAL, r.normalRecordInterval);
    StoreSelection(IDC_STORAGE_TYPE, r.storageType);
    StoreU16(IDC_ALARM_RECORD_INTERVAL, r.alarmRecordInterval);
    StoreCheck(IDC_POSITION_ENABLED, r.positionEnabled);
    StoreFloat(IDC_LONGITUDE, r.longitude);
    StoreFloat(IDC_LATITUDE, r.latitude);
    return terminalValid;
}

void CBaseParamPage::OnAllowEditAll()
{
    EnableProtectedFields(IsChecked(IDC_ALLOW_EDIT_ALL));
}

void CBaseParamPage::EnableProtectedFields(bool enable)
{
    EnableItem(IDC_LOGIN_INTERVAL, enable);
    EnableItem(IDC_DATA_INTERVAL, enable);
    EnableItem(IDC_HEARTBEAT_INTERVAL, enable);
    EnableItem(IDC_BAUD_RATE, enable);
}

} // namespace rv
