// SPDX-License-Identifier: MIT
#include "config/SetTable.h"

#include <algorithm>
#include <array>

namespace rv::config::detail {
namespace {

// Collects the table's field names in table order, for the messages and for SetOps::fieldNames.
template <typename R>
std::vector<std::string_view> NamesOf(const std::vector<Field<R>>& fields)
{
    std::vector<std::string_view> names;
    for (const Field<R>& f : fields) {
        names.push_back(f.name);
    }
    return names;
}

// Joins names with ", ", so {"net", "base"} gives "net, base"; an empty vector gives an empty
// string.
std::string List(const std::vector<std::string_view>& names)
{
    std::string text;
    for (std::string_view n : names) {
        text += (text.empty() ? "" : ", ") + std::string(n);
    }
    return text;
}

// Builds one object member per field, in table order. Fields marked restoreOnly are left out
// unless options.uninterpreted asks for them. Each value comes from the field's own get, so the
// codec alone decides its written form.
template <typename R>
Json RecordToJson(const R& r, const std::vector<Field<R>>& fields, const ExportOptions& options)
{
    Json j = Json::object();
    for (const Field<R>& f : fields) {
        if (f.codec.restoreOnly && !options.uninterpreted) {
            continue;
        }
        Json value = f.get(r, f.codec);
        // Uninterpreted bits that are clear are the usual case and say nothing.
        if (f.codec.restoreOnly && f.codec.kind == Kind::Number && value == 0) {
            continue;
        }
        j[std::string(f.name)] = std::move(value);
    }
    return j;
}

// The members of one record object; key is the numbered set's own member ("channel").
template <typename R>
void CheckRecord(const Json& object, const std::vector<Field<R>>& fields, const std::string& path, Faults& faults,
                 const char* key = nullptr)
{
    // A non-object gets one fault that lists every field name, and none of its members are looked
    // at.
    if (!object.is_object()) {
        faults.add(path, Quote(object) + " is " + WhatItIs(object) + "; expected an object of the fields " +
                             List(NamesOf(fields)));
        return;
    }
    for (const auto& [name, value] : object.items()) {
        // The entry's own number member is not a field; CheckEntries has already judged it.
        if (key != nullptr && name == key) {
            continue;
        }
        const Field<R>* f = FindField(fields, name);
        if (f == nullptr) {
            // The allowed list puts the key first, e.g. "channel, name1, ..." for a channel entry,
            // because a numbered entry may carry it as well.
            std::vector<std::string_view> allowed = NamesOf(fields);
            if (key != nullptr) {
                allowed.insert(allowed.begin(), key);
            }
            faults.add(path + "." + name, "unknown field; allowed: " + List(allowed));
            continue;
        }
        // The result is not needed: the fault is already recorded, and the loop goes on so that
        // every bad member of the object is reported in one pass.
        CheckValue(f->codec, value, path + "." + name, faults);
    }
}

// Field by field in record order, so that a field that refines another comes after it.
template <typename R>
void OverlayRecord(const Json& object, R& r, const std::vector<Field<R>>& fields, OverlayMode mode)
{
    // Members the object lacks leave the record as it was. In Apply mode, restoreOnly fields are
    // skipped even when present. Members that are not in the table are never visited, so only the
    // check step can report them.
    for (const Field<R>& f : fields) {
        const auto it = object.find(std::string(f.name));
        if (it == object.end() || (f.codec.restoreOnly && mode == OverlayMode::Apply)) {
            continue;
        }
        f.put(*it, r, f.codec, mode);
    }
}

// Puts each present field onto a zero record and takes it back, so two spellings of one value come
// out as the same JSON. A Phones value is split into one pair per element, named from 1, e.g.
// "phones[1]".
template <typename R>
std::vector<std::pair<std::string, Json>> CanonicalRecord(const Json& object, const std::vector<Field<R>>& fields)
{
    std::vector<std::pair<std::string, Json>> values;
    for (const Field<R>& f : fields) {
        const auto it = object.find(std::string(f.name));
        if (it == object.end()) {
            continue;
        }
        Json value = Canonical(f, *it);
        if (f.codec.kind == Kind::Phones) {
            for (std::size_t k = 0; k < value.size(); ++k) {
                values.emplace_back(std::string(f.name) + "[" + std::to_string(k + 1) + "]", value[k]);
            }
        } else {
            values.emplace_back(std::string(f.name), std::move(value));
        }
    }
    return values;
}

// The ops for a set of one record: key nullptr, count 1. Set points at an optional UnitConfig
// member, and Fields returns its table. An absent set exports as nothing. An overlay first
// emplaces a default-constructed record, so fields the document leaves out keep that default.
template <auto Set, auto Fields>
SetOps Single(const char* name)
{
    return {name,
            nullptr,
            1,
            [] { return NamesOf(Fields()); },
            [](const UnitConfig& c, const ExportOptions& o) -> std::optional<Json> {
                if (!(c.*Set)) {
                    return std::nullopt;
                }
                return RecordToJson(*(c.*Set), Fields(), o);
            },
            [](const Json& v, const std::string& path, Faults& f) { CheckRecord(v, Fields(), path, f); },
            [](const Json& v, UnitConfig& c, OverlayMode mode) {
                auto& set = c.*Set;
                if (!set) {
                    set.emplace();
                }
                OverlayRecord(v, *set, Fields(), mode);
            },
            [](const Json& v) { return CanonicalRecord(v, Fields()); }};
}

// The number an entry names, when it is one from 1 to count.
std::optional<std::size_t> EntryNumber(const Json& entry, const char* key, std::size_t count)
{
    // Non-objects, a missing key, a non-integer such as 1.5 or "1", and numbers outside 1..count
    // all give nothing; with a count of 4, 0 and 5 are both refused.
    if (!entry.is_object()) {
        return std::nullopt;
    }
    const auto it = entry.find(key);
    // A document built in code may hold the number as a signed integer.
    if (it == entry.end() || !it->is_number_integer() || it->get<std::int64_t>() < 1 ||
        it->get<std::int64_t>() > static_cast<std::int64_t>(count)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it->get<std::int64_t>());
}

// Each entry is reported under its number when that number is valid, e.g. "channels[3]", and
// otherwise under its position, e.g. "channels[entry 2]". Numbers that no entry names raise no
// fault, so a document may give only some entries.
template <typename R>
void CheckEntries(const Json& entries, const std::vector<Field<R>>& fields, const std::string& path, const char* key,
                  std::size_t count, Faults& faults)
{
    const std::string example = "{\"" + std::string(key) + "\": 1, ...}";
    if (!entries.is_array()) {
        faults.add(path,
                   Quote(entries) + " is " + WhatItIs(entries) + "; expected an array of entries such as " + example);
        return;
    }
    std::vector<bool> seen(count, false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Json& entry = entries[i];
        std::string entryPath = path + "[entry " + std::to_string(i + 1) + "]";
        const std::string range = "a " + std::string(key) + " number from 1 to " + std::to_string(count);
        if (const std::optional<std::size_t> n = EntryNumber(entry, key, count)) {
            entryPath = path + "[" + std::to_string(*n) + "]";
            // The second entry that names number 2 is reported at path[2] as named twice, and so
            // is each later one.
            if (seen[*n - 1]) {
                faults.add(entryPath, key + std::string(" ") + std::to_string(*n) + " is named twice; each " + key +
                                          " has one entry");
            }
            seen[*n - 1] = true;
        } else if (entry.is_object() && entry.contains(key)) {
            const Json& number = entry[key];
            faults.add(entryPath + "." + key,
                       Quote(number) + (number.is_number_integer() ? " is out of range" : " is not allowed") +
                           "; expected " + range);
        } else if (entry.is_object()) {
            faults.add(entryPath, "\"" + std::string(key) + "\" is missing; expected " + range);
        }
        // Runs for every entry, including those with a bad or missing number, so their fields are
        // still checked; a non-object entry gets its single fault here.
        CheckRecord(entry, fields, entryPath, faults, key);
    }
}

// Named arrays with static storage, because a string literal cannot be a const char* template
// argument.
constexpr char kChannelKey[] = "channel";
constexpr char kRelayKey[] = "relay";
constexpr char kSlotKey[] = "slot";

// Table is the value type of the optional member, a fixed-size array, so kCount is its element
// count. Export writes every entry from 1 to kCount, each as its number followed by its fields.
template <auto Set, auto Fields, const char* Key>
SetOps Numbered(const char* name)
{
    using Table = typename std::remove_reference_t<decltype(std::declval<UnitConfig>().*Set)>::value_type;
    constexpr std::size_t kCount = std::tuple_size_v<Table>;
    return {name,
            Key,
            kCount,
            [] { return NamesOf(Fields()); },
            [](const UnitConfig& c, const ExportOptions& o) -> std::optional<Json> {
                if (!(c.*Set)) {
                    return std::nullopt;
                }
                Json entries = Json::array();
                for (std::size_t i = 0; i < kCount; ++i) {
                    Json entry = {{Key, i + 1}};
                    entry.update(RecordToJson((*(c.*Set))[i], Fields(), o));
                    entries.push_back(std::move(entry));
                }
                return entries;
            },
            [](const Json& v, const std::string& path, Faults& f) { CheckEntries(v, Fields(), path, Key, kCount, f); },
            [](const Json& v, UnitConfig& c, OverlayMode mode) {
                auto& set = c.*Set;
                if (!set) {
                    set.emplace();
                }
                // Entries whose number is missing or out of range are skipped without a word. If
                // two entries name the same number, both are applied in array order, so the later
                // one wins for the fields both give.
                for (const Json& entry : v) {
                    if (const std::optional<std::size_t> n = EntryNumber(entry, Key, kCount)) {
                        OverlayRecord(entry, (*set)[*n - 1], Fields(), mode);
                    }
                }
            },
            [](const Json& v) { return CanonicalRecord(v, Fields()); }};
}

} // namespace

// Built once, on the first call. The order here is the order SetNames lists.
const std::vector<SetOps>& Sets()
{
    static const std::vector<SetOps> sets{
        Single<&UnitConfig::net, &NetFields>("net"),
        Single<&UnitConfig::base, &BaseFields>("base"),
        Single<&UnitConfig::gprs, &GprsFields>("gprs"),
        Numbered<&UnitConfig::channels, &ChannelFields, kChannelKey>("channels"),
        Numbered<&UnitConfig::relays, &RelayFields, kRelayKey>("relays"),
        Numbered<&UnitConfig::slots, &SlotFields, kSlotKey>("slots"),
        Single<&UnitConfig::led, &LedFields>("led"),
    };
    return sets;
}

// Matches the name exactly and returns a pointer into the static vector, which lives for the rest
// of the program; an unknown name gives nullptr.
const SetOps* FindSet(std::string_view name)
{
    const auto& sets = Sets();
    const auto it = std::find_if(sets.begin(), sets.end(), [&](const SetOps& s) { return name == s.name; });
    return it == sets.end() ? nullptr : &*it;
}

std::string SetNames()
{
    std::vector<std::string_view> names;
    for (const SetOps& s : Sets()) {
        names.push_back(s.name);
    }
    return List(names);
}

// An entry with no valid number never matches, because an empty optional is never equal to n. When
// n is named twice, the first entry wins.
const Json* FindEntry(const Json& entries, const char* key, std::size_t count, std::size_t n)
{
    for (const Json& entry : entries) {
        if (EntryNumber(entry, key, count) == n) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace rv::config::detail
