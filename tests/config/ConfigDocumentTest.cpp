// SPDX-License-Identifier: MIT
#include "config/ConfigDocument.h"

#include "protocol/Gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <string>

namespace rv::config {
namespace {

// The field is zeroed first, so every byte after the given ones is zero.
template <std::size_t N>
void Put(std::array<std::uint8_t, N>& field, std::initializer_list<std::uint8_t> bytes)
{
    field.fill(0);
    std::copy(bytes.begin(), bytes.end(), field.begin());
}

// The text's GBK bytes, zeros after them.
template <std::size_t N>
void PutText(std::array<std::uint8_t, N>& field, const char* utf8)
{
    // When the GBK text does not fit, ASSERT_LE returns from this helper with the field untouched;
    // otherwise the field is zeroed and the text is copied to its start.
    const Bytes gbk = Utf8ToGbk(utf8);
    ASSERT_LE(gbk.size(), N);
    field.fill(0);
    std::copy(gbk.begin(), gbk.end(), field.begin());
}

// Every set of a unit, as a unit may well report it: plain values next to every oddity a
// document has to carry back byte for byte.
UnitConfig OddUnit()
{
    UnitConfig c{NetRecord{}, BaseRecord{}, GprsRecord{}, ChannelTable{}, RelayTable{}, ModbusSlotTable{}, LedRecord{}};
    NetRecord& n = *c.net;
    n.ipMode = 0x81; // static, with a low bit no page keeps
    // Hand-written bytes fill fields that no page interprets. The checks at the end of the next
    // test show them kept as hex or numbers, and a lean document drops them.
    n.staticIp = 0xC0A800C9;
    n.subnetMask = 0xFFFFFF00;
    // These six bytes come back as the hex text "023c7a5a0001", and a lean document leaves them
    // out.
    n.reserved13 = {0x02, 0x3C, 0x7A, 0x5A, 0x00, 0x01};
    // Non-zero bytes at both ends of tail make a dropped or shifted tail show up in the wire
    // comparison.
    n.tail[0] = 0xEE;
    n.tail.back() = 0x01;
    n.maxConnections = 8;
    n.server1ListenPort = 2404;
    std::fill(n.server1Address.begin(), n.server1Address.end(), 'x'); // 30 bytes, no NUL
    PutText(n.server2Address, "10.0.0.1");
    std::memcpy(n.server2Address.data() + 9, "old", 3); // a stale tail after the NUL

    BaseRecord& b = *c.base;
    b.terminalAddress = 0x12345678;
    b.baudRate = 7;    // no such item
    b.storageType = 1; // the second "关闭"
    // NaN and negative infinity have no JSON number form, so the document gives their bits as an
    // f32 hex text. The wire comparison then checks those bits.
    b.longitude = std::numeric_limits<float>::quiet_NaN();
    b.latitude = -std::numeric_limits<float>::infinity();

    GprsRecord& g = *c.gprs;
    Put(g.targetAddress, {0xFF, 0xFE, 'a'}); // not GBK
    PutText(g.targetPort, "2404");
    // Bits 0 and 2 mark phones 1 and 3 as present. Bit 7 belongs to bits 5..7, which the document
    // keeps apart as phoneMaskBits5to7: 0x80 >> 5 = 4.
    g.phoneMask = 0x80 | 0x01 | 0x04; // phones 1 and 3, and bit 7
    PutText(g.phones[0], "13800000000");
    PutText(g.phones[1], "13900000000"); // absent, old digits kept
    PutText(g.phones[2], "12345");       // present but short
    g.smsInterval = 45;
    g.workType = 0xFF;

    // Index 2 is channel 3, because the document numbers channels from 1.
    ChannelRecord& ch = (*c.channels)[2];
    ch.source = 250;
    ch.attribute = 9;
    ch.relayUpper1 = 12;
    ch.relayLower2 = 3;
    ch.upper1 = 0.1f;
    // Negative zero must keep its sign through the document, which is written as -0.0.
    ch.lower1 = -0.0f;
    // Float extremes whose exact bits the wire comparison checks after the round trip.
    ch.scaleA1 = std::numeric_limits<float>::denorm_min();
    ch.hysteresis1 = std::numeric_limits<float>::max();
    std::fill_n(ch.name1.begin(), ChannelRecord::kNameSize, 'N'); // 20 bytes, no terminator
    PutText(ch.name2, "二号机房温湿度传感");                      // 18 GBK bytes
    Put(ch.unit1, {0xA1, 0xE6, 0xD6});                            // "℃" and half a character
    Put(ch.unit2, {'%', 0, 'R', 'H'});                            // a stale tail
    ch.smsOnAlarm1 = 2;
    (*c.channels)[31].source = 64;

    (*c.relays)[7] = {3, 65535, 1};
    (*c.slots)[31] = {247, 1, 9, 40001, 65535};

    // headerText has a NUL at index 2 with "CD" after it; footerText fills all kTextSize bytes
    // with no terminator.
    LedRecord& l = *c.led;
    l.panelWidth = 256;
    Put(l.headerText, {'A', 'B', 0, 'C', 'D'});
    std::fill_n(l.footerText.begin(), LedRecord::kTextSize, 'F');
    return c;
}

// Dumps with indent 1, reads the text back as unit.json and expects no faults.
Document Read(const Json& doc)
{
    ReadResult r = ReadDocument(doc.dump(1), "unit.json");
    EXPECT_TRUE(r.faults.empty()) << r.faults.front();
    return std::move(*r.document);
}

TEST(ConfigDocument, ATakenDocumentGivesTheRecordsBackByteForByte)
{
    const UnitConfig unit = OddUnit();
    const Json doc = ToDocument(unit);
    const UnitConfig back = RecordsOf(Read(doc));

    // Compared on the wire, where a NaN is its bits (records compare floats by value).
    const auto wire = [](const UnitConfig& c) {
        Bytes out;
        ByteWriter w(out);
        c.net->encode(w);
        c.base->encode(w);
        c.gprs->encode(w);
        for (const auto& r : *c.channels) {
            r.encode(w);
        }
        for (const auto& r : *c.relays) {
            r.encode(w);
        }
        for (const auto& r : *c.slots) {
            r.encode(w);
        }
        c.led->encode(w);
        return out;
    };
    EXPECT_EQ(wire(back), wire(unit)) << doc.dump(1);
    // In memory too: the phone slots and the texts' terminators.
    EXPECT_EQ(back.gprs->phones, unit.gprs->phones);
    EXPECT_EQ(back.channels, unit.channels);
    EXPECT_EQ(back.led, unit.led);
}

TEST(ConfigDocument, OddValuesAreWrittenSoThatTheyComeBack)
{
    const Json doc = ToDocument(OddUnit());
    EXPECT_EQ(doc["net"]["ipMode"], 0x81);
    // Thirty 'x' bytes, each written as two hex digits: the hex form of a 30-byte address that has
    // no room for its NUL.
    std::string thirtyX;
    for (int i = 0; i < 30; ++i) {
        thirtyX += "78";
    }
    EXPECT_EQ(doc["net"]["server1Address"], Json({{"hex", thirtyX}})); // no room for its NUL
    EXPECT_EQ(doc["net"]["server2Address"]["hex"].get<std::string>().substr(0, 26), "31302e302e302e31006f6c6400");
    EXPECT_EQ(doc["net"]["reserved13"], "023c7a5a0001");
    EXPECT_EQ(doc["base"]["baudRate"], 7);
    EXPECT_EQ(doc["base"]["storageType"], 1);
    EXPECT_EQ(doc["base"]["longitude"], Json({{"f32", "7fc00000"}}));
    EXPECT_EQ(doc["base"]["latitude"], Json({{"f32", "ff800000"}}));
    // 0xFF 0xFE, then 'a', then a zero; these bytes are not GBK text, so the field is written in
    // hex.
    EXPECT_EQ(doc["gprs"]["targetAddress"]["hex"].get<std::string>().substr(0, 8), "fffe6100");
    // A present phone reads as its digits. Phone 2's bit is clear, so it is written as hex with
    // "present": false and its old digits kept. Phone 3 is present but holds only 5 digits, so all
    // 11 bytes go out as hex. Empty absent slots become null.
    EXPECT_EQ(doc["gprs"]["phones"], Json::parse(R"(["13800000000",
        {"hex": "3133393030303030303030", "present": false},
        {"hex": "3132333435000000000000"}, null, null])"));
    EXPECT_EQ(doc["gprs"]["phoneMaskBits5to7"], 4);
    const Json& ch = doc["channels"][2];
    EXPECT_EQ(ch["channel"], 3);
    EXPECT_EQ(ch["source"], 250);
    EXPECT_EQ(ch["attribute"], 9);
    EXPECT_EQ(ch["relayUpper1"], 12);
    // Relay code 3 is shown as its item text. relayUpper1's 12 stays a number, since the list
    // reaches only relay 8.
    EXPECT_EQ(ch["relayLower2"], "继电器3");
    // 0.1f is written as 0.1, not as the longer decimal of its double value.
    EXPECT_EQ(ch["upper1"].dump(), "0.1");
    EXPECT_EQ(ch["lower1"].dump(), "-0.0");
    // A channel name filling all 20 bytes stays plain text. By contrast, the full 30-byte
    // server1Address above needed hex.
    EXPECT_EQ(ch["name1"], std::string(20, 'N'));
    EXPECT_EQ(ch["name2"], "二号机房温湿度传感");
    // unit1 ends in half a GBK character and unit2 has bytes after its NUL, so both are written in
    // hex.
    EXPECT_EQ(ch["unit1"], Json({{"hex", "a1e6d6000000"}}));
    EXPECT_EQ(ch["unit2"], Json({{"hex", "250052480000"}}));
    EXPECT_EQ(ch["smsOnAlarm1"], 2);
    EXPECT_EQ(doc["relays"][7]["mode"], 3);
    EXPECT_EQ(doc["slots"][31]["deviceType"], 9);
    EXPECT_EQ(doc["led"]["footerText"], std::string(64, 'F'));

    // A file for other units can leave the uninterpreted bytes out.
    const Json lean = ToDocument(OddUnit(), std::nullopt, std::nullopt, {.uninterpreted = false});
    EXPECT_FALSE(lean["net"].contains("reserved13"));
    EXPECT_FALSE(lean["net"].contains("tail"));
    EXPECT_FALSE(lean["gprs"].contains("phoneMaskBits5to7"));
}

// Values are written as the configuration pages show them: list codes become item texts, addresses
// are dotted, the terminal address is 8 hex digits and positionEnabled is a boolean.
TEST(ConfigDocument, ReadsLikeThePages)
{
    // Only net, base, relays and slots are given. sets() later lists these four in the document's
    // set order, not in the order they were assigned here.
    UnitConfig c;
    c.base = BaseRecord{};
    c.base->terminalAddress = 0x00AB00FF;
    // Baud code 2 is the third item, "9600"; ListValuesAreTakenAsTextsOrAsCodes shows "2400"
    // reading back as code 0.
    c.base->baudRate = 2;
    c.base->storageType = 3;
    c.base->positionEnabled = 1;
    c.base->longitude = 113.5f;
    c.base->latitude = 39.918f;
    c.relays = RelayTable{};
    (*c.relays)[0].mode = 1;
    c.slots = ModbusSlotTable{};
    c.net = NetRecord{};
    // ipMode 0x00 is shown as "DHCP/autoIP"; ListValuesAreTakenAsTextsOrAsCodes shows "StaticIP"
    // reading back as 0x80.
    c.net->ipMode = 0x00;
    c.net->staticIp = 0xC0A80009;
    // The identity is written under "unit" and read back equal to this value.
    const UnitIdentity unit{MacAddress{0x02, 0x3C, 0x7A, 0x5A, 0x00, 0x01}, 0xC0A800C9, "1号机房监控主机", 302};
    const Json doc = ToDocument(c, unit, "2026-12-12T12:00:00Z");
    const Json head = Json::parse(R"({"format": "rvconfig", "formatVersion": 1,
        "unit": {"mac": "02-3C-7A-5A-00-01", "ip": "192.168.0.201", "name": "1号机房监控主机", "firmware": 302},
        "savedAt": "2026-12-12T12:00:00Z"})");
    // Only the head's keys are compared; the document's sets are checked one by one below.
    for (const auto& [key, value] : head.items()) {
        EXPECT_EQ(doc[key], value) << key;
    }
    EXPECT_EQ(doc["net"]["ipMode"], "DHCP/autoIP");
    EXPECT_EQ(doc["net"]["staticIp"], "192.168.0.9");
    EXPECT_EQ(doc["base"]["terminalAddress"], "00ab00ff");
    EXPECT_EQ(doc["base"]["baudRate"], "9600");
    EXPECT_EQ(doc["base"]["storageType"], "自动");
    EXPECT_EQ(doc["base"]["positionEnabled"], true);
    EXPECT_EQ(doc["base"]["latitude"].dump(), "39.918");
    // Relay index 0 is relay 1. Every field of the relay is written, with mode 1 as "自动控制".
    EXPECT_EQ(doc["relays"][0], Json::parse(R"({"relay": 1, "mode": "自动控制", "startInterval": 0, "duration": 0})"));
    // Slots are written even though all of them are zero: index 2 is slot 3, and device type code
    // 0 is shown as its item text.
    EXPECT_EQ(doc["slots"][2]["slot"], 3);
    EXPECT_EQ(doc["slots"][2]["deviceType"], "温湿度变送器");
    // FormatSavedAt turns a system_clock time into the same UTC text the document carries in
    // savedAt.
    EXPECT_EQ(FormatSavedAt(std::chrono::system_clock::from_time_t(1797076800)), "2026-12-12T12:00:00Z");

    const Document read = Read(doc);
    EXPECT_EQ(read.unit(), unit);
    EXPECT_EQ(read.savedAt(), "2026-12-12T12:00:00Z");
    EXPECT_EQ(read.sets(), (std::vector<std::string>{"net", "base", "relays", "slots"}));
}

// A list field takes either an item text or a bare code. Fields that are not given stay zero in
// the sets that are present.
TEST(ConfigDocument, ListValuesAreTakenAsTextsOrAsCodes)
{
    const Document doc = Read(Json::parse(R"({"format": "rvconfig", "formatVersion": 1,
        "base": {"baudRate": "2400", "storageType": "关闭"},
        "channels": [{"channel": 1, "source": "ModBus槽位3", "relayUpper1": "继电器8", "attribute": 6},
                     {"channel": 2, "source": 242}],
        "gprs": {"workType": "传输与短信报警同时模式"},
        "net": {"ipMode": "StaticIP"}})"));
    const UnitConfig c = RecordsOf(doc);
    EXPECT_EQ(c.base->baudRate, 0);
    EXPECT_EQ(c.base->storageType, 0); // the first "关闭"
    // "ModBus槽位3" reads as source code 2.
    EXPECT_EQ((*c.channels)[0].source, 2);
    EXPECT_EQ((*c.channels)[0].relayUpper1, 8);
    EXPECT_EQ((*c.channels)[0].attribute, 6);
    // A bare code such as 242 is taken as it stands.
    EXPECT_EQ((*c.channels)[1].source, 242);
    EXPECT_EQ(c.gprs->workType, 2);
    EXPECT_EQ(c.net->ipMode, 0x80);
}

// The target: a unit read back, with stale tails in its texts and digits of a removed phone.
UnitConfig Target()
{
    // Starts from OddUnit, then gives the address and header real text so that Apply's
    // NUL-terminated writes leave visible stale tails.
    UnitConfig t = OddUnit();
    PutText(t.net->server1Address, "192.168.0.166");
    PutText(t.led->headerText, "环境监测");
    t.base->longitude = 113.5f; // records compare floats by value, and NaN equals nothing
    t.base->latitude = 39.918f;
    return t;
}

// Apply changes only the fields the document names and keeps the target's other bytes. Restore
// takes every byte the document carries, including fields no page interprets.
TEST(ConfigDocument, ApplyChangesOnlyTheNamedFieldsAndKeepsTheTargetsOwnBytes)
{
    const Document doc = Read(Json::parse(R"({"format": "rvconfig", "formatVersion": 1,
        "net": {"server1Address": "10.0.0.1", "reserved13": "ffffffffffff",
                "tail": ")" + std::string(408, 'f') +
                                          R"("},
        "base": {"baudRate": "9600"},
        "gprs": {"phones": [null, "13700000000", null, null, {"hex": "3132333435363738393031"}],
                 "phoneMaskBits5to7": 7, "targetPort": "9000"},
        "channels": [{"channel": 3, "unit2": "Pa", "name1": {"hex": "41420043444546474849000000000000000000ff"}}],
        "led": {"headerText": "AB"}})"));

    UnitConfig target = Target();
    // expected starts as a copy of target, so only the fields the document names need to be set
    // below. reserved13, tail and the mask's high bits keep the target's values under Apply.
    UnitConfig expected = target;
    // A NUL-terminated field takes the text and a NUL; its tail stays.
    std::memcpy(expected.net->server1Address.data(), "10.0.0.1", 9);
    expected.base->baudRate = 2;
    // The page's phone store: the mask is rebuilt without bits 5..7; an absent phone keeps its
    // slot, a present one is cleared and takes its 11 bytes.
    expected.gprs->phoneMask = 0x02 | 0x10;
    PutText(expected.gprs->phones[1], "13700000000");
    PutText(expected.gprs->phones[4], "12345678901");
    PutText(expected.gprs->targetPort, "9000");
    // Cleared fields: the text and zeros; the hex form's stale bytes after its NUL are not taken.
    PutText((*expected.channels)[2].unit2, "Pa");
    PutText((*expected.channels)[2].name1, "AB");
    // "AB", its NUL, then the rest of "环境监测".
    expected.led->headerText[0] = 'A';
    expected.led->headerText[1] = 'B';
    expected.led->headerText[2] = 0;

    Overlay(doc, target, OverlayMode::Apply);
    EXPECT_EQ(target, expected);
    EXPECT_EQ(target.led->headerText[3], Utf8ToGbk("环境监测")[3]);

    // A restore takes every byte the document carries.
    UnitConfig restored = Target();
    Overlay(doc, restored, OverlayMode::Restore);
    EXPECT_EQ(restored.net->reserved13, (std::array<std::uint8_t, 6>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(restored.net->tail.back(), 0xFF);
    EXPECT_EQ(restored.gprs->phoneMask, 0xE0 | 0x02 | 0x10);
    EXPECT_EQ((*restored.channels)[2].name1[19], 0xFF);
    EXPECT_EQ(restored.led->headerText[3], 0);
    EXPECT_EQ(restored.net->server1Address[9], 0); // the text and zeros to the field's end
}

TEST(ConfigDocument, ASetTheTargetLacksStartsFromZeros)
{
    // A default UnitConfig has no set at all.
    UnitConfig target;
    Overlay(
        Read(Json::parse(R"({"format": "rvconfig", "formatVersion": 1, "relays": [{"relay": 2, "duration": 30}]})")),
        target, OverlayMode::Apply);
    ASSERT_TRUE(target.relays);
    EXPECT_FALSE(target.base);
    RelayTable expected{};
    // Relay 2 is index 1. Its other fields and the other relays start from zero, and base stays
    // absent because the document does not name it.
    expected[1].duration = 30;
    EXPECT_EQ(*target.relays, expected);
}

// Each case must give no document and exactly the listed faults, in order.
TEST(ConfigDocument, EveryFaultIsReportedWithTheFileThePathAndWhatIsAllowed)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> faults;
    };
    // A valid head, so that each case's faults come only from the members after it.
    const std::string head = R"({"format": "rvconfig", "formatVersion": 1, )";
    // Faults are gathered rather than stopped at the first: a bad format and a bad version are
    // both reported. Entries without a usable channel number are named "entry n" by position.
    // Duplicate keys are found during reading. Nesting deeper than 8 levels is refused while
    // parsing, so 200000 brackets give a single fault.
    const Case cases[] = {
        {R"({"format": "rvconfig",)",
         {"site.json: not valid JSON at line 1, column 23: syntax error while parsing object key - unexpected end "
          "of input; expected string literal"}},
        {"[]",
         {"site.json: [] is an array; expected an object such as {\"format\": \"rvconfig\", \"formatVersion\": 1, "
          "...}"}},
        {R"({"format": "other", "formatVersion": 2})",
         {R"(site.json: format: "other" is not allowed; expected "rvconfig")",
          "site.json: formatVersion: 2 is not supported; expected 1"}},
        {R"({"base": {}})",
         {R"(site.json: format: missing; expected "rvconfig")", "site.json: formatVersion: missing; expected 1"}},
        {head + R"("leds": {}})",
         {"site.json: leds: unknown set; allowed: format, formatVersion, unit, savedAt, net, base, gprs, channels, "
          "relays, slots, led"}},
        {head + R"("relays": [{"relay": 1, "delay": 3}]})",
         {"site.json: relays[1].delay: unknown field; allowed: relay, mode, startInterval, duration"}},
        {head + R"("base": {"loginInterval": 70000, "channelCount": -1, "dataInterval": 2.5}})",
         {"site.json: base.loginInterval: 70000 is out of range; expected a whole number from 0 to 65535",
          "site.json: base.channelCount: -1 is out of range; expected a whole number from 0 to 255",
          "site.json: base.dataInterval: 2.5 is not a whole number; expected a whole number from 0 to 65535"}},
        {head + R"("channels": [{"channel": 2}, {"channel": 3, "name1": "二号机房东侧温湿度传感器"}]})",
         {R"(site.json: channels[3].name1: "二号机房东侧温湿度传感器" is 24 GBK bytes; the field holds 20)"}},
        {head + R"("led": {"headerText": "温度😀"}, "channels": [{"channel": 1, "unit1": "a\u0000b"}]})",
         {R"(site.json: led.headerText: "温度😀" holds "😀", which GBK cannot hold)",
          R"(site.json: channels[1].unit1: "a\u0000b" holds U+0000, which GBK cannot hold)"}},
        {head + R"("base": {"baudRate": "19200"}, "relays": [{"relay": 8, "mode": "手动控制"}]})",
         {R"(site.json: base.baudRate: "19200" is not an item of the list; expected one of "2400", "4800", "9600", or a code from 0 to 255)",
          R"(site.json: relays[8].mode: "手动控制" is not an item of the list; expected one of "远程控制", "自动控制", "定时控制", or a code from 0 to 255)"}},
        {head + R"("base": {"latitude": "north", "terminalAddress": "1234567", "positionEnabled": "yes"}})",
         {R"(site.json: base.latitude: "north" is a text; expected a number within single precision or {"f32": 8 hexadecimal digits})",
          R"(site.json: base.terminalAddress: "1234567" is not allowed; expected 8 hexadecimal digits such as "12345678")",
          R"(site.json: base.positionEnabled: "yes" is a text; expected true, false or a whole number from 0 to 255)"}},
        {head + R"("base": {"longitude": 1e39}, "net": {"staticIp": "192.168.0.256", "server1Address": 5}})",
         {R"(site.json: base.longitude: 1e+39 is beyond single precision; expected a number within single precision or {"f32": 8 hexadecimal digits})",
          R"(site.json: net.staticIp: "192.168.0.256" is not allowed; expected a dotted IPv4 address such as "192.168.0.9")",
          R"(site.json: net.server1Address: 5 is a number; expected a text of at most 29 GBK bytes or {"hex": 60 hexadecimal digits})"}},
        {head + R"("gprs": {"phones": ["1380000000", null], "targetPort": {"hex": "00"}}})",
         {R"(site.json: gprs.phones: ["1380000000",null] is not an array of 5; expected an array of 5 phone numbers, each null (absent) or a text of exactly 11 GBK bytes)",
          R"(site.json: gprs.targetPort: "00" is not 14 hexadecimal digits)"}},
        {head + R"("gprs": {"phones": ["1380000000", null, null, null, 5]}})",
         {R"(site.json: gprs.phones[1]: "1380000000" is 10 GBK bytes; a phone number is exactly 11)",
          R"(site.json: gprs.phones[5]: 5 is a number; expected a text of exactly 11 GBK bytes or {"hex": 22 hexadecimal digits})"}},
        {head + R"("channels": [{"channel": 3}, {"channel": 3}, {"channel": 33}, {"source": 1}, 7], "slots": {}})",
         {"site.json: channels[3]: channel 3 is named twice; each channel has one entry",
          "site.json: channels[entry 3].channel: 33 is out of range; expected a channel number from 1 to 32",
          R"(site.json: channels[entry 4]: "channel" is missing; expected a channel number from 1 to 32)",
          R"(site.json: channels[entry 5]: 7 is a number; expected an object of the fields source, upper1, lower1, scaleA1, offsetB1, hysteresis1, name1, unit1, upper2, lower2, scaleA2, offsetB2, hysteresis2, name2, unit2, relayUpper1, relayLower1, relayUpper2, relayLower2, attribute, alarmDelay, smsOnAlarm1, smsOnAlarm2, smsOnReset1, smsOnReset2)",
          R"(site.json: slots: {} is an object; expected an array of entries such as {"slot": 1, ...})"}},
        {head + R"("unit": {"mac": "02:3C:7A:00:00:01", "serial": 1}, "savedAt": 5})",
         {"site.json: unit.serial: unknown field; allowed: mac, ip, name, firmware",
          R"(site.json: unit.mac: "02:3C:7A:00:00:01" is not allowed; expected a MAC address such as "02-3C-7A-00-00-01")",
          R"(site.json: savedAt: 5 is a number; expected a time such as "2026-12-12T12:00:00Z")"}},
        {head + R"("base": {"baudRate": 1, "baudRate": 2}})",
         {"site.json: base.baudRate: named twice; a member is named once"}},
        {head + R"("channels": [{"channel": 1}, {"channel": 2, "name1": "a", "name1": "b"}]})",
         {"site.json: channels[entry 2].name1: named twice; a member is named once"}},
        // Eight levels are read and checked; a ninth is refused while parsing, before anything
        // is built, so that a file of brackets costs no more than its length.
        {head + R"("base": {"heartbeatInterval": [[[[[[1]]]]]]}})",
         {"site.json: base.heartbeatInterval: [[[[[[1]]]]]] is an array; expected a whole number from 0 to 65535"}},
        {head + R"("base": {"heartbeatInterval": [[[[[[[1]]]]]]], "baudRate": 1, "baudRate": 2}})",
         {"site.json: base.heartbeatInterval[entry 1][entry 1][entry 1][entry 1][entry 1][entry 1]: nested deeper "
          "than 8 levels; a configuration file nests 4 at most"}},
        {head + R"("base": )" + std::string(200000, '[') + std::string(200000, ']') + "}",
         {"site.json: base[entry 1][entry 1][entry 1][entry 1][entry 1][entry 1][entry 1]: nested deeper than 8 "
          "levels; a configuration file nests 4 at most"}},
    };
    for (const Case& c : cases) {
        // substr(0, 200) keeps the failure text short for the 400000-bracket case.
        const ReadResult r = ReadDocument(c.text, "site.json");
        EXPECT_FALSE(r.document) << c.text.substr(0, 200);
        EXPECT_EQ(r.faults, c.faults) << c.text.substr(0, 200);
    }
}

} // namespace
} // namespace rv::config
