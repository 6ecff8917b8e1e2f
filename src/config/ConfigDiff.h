// SPDX-License-Identifier: MIT
#pragma once

// The field-level difference of two configuration documents, as rows a front end prints as a
// table or as JSON.

#include "config/ConfigDocument.h"

#include <optional>
#include <string>
#include <vector>

namespace rv::config {

// One field that differs. Values are in the form a document writes them, so "4800" and 1 for
// the baud rate are the same value. A side that does not name the field has no value.
struct FieldChange
{
    std::string set;   // "net", "base", "gprs", "channels", "relays", "slots", "led"
    int number = 0;    // the channel, relay or slot number; 0 in the other sets
    std::string field; // "name1"; "phones[2]" for phone 2
    std::optional<Json> left;
    std::optional<Json> right;

    // "channels[3].name1", "base.baudRate", "gprs.phones[2]".
    std::string path() const;

    bool operator==(const FieldChange&) const = default;
};

// The fields that differ, set by set in document order, channels, relays and slots by their
// number, fields in record order. The documents' unit identity and savedAt are not compared.
std::vector<FieldChange> Diff(const Document& left, const Document& right);

// [{"path": "channels[3].name1", "set": "channels", "number": 3, "field": "name1", "left": ...,
//   "right": ...}, ...]; "number" only in numbered sets, "left"/"right" only where named.
Json DiffToJson(const std::vector<FieldChange>& changes);

} // namespace rv::config
