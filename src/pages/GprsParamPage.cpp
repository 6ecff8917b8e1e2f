// SPDX-License-Identifier: MIT
#include "pages/GprsParamPage.h"

#include "protocol/Gbk.h"
#include "protocol/TextConv.h"
#include "res/Resources.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace rv {

namespace {

// Blanks, tabs and line breaks at both ends go; a number pasted from a list often brings them.
std::string_view TrimBlanks(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A phone number k: present when at least 11 characters (GBK bytes) remain after trimming. Then
// its slot is cleared and takes the first 11 and the number's bit is set. A shorter number leaves
// the bit clear and the slot as it was: its 11 bytes still travel, and the unit ignores them.
void StorePhone(GprsRecord& r, std::size_t k, std::string_view text)
{
    const std::string_view number = TrimBlanks(text);
    if (Utf8ToGbk(number).size() < GprsRecord::kPhoneDigits) {
        return;
    }
    StoreGbkCleared(r.phones[k], number, GprsRecord::kPhoneDigits);
    r.phoneMask = static_cast<std::uint8_t>(r.phoneMask | (1u << k));
}

// The SMS interval: the typed number without its sign, modulo 256 ("-5" gives 5, "300" gives 44).
// The magnitude is taken from the wrapped 64-bit value, so it is right modulo 256 however many
// digits the text has.
std::uint8_t SmsIntervalByte(std::string_view text)
{
    const std::int64_t value = ParseLenientInt(text);
    const std::string_view trimmed = TrimBlanks(text);
    const bool negative = !trimmed.empty() && trimmed.front() == '-';
    const std::uint64_t magnitude =
        negative ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return static_cast<std::uint8_t>(magnitude & 0xFF);
}

} // namespace

CGprsParamPage::CGprsParamPage(Session& session, MainWindowFrontEnd& frontEnd)
    : CParamPage(session, res::kGprsPage, MessageOwner::GprsPage, frontEnd)
{
    OnClicked(IDC_READ_GPRS, &CGprsParamPage::OnReadGprsParams);
    OnClicked(IDC_WRITE_GPRS, &CGprsParamPage::OnWriteGprsParams);
    OnClicked(IDC_ALLOW_EDIT_ALL, &CGprsParamPage::OnAllowEditAll);
}

void CGprsParamPage::OnInitDialog()
{
    FillCombo(IDC_WORK_TYPE, GprsWorkTypeItems());
}

void CGprsParamPage::SetStartupValues()
{
    SetDlgItemText(IDC_LOGIN_INTERVAL, "3");
    SetDlgItemText(IDC_HEARTBEAT_INTERVAL, "60");
    SetDlgItemText(IDC_DATA_INTERVAL, "20");
    SetDlgItemText(IDC_TARGET_ADDRESS, "192.168.1.1");
    SetDlgItemText(IDC_TARGET_PORT, "2404");
    for (int id : kPhoneIds) {
        SetDlgItemText(id, "13000000000");
    }
    SetDlgItemText(IDC_SMS_INTERVAL, "0");
    SetCurSel(IDC_WORK_TYPE, 0);
}

void CGprsParamPage::ShowRecord(const GprsRecord& record)
{
    const ShowingRecord showing(*this);
    SetDlgItemText(IDC_LOGIN_INTERVAL, FormatUnsigned(record.loginInterval));
    SetDlgItemText(IDC_HEARTBEAT_INTERVAL, FormatUnsigned(record.heartbeatInterval));
    SetDlgItemText(IDC_DATA_INTERVAL, FormatUnsigned(record.dataInterval));
    SetDlgItemText(IDC_TARGET_ADDRESS, FieldText(record.targetAddress));
    SetDlgItemText(IDC_TARGET_PORT, FieldText(record.targetPort));
    // An absent number shows as an empty field, whatever its slot holds.
    for (std::size_t k = 0; k < GprsRecord::kPhoneCount; ++k) {
        const bool present = (record.phoneMask & (1u << k)) != 0;
        SetDlgItemText(kPhoneIds[k], present ? FieldText(std::span(record.phones[k]).first(GprsRecord::kPhoneDigits))
                                             : std::string());
    }
    SetDlgItemText(IDC_SMS_INTERVAL, FormatUnsigned(record.smsInterval));
    // A work type the list does not hold leaves the combo without a selection.
    SetCurSel(IDC_WORK_TYPE, record.workType);
}

void CGprsParamPage::OnReadGprsParams()
{
    session().readGprs();
}

void CGprsParamPage::OnWriteGprsParams()
{
    if (!session().mayWriteGprs() || !ConfirmWriteToSelected(0, 1)) {
        return;
    }
    StorePage();
    session().writeGprs();
    RecordsWrittenToSelected(0, 1);
}

bool CGprsParamPage::StorePage()
{
    StoreRecord(session().records().gprs);
    PageStored();
    return true;
}

void CGprsParamPage::StoreRecord(GprsRecord& r) const
{
    // The intervals are taken whether or not 1136 lets the user edit them.
    StoreU16(IDC_LOGIN_INTERVAL, r.loginInterval);
    StoreU16(IDC_HEARTBEAT_INTERVAL, r.heartbeatInterval);
    StoreU16(IDC_DATA_INTERVAL, r.dataInterval);
    // The unit reads both texts to their fields' full width: cleared, then the text, at least
    // one NUL left at the end.
    StoreChanged(IDC_TARGET_ADDRESS, [&r](const std::string& text) {
        StoreGbkCleared(r.targetAddress, text, GprsRecord::kAddressSize - 1);
    });
    StoreChanged(IDC_TARGET_PORT,
                 [&r](const std::string& text) { StoreGbkCleared(r.targetPort, text, GprsRecord::kPortSize - 1); });
    // A number the user left alone keeps its slot and its bit of the mask as the unit gave them.
    for (std::size_t k = 0; k < GprsRecord::kPhoneCount; ++k) {
        StoreChanged(kPhoneIds[k], [&r, k](const std::string& text) {
            r.phoneMask = static_cast<std::uint8_t>(r.phoneMask & ~(1u << k));
            StorePhone(r, k, text);
        });
    }
    StoreChanged(IDC_SMS_INTERVAL, [&r](const std::string& text) { r.smsInterval = SmsIntervalByte(text); });
    // No selection (−1) travels as 0xFF.
    StoreSelection(IDC_WORK_TYPE, r.workType);
}

void CGprsParamPage::OnAllowEditAll()
{
    const bool allow = IsChecked(IDC_ALLOW_EDIT_ALL);
    for (int id : {IDC_LOGIN_INTERVAL, IDC_HEARTBEAT_INTERVAL, IDC_DATA_INTERVAL}) {
        EnableItem(id, allow);
    }
}

} // namespace rv
