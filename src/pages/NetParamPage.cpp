// SPDX-License-Identifier: MIT
#include "pages/NetParamPage.h"

#include "protocol/Gbk.h"
#include "protocol/TextConv.h"
#include "res/Resources.h"

#include <algorithm>

namespace rv {

namespace {
// The text as GBK, at most 29 bytes (cut before a character that does not fit whole), and its
// NUL: the unit reads the field as a NUL-terminated string. The bytes after the NUL go back as the
// last reply brought them.
void StoreField(std::array<std::uint8_t, NetRecord::kServerAddressSize>& field, const std::string& text)
{
    StoreGbkKeepTail(field, text, field.size() - 1);
}
} // namespace

CNetParamPage::CNetParamPage(Session& session, MainWindowFrontEnd& frontEnd)
    : CParamPage(session, res::kNetPage, MessageOwner::NetPage, frontEnd)
{
    OnClicked(IDC_WRITE_NET, &CNetParamPage::OnWriteNetParams);
    OnClicked(IDC_WRITE_MAC, &CNetParamPage::OnWriteMac);
    OnClicked(IDC_NET_DEFAULTS, &CNetParamPage::OnNetFactoryReset);
    OnValueChange(IDC_IP_MODE, &CNetParamPage::OnSelchangeIpMode);
}

void CNetParamPage::OnInitDialog()
{
    FillCombo(IDC_IP_MODE, IpModeItems());
    FillCombo(IDC_MAX_CONNECTIONS, MaxConnectionItems());
}

void CNetParamPage::SetStartupValues()
{
    SetDlgItemText(IDC_STATIC_IP, "192.168.0.9");
    SetDlgItemText(IDC_SUBNET_MASK, "255.255.255.0");
    SetDlgItemText(IDC_GATEWAY, "192.168.0.1");
    SetDlgItemText(IDC_SERVER1_SOURCE_PORT, "2000");
    SetDlgItemText(IDC_SERVER1_LISTEN_PORT, "2404");
    SetDlgItemText(IDC_SERVER1_ADDRESS, "192.168.0.166");
    SetDlgItemText(IDC_SERVER2_SOURCE_PORT, "0");
    SetDlgItemText(IDC_SERVER2_LISTEN_PORT, "0");
    SetDlgItemText(IDC_SERVER2_ADDRESS, "");
    SetCurSel(IDC_MAX_CONNECTIONS, 8);
    SetDlgItemText(IDC_MAC, "02-3C-7A-00-00-00");
    SetCurSel(IDC_IP_MODE, kStaticIpItem);
    EnableStaticAddress(true);
}

void CNetParamPage::ShowRecord(const NetRecord& record)
{
    const ShowingRecord showing(*this);
    SetCurSel(IDC_IP_MODE, IpModeFromByte(record.ipMode));
    SetDlgItemText(IDC_STATIC_IP, FormatDottedQuad(record.staticIp));
    SetDlgItemText(IDC_SUBNET_MASK, FormatDottedQuad(record.subnetMask));
    SetDlgItemText(IDC_GATEWAY, FormatDottedQuad(record.gateway));
    EnableStaticAddress(GetCurSel(IDC_IP_MODE) != kDhcpItem);

    SetDlgItemText(IDC_SERVER1_SOURCE_PORT, FormatUnsigned(record.server1SourcePort));
    SetDlgItemText(IDC_SERVER1_ADDRESS, FieldText(record.server1Address));
    SetDlgItemText(IDC_SERVER1_LISTEN_PORT, FormatUnsigned(record.server1ListenPort));
    SetDlgItemText(IDC_SERVER2_SOURCE_PORT, FormatUnsigned(record.server2SourcePort));
    SetDlgItemText(IDC_SERVER2_ADDRESS, FieldText(record.server2Address));
    SetDlgItemText(IDC_SERVER2_LISTEN_PORT, FormatUnsigned(record.server2ListenPort));

    SetCurSel(IDC_MAX_CONNECTIONS, record.maxConnections);
}

void CNetParamPage::ShowSelectedMac(const std::string& dashedMac)
{
    SetDlgItemText(IDC_MAC, dashedMac);
}

void CNetParamPage::OnWriteNetParams()
{
    // The write sends the whole record, the bytes no page shows included (they may hold the
    // unit's identity) and the static address: another unit's record must never reach this one.
    if (const std::optional<MacAddress> unit = RecordUnit(0); unit && *unit != session().selectedMac()) {
        const std::string text = "网口参数读自设备 " + FormatMacDashed(*unit) + "，当前选中的设备 " +
                                 FormatMacDashed(session().selectedMac()) +
                                 " 尚未返回网口参数。\r\n请重新双击该设备读取网口参数后再写入。";
        MessageBox(text, "警告", MessageIcon::Warning);
        return;
    }
    StorePage();
    session().writeNetRecord();
}

bool CNetParamPage::StorePage()
{
    // The bytes the page does not edit keep what the last reply brought.
    StoreRecord(session().netRecord());
    PageStored();
    return true;
}

void CNetParamPage::StoreRecord(NetRecord& r) const
{
    // Every field is read, enabled or not.
    const auto address = [](std::uint32_t& field) {
        return [&field](const std::string& text) { field = ParseDottedQuad(text); };
    };
    StoreChanged(IDC_STATIC_IP, address(r.staticIp));
    StoreChanged(IDC_SUBNET_MASK, address(r.subnetMask));
    StoreChanged(IDC_GATEWAY, address(r.gateway));
    StoreChanged(IDC_IP_MODE, [this, &r](const std::string&) { r.ipMode = IpModeToByte(GetCurSel(IDC_IP_MODE)); });
    StoreChanged(IDC_SERVER1_ADDRESS, [&r](const std::string& text) { StoreField(r.server1Address, text); });
    StoreU16(IDC_SERVER1_SOURCE_PORT, r.server1SourcePort);
    StoreU16(IDC_SERVER1_LISTEN_PORT, r.server1ListenPort);
    StoreChanged(IDC_SERVER2_ADDRESS, [&r](const std::string& text) { StoreField(r.server2Address, text); });
    StoreU16(IDC_SERVER2_SOURCE_PORT, r.server2SourcePort);
    StoreU16(IDC_SERVER2_LISTEN_PORT, r.server2ListenPort);
    StoreSelection(IDC_MAX_CONNECTIONS, r.maxConnections);
}

void CNetParamPage::OnWriteMac()
{
    session().writeMac(GetDlgItemText(IDC_MAC));
}

void CNetParamPage::OnNetFactoryReset()
{
    session().netFactoryReset();
}

void CNetParamPage::OnSelchangeIpMode()
{
    EnableStaticAddress(GetCurSel(IDC_IP_MODE) != kDhcpItem);
}

void CNetParamPage::EnableStaticAddress(bool enable)
{
    EnableItem(IDC_STATIC_IP, enable);
    EnableItem(IDC_SUBNET_MASK, enable);
    EnableItem(IDC_GATEWAY, enable);
}

} // namespace rv
