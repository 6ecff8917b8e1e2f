// SPDX-License-Identifier: MIT
#pragma once

// A commissioning worksheet: a CSV file as spreadsheets write it (quoted cells, UTF-8 with or
// without a byte-order mark, comma or semicolon between cells, CRLF or LF), whose first row names
// document fields as columns ("mac" required, then paths such as net.staticIp or
// channels[1].name1) and whose every further row is one unit, found by its MAC. A unit's document
// is the template with the row's cells laid over it; an empty cell leaves the template's value.
//
// Everything is checked before anything is sent, as configuration files are: one message per
// fault, naming the sheet, the row as a spreadsheet numbers it (the header is row 1), the column
// (letter and path) and what is allowed.

#include "config/ConfigDocument.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rv::config {

// The records of a CSV text: cells as written, quotes taken off. Empty lines count as records
// (a spreadsheet shows them as rows). Nothing, with fault, for an unclosed quote.
struct CsvText
{
    std::vector<std::vector<std::string>> records;
    char separator = ',';
    std::string fault;
};
// The text must be UTF-8; a byte-order mark at its start is dropped. The separator is the one
// of ',' and ';' that the first record holds more of outside quotes (',' on a tie).
CsvText ParseCsv(std::string_view text);

struct SheetUnit
{
    std::size_t row = 0; // as a spreadsheet numbers it
    MacAddress mac{};
    Document document;                     // the template with the row's cells laid over it
    std::vector<std::string> cells;        // the paths this row gives a value, in column order
    std::optional<std::uint32_t> staticIp; // the static address the unit will have, when given
};

struct SheetResult
{
    std::vector<SheetUnit> units; // when there is no fault, in row order
    std::vector<std::string> faults;
};

// "A", "B", ..., "Z", "AA", ... for column index 0, 1, ...
std::string ColumnLetter(std::size_t index);

// Reads and checks a worksheet; fileName names it in the messages. templ is the --template
// document's JSON (nothing: no template).
SheetResult ReadWorksheet(std::string_view text, std::string_view fileName, const std::optional<Json>& templ);

} // namespace rv::config
