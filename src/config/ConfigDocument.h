// SPDX-License-Identifier: MIT
#pragma once

// A unit's configuration as a JSON document, and back.
//
//   {"format": "rvconfig", "formatVersion": 1, "unit": {...}, "savedAt": "...",
//    "net": {...}, "base": {...}, "gprs": {...}, "channels": [{"channel": 1, ...}],
//    "relays": [{"relay": 1, ...}], "slots": [{"slot": 1, ...}], "led": {...}}
//
// Field names are the records' field names. Every set and every field is optional: a document
// names what it means to change. A document taken from a unit is lossless: read back, it gives
// the records it came from byte for byte, odd bytes included (codes outside a list as numbers,
// non-finite floats as {"f32": "7fc00000"}, texts that are not plain GBK as {"hex": "..."}).
//
// Reading is strict and collects every fault, one message each: "site.json: channels[3].name1:
// "..." is 24 GBK bytes; the field holds 20". Brackets hold the number the unit counts by
// (channel 3, phone 2), never an array position. Nothing here throws.

#include "protocol/HostFrame.h"
#include "protocol/Records.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rv::config {

using Json = nlohmann::ordered_json;

inline constexpr int kFormatVersion = 1;

// The parameter sets of one unit; a set that is not there is not part of the document.
struct UnitConfig
{
    std::optional<NetRecord> net;
    std::optional<BaseRecord> base;
    std::optional<GprsRecord> gprs;
    std::optional<ChannelTable> channels;
    std::optional<RelayTable> relays;
    std::optional<ModbusSlotTable> slots;
    std::optional<LedRecord> led;

    bool operator==(const UnitConfig&) const = default;
};

// Who the document was taken from: the discovery reply's values. Identity only: nothing of it
// is ever written to a unit (the MAC changes only by the explicit MAC command).
struct UnitIdentity
{
    std::optional<MacAddress> mac;
    std::optional<std::uint32_t> ip; // first dotted octet in the most significant byte
    std::optional<std::string> name;
    std::optional<std::uint16_t> firmware;

    bool operator==(const UnitIdentity&) const = default;
};

struct ExportOptions
{
    // The bytes no page interprets: the network record's bytes 13..18 and 88..291 and the high
    // bits of the GPRS phone mask. A backup needs them to restore the unit byte for byte; a file
    // meant for other units may leave them out (they are never applied to another unit anyway).
    bool uninterpreted = true;
};

// The document of a unit's sets, with the identity and the time when given.
Json ToDocument(const UnitConfig& config, const std::optional<UnitIdentity>& unit = std::nullopt,
                const std::optional<std::string>& savedAt = std::nullopt, const ExportOptions& options = {});

// "2026-12-12T12:00:00Z": savedAt as documents write it, in UTC to the second.
std::string FormatSavedAt(std::chrono::system_clock::time_point t);

// A document that passed every check. Only ReadDocument and CheckDocument make one.
class Document
{
public:
    const Json& json() const { return m_json; }
    const std::string& fileName() const { return m_fileName; }
    const std::optional<UnitIdentity>& unit() const { return m_unit; }
    const std::optional<std::string>& savedAt() const { return m_savedAt; }

    // The sets the document names ("net", "base", ..., "led"), in document order.
    std::vector<std::string> sets() const;

private:
    friend struct DocumentAccess;
    Json m_json;
    std::string m_fileName;
    std::optional<UnitIdentity> m_unit;
    std::optional<std::string> m_savedAt;
};

struct ReadResult
{
    std::optional<Document> document; // set when there is no fault
    std::vector<std::string> faults;  // each "file: path: what is wrong and what is allowed"
};

// Parses and checks a file's text. fileName only names the file in the messages.
ReadResult ReadDocument(std::string_view text, std::string_view fileName);
// Checks a document already parsed.
ReadResult CheckDocument(Json document, std::string_view fileName);

enum class OverlayMode
{
    // Writing a file to a unit, the pages' way: only the fields the document names change, and
    // bytes no page interprets stay the target's own: the network record's uninterpreted bytes,
    // the stale bytes after a text's terminator (fields the page clears are cleared, fields it
    // writes as text and NUL keep their tail), and the digits of a phone the document marks
    // absent.
    Apply,
    // Putting a unit back as a backup of it found it: every byte the document carries is
    // taken, the uninterpreted ones included. Meant for the unit the document was taken from;
    // bytes 13..18 of the network record may hold that unit's identity.
    Restore,
};

// Writes the fields the document names onto the target's sets. A set the document names but
// the target lacks starts as zeros, as the tool's records do; a write reads the unit first.
void Overlay(const Document& document, UnitConfig& target, OverlayMode mode);

// The records a document describes, each named set from zeros: the inverse of ToDocument.
UnitConfig RecordsOf(const Document& document);

// ---- the sets of a unit inside a larger document (the simulated unit's state file) ----

// Where such an object stands: the file and a path prefix ("units[3]") for the messages.
struct Location
{
    std::string file;
    std::string prefix;
};

// The identity members (mac, ip, name, firmware) of an object, as the document's "unit" holds
// them; the simulated unit's state keeps them beside its sets.
Json IdentityToJson(const UnitIdentity& unit);
// Reads the identity members of object and leaves the others alone; nothing, with one message
// per fault appended, when one of them is not allowed.
std::optional<UnitIdentity> IdentityFromJson(const Json& object, const Location& where,
                                             std::vector<std::string>& faults);

// The set members of a unit object (net, base, ... led), as ToDocument writes them.
Json SetsToJson(const UnitConfig& config, const ExportOptions& options = {});
// Checks the set members of object; members named in otherKeys belong to the caller and are
// skipped, every other member must be a set. Appends one message per fault.
void CheckSets(const Json& object, const Location& where, const std::vector<std::string_view>& otherKeys,
               std::vector<std::string>& faults);
// Overlays the set members of a checked object.
void OverlaySets(const Json& object, UnitConfig& target, OverlayMode mode);

} // namespace rv::config
