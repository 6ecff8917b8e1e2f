// SPDX-License-Identifier: MIT
#pragma once

// The simulated units' whole state as JSON, so that a run can be inspected, edited by hand and
// resumed: {"version": 2, "units": [{"number": 1, "mac": ..., "ip": ..., "name": ...,
// "firmware": ..., "net": {...}, "base": {...}, ...}]}. Each unit's sets are written as a
// configuration document writes them (config/ConfigDocument.h), lossless: texts that are not
// plain GBK as {"hex": ...}, non-finite floats as {"f32": ...}, the bytes no page interprets
// included. A set or field the file leaves out is the unit's factory setting.

#include "sim/SimUnit.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace rv::sim {

nlohmann::ordered_json StateToJson(const std::vector<SimUnit>& units);

// Nothing, with every fault in error (one a line, each naming fileName and the path), when the
// document is not a state of this shape.
std::optional<std::vector<SimUnit>> StateFromJson(const nlohmann::ordered_json& state, std::string& error,
                                                  const std::string& fileName = "state");

// Writes a temporary file next to path and renames it over path, so that a reader never sees
// half a state. False with a message in error on failure.
bool SaveStateFile(const std::string& path, const std::vector<SimUnit>& units, std::string& error);

std::optional<std::vector<SimUnit>> LoadStateFile(const std::string& path, std::string& error);

} // namespace rv::sim
