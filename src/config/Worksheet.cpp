// SPDX-License-Identifier: MIT
// The commissioning worksheet: CSV records, the header's field paths, one document per row.

#include "config/Worksheet.h"

#include "config/SheetFields.h"
#include "protocol/TextConv.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace rv::config {

namespace {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
bool IsUtf8(std::string_view s)
{
    // Walks the text one sequence at a time: a byte below 0x80 is a whole character, otherwise the
    // lead byte's range gives the number of continuation bytes and its low bits start the code
    // point.
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 are left out because they could only start an overlong two-byte form; 0xF5
        // and above would lead past U+10FFFF, so they fall to the final branch.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07u;
        } else {
            return false;
        }
        // The extra bytes sit at i+1 through i+extra, so i + extra must still be an index; a
        // three-byte lead among the last two bytes of the text fails here.
        if (i + extra >= s.size()) {
            return false; // cut off
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0u) != 0x80u) {
                return false;
            }
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // Overlong and out-of-range forms are caught from the assembled value: ED A0 80 assembles
        // to 0xD800, a surrogate, and E0 80 80 to 0, below the three-byte minimum 0x800.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string Trim(std::string_view s)
{
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && space(s.back())) {
        s.remove_suffix(1);
    }
    return std::string(s);
}

char DetectSeparator(std::string_view text)
{
    // Only the first record is counted, up to its first line break outside quotes; separators
    // inside quoted cells are ignored. For "a;b;c,d" two semicolons beat one comma, so ';' is
    // chosen.
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted && c == ',') {
            ++commas;
        } else if (!quoted && c == ';') {
            ++semicolons;
        }
    }
    return semicolons > commas ? ';' : ',';
}

// 12 hexadecimal digits, or six pairs joined by '-' or ':'; either case.
std::optional<MacAddress> ParseMacCell(const std::string& text)
{
    std::string digits;
    // A 17-character text is read as six pairs with a joiner at positions 2, 5, 8, 11 and 14, so
    // "00-1A-2B-3C-4D-5E" gives the digits "001A2B3C4D5E"; any other length is taken as written,
    // and joiners in it fail the hex check below.
    const bool joined = text.size() == 17;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (joined && i % 3 == 2) {
            if (text[i] != '-' && text[i] != ':') {
                return std::nullopt;
            }
            continue;
        }
        digits += text[i];
    }
    if (digits.size() != 12 || !std::all_of(digits.begin(), digits.end(),
                                            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
        return std::nullopt;
    }
    return ParseMacPlain(digits);
}

std::optional<std::uint32_t> StaticIpOf(const Json& document)
{
    if (!document.contains("net") || !document["net"].contains("staticIp") ||
        !document["net"]["staticIp"].is_string()) {
        return std::nullopt;
    }
    const std::string text = document["net"]["staticIp"].get<std::string>();
    std::uint32_t ip = 0;
    for (std::size_t at = 0, octets = 0; octets < 4; ++octets) {
        const std::size_t dot = text.find('.', at);
        ip = (ip << 8) | static_cast<std::uint32_t>(std::stoul(text.substr(at, dot - at)));
        at = dot + 1;
    }
    return ip; // checked by CheckDocument before this is called
}

std::string IpText(std::uint32_t ip)
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) +
           "." + std::to_string(ip & 0xFF);
}

} // namespace

CsvText ParseCsv(std::string_view text)
{
    CsvText out;
    // The byte-order mark is dropped before the separator is chosen, so it never ends up in the
    // first header cell.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    out.separator = DetectSeparator(text);
    std::vector<std::string> record;
    std::string cell;
    bool quoted = false;    // inside quotes
    bool wasQuoted = false; // the cell began with a quote: its spaces are its own
    bool any = false;       // the record has begun
    // Unquoted cells lose surrounding spaces and tabs; a quoted cell keeps its text exactly.
    const auto endCell = [&] {
        record.push_back(wasQuoted ? cell : Trim(cell));
        cell.clear();
        wasQuoted = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote and a single quote closes the
            // cell; separators and line breaks are kept as text, so a cell may span lines.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell only when nothing but blanks precede it in the cell, and
        // those blanks are dropped; a quote anywhere else is an ordinary character.
        if (c == '"' && Trim(cell).empty()) {
            quoted = true;
            wasQuoted = true;
            cell.clear();
            any = true;
        } else if (c == out.separator) {
            endCell();
            any = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            endCell();
            out.records.push_back(std::move(record));
            record.clear();
            // With any false after a break, text ending in a line break adds no empty trailing
            // record, while an empty line in the middle yields a record with one empty cell.
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    if (quoted) {
        out.fault = "a quoted cell is not closed (a \" is missing)";
        return out;
    }
    // The last record is kept only if it has begun: "a,b" without a final break still gives one
    // record.
    if (any || !cell.empty()) {
        endCell();
        out.records.push_back(std::move(record));
    }
    return out;
}

std::string ColumnLetter(std::size_t index)
{
    std::string letters;
    // Bijective base 26 with no zero digit: index 26 gives n = 27, last letter 'A' and then n = 1,
    // another 'A', so "AA"; index 27 gives "AB".
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters;
}

SheetResult ReadWorksheet(std::string_view text, std::string_view fileName, const std::optional<Json>& templ)
{
    SheetResult result;
    const std::string file(fileName);
    // Builds the location at the start of a message, such as "units.csv: row 3, column B
    // (net.staticIp)"; the part in brackets is left out when name is empty.
    const auto where = [&](std::size_t row, std::size_t column, const std::string& name) {
        return file + ": row " + std::to_string(row) + ", column " + ColumnLetter(column) +
               (name.empty() ? std::string() : " (" + name + ")");
    };
    // Encoding, an unclosed quote and an empty file each stop the read at once, since no column or
    // row can be read reliably after them.
    if (!IsUtf8(text)) {
        result.faults.push_back(file + ": is not UTF-8 text; save the sheet as \"CSV UTF-8\"");
        return result;
    }
    const CsvText csv = ParseCsv(text);
    if (!csv.fault.empty()) {
        result.faults.push_back(file + ": " + csv.fault);
        return result;
    }
    if (csv.records.empty()) {
        result.faults.push_back(file + ": is empty; row 1 names the columns, mac first");
        return result;
    }

    // Row 1: the columns.
    const std::vector<std::string>& header = csv.records.front();
    std::optional<std::size_t> macColumn;
    // paths stays empty for the mac column and for any column whose name is blank, repeated or not
    // a field, so the row loop skips the cells under them.
    std::vector<std::optional<FieldPath>> paths(header.size());
    std::map<std::string, std::size_t> seen;
    for (std::size_t c = 0; c < header.size(); ++c) {
        const std::string& name = header[c];
        if (name.empty()) {
            result.faults.push_back(where(1, c, "") + ": names no column; give a field path or leave the column out");
            continue;
        }
        // The first column with a name keeps it; a later one with the same name, "mac" included,
        // is a fault.
        if (const auto before = seen.find(name); before != seen.end()) {
            result.faults.push_back(where(1, c, name) + ": is column " + ColumnLetter(before->second) +
                                    " already; a field has one column");
            continue;
        }
        seen[name] = c;
        if (name == "mac") {
            macColumn = c;
            continue;
        }
        std::string fault;
        paths[c] = ParseFieldPath(name, fault);
        if (!paths[c]) {
            result.faults.push_back(where(1, c, name) + ": " + fault);
        }
    }
    // Without a mac column every row fails, since rowOk starts from mac; each cell is still
    // checked, so its own faults are reported too.
    if (!macColumn) {
        result.faults.push_back(file + ": row 1: no column \"mac\"; every row names its unit by its MAC");
    }

    // The template, or a bare document when none is given, supplies every field a row leaves
    // empty.
    const Json base = templ.value_or(Json{{"format", "rvconfig"}, {"formatVersion", kFormatVersion}});
    std::map<MacAddress, std::size_t> macRows;
    std::map<std::uint32_t, std::size_t> ipRows;
    for (std::size_t r = 1; r < csv.records.size(); ++r) {
        const std::size_t row = r + 1;
        const std::vector<std::string>& cells = csv.records[r];
        // An empty line parses as one empty cell, so it is skipped here like a row of empty cells.
        if (std::all_of(cells.begin(), cells.end(), [](const std::string& s) { return s.empty(); })) {
            continue; // an empty row, as spreadsheets leave them at the end
        }
        // Fewer cells than columns are allowed: the missing ones act as empty and keep the
        // template's value.
        if (cells.size() > header.size()) {
            result.faults.push_back(file + ": row " + std::to_string(row) + ": has " + std::to_string(cells.size()) +
                                    " cells; row 1 names " + std::to_string(header.size()) + " columns");
            continue;
        }
        std::optional<MacAddress> mac;
        if (macColumn) {
            const std::string macText = *macColumn < cells.size() ? cells[*macColumn] : std::string();
            mac = ParseMacCell(macText);
            if (macText.empty()) {
                result.faults.push_back(where(row, *macColumn, "mac") + ": is empty; every row names its unit");
            } else if (!mac) {
                result.faults.push_back(where(row, *macColumn, "mac") + ": \"" + macText +
                                        "\" is not a MAC address (12 hex digits or XX-XX-XX-XX-XX-XX)");
            } else if (const auto before = macRows.find(*mac); before != macRows.end()) {
                result.faults.push_back(where(row, *macColumn, "mac") + ": " + FormatMacDashed(*mac) + " is in row " +
                                        std::to_string(before->second) + " already; a unit has one row");
                // Dropping the MAC makes rowOk false, so the repeated row yields no unit; the
                // first row with that MAC keeps it.
                mac.reset();
            } else {
                macRows[*mac] = row;
            }
        }

        Json rowDocument{{"format", "rvconfig"}, {"formatVersion", kFormatVersion}};
        std::vector<std::string> given;
        bool rowOk = mac.has_value();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (!paths[c] || cells[c].empty()) {
                continue;
            }
            const Json value = CellValue(*paths[c], cells[c]);
            // Each cell checked on its own, so that a message names its column.
            Json one{{"format", "rvconfig"}, {"formatVersion", kFormatVersion}};
            // Each cell goes into its own minimal document so that CheckDocument's messages carry
            // this cell's row, column and path.
            PutField(one, *paths[c], value);
            const ReadResult checked = CheckDocument(one, where(row, c, paths[c]->text()));
            if (!checked.document) {
                result.faults.insert(result.faults.end(), checked.faults.begin(), checked.faults.end());
                rowOk = false;
                continue;
            }
            PutField(rowDocument, *paths[c], value);
            given.push_back(paths[c]->text());
        }
        if (!rowOk) {
            continue;
        }
        // The combined document, template plus row, is checked as a whole under the row's name;
        // the unit is built only if it passes.
        const ReadResult merged =
            CheckDocument(MergeDocuments(base, rowDocument), file + ": row " + std::to_string(row));
        if (!merged.document) {
            result.faults.insert(result.faults.end(), merged.faults.begin(), merged.faults.end());
            continue;
        }
        // staticIp comes from the merged document, so an address only the template gives counts
        // too: with such a template and no net.staticIp cells, every row after the first faults
        // against the first.
        SheetUnit unit{row, *mac, *merged.document, given, StaticIpOf(merged.document->json())};
        if (unit.staticIp) {
            if (const auto before = ipRows.find(*unit.staticIp); before != ipRows.end()) {
                // When the address came from the template there may be no net.staticIp column to
                // name, and the message then names only the row.
                const auto column = seen.find("net.staticIp");
                result.faults.push_back((column != seen.end() ? where(row, column->second, "net.staticIp")
                                                              : file + ": row " + std::to_string(row)) +
                                        ": " + IpText(*unit.staticIp) + " is the static address of row " +
                                        std::to_string(before->second) + " already; each unit needs its own");
                continue;
            }
            ipRows[*unit.staticIp] = row;
        }
        result.units.push_back(std::move(unit));
    }
    // A single fault anywhere leaves no units, so a caller gets either every row's unit or none.
    if (!result.faults.empty()) {
        result.units.clear();
    }
    return result;
}

} // namespace rv::config
