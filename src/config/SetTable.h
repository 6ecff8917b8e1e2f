// SPDX-License-Identifier: MIT
#pragma once

// Inside the configuration library: the seven sets of a document, each with how it is written,
// checked and overlaid. Channels, relays and slots are arrays of entries that name their number.

#include "config/FieldTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rv::config::detail {

struct SetOps
{
    const char* name;
    const char* key;   // "channel", "relay", "slot"; nullptr for a set of one record
    std::size_t count; // entries of a numbered set
    std::vector<std::string_view> (*fieldNames)();
    std::optional<Json> (*toJson)(const UnitConfig&, const ExportOptions&);
    void (*check)(const Json&, const std::string& path, Faults&);
    void (*overlay)(const Json&, UnitConfig&, OverlayMode);
    // Each named field of one record object (a set's object or a numbered entry) in the form a
    // document writes it; phones come as "phones[1]" .. "phones[5]".
    std::vector<std::pair<std::string, Json>> (*canonical)(const Json& object);
};

// net, base, gprs, channels, relays, slots, led.
const std::vector<SetOps>& Sets();
const SetOps* FindSet(std::string_view name);
// "net, base, gprs, channels, relays, slots, led".
std::string SetNames();

// The entry of a numbered set that names number n, or nothing.
const Json* FindEntry(const Json& entries, const char* key, std::size_t count, std::size_t n);

} // namespace rv::config::detail
