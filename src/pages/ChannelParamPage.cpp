// SPDX-License-Identifier: MIT
#include "pages/ChannelParamPage.h"

#include "protocol/Gbk.h"
#include "protocol/TextConv.h"
#include "res/Resources.h"

#include <array>
#include <optional>
#include <span>

namespace rv {

namespace {

using Page = CChannelParamPage;

// The unit reads a name or unit to its field's full width: the field is cleared, then takes the
// text's GBK bytes up to the width, cut before a character that does not fit whole.
template <std::size_t N>
void StoreText(std::array<std::uint8_t, N>& field, const std::string& text)
{
    StoreGbkCleared(std::span(field), text, N - 1);
}

// A combo's selection as the record's byte: no selection (−1) becomes 0xFF.
std::uint8_t SelectionByte(int index)
{
    return static_cast<std::uint8_t>(index & 0xFF);
}

// ---- The fields a data attribute uses ----

// The attributes in four groups: both analog quantities in use (0); only the first (1, and the
// typed values 3, 4 and 5, which are one quantity); only the second (2); a switch input (6),
// which uses the first quantity's name and limits and both unit fields for its alarm and reset
// texts.
enum AttributeGroup : std::size_t
{
    kBoth,
    kFirst,
    kSecond,
    kSwitch,
};

// On, off, or as 1147 "允许编辑所有参数" says (the scaling and SMS fields are edited only on request).
enum class FieldState
{
    Off,
    On,
    EditAll,
};

struct FieldRow
{
    int id;
    std::array<FieldState, 4> states; // by AttributeGroup
};

constexpr FieldState Off = FieldState::Off;
constexpr FieldState On = FieldState::On;
constexpr FieldState E = FieldState::EditAll;

// All 22 fields of the two quantities.
constexpr FieldRow kFieldRows[] = {
    {Page::IDC_UPPER1, {On, On, Off, On}},        {Page::IDC_LOWER1, {On, On, Off, On}},
    {Page::IDC_HYSTERESIS1, {On, On, Off, Off}},  {Page::IDC_NAME1, {On, On, Off, On}},
    {Page::IDC_UNIT1, {On, On, Off, On}},         {Page::IDC_RELAY_UPPER1, {On, On, Off, On}},
    {Page::IDC_RELAY_LOWER1, {On, On, Off, On}},  {Page::IDC_UPPER2, {On, Off, On, Off}},
    {Page::IDC_LOWER2, {On, Off, On, Off}},       {Page::IDC_HYSTERESIS2, {On, Off, On, Off}},
    {Page::IDC_NAME2, {On, Off, On, Off}},        {Page::IDC_UNIT2, {On, Off, On, On}},
    {Page::IDC_RELAY_UPPER2, {On, Off, On, Off}}, {Page::IDC_RELAY_LOWER2, {On, Off, On, Off}},
    {Page::IDC_SCALE_A1, {E, E, Off, E}},         {Page::IDC_OFFSET_B1, {E, E, Off, E}},
    {Page::IDC_SMS_ON_ALARM1, {E, E, Off, E}},    {Page::IDC_SMS_ON_RESET1, {E, E, Off, E}},
    {Page::IDC_SCALE_A2, {E, Off, E, Off}},       {Page::IDC_OFFSET_B2, {E, Off, E, Off}},
    {Page::IDC_SMS_ON_ALARM2, {E, Off, E, Off}},  {Page::IDC_SMS_ON_RESET2, {E, Off, E, Off}},
};

// The fields that 1147 opens for editing.
constexpr std::array<int, 8> kEditAllFields = {
    Page::IDC_SCALE_A1,      Page::IDC_OFFSET_B1,     Page::IDC_SCALE_A2,      Page::IDC_OFFSET_B2,
    Page::IDC_SMS_ON_ALARM1, Page::IDC_SMS_ON_ALARM2, Page::IDC_SMS_ON_RESET1, Page::IDC_SMS_ON_RESET2,
};

} // namespace

CChannelParamPage::CChannelParamPage(Session& session, MainWindowFrontEnd& frontEnd)
    : CParamPage(session, res::kChannelPage, MessageOwner::ChannelPage, frontEnd)
{
    OnClicked(IDC_READ_CHANNELS, &Page::OnReadChannelParams);
    OnClicked(IDC_WRITE_CHANNELS, &Page::OnWriteChannelParams);
    OnClicked(IDC_ALLOW_EDIT_ALL, &Page::OnAllowEditAll);

    // The channel's field: a choice from the list is a selection change; typed text leaves the
    // field without a selection and never becomes an item.
    OnSelchange(IDC_CHANNEL, &Page::OnSelchangeChannel);

    // The field states follow every change of the attribute and of 1147, whoever makes it.
    OnValueChange(IDC_ATTRIBUTE, &Page::UpdateFieldStates);
    OnValueChange(IDC_ALLOW_EDIT_ALL, &Page::UpdateFieldStates);
}

void CChannelParamPage::OnInitDialog()
{
    FillCombo(IDC_CHANNEL, ChannelNameItems());
    // The data sources in code order: an item's position is the code that travels.
    FillCombo(IDC_SOURCE, ChannelSourceItems());
    FillCombo(IDC_ATTRIBUTE, ChannelAttributeItems());
    for (int id : {IDC_RELAY_UPPER1, IDC_RELAY_LOWER1, IDC_RELAY_UPPER2, IDC_RELAY_LOWER2}) {
        FillCombo(id, ChannelRelayItems());
    }
}

void CChannelParamPage::ShowChannel(std::size_t index, const ChannelRecord& record)
{
    ShowRecord(index, record, Shown::AfterRead);
}

void CChannelParamPage::ShowRecord(std::size_t index, const ChannelRecord& record, Shown how)
{
    const ShowingRecord showing(*this);
    // Selecting the channel here is no selection change: nothing is stored.
    SetCurSel(IDC_CHANNEL, static_cast<int>(index));

    const auto limit = [how](float v) { return how == Shown::AfterRead ? FormatFloat6(v) : FormatFloat1(v); };
    SetCurSel(IDC_SOURCE, record.source);
    SetDlgItemText(IDC_UPPER1, limit(record.upper1));
    SetDlgItemText(IDC_LOWER1, limit(record.lower1));
    SetDlgItemText(IDC_HYSTERESIS1, limit(record.hysteresis1));
    SetDlgItemText(IDC_UPPER2, limit(record.upper2));
    SetDlgItemText(IDC_LOWER2, limit(record.lower2));
    SetDlgItemText(IDC_HYSTERESIS2, limit(record.hysteresis2));
    SetDlgItemText(IDC_SCALE_A1, FormatFloat6(record.scaleA1));
    SetDlgItemText(IDC_OFFSET_B1, FormatFloat6(record.offsetB1));
    SetDlgItemText(IDC_SCALE_A2, FormatFloat6(record.scaleA2));
    SetDlgItemText(IDC_OFFSET_B2, FormatFloat6(record.offsetB2));
    SetDlgItemText(IDC_NAME1, FieldText(record.name1));
    SetDlgItemText(IDC_UNIT1, FieldText(record.unit1));
    SetDlgItemText(IDC_NAME2, FieldText(record.name2));
    SetDlgItemText(IDC_UNIT2, FieldText(record.unit2));
    // A code a combo does not hold (a source of 243 or more, a relay above 8) leaves it without a
    // selection.
    SetCurSel(IDC_RELAY_UPPER1, record.relayUpper1);
    SetCurSel(IDC_RELAY_LOWER1, record.relayLower1);
    SetCurSel(IDC_RELAY_UPPER2, record.relayUpper2);
    SetCurSel(IDC_RELAY_LOWER2, record.relayLower2);
    SetCurSel(IDC_ATTRIBUTE, record.attribute);
    SetDlgItemText(IDC_ALARM_DELAY, FormatUnsigned(record.alarmDelay));
    CheckItem(IDC_SMS_ON_ALARM1, record.smsOnAlarm1 != 0);
    CheckItem(IDC_SMS_ON_ALARM2, record.smsOnAlarm2 != 0);
    CheckItem(IDC_SMS_ON_RESET1, record.smsOnReset1 != 0);
    CheckItem(IDC_SMS_ON_RESET2, record.smsOnReset2 != 0);
}

void CChannelParamPage::StoreRecord(ChannelRecord& r) const
{
    StoreSelection(IDC_SOURCE, r.source);
    StoreSelection(IDC_ATTRIBUTE, r.attribute);
    StoreFloat(IDC_UPPER1, r.upper1);
    StoreFloat(IDC_LOWER1, r.lower1);
    StoreFloat(IDC_HYSTERESIS1, r.hysteresis1);
    StoreFloat(IDC_HYSTERESIS2, r.hysteresis2);
    StoreFloat(IDC_UPPER2, r.upper2);
    StoreFloat(IDC_LOWER2, r.lower2);
    StoreFloat(IDC_SCALE_A1, r.scaleA1);
    StoreFloat(IDC_OFFSET_B1, r.offsetB1);
    StoreFloat(IDC_SCALE_A2, r.scaleA2);
    StoreFloat(IDC_OFFSET_B2, r.offsetB2);
    StoreChanged(IDC_NAME1, [&r](const std::string& text) { StoreText(r.name1, text); });
    StoreChanged(IDC_NAME2, [&r](const std::string& text) { StoreText(r.name2, text); });
    StoreChanged(IDC_UNIT1, [&r](const std::string& text) { StoreText(r.unit1, text); });
    StoreChanged(IDC_UNIT2, [&r](const std::string& text) { StoreText(r.unit2, text); });
    StoreSelection(IDC_RELAY_UPPER1, r.relayUpper1);
    StoreSelection(IDC_RELAY_LOWER1, r.relayLower1);
    StoreSelection(IDC_RELAY_UPPER2, r.relayUpper2);
    StoreSelection(IDC_RELAY_LOWER2, r.relayLower2);
    StoreU16(IDC_ALARM_DELAY, r.alarmDelay);
    StoreCheck(IDC_SMS_ON_ALARM1, r.smsOnAlarm1);
    StoreCheck(IDC_SMS_ON_ALARM2, r.smsOnAlarm2);
    StoreCheck(IDC_SMS_ON_RESET1, r.smsOnReset1);
    StoreCheck(IDC_SMS_ON_RESET2, r.smsOnReset2);
}

void CChannelParamPage::OnSelchangeChannel()
{
    // The page holds the channel that was on show; it goes back into that channel's record only
    // when the field still names it exactly.
    ChannelTable& table = session().records().channels;
    if (const std::optional<std::size_t> shown = SelchangeRecordToStore(IDC_CHANNEL); shown && *shown < kChannelCount) {
        StoreRecord(table[*shown]);
    }
    const int selected = GetCurSel(IDC_CHANNEL);
    if (selected < 0) {
        return;
    }
    const std::size_t index = static_cast<std::size_t>(selected) % kChannelCount;
    ShowRecord(index, table[index], Shown::AfterSelchange);
}

void CChannelParamPage::OnReadChannelParams()
{
    if (!session().mayReadBatch(BatchKind::ChannelRead)) {
        return;
    }
    // A click while the batch runs does nothing more.
    if (!session().armBatch(BatchKind::ChannelRead)) {
        return;
    }
    DoModalProgress();
}

void CChannelParamPage::OnWriteChannelParams()
{
    WriteTable(BatchKind::ChannelWrite, kChannelCount);
}

bool CChannelParamPage::StorePage()
{
    // Without a selected channel (the user has typed into the field) the page belongs to no
    // record and nothing is stored; a write still sends the table as it is.
    if (const int selected = GetCurSel(IDC_CHANNEL); selected >= 0) {
        StoreRecord(session().records().channels[static_cast<std::size_t>(selected) % kChannelCount]);
        PageStored();
    }
    return true;
}

void CChannelParamPage::ShowLoaded()
{
    if (const int selected = GetCurSel(IDC_CHANNEL); selected >= 0) {
        const std::size_t index = static_cast<std::size_t>(selected) % kChannelCount;
        ShowChannel(index, session().records().channels[index]);
    }
}

void CChannelParamPage::OnAllowEditAll()
{
    const bool allow = IsChecked(IDC_ALLOW_EDIT_ALL);
    for (int id : kEditAllFields) {
        EnableItem(id, allow);
    }
    // The attribute then decides which of them a channel of its kind uses.
    UpdateFieldStates();
}

void CChannelParamPage::UpdateFieldStates()
{
    AttributeGroup group = kBoth;
    switch (SelectionByte(GetCurSel(IDC_ATTRIBUTE))) {
    case 0:
        group = kBoth;
        break;
    case 1:
    case 3:
    case 4:
    case 5:
        group = kFirst;
        break;
    case 2:
        group = kSecond;
        break;
    case 6:
        group = kSwitch;
        break;
    default:
        // 7 "浮点型-低Word高Byte", or nothing selected: the fields keep the states they have.
        return;
    }
    const bool editAll = IsChecked(IDC_ALLOW_EDIT_ALL);
    for (const FieldRow& row : kFieldRows) {
        const FieldState state = row.states[group];
        EnableItem(row.id, state == FieldState::On || (state == FieldState::EditAll && editAll));
    }
    const bool switchInput = group == kSwitch;
    SetDlgItemText(IDC_UNIT1_LABEL, switchInput ? "报警内容：" : "模拟量1单位：");
    SetDlgItemText(IDC_UNIT2_LABEL, switchInput ? "复归内容：" : "模拟量2单位：");
}

} // namespace rv
