// SPDX-License-Identifier: MIT
// Whatever bytes a unit holds, a backup of it is a file the tool reads back to the same bytes.
// The record comes from the input as a unit's reply brings it; the unit's name as its discovery
// reply brings it (GBK, any bytes).
//
// Input: one byte for the set (modulo 7: net, base, gprs, channels, relays, slots, led), one byte
// of options (bit 0 leaves out the bytes no page interprets, as a file meant for other units does;
// bits 1-5 the entry of a channel, relay or slot set), one byte for the length of the name, the
// name's bytes, then the record's wire bytes (missing ones read as zero).
//
// One record per input keeps the fuzzer fast. A channel, relay or slot is written as the one entry
// of its set, field by field from the library's field table as a whole export writes each entry
// (a whole table costs 32 entries' worth of JSON for every input); the other entries are left out
// of the file, as a file may do, and must stay as they are.

#include "ConfigImage.h"

#include "config/ConfigDocument.h"
#include "config/FieldTable.h"
#include "protocol/Gbk.h"

#include <string>

using namespace rv;
using namespace rv::fuzz;

namespace {

template <typename Record>
void Take(FuzzInput& in, Record& record, std::size_t size)
{
    const ByteView bytes = in.take(size);
    Bytes padded(bytes.begin(), bytes.end());
    padded.resize(size);
    ByteReader reader(padded);
    record.decode(reader);
}

constexpr const char* kSets[] = {"net", "base", "gprs", "channels", "relays", "slots", "led"};

// One entry of a numbered set as a backup writes it: its number, then every field in the form
// the field table writes it (those no page interprets only in a backup).
template <typename Record>
config::Json Entry(const char* key, std::size_t index, const Record& record,
                   const std::vector<config::detail::Field<Record>>& fields, bool uninterpreted)
{
    config::Json entry = {{key, index + 1}};
    for (const config::detail::Field<Record>& f : fields) {
        if (!f.codec.restoreOnly || uninterpreted) {
            entry[std::string(f.name)] = f.get(record, f.codec);
        }
    }
    return entry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::size_t set = in.u8() % 7;
    const std::uint8_t options = in.u8();
    const bool uninterpreted = (options & 1) == 0;
    const std::size_t entry = (options >> 1) & 0x1F;
    const std::string name = GbkFieldToUtf8(in.take(in.u8()));

    config::UnitConfig unit;
    switch (set) {
    case 0:
        Take(in, unit.net.emplace(), NetRecord::kSize);
        break;
    case 1:
        Take(in, unit.base.emplace(), BaseRecord::kPayloadSize);
        break;
    case 2:
        Take(in, unit.gprs.emplace(), GprsRecord::kPayloadSize);
        break;
    case 3:
        Take(in, unit.channels.emplace()[entry % kChannelCount], ChannelRecord::kPayloadSize);
        break;
    case 4:
        Take(in, unit.relays.emplace()[entry % kRelayCount], RelayRecord::kPayloadSize);
        break;
    case 5:
        Take(in, unit.slots.emplace()[entry % kModbusSlotCount], ModbusSlotRecord::kPayloadSize);
        break;
    default:
        Take(in, unit.led.emplace(), LedRecord::kPayloadSize);
        break;
    }
    const config::UnitIdentity identity{MacAddress{2, 0x3C, 0x7A, 0, 0, 1}, 0xC0A800C9u, name, 302};

    config::Json json;
    if (unit.channels || unit.relays || unit.slots) {
        json = config::ToDocument({}, identity, "2026-12-12T12:00:00Z");
        if (unit.channels) {
            const std::size_t i = entry % kChannelCount;
            json[kSets[set]] = config::Json::array(
                {Entry("channel", i, (*unit.channels)[i], config::detail::ChannelFields(), uninterpreted)});
        } else if (unit.relays) {
            const std::size_t i = entry % kRelayCount;
            json[kSets[set]] = config::Json::array(
                {Entry("relay", i, (*unit.relays)[i], config::detail::RelayFields(), uninterpreted)});
        } else {
            const std::size_t i = entry % kModbusSlotCount;
            json[kSets[set]] =
                config::Json::array({Entry("slot", i, (*unit.slots)[i], config::detail::SlotFields(), uninterpreted)});
        }
    } else {
        json = config::ToDocument(unit, identity, "2026-12-12T12:00:00Z", {.uninterpreted = uninterpreted});
    }
    std::string text;
    try {
        text = json.dump(2);
    } catch (const config::Json::exception&) {
        Require(false, "every unit's records can be written as JSON");
    }

    const config::ReadResult read = config::ReadDocument(text, "backup.json");
    Require(read.document.has_value() && read.faults.empty(), "a file the tool writes, it reads");
    const config::Document& document = *read.document;
    Require(document.unit() == identity, "the unit identity reads back");

    if (uninterpreted) {
        RequireSame(config::RecordsOf(document), unit, "a backup restores every byte");
    } else {
        // Without the bytes no page interprets, the target keeps its own.
        config::UnitConfig restored = unit;
        config::Overlay(document, restored, config::OverlayMode::Restore);
        RequireSame(restored, unit, "a unit's own file restored to it changes nothing");
    }

    // Written to the same unit the pages' way, the file may tidy what the pages tidy (the stale
    // bytes after a text's end in the fields they clear, a server address cut to 29 bytes and a
    // NUL); written again, it changes nothing more.
    config::UnitConfig applied = unit;
    config::Overlay(document, applied, config::OverlayMode::Apply);
    config::UnitConfig again = applied;
    config::Overlay(document, again, config::OverlayMode::Apply);
    RequireSame(again, applied, "a unit's own file applied twice changes nothing more than once");
    return 0;
}
