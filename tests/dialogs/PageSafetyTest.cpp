// SPDX-License-Identifier: MIT
// What a page writes is what the user meant: records that another unit's replies filled are not
// written to the selected unit without a question (the network page refuses them outright), and a
// value the user never touched goes back to the unit exactly as it came, whatever form the page
// shows it in.
#include "DialogFixture.h"
#include "support/FakeUnit.h"

#include "pages/BaseParamPage.h"
#include "pages/ChannelParamPage.h"
#include "pages/GprsParamPage.h"
#include "pages/LedParamPage.h"
#include "pages/ModbusParamPage.h"
#include "pages/NetParamPage.h"
#include "pages/RelayParamPage.h"
#include "protocol/Gbk.h"
#include "protocol/ParamFrame.h"

#include <bit>
#include <cstring>
#include <map>

namespace rv::test {
namespace {

using namespace std::chrono_literals;

constexpr MacAddress kUnitA = kUnitMac;
constexpr MacAddress kUnitB{0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x70};

// Every set different from what a new unit holds, so that a record written from the wrong place
// shows.
ParamRecords UnitARecords()
{
    ParamRecords r;
    r.base.serverCount = 3;
    r.base.terminalAddress = 0x00AB00FF;
    r.base.loginInterval = 7;
    r.base.longitude = 113.5f;
    r.gprs.loginInterval = 9;
    r.gprs.workType = 1;
    StoreGbkCleared(r.gprs.targetAddress, "10.0.0.9", GprsRecord::kAddressSize - 1);
    r.led.panelWidth = 64;
    r.led.displayChannels = 2;
    r.led.columnCount = 1;
    StoreGbkCleared(r.led.headerText, "机房", LedRecord::kTextSize);
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        r.channels[i].upper1 = 30.0f + static_cast<float>(i);
        r.channels[i].attribute = 1;
        StoreGbkCleared(r.channels[i].name1, "温度" + std::to_string(i + 1), ChannelRecord::kNameSize);
    }
    for (std::size_t i = 0; i < kRelayCount; ++i) {
        r.relays[i] = RelayRecord{1, static_cast<std::uint16_t>(10 + i), 30};
    }
    for (std::size_t i = 0; i < kModbusSlotCount; ++i) {
        r.modbusSlots[i] = ModbusSlotRecord{static_cast<std::uint8_t>(i + 1), 1, 2, 100, 4};
    }
    return r;
}

// One kind of page: where it is, its buttons, and the sub-commands of its records.
struct PageKind
{
    const char* name;
    int tab; // 0 network, 1 GPRS, 2 base, 3 channel, 4 ModBus, 5 relay, 6 LED
    int readButton;
    int writeButton;
    bool batch;
    std::uint8_t firstRead;
    std::uint8_t firstWrite;
    std::size_t records;
};

// Test names and failure messages name the page.
void PrintTo(const PageKind& kind, std::ostream* out)
{
    *out << kind.name;
}

const PageKind kPageKinds[] = {
    {"Base", 2, CBaseParamPage::IDC_READ_BASE, CBaseParamPage::IDC_WRITE_BASE, false, kBaseRead, kBaseWrite, 1},
    {"Gprs", 1, CGprsParamPage::IDC_READ_GPRS, CGprsParamPage::IDC_WRITE_GPRS, false, kGprsRead, kGprsWrite, 1},
    {"Led", 6, CLedParamPage::IDC_READ_LED, CLedParamPage::IDC_WRITE_LED, false, kLedRead, kLedWrite, 1},
    {"Channels", 3, CChannelParamPage::IDC_READ_CHANNELS, CChannelParamPage::IDC_WRITE_CHANNELS, true, kChannelReadBase,
     kChannelWriteBase, kChannelCount},
    {"Slots", 4, CModbusParamPage::IDC_READ_SLOTS, CModbusParamPage::IDC_WRITE_SLOTS, true, kSlotReadBase,
     kSlotWriteBase, kModbusSlotCount},
    {"Relays", 5, CRelayParamPage::IDC_READ_RELAYS, CRelayParamPage::IDC_WRITE_RELAYS, true, kRelayReadBase,
     kRelayWriteBase, kRelayCount},
};

// The payload bytes of every record of a kind, as the unit would send them for its reads.
std::vector<Bytes> SetPayloads(const PageKind& kind, const ParamRecords& records)
{
    std::vector<Bytes> payloads;
    for (std::size_t i = 0; i < kind.records; ++i) {
        payloads.push_back(EncodeParamPayload(static_cast<std::uint8_t>(kind.firstRead + i), records));
    }
    return payloads;
}

// The window with two units on its LAN: A answers everything, B answers the parameter requests
// sent to it but, as the tests choose, not its network-settings request. Boxes are recorded, and
// a question gets the answer the test sets.
class PageSafetyTest : public DialogTest
{
protected:
    PageSafetyTest() : DialogTest(SessionOptions{std::chrono::microseconds(50)}), unitA(kUnitA), unitB(kUnitB)
    {
        unitA.setRecords(UnitARecords());
        endpoint->setResponder([this](const Bytes& sent) {
            std::vector<Bytes> replies = unitA.answer(sent);
            for (Bytes& reply : unitB.answer(sent)) {
                replies.push_back(std::move(reply));
            }
            return replies;
        });
        front.answerBox = [this](const RecordedBox& box) {
            return box.buttons == MessageButtons::YesNo ? answer : MessageAnswer::Ok;
        };
    }

    // The unit's row double-clicked; with answers, its network settings come back.
    void select(const MacAddress& mac, bool answers)
    {
        deliverDevice(mac == kUnitA ? 0x0A4D0002 : 0x0A4D0003, mac, 1, "u");
        doubleClickUnit(mac);
        if (answers) {
            deliver(sim::BuildHostReply(3, mac, Bytes(NetRecord::kSize, 0x11)));
        }
    }
    RecordedDialog& page(const PageKind& kind) { return DialogTest::page(kind.tab); }
    // A click of the page's button; a batch is served through its progress box to its end.
    void press(const PageKind& kind, int button)
    {
        front.chooseTab(kind.tab);
        if (kind.batch) {
            runBatch(page(kind).button(button));
        } else {
            page(kind).button(button)->click();
            front.pump();
        }
    }
    // Unit A selected and the page's set read from it.
    void readFromA(const PageKind& kind)
    {
        select(kUnitA, true);
        press(kind, kind.readButton);
        ASSERT_EQ(SetPayloads(kind, dlg->session().records()), SetPayloads(kind, unitA.records()));
    }
    // The texts, selections, ticks and enabled states of every control of a page.
    static std::vector<std::string> PageState(RecordedDialog& page)
    {
        std::vector<std::string> state;
        for (const res::Control& c : page.dialogTemplate().controls) {
            if (const RecordedControl* control = c.id == res::kNoId ? nullptr : page.control(c.id)) {
                state.push_back(control->text() + "|" + std::to_string(control->currentIndex()) + "|" +
                                std::to_string(control->isChecked()) + std::to_string(control->isEnabled()));
            }
        }
        return state;
    }

    FakeUnit unitA;
    FakeUnit unitB;
    MessageAnswer answer = MessageAnswer::No;
};

class WriteElsewhereTest : public PageSafetyTest, public ::testing::WithParamInterface<PageKind>
{
};

TEST_P(WriteElsewhereTest, AsksBeforeWritingAnotherUnitsRecordsAndNoSendsNothing)
{
    const PageKind& kind = GetParam();
    readFromA(kind);
    select(kUnitB, false);
    const std::vector<std::string> before = PageState(page(kind));
    const std::vector<Bytes> records = SetPayloads(kind, dlg->session().records());
    endpoint->clearSent();
    boxes().clear();

    press(kind, kind.writeButton);

    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(
        boxes()[0].text,
        "本页参数读自设备 1A-2B-3C-4D-5E-6F，当前选中的设备是 1A-2B-3C-4D-5E-70。\r\n确定要写入当前选中的设备吗？");
    EXPECT_EQ(boxes()[0].caption, "提示");
    EXPECT_EQ(boxes()[0].icon, MessageIcon::Question);
    EXPECT_EQ(boxes()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(boxes()[0].owner, dlg->page(kind.tab)->messageOwner());
    EXPECT_TRUE(endpoint->sent().empty());
    EXPECT_EQ(PageState(page(kind)), before);
    EXPECT_EQ(SetPayloads(kind, dlg->session().records()), records);
}

TEST_P(WriteElsewhereTest, YesWritesTheRecordsToTheSelectedUnitAndAsksNoMoreForThem)
{
    const PageKind& kind = GetParam();
    readFromA(kind);
    select(kUnitB, false);
    endpoint->clearSent();
    boxes().clear();
    answer = MessageAnswer::Yes;

    press(kind, kind.writeButton);

    ASSERT_EQ(boxes().size(), 1u);
    // Every request went to B, and B now holds A's set byte for byte.
    for (const Bytes& sent : endpoint->sent()) {
        if (ParamCodeOf(sent)) {
            EXPECT_EQ(Bytes(sent.begin() + 4, sent.begin() + 10), Bytes(kUnitB.begin(), kUnitB.end()));
        }
    }
    EXPECT_EQ(SetPayloads(kind, unitB.records()), SetPayloads(kind, unitA.records()));

    // The records now count as B's: the next write goes without a question.
    endpoint->clearSent();
    answer = MessageAnswer::No;
    press(kind, kind.writeButton);
    EXPECT_EQ(boxes().size(), 1u);
    std::size_t writes = 0;
    for (const Bytes& sent : endpoint->sent()) {
        const std::optional<std::uint8_t> code = ParamCodeOf(sent);
        writes += code && *code >= kind.firstWrite && *code < kind.firstWrite + kind.records ? 1 : 0;
    }
    EXPECT_GE(writes, kind.records);
}

TEST_P(WriteElsewhereTest, RecordsReadFromTheSelectedUnitAreWrittenWithoutAQuestion)
{
    const PageKind& kind = GetParam();
    // A was read, then B, and B is selected when the page writes.
    readFromA(kind);
    unitB.setRecords(unitA.records());
    select(kUnitB, true);
    press(kind, kind.readButton);
    endpoint->clearSent();
    boxes().clear();

    press(kind, kind.writeButton);

    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
    EXPECT_FALSE(endpoint->sent().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryParameterPage, WriteElsewhereTest, ::testing::ValuesIn(kPageKinds),
                         [](const ::testing::TestParamInfo<PageKind>& kindInfo) {
                             return std::string(kindInfo.param.name);
                         });

TEST_F(PageSafetyTest, NetworkPageRefusesAnotherUnitsRecordUntilTheSelectedOneAnswers)
{
    select(kUnitA, true);
    select(kUnitB, false);
    endpoint->clearSent();
    boxes().clear();

    net().button(CNetParamPage::IDC_WRITE_NET)->click();

    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "网口参数读自设备 1A-2B-3C-4D-5E-6F，当前选中的设备 1A-2B-3C-4D-5E-70 "
                               "尚未返回网口参数。\r\n请重新双击该设备读取网口参数后再写入。");
    EXPECT_EQ(boxes()[0].caption, "警告");
    EXPECT_EQ(boxes()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(boxes()[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(boxes()[0].owner, MessageOwner::NetPage);
    EXPECT_TRUE(endpoint->sent().empty());

    // Once B has answered, its own record goes back to it.
    deliver(sim::BuildHostReply(3, kUnitB, Bytes(NetRecord::kSize, 0x22)));
    boxes().clear();
    net().button(CNetParamPage::IDC_WRITE_NET)->click();
    const std::vector<Bytes> sent = endpoint->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Bytes(sent[0].begin() + 4, sent[0].begin() + 10), Bytes(kUnitB.begin(), kUnitB.end()));
    ASSERT_EQ(boxes().size(), 1u); // the unit restarts: search again
    EXPECT_EQ(boxes()[0].caption, "提示");
}

// ---- Untouched values ----

float FloatFromBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

TEST_F(PageSafetyTest, BrowsingEveryChannelAndWritingSendsEveryUntouchedFieldAsTheUnitGaveIt)
{
    // Values whose shown form does not give their bytes back.
    ParamRecords records = UnitARecords();
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        ChannelRecord& c = records.channels[i];
        c.upper1 = 1.25f;                                // "%.1f" shows 1.2
        c.lower1 = 1e-7f;                                // "%f" shows 0.000000
        c.hysteresis1 = FloatFromBits(0x7FC12345);       // a NaN with a payload
        c.scaleA1 = 0.1f + static_cast<float>(i) / 3.0f; // no short decimal form
        c.source = 250;                                  // a code the list does not hold
        c.relayUpper2 = 9;                               // likewise
        c.smsOnAlarm1 = 2;                               // ticked, but not 1
        c.attribute = 0;
        c.alarmDelay = 7;
        // A name whose bytes are not valid GBK, and a unit with stale bytes after its end.
        c.name1.fill(0);
        c.name1[0] = 0x81;
        c.name1[1] = 0x20;
        c.name1[2] = static_cast<std::uint8_t>('A' + i % 26);
        c.unit2.fill(0);
        std::memcpy(c.unit2.data(), "RH\0old", 6);
    }
    unitA.setRecords(records);
    const PageKind& kind = kPageKinds[3];
    readFromA(kind);
    RecordedDialog& chan = page(kind);
    RecordedControl* chooser = chan.combo(CChannelParamPage::IDC_CHANNEL);
    for (int n = 0; n < static_cast<int>(kChannelCount); ++n) {
        ASSERT_TRUE(chooser->setCurrentIndex(n));
    }
    // Channel 5 edited: only its edited fields are converted, as typed.
    ASSERT_TRUE(chooser->setCurrentIndex(4));
    chan.edit(CChannelParamPage::IDC_UPPER1)->setText("3.5");
    chan.edit(CChannelParamPage::IDC_NAME1)->setText("新名");
    ASSERT_TRUE(chooser->setCurrentIndex(0));
    endpoint->clearSent();

    press(kind, kind.writeButton);

    ParamRecords expected = records;
    expected.channels[4].upper1 = 3.5f;
    StoreGbkCleared(expected.channels[4].name1, "新名", ChannelRecord::kNameSize);
    std::map<std::uint8_t, Bytes> written;
    for (const Bytes& sent : endpoint->sent()) {
        if (const std::optional<std::uint8_t> code = ParamCodeOf(sent)) {
            written[*code] = Bytes(sent.begin() + 12, sent.begin() + 12 + ChannelRecord::kPayloadSize);
        }
    }
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        const auto code = static_cast<std::uint8_t>(kChannelWriteBase + i);
        EXPECT_EQ(written[code], EncodeParamPayload(code, expected)) << "channel " << i + 1;
    }
}

} // namespace
} // namespace rv::test
