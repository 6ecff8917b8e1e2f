// SPDX-License-Identifier: MIT
// Worksheet columns and cells as document fields, on the library's field tables.

#include "config/SheetFields.h"

#include "config/FieldTable.h"
#include "config/SetTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace rv::config {

namespace {

using namespace detail;

// The codec of the named field, or nullptr when the table has no such field.
template <typename R>
const Codec* CodecIn(const std::vector<Field<R>>& fields, std::string_view name)
{
    const Field<R>* f = FindField(fields, name);
    return f ? &f->codec : nullptr;
}

// Matches set names as written in Sets(). A set that appears there but not here gets nullptr for
// every field, so ParseFieldPath refuses all of its columns.
const Codec* CodecOf(std::string_view set, std::string_view field)
{
    if (set == "net") {
        return CodecIn(NetFields(), field);
    }
    if (set == "base") {
        return CodecIn(BaseFields(), field);
    }
    if (set == "gprs") {
        return CodecIn(GprsFields(), field);
    }
    if (set == "channels") {
        return CodecIn(ChannelFields(), field);
    }
    if (set == "relays") {
        return CodecIn(RelayFields(), field);
    }
    if (set == "slots") {
        return CodecIn(SlotFields(), field);
    }
    if (set == "led") {
        return CodecIn(LedFields(), field);
    }
    return nullptr;
}

// Only ASCII digits count, so signs, spaces and the empty string are refused.
bool AllDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value must be all digits and fit in 64 bits: "007" gives 7, while "12a", "-1" and
// "18446744073709551616" give nothing.
std::optional<Json> WholeNumber(std::string_view s)
{
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (!AllDigits(s) || error != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return Json(n);
}

// All of the text must be consumed. strtod also accepts leading spaces, "inf", "nan" and
// hexadecimal forms.
std::optional<Json> RealNumber(std::string_view s)
{
    const std::string text(s);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return Json(v);
}

} // namespace

// Gives "net.staticIp" or "channels[1].name1".
std::string FieldPath::text() const
{
    return set + (entry ? "[" + std::to_string(*entry) + "]" : std::string()) + "." + field;
}

// Splits at the first dot. The checks then run in order: the number's syntax, whether the set
// exists, whether a number is present exactly when the set is numbered, its range, and the field.
// fault is set only when nothing is returned.
std::optional<FieldPath> ParseFieldPath(std::string_view text, std::string& fault)
{
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
        fault = "names no field: a column is a set and a field, e.g. net.staticIp or channels[1].name1";
        return std::nullopt;
    }
    FieldPath path;
    std::string_view set = text.substr(0, dot);
    path.field = std::string(text.substr(dot + 1));
    if (const std::size_t open = set.find('['); open != std::string_view::npos) {
        if (set.back() != ']') {
            fault = "a numbered set is written set[number], e.g. channels[1].name1";
            return std::nullopt;
        }
        // For "channels[12]", open is 8 and the size is 12, so the digits are substr(9, 2), which
        // is "12". "channels[]" and "channels[1][2]" fail WholeNumber.
        const std::string_view number = set.substr(open + 1, set.size() - open - 2);
        set = set.substr(0, open);
        const std::optional<Json> n = WholeNumber(number);
        if (!n) {
            fault = "a numbered set is written set[number], e.g. channels[1].name1";
            return std::nullopt;
        }
        path.entry = n->get<std::size_t>();
    }
    path.set = std::string(set);
    const SetOps* ops = FindSet(path.set);
    if (ops == nullptr) {
        fault = "names no set; the sets are " + SetNames();
        return std::nullopt;
    }
    if (ops->key != nullptr && !path.entry) {
        fault = path.set + " has numbered entries: give the number, e.g. " + path.set + "[1]." + path.field;
        return std::nullopt;
    }
    if (ops->key == nullptr && path.entry) {
        fault = path.set + " is one record and takes no number";
        return std::nullopt;
    }
    // WholeNumber accepts "0", so entry 0 is refused here.
    if (path.entry && (*path.entry < 1 || *path.entry > ops->count)) {
        fault = path.set + " are numbered 1 to " + std::to_string(ops->count);
        return std::nullopt;
    }
    const Codec* codec = CodecOf(path.set, path.field);
    // The entry's number member is refused as a field. The list offered in the fault leaves out
    // restoreOnly and Phones fields, because a sheet cannot give those either.
    if (codec == nullptr || (ops->key != nullptr && path.field == ops->key)) {
        std::string names;
        for (std::string_view name : ops->fieldNames()) {
            const Codec* c = CodecOf(path.set, name);
            if (c != nullptr && !c->restoreOnly && c->kind != Kind::Phones) {
                names += (names.empty() ? "" : ", ") + std::string(name);
            }
        }
        fault = "is no field of " + path.set + "; its fields are " + names;
        return std::nullopt;
    }
    if (codec->restoreOnly) {
        fault = "holds bytes no page interprets; a unit keeps its own, so a sheet cannot give them";
        return std::nullopt;
    }
    if (codec->kind == Kind::Phones) {
        fault = "the phone numbers cannot be given in a sheet; put them in the template";
        return std::nullopt;
    }
    return path;
}

// Turns a cell's text into the JSON type its codec takes. When the conversion fails, or the field
// is unknown, the cell is kept as a string, so nothing in the cell is lost.
Json CellValue(const FieldPath& path, std::string_view cell)
{
    const Codec* codec = CodecOf(path.set, path.field);
    if (codec == nullptr) {
        return Json(std::string(cell));
    }
    switch (codec->kind) {
    case Kind::Number:
        return WholeNumber(cell).value_or(Json(std::string(cell)));
    case Kind::Flag:
        // "1" and "0" fall through to numbers, which a Flag takes as true and false.
        if (cell == "true" || cell == "TRUE" || cell == "True") {
            return Json(true);
        }
        if (cell == "false" || cell == "FALSE" || cell == "False") {
            return Json(false);
        }
        return WholeNumber(cell).value_or(Json(std::string(cell)));
    case Kind::List:
        // An item's text first: many items are digits ("9600").
        if (codec->list != nullptr && std::any_of(codec->list->items.begin(), codec->list->items.end(),
                                                  [&](const auto& item) { return item.second == cell; })) {
            return Json(std::string(cell));
        }
        return WholeNumber(cell).value_or(Json(std::string(cell)));
    case Kind::Real:
        return RealNumber(cell).value_or(Json(std::string(cell)));
    case Kind::Address:
    case Kind::TerminalAddress:
    case Kind::Text:
    case Kind::Bytes:
    case Kind::Phones:
        break;
    }
    return Json(std::string(cell));
}

// For a single record, operator[] creates the set object as needed. For a numbered set, a
// non-array value is replaced by an empty array. The field goes into the entry that names the
// number, or into a new entry appended with that number.
void PutField(Json& document, const FieldPath& path, Json value)
{
    if (!path.entry) {
        document[path.set][path.field] = std::move(value);
        return;
    }
    const SetOps* ops = FindSet(path.set);
    Json& entries = document[path.set];
    if (!entries.is_array()) {
        entries = Json::array();
    }
    for (Json& e : entries) {
        if (e.is_object() && e.value(ops->key, Json()) == Json(*path.entry)) {
            e[path.field] = std::move(value);
            return;
        }
    }
    Json entry = Json::object();
    entry[ops->key] = *path.entry;
    entry[path.field] = std::move(value);
    entries.push_back(std::move(entry));
}

// Works on a copy of base. A member of over replaces the base member whole when it names no set,
// is not structured, or is absent from base. Single sets merge member by member. Entries of
// numbered sets are matched by number: with base [{channel:1,name1:"a"}] and over
// [{channel:1,name1:"b"},{channel:2,name1:"c"}], channel 1 gets "b" and channel 2 is appended.
Json MergeDocuments(const Json& base, const Json& over)
{
    Json merged = base;
    for (auto it = over.begin(); it != over.end(); ++it) {
        const SetOps* ops = FindSet(it.key());
        if (ops == nullptr || !it.value().is_structured() || !merged.contains(it.key())) {
            merged[it.key()] = it.value();
            continue;
        }
        Json& target = merged[it.key()];
        if (ops->key == nullptr) {
            for (auto f = it.value().begin(); f != it.value().end(); ++f) {
                target[f.key()] = f.value();
            }
            continue;
        }
        for (const Json& entry : it.value()) {
            const Json number = entry.value(ops->key, Json());
            auto same = std::find_if(target.begin(), target.end(), [&](const Json& e) {
                return e.is_object() && e.value(ops->key, Json()) == number;
            });
            if (same == target.end()) {
                target.push_back(entry);
                continue;
            }
            for (auto f = entry.begin(); f != entry.end(); ++f) {
                (*same)[f.key()] = f.value();
            }
        }
    }
    return merged;
}

} // namespace rv::config
