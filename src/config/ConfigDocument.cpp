// SPDX-License-Identifier: MIT
#include "config/ConfigDocument.h"

#include "config/FieldTable.h"
#include "config/SetTable.h"
#include "protocol/TextConv.h"

#include <ctime>
#include <set>

namespace rv::config {

using namespace detail;

struct DocumentAccess
{
    static Document Make(Json json, std::string fileName, std::optional<UnitIdentity> unit,
                         std::optional<std::string> savedAt)
    {
        Document d;
        d.m_json = std::move(json);
        d.m_fileName = std::move(fileName);
        d.m_unit = std::move(unit);
        d.m_savedAt = std::move(savedAt);
        return d;
    }
};

namespace {

constexpr const char* kFormat = "rvconfig";
const std::vector<std::string_view> kHeaderKeys = {"format", "formatVersion", "unit", "savedAt"};
const std::vector<std::string_view> kIdentityKeys = {"mac", "ip", "name", "firmware"};

std::string Join(const std::string& prefix, std::string_view name)
{
    return prefix.empty() ? std::string(name) : prefix + "." + std::string(name);
}

// nlohmann's "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
// as " at line 1, column 5: syntax error ...", and its other messages without their tag, as
// ": number overflow parsing '1e400'".
std::string ParseErrorText(const std::string& what)
{
    const std::string marker = "parse error ";
    if (const std::size_t at = what.find(marker); at != std::string::npos) {
        return " " + what.substr(at + marker.size());
    }
    const std::size_t tag = what.find("] ");
    return ": " + (tag == std::string::npos ? what : what.substr(tag + 2));
}

// Watches the parse for what a document may not hold and the parsed value would not show:
//
// A member named twice in one object: the parser keeps one of the two without a word, so the file
// is refused instead. Paths name array elements by position, as "[entry 2]".
//
// Nesting deeper than kMaxDepth: a document nests four levels (the document, a set, a numbered
// entry or the phones, a {"hex": ...} value). Anything deeper is refused while parsing and never
// built, so that a file of nothing but brackets costs neither memory nor the stack of the
// recursive walks (dump, copy) over the value. Paths are put together only for a message, never
// for every level, which would cost memory in the square of the depth.
class StructureWatch
{
public:
    static constexpr std::size_t kMaxDepth = 8;

    // depth: the containers open around the event, those discarded included.
    bool operator()(int depth, Json::parse_event_t event, Json& parsed)
    {
        const auto level = static_cast<std::size_t>(depth);
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            if (level >= kMaxDepth) {
                // Discarded with all it holds: no end event and no value event come for it.
                if (level == kMaxDepth) {
                    if (!m_tooDeep) {
                        m_tooDeep = path();
                    }
                    countChild();
                }
                return false;
            }
            m_stack.push_back({event == Json::parse_event_t::array_start, {}, 0, {}});
            break;
        case Json::parse_event_t::key:
            if (level == m_stack.size()) { // not inside a discarded container
                Frame& f = m_stack.back();
                f.key = parsed.get<std::string>();
                if (!f.keys.insert(f.key).second) {
                    m_duplicates.push_back(path());
                }
            }
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            m_stack.pop_back();
            countChild();
            break;
        case Json::parse_event_t::value:
            countChild();
            break;
        }
        return true;
    }

    const std::vector<std::string>& duplicates() const { return m_duplicates; }
    // The path of the first value nested too deep.
    const std::optional<std::string>& tooDeep() const { return m_tooDeep; }

private:
    struct Frame
    {
        bool array;
        std::set<std::string> keys;
        std::size_t count; // elements of an array completed so far
        std::string key;   // the object's current member
    };

    void countChild()
    {
        if (!m_stack.empty() && m_stack.back().array) {
            ++m_stack.back().count;
        }
    }

    // The path of the value being read now.
    std::string path() const
    {
        std::string p;
        for (const Frame& f : m_stack) {
            p = f.array ? p + "[entry " + std::to_string(f.count + 1) + "]" : Join(p, f.key);
        }
        return p;
    }

    std::vector<Frame> m_stack;
    std::vector<std::string> m_duplicates;
    std::optional<std::string> m_tooDeep;
};

} // namespace

// ---- writing ----

Json SetsToJson(const UnitConfig& config, const ExportOptions& options)
{
    Json sets = Json::object();
    for (const SetOps& set : Sets()) {
        if (std::optional<Json> value = set.toJson(config, options)) {
            sets[set.name] = std::move(*value);
        }
    }
    return sets;
}

Json IdentityToJson(const UnitIdentity& unit)
{
    Json j = Json::object();
    if (unit.mac) {
        j["mac"] = FormatMacDashed(*unit.mac);
    }
    if (unit.ip) {
        j["ip"] = FormatDottedQuad(*unit.ip);
    }
    if (unit.name) {
        j["name"] = *unit.name;
    }
    if (unit.firmware) {
        j["firmware"] = *unit.firmware;
    }
    return j;
}

Json ToDocument(const UnitConfig& config, const std::optional<UnitIdentity>& unit,
                const std::optional<std::string>& savedAt, const ExportOptions& options)
{
    Json doc = {{"format", kFormat}, {"formatVersion", kFormatVersion}};
    if (unit) {
        doc["unit"] = IdentityToJson(*unit);
    }
    if (savedAt) {
        doc["savedAt"] = *savedAt;
    }
    doc.update(SetsToJson(config, options));
    return doc;
}

std::string FormatSavedAt(std::chrono::system_clock::time_point t)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// ---- reading ----

std::optional<UnitIdentity> IdentityFromJson(const Json& object, const Location& where,
                                             std::vector<std::string>& faults)
{
    Faults f(where.file, faults);
    const std::size_t before = faults.size();
    UnitIdentity unit;
    const auto member = [&](const char* key) -> const Json* {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    };
    if (const Json* v = member("mac")) {
        std::optional<MacAddress> mac;
        if (v->is_string() && v->get<std::string>().size() == 17) {
            mac = ParseMacDashed(v->get<std::string>());
        }
        if (mac) {
            unit.mac = mac;
        } else {
            f.add(Join(where.prefix, "mac"),
                  Quote(*v) + " is not allowed; expected a MAC address such as \"02-3C-7A-00-00-01\"");
        }
    }
    if (const Json* v = member("ip")) {
        std::uint32_t ip = 0;
        if (CheckValue({Kind::Address, 32}, *v, Join(where.prefix, "ip"), f) &&
            ParseAddress(v->get<std::string>(), ip)) {
            unit.ip = ip;
        }
    }
    if (const Json* v = member("name")) {
        if (v->is_string()) {
            unit.name = v->get<std::string>();
        } else {
            f.add(Join(where.prefix, "name"), Quote(*v) + " is " + WhatItIs(*v) + "; expected a text");
        }
    }
    if (const Json* v = member("firmware")) {
        if (CheckValue({Kind::Number, 16}, *v, Join(where.prefix, "firmware"), f)) {
            unit.firmware = v->get<std::uint16_t>();
        }
    }
    if (faults.size() != before) {
        return std::nullopt;
    }
    return unit;
}

void CheckSets(const Json& object, const Location& where, const std::vector<std::string_view>& otherKeys,
               std::vector<std::string>& faults)
{
    Faults f(where.file, faults);
    for (const auto& [key, value] : object.items()) {
        if (std::find(otherKeys.begin(), otherKeys.end(), key) != otherKeys.end()) {
            continue;
        }
        const SetOps* set = FindSet(key);
        if (set == nullptr) {
            std::string allowed;
            for (std::string_view k : otherKeys) {
                allowed += std::string(k) + ", ";
            }
            f.add(Join(where.prefix, key), "unknown set; allowed: " + allowed + SetNames());
            continue;
        }
        set->check(value, Join(where.prefix, key), f);
    }
}

void OverlaySets(const Json& object, UnitConfig& target, OverlayMode mode)
{
    for (const SetOps& set : Sets()) {
        const auto it = object.find(set.name);
        if (it != object.end()) {
            set.overlay(*it, target, mode);
        }
    }
}

ReadResult CheckDocument(Json doc, std::string_view fileName)
{
    ReadResult result;
    const std::string file(fileName);
    Faults f(file, result.faults);
    if (!doc.is_object()) {
        result.faults.push_back(file + ": " + Quote(doc) + " is " + WhatItIs(doc) +
                                "; expected an object such as {\"format\": \"rvconfig\", \"formatVersion\": 1, ...}");
        return result;
    }
    if (!doc.contains("format")) {
        f.add("format", "missing; expected \"rvconfig\"");
    } else if (doc["format"] != kFormat) {
        f.add("format", Quote(doc["format"]) + " is not allowed; expected \"rvconfig\"");
    }
    if (!doc.contains("formatVersion")) {
        f.add("formatVersion", "missing; expected " + std::to_string(kFormatVersion));
    } else if (doc["formatVersion"] != kFormatVersion) {
        f.add("formatVersion",
              Quote(doc["formatVersion"]) + " is not supported; expected " + std::to_string(kFormatVersion));
    }
    std::optional<UnitIdentity> unit;
    if (doc.contains("unit")) {
        const Json& u = doc["unit"];
        if (!u.is_object()) {
            f.add("unit", Quote(u) + " is " + WhatItIs(u) + "; expected an object of mac, ip, name, firmware");
        } else {
            for (const auto& [key, value] : u.items()) {
                if (std::find(kIdentityKeys.begin(), kIdentityKeys.end(), key) == kIdentityKeys.end()) {
                    f.add("unit." + key, "unknown field; allowed: mac, ip, name, firmware");
                }
            }
            unit = IdentityFromJson(u, {file, "unit"}, result.faults);
        }
    }
    std::optional<std::string> savedAt;
    if (doc.contains("savedAt")) {
        if (doc["savedAt"].is_string()) {
            savedAt = doc["savedAt"].get<std::string>();
        } else {
            f.add("savedAt", Quote(doc["savedAt"]) + " is " + WhatItIs(doc["savedAt"]) +
                                 "; expected a time such as \"2026-12-12T12:00:00Z\"");
        }
    }
    CheckSets(doc, {file, ""}, kHeaderKeys, result.faults);
    if (result.faults.empty()) {
        result.document = DocumentAccess::Make(std::move(doc), file, std::move(unit), std::move(savedAt));
    }
    return result;
}

ReadResult ReadDocument(std::string_view text, std::string_view fileName)
{
    StructureWatch watch;
    Json doc;
    try {
        doc = Json::parse(text, std::ref(watch));
    } catch (const Json::exception& e) {
        ReadResult result;
        result.faults.push_back(std::string(fileName) + ": not valid JSON" + ParseErrorText(e.what()));
        return result;
    }
    if (const std::optional<std::string>& path = watch.tooDeep()) {
        // What is left of the value has holes where the deep parts were: check nothing more.
        ReadResult result;
        result.faults.push_back(std::string(fileName) + ": " + *path + ": nested deeper than " +
                                std::to_string(StructureWatch::kMaxDepth) +
                                " levels; a configuration file nests 4 at most");
        return result;
    }
    ReadResult result = CheckDocument(std::move(doc), fileName);
    for (const std::string& path : watch.duplicates()) {
        result.faults.push_back(std::string(fileName) + ": " + path + ": named twice; a member is named once");
    }
    if (!watch.duplicates().empty()) {
        result.document.reset();
    }
    return result;
}

std::vector<std::string> Document::sets() const
{
    std::vector<std::string> names;
    for (const SetOps& set : Sets()) {
        if (m_json.contains(set.name)) {
            names.emplace_back(set.name);
        }
    }
    return names;
}

void Overlay(const Document& document, UnitConfig& target, OverlayMode mode)
{
    OverlaySets(document.json(), target, mode);
}

UnitConfig RecordsOf(const Document& document)
{
    UnitConfig config;
    Overlay(document, config, OverlayMode::Restore);
    return config;
}

} // namespace rv::config
