// SPDX-License-Identifier: MIT
#pragma once

// Worksheet columns and cells as document fields. A column names a field by its path in a
// configuration document ("net.staticIp", "base.terminalAddress", "channels[1].name1"); a cell
// is the text a spreadsheet shows, turned into the value the document takes for that field
// (a number where the field holds one, the item's text or its code for a list, text otherwise).
// The value is checked afterwards, as any document is.

#include "config/ConfigDocument.h"

#include <optional>
#include <string>
#include <string_view>

namespace rv::config {

struct FieldPath
{
    std::string set;                  // "net", "base", ..., "led"
    std::optional<std::size_t> entry; // the channel, relay or slot number of a numbered set
    std::string field;

    std::string text() const; // as the column names it
};

// A column's path; nothing, with what is allowed in fault, when it names no field that a
// worksheet can give (the bytes no page interprets and the GPRS phones are not among them).
std::optional<FieldPath> ParseFieldPath(std::string_view text, std::string& fault);

// The document value of a cell for the field at path.
Json CellValue(const FieldPath& path, std::string_view cell);

// Puts value at path into a document object (sets and numbered entries made as needed).
void PutField(Json& document, const FieldPath& path, Json value);

// over laid onto base, field by field; numbered entries are matched by their number.
Json MergeDocuments(const Json& base, const Json& over);

} // namespace rv::config
