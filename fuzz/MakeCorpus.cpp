// SPDX-License-Identifier: MIT
// Writes the fuzz targets' seed corpus and dictionaries: valid frames of every sub-command, the
// discovery and network-settings replies, whole exchanges through the dispatch, configuration
// documents, the units' requests and a few texts. Each seed is a well-formed start from which the
// fuzzer mutates; the refused variants (wrong version, short, cut) are there so that the paths
// of refusal are in the corpus from the first run.
//
//   fuzz_make_corpus <the repository's fuzz folder>
//
// The files it writes are committed; CI fuzzes from those.

#include "UnitSets.h"

#include "config/ConfigDocument.h"
#include "protocol/DeviceRecord.h"
#include "protocol/HostFrame.h"
#include "protocol/ParamFrame.h"
#include "sim/SimUnit.h"
#include "sim/UnitCodec.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

using namespace rv;
namespace fs = std::filesystem;

namespace {

fs::path g_root;

void Write(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const fs::path dir = g_root / "corpus" / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Write(const std::string& target, const std::string& name, const std::string& text)
{
    Write(target, name, Bytes(text.begin(), text.end()));
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

Bytes U16be(std::size_t v)
{
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF)};
}

const sim::SimUnit& Unit()
{
    static const sim::SimUnit unit = sim::MakeFactoryUnit(3);
    return unit;
}

// The unit's reply frame to a sub-command: its record for a read, the trailer alone for a write.
Bytes ReplyFrame(std::uint8_t code, std::uint16_t version = 1000)
{
    const SubCommandInfo info = DescribeSubCommand(code);
    const Bytes payload = info.isWrite ? Bytes{} : EncodeParamPayload(code, Unit().params);
    return sim::BuildParamReply(code, payload, version);
}

Bytes ParamReply(std::uint8_t code, std::uint16_t version = 1000, std::uint8_t command = 10)
{
    return sim::BuildHostReply(command, Unit().mac, ReplyFrame(code, version));
}

Bytes DiscoveryReply(const sim::SimUnit& unit)
{
    DeviceRecord d;
    d.ip = unit.ip;
    d.mac = unit.mac;
    d.firmware = unit.firmware;
    d.name = unit.name;
    return sim::EncodeDiscoveryReply(d);
}

Bytes NetReply(const sim::SimUnit& unit)
{
    Bytes record;
    ByteWriter w(record);
    unit.net.encode(w);
    return sim::BuildHostReply(static_cast<std::uint8_t>(HostCommand::HC_READ_NET), unit.mac, record);
}

// ---- param_frame_fuzz: flags, then the frame (its own size is the claimed length) ----

void ParamFrames()
{
    const std::string t = "param_frame_fuzz";
    for (unsigned code = 1; code <= 150; ++code) {
        Write(t, "sub" + std::to_string(code), Concat({{0x02}, ReplyFrame(static_cast<std::uint8_t>(code))}));
    }
    Write(t, "sub200", Concat({{0x00}, ReplyFrame(200)}));
    Write(t, "sub1-pattern", Concat({{0x04}, ReplyFrame(1)}));
    Write(t, "version702", Concat({{0x00}, ReplyFrame(1, 702)}));
    Write(t, "version1100", Concat({{0x00}, ReplyFrame(3, 1100)}));
    // The HostFrame claims more than arrived, and less.
    const Bytes led = ReplyFrame(kLedRead);
    Write(t, "claims-more", Concat({{0x01}, U16be(led.size() + 1), led}));
    Write(t, "claims-less", Concat({{0x03}, U16be(9), led}));
    Write(t, "short", Bytes{0x02, 0x7E, 0x01, 0x99, 0x0A, 0x00, 0x04, 0x00, 0x00});
    Write(t, "read-too-short", Concat({{0x02}, sim::BuildParamReply(kGprsRead, Bytes(20, 0x31), 1000)}));
}

// ---- dispatch_fuzz: header, then steps (op, length, datagram) ----

Bytes Step(const Bytes& datagram)
{
    return Concat({{0x00}, U16be(datagram.size() - 1), datagram});
}

Bytes Header(std::uint8_t flags, std::uint8_t armed)
{
    Bytes h{flags};
    if ((flags & 2) != 0) {
        h.insert(h.end(), Unit().mac.begin(), Unit().mac.end());
    }
    h.push_back(armed);
    return h;
}

void Dispatch()
{
    const std::string t = "dispatch_fuzz";
    const Bytes header = Header(0x06, 0x3F); // unit selected, checks repaired, every batch armed
    Write(t, "search-select",
          Concat({header, Step(DiscoveryReply(Unit())), Step(DiscoveryReply(sim::MakeFactoryUnit(4))),
                  Step(NetReply(Unit()))}));
    Write(t, "base-gprs-led",
          Concat({header, Step(ParamReply(kBaseRead)), Step(ParamReply(kBaseWrite)), Step(ParamReply(kGprsRead)),
                  Step(ParamReply(kGprsWrite, 1000, 11)), Step(ParamReply(kLedRead)), Step(ParamReply(kLedWrite))}));
    struct Range
    {
        const char* name;
        std::uint8_t first;
        std::size_t count;
    };
    for (const Range& r :
         {Range{"channel-read", kChannelReadBase, kChannelCount},
          Range{"channel-write", kChannelWriteBase, kChannelCount}, Range{"relay-read", kRelayReadBase, kRelayCount},
          Range{"relay-write", kRelayWriteBase, kRelayCount}, Range{"slot-read", kSlotReadBase, kModbusSlotCount},
          Range{"slot-write", kSlotWriteBase, kModbusSlotCount}}) {
        Bytes input = header;
        for (std::size_t i = 0; i < r.count; i += 3) { // every third record keeps the file small
            const Bytes step = Step(ParamReply(static_cast<std::uint8_t>(r.first + i)));
            input.insert(input.end(), step.begin(), step.end());
        }
        Write(t, r.name, input);
    }
    Write(t, "version-gate",
          Concat({header, Step(ParamReply(kChannelReadBase)), Step(ParamReply(kRelayReadBase, 702)),
                  Step(ParamReply(kSlotReadBase))}));
    // The command line's option: a reply of another unit, one of the selected unit, one with zeros.
    Bytes other = ParamReply(kBaseRead);
    other[4] ^= 0x01;
    Bytes zeros = ParamReply(kBaseRead);
    std::fill(zeros.begin() + 4, zeros.begin() + 10, std::uint8_t{0});
    Write(t, "selected-only", Concat({Header(0x07, 0x01), Step(other), Step(ParamReply(kBaseRead)), Step(zeros)}));
    // Arming again between replies, a second unit double-clicked, and datagrams that are no replies.
    const MacAddress second = sim::MakeFactoryUnit(4).mac;
    Write(t, "rearm-reselect",
          Concat({Header(0x04, 0x00), Bytes{0x02}, Step(ParamReply(kChannelReadBase)), Bytes{0x03},
                  Bytes(second.begin(), second.end()), Step(BuildDiscoverRequest()), Step(Bytes{0x55}),
                  Step(Bytes{0x55, 0x00, 0x00, 0x0A})}));
}

// ---- host_reply_fuzz: one datagram ----

void HostReplies()
{
    const std::string t = "host_reply_fuzz";
    Write(t, "discovery", DiscoveryReply(Unit()));
    Write(t, "discovery-named", DiscoveryReply(sim::MakeFactoryUnit(12, "测试主机")));
    Write(t, "discovery-short", Bytes{0x55, 0x00, 0x0C, 0x02, 0, 0, 0, 0, 0x09, 0x00, 0xA8, 0xC0, 0x1A, 0x2B});
    const Bytes net = NetReply(Unit());
    Write(t, "net", net);
    Write(t, "net-short", Bytes(net.begin(), net.begin() + 40));
}

// ---- config_document_fuzz: a file's text ----
void CollectTokens(const config::Json& j, std::set<std::string>& tokens)
{
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            tokens.insert("\"" + key + "\"");
            CollectTokens(value, tokens);
        }
    } else if (j.is_array()) {
        for (const auto& value : j) {
            CollectTokens(value, tokens);
        }
    } else if (j.is_string() && j.get<std::string>().size() <= 40) {
        tokens.insert(j.dump());
    }
}

// One dictionary entry: the token in double quotes, bytes outside printable ASCII as \xNN.
std::string DictEntry(const std::string& token)
{
    std::string entry = "\"";
    for (unsigned char c : token) {
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            entry += hex;
        } else {
            entry += static_cast<char>(c);
        }
    }
    return entry + "\"";
}

void Documents()
{
    const std::string t = "config_document_fuzz";
    const sim::SimUnit& unit = Unit();
    const config::UnitIdentity identity{unit.mac, unit.ip, unit.name, unit.firmware};
    // One file per set keeps each seed small; channels, relays and slots with two entries each.
    config::UnitConfig all = fuzz::SetsOf(unit);
    const config::Json whole = config::ToDocument(all, identity, "2026-12-12T12:00:00Z");
    const config::Json header = {{"format", "rvconfig"}, {"formatVersion", 1}};
    for (const char* set : {"net", "base", "gprs", "channels", "relays", "slots", "led"}) {
        config::Json doc = header;
        doc["unit"] = whole["unit"];
        if (whole[set].is_array()) {
            doc[set] = config::Json::array({whole[set][0], whole[set][2]});
        } else {
            doc[set] = whole[set];
        }
        Write(t, std::string("set-") + set, doc.dump(1));
    }
    // The example of the file format's description.
    Write(t, "example", std::string(R"({
  "format": "rvconfig", "formatVersion": 1,
  "unit": {"mac": "02-3C-7A-5A-00-01", "ip": "192.168.0.201", "name": "1号机房监控主机", "firmware": 302},
  "savedAt": "2026-12-12T12:00:00Z",
  "net":  {"ipMode": "StaticIP", "staticIp": "192.168.0.201", "subnetMask": "255.255.255.0"},
  "base": {"terminalAddress": "12345678", "baudRate": "4800", "longitude": 113.5},
  "gprs": {"phones": ["13800000000", null, null, null, null], "workType": "传输模式"},
  "channels": [{"channel": 1, "source": "机载温湿度", "name1": "温度", "upper1": 35.0}],
  "relays":   [{"relay": 1, "mode": "自动控制", "startInterval": 10, "duration": 30}],
  "slots":    [{"slot": 1, "slaveAddress": 1, "enabled": true, "deviceType": "温湿度变送器"}],
  "led":  {"panelWidth": 64, "headerText": "机房监控"}
}
)"));
    Write(t, "heartbeat",
          std::string(R"({"format": "rvconfig", "formatVersion": 1, "base": {"heartbeatInterval": 90}})"));
    // Odd forms a unit's file holds: hex texts, a phone kept but absent, a NaN, codes as numbers.
    Write(t, "odd-forms", std::string(R"({"format": "rvconfig", "formatVersion": 1,
 "gprs": {"phones": [{"hex": "3133383030303030303030"}, {"hex": "3133393030303030303030", "present": false}, null, null, null], "phoneMaskBits5to7": 5},
 "channels": [{"channel": 32, "source": 250, "upper1": {"f32": "7fc00000"}, "name1": {"hex": "41420043000000000000000000000000000000ff"}}],
 "net": {"reserved13": "0102030405ff", "ipMode": 3}})"));
    // Refused ones: a duplicate member, a wrong type, a text too long, not JSON at all.
    Write(t, "refused",
          std::string(R"({"format": "rvconfig", "formatVersion": 1, "base": {"baudRate": "4800", "baudRate": 1},
 "relays": [{"relay": 9}], "led": {"headerText": "二号机房东侧温湿度传感器二号机房东侧温湿度传感器二号机房东侧温湿度传感器"}})"));
    Write(t, "broken", std::string(R"({"format": "rvconfig", "formatVersion": 1, "channels": [{"channel": 1,)"));

    // The dictionary: every member name and every short text of a whole document.
    std::set<std::string> tokens;
    CollectTokens(whole, tokens);
    for (const char* extra : {"\"hex\"", "\"f32\"", "\"present\"", "null", "true", "false", "1e39", "-0"}) {
        tokens.insert(extra);
    }
    std::ofstream dict(g_root / "config_document_fuzz.dict");
    dict << "# Member names and texts of a whole configuration document (written by fuzz_make_corpus).\n";
    for (const std::string& token : tokens) {
        dict << DictEntry(token) << "\n";
    }
}

// ---- config_export_fuzz: set, options, name, one record ----

void Exports()
{
    const std::string t = "config_export_fuzz";
    const sim::SimUnit& unit = Unit();
    const Bytes name = {0xD2, 0xBB, 0xBA, 0xC5, 0xBB, 0xFA}; // "一号机" in GBK
    const auto seed = [&](const std::string& file, std::uint8_t set, std::uint8_t options, const Bytes& record) {
        Write(t, file, Concat({{set, options, static_cast<std::uint8_t>(name.size())}, name, record}));
    };
    Bytes net;
    ByteWriter w(net);
    unit.net.encode(w);
    seed("net", 0, 0x00, net);
    seed("net-for-others", 0, 0x01, net);
    seed("base", 1, 0x00, EncodeParamPayload(kBaseRead, unit.params));
    seed("gprs", 2, 0x00, EncodeParamPayload(kGprsRead, unit.params));
    seed("channel1", 3, 0x00, EncodeParamPayload(kChannelReadBase, unit.params));
    seed("channel5", 3, 4 << 1, EncodeParamPayload(kChannelReadBase + 4, unit.params));
    seed("relay8", 4, 7 << 1, EncodeParamPayload(kRelayReadBase + 7, unit.params));
    seed("slot2", 5, 1 << 1, EncodeParamPayload(kSlotReadBase + 1, unit.params));
    seed("led", 6, 0x00, EncodeParamPayload(kLedRead, unit.params));
    seed("net-ff", 0, 0x00, Bytes(NetRecord::kSize, 0xFF));
    seed("led-80", 6, 0x00, Bytes(LedRecord::kPayloadSize, 0x80));
}

// ---- unit_fuzz: flags, then length and datagram ----

Bytes Datagram(const Bytes& d)
{
    return Concat({U16be(d.size() - 1), d});
}

void UnitRequests()
{
    const std::string t = "unit_fuzz";
    const MacAddress mac = sim::MakeFactoryUnit(1).mac;
    ParamRecords records = sim::MakeFactoryUnit(2).params;
    Write(t, "discover-read-net",
          Concat({{0x00}, Datagram(BuildDiscoverRequest()), Datagram(BuildReadNetRequest(mac))}));
    Write(t, "write-net-defaults",
          Concat({{0x02},
                  Datagram(BuildWriteNetRequest(mac, sim::MakeFactoryUnit(9).net)),
                  Datagram(BuildNetDefaultsRequest(mac)),
                  Datagram(BuildWriteMacRequest(mac, {2, 0x3C, 0x7A, 9, 9, 9}))}));
    for (unsigned code : {1u, 2u, 3u, 4u, 5u, 37u, 69u, 77u, 85u, 117u, 149u, 150u}) {
        const Bytes request = BuildParamRequest(mac, BuildParamFrame(code, records));
        Write(t, "param" + std::to_string(code), Concat({{0x05}, Datagram(request), Datagram(request)}));
    }
    Write(t, "same-mac", Concat({{0x0C}, Datagram(BuildParamRequest(mac, BuildParamFrame(kLedRead, records)))}));
}

// ---- text_fuzz: field size, then text ----

void Texts()
{
    const std::string t = "text_fuzz";
    Write(t, "address", std::string("\x1E") + "192.168.0.201");
    Write(t, "mac-plain", std::string("\x0B") + "1A2B3C4D5E6F");
    Write(t, "mac-dashed", std::string("\x0B") + "1A-2B-3C-4D-5E-6F");
    Write(t, "terminal", std::string("\x07") + "12345678");
    Write(t, "numbers", std::string("\x05") + "  -113.5e2x");
    Write(t, "chinese", std::string("\x13") + "二号机房东侧温湿度传感器");
    Write(t, "gbk-bytes", Bytes{0x14, 0xD2, 0xBB, 0xBA, 0xC5, 0x81, 0x41, 0xFF, 0x80, 0x00, 0x31});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: fuzz_make_corpus <the repository's fuzz folder>\n";
        return 2;
    }
    g_root = argv[1];
    fs::remove_all(g_root / "corpus");
    ParamFrames();
    Dispatch();
    HostReplies();
    Documents();
    Exports();
    UnitRequests();
    Texts();
    return 0;
}
