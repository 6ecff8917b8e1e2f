// SPDX-License-Identifier: MIT
#include "sim/StateFile.h"

#include "config/ConfigDocument.h"
#include "net/platform/SystemText.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace rv::sim {
namespace {

using json = nlohmann::ordered_json;

// Version 2: the sets as configuration documents write them (numbered channel, relay and slot
// entries, list values by their item texts).
constexpr int kFormatVersion = 2;

// The members of a unit object besides its sets.
const std::vector<std::string_view> kUnitKeys = {"number", "name", "mac", "ip", "firmware"};

config::UnitConfig ConfigOf(const SimUnit& u)
{
    return {u.net,           u.params.base,        u.params.gprs, u.params.channels,
            u.params.relays, u.params.modbusSlots, u.params.led};
}

json UnitToJson(const SimUnit& u)
{
    json j = {{"number", u.number}};
    j.update(config::IdentityToJson({u.mac, u.ip, u.name, u.firmware}));
    // Every byte of the unit, the ones no page interprets included, so that a run resumes
    // exactly where it stopped.
    j.update(config::SetsToJson(ConfigOf(u)));
    return j;
}

std::optional<SimUnit> UnitFromJson(const json& j, const config::Location& where, std::vector<std::string>& faults)
{
    const std::size_t before = faults.size();
    if (!j.is_object()) {
        faults.push_back(where.file + ": " + where.prefix + ": expected an object with a \"number\"");
        return std::nullopt;
    }
    const auto number = j.find("number");
    if (number == j.end() || !number->is_number_unsigned() || number->get<std::uint64_t>() == 0 ||
        number->get<std::uint64_t>() > kMaxUnits) {
        faults.push_back(where.file + ": " + where.prefix + ".number: expected a unit number from 1 to " +
                         std::to_string(kMaxUnits));
        return std::nullopt;
    }
    const std::optional<config::UnitIdentity> identity = config::IdentityFromJson(j, where, faults);
    config::CheckSets(j, where, kUnitKeys, faults);
    if (!identity || faults.size() != before) {
        return std::nullopt;
    }
    // Whatever the file leaves out is the unit's factory setting.
    SimUnit u = MakeFactoryUnit(static_cast<std::uint32_t>(number->get<std::uint64_t>()));
    u.name = identity->name.value_or(u.name);
    u.mac = identity->mac.value_or(u.mac);
    u.ip = identity->ip.value_or(u.ip);
    u.firmware = identity->firmware.value_or(u.firmware);
    config::UnitConfig c = ConfigOf(u);
    config::OverlaySets(j, c, config::OverlayMode::Restore);
    u.net = *c.net;
    u.params = {*c.base, *c.gprs, *c.channels, *c.relays, *c.slots, *c.led};
    return u;
}

} // namespace

json StateToJson(const std::vector<SimUnit>& units)
{
    json list = json::array();
    for (const SimUnit& u : units) {
        list.push_back(UnitToJson(u));
    }
    return {{"version", kFormatVersion}, {"units", std::move(list)}};
}

std::optional<std::vector<SimUnit>> StateFromJson(const json& state, std::string& error, const std::string& fileName)
{
    error.clear();
    if (!state.is_object() || !state.contains("units") || !state["units"].is_array()) {
        error = fileName + ": expected an object with an array \"units\"";
        return std::nullopt;
    }
    if (state.contains("version") && state["version"] != kFormatVersion) {
        error = fileName + ": version: " + state["version"].dump() + " is not supported; expected " +
                std::to_string(kFormatVersion);
        return std::nullopt;
    }
    const json& list = state["units"];
    if (list.empty() || list.size() > kMaxUnits) {
        error = fileName + ": units: expected 1 to " + std::to_string(kMaxUnits) + " units";
        return std::nullopt;
    }
    std::vector<SimUnit> units;
    std::vector<std::string> faults;
    units.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::optional<SimUnit> u = UnitFromJson(list[i], {fileName, "units[" + std::to_string(i) + "]"}, faults);
        if (u) {
            units.push_back(std::move(*u));
        }
    }
    if (!faults.empty()) {
        // Every fault, one a line.
        for (const std::string& f : faults) {
            error += (error.empty() ? "" : "\n") + f;
        }
        return std::nullopt;
    }
    return units;
}

bool SaveStateFile(const std::string& path, const std::vector<SimUnit>& units, std::string& error)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(rv::platform::PathFromUtf8(temporary), std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write " + temporary;
            return false;
        }
        out << StateToJson(units).dump(1) << '\n';
        out.flush();
        if (!out) {
            error = "cannot write " + temporary;
            return false;
        }
    }
    // std::filesystem::rename replaces an existing file on Windows as well, where the C library's
    // rename() refuses to, so a second save would fail there.
    std::error_code failure;
    std::filesystem::rename(rv::platform::PathFromUtf8(temporary), rv::platform::PathFromUtf8(path), failure);
    if (failure) {
        error = "cannot rename " + temporary + " to " + path;
        std::filesystem::remove(rv::platform::PathFromUtf8(temporary), failure);
        return false;
    }
    return true;
}

std::optional<std::vector<SimUnit>> LoadStateFile(const std::string& path, std::string& error)
{
    std::ifstream in(rv::platform::PathFromUtf8(path), std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    // A state file nests six levels (the units, a unit, a set, an entry or the phones, a
    // {"hex": ...} value). Anything deeper is discarded while parsing and the file refused, so that
    // no recursive walk over the value (a copy, a message quoting it) runs out of stack.
    constexpr int kMaxDepth = 8;
    bool tooDeep = false;
    const json::parser_callback_t limitDepth = [&tooDeep](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= kMaxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    const json state = json::parse(in, limitDepth, /*allow_exceptions=*/false);
    if (state.is_discarded()) {
        error = path + ": not valid JSON";
        return std::nullopt;
    }
    if (tooDeep) {
        error = path + ": nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    return StateFromJson(state, error, path);
}

} // namespace rv::sim
