// SPDX-License-Identifier: MIT
// Configuration files as a technician or a script may hand them to the tool: the whole input is
// the file's text. Whatever it holds, reading it ends in a document or in messages, never in a
// crash, and a document that passed the checks can be put on a unit's sets both ways.
//
// What a document that passes may do:
//   - applied to a unit's sets, it changes only the sets it names, and applying it twice changes
//     nothing more than applying it once;
//   - the records it describes, written to a file again, read back to the same bytes;
//   - compared with itself, it differs nowhere.

#include "ConfigImage.h"
#include "UnitSets.h"

#include "config/ConfigDiff.h"
#include "config/ConfigDocument.h"
#include "sim/SimUnit.h"

#include <string>
#include <string_view>

using namespace rv;
using namespace rv::fuzz;

namespace {

constexpr std::string_view kFile = "site.json";

// Every set of a unit as it leaves the factory: what a write reads from the unit first.
const config::UnitConfig& UnitSets()
{
    static const config::UnitConfig sets = SetsOf(sim::MakeFactoryUnit(7));
    return sets;
}

constexpr const char* kSetNames[] = {"net", "base", "gprs", "channels", "relays", "slots", "led"};

RV_FUZZ_CHECK void CheckOverlay(const config::Document& document, config::OverlayMode mode)
{
    config::UnitConfig once = UnitSets();
    config::Overlay(document, once, mode);
    const std::vector<std::string> named = document.sets();
    for (std::size_t i = 0; i < std::size(kSetNames); ++i) {
        if (std::find(named.begin(), named.end(), kSetNames[i]) == named.end()) {
            Require(SameSet(once, UnitSets(), i), "a document changes only the sets it names");
        }
    }
    config::UnitConfig twice = once;
    config::Overlay(document, twice, mode);
    RequireSame(twice, once, "a document applied twice changes nothing more than once");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const config::ReadResult result = config::ReadDocument(text, kFile);
    for (const std::string& fault : result.faults) {
        Require(fault.starts_with(std::string(kFile) + ": "), "every message names the file");
    }
    if (!result.document) {
        Require(!result.faults.empty(), "a refused file says why");
        return 0;
    }
    Require(result.faults.empty(), "a document is made only when nothing is wrong");
    const config::Document& document = *result.document;

    CheckOverlay(document, config::OverlayMode::Apply);
    CheckOverlay(document, config::OverlayMode::Restore);

    // The records the document describes, to a file and back.
    const config::UnitConfig records = config::RecordsOf(document);
    std::string again;
    try {
        again = config::ToDocument(records, document.unit(), document.savedAt()).dump(2);
    } catch (const config::Json::exception&) {
        Require(false, "every configuration can be written as JSON");
    }
    const config::ReadResult back = config::ReadDocument(again, "again.json");
    Require(back.document.has_value(), "a file the tool writes, it reads");
    RequireSame(config::RecordsOf(*back.document), records, "a written file reads back to its records");
    Require(back.document->unit() == document.unit(), "the unit identity reads back");

    Require(config::Diff(document, document).empty(), "a document differs from itself nowhere");
    return 0;
}
