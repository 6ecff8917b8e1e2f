// SPDX-License-Identifier: MIT
#include "config/ConfigDiff.h"

#include <gtest/gtest.h>

namespace rv::config {
namespace {

// Wraps the given members in a head carrying format and formatVersion, then reads the text as
// a.json. The dereference assumes reading succeeded, which the EXPECT on faults reports when it
// does not.
Document Read(const std::string& sets)
{
    ReadResult r = ReadDocument(R"({"format": "rvconfig", "formatVersion": 1, )" + sets + "}", "a.json");
    EXPECT_TRUE(r.faults.empty()) << r.faults.front();
    return std::move(*r.document);
}

TEST(ConfigDiff, FieldsThatDifferSetBySetAndByNumber)
{
    // Left and right hold the same values in different forms: list items against codes, 35 against
    // 35.0, and floats that round to the same single. They also lay out channels in a different
    // array order.
    const Document left = Read(R"(
        "unit": {"mac": "02-3C-7A-00-00-01"},
        "base": {"baudRate": "4800", "longitude": 113.5, "storageType": "关闭"},
        "gprs": {"phones": ["13800000000", null, null, null, null]},
        "channels": [{"channel": 3, "name1": "温度", "source": "机载温湿度"}, {"channel": 1, "upper1": 35}],
        "relays": [{"relay": 2, "mode": "自动控制"}])");
    const Document right = Read(R"(
        "unit": {"mac": "02-3C-7A-00-00-02"},
        "base": {"baudRate": 1, "longitude": 113.50000001, "storageType": 1},
        "gprs": {"phones": ["13800000000", "13900000000", null, null, null]},
        "channels": [{"channel": 1, "upper1": 35.0}, {"channel": 3, "name1": {"hex": "cec2b6c8000000000000000000000000000000ff"}, "source": 64}],
        "led": {"panelWidth": 64})");

    // Equal values in other forms ("4800" and 1, 64 and its item, 35 and 35.0, a float that
    // rounds to the same single) are no difference; the first "关闭" is code 0, not 1.
    const std::vector<FieldChange> changes = Diff(left, right);
    // Changes are listed set by set and matched by channel or relay number, not by array position.
    // A record set uses number 0. nullopt marks a side that lacks the set: right has no relays and
    // left has no led.
    const std::vector<FieldChange> expected = {
        {"base", 0, "storageType", Json("关闭"), Json(1)},
        {"gprs", 0, "phones[2]", Json(nullptr), Json("13900000000")},
        {"channels", 3, "name1", Json("温度"), Json({{"hex", "cec2b6c8000000000000000000000000000000ff"}})},
        {"relays", 2, "mode", Json("自动控制"), std::nullopt},
        {"led", 0, "panelWidth", std::nullopt, Json(64)},
    };
    EXPECT_EQ(changes, expected) << DiffToJson(changes).dump(1);

    // For a numbered entry the path is set[number].field.
    EXPECT_EQ(DiffToJson(changes)[2], Json::parse(R"({"path": "channels[3].name1", "set": "channels", "number": 3,
        "field": "name1", "left": "温度", "right": {"hex": "cec2b6c8000000000000000000000000000000ff"}})"));
    // A missing side is left out of the JSON rather than written as null; the dump pins the key
    // order path, set, number, field, left.
    EXPECT_EQ(DiffToJson(changes)[3].dump(),
              R"({"path":"relays[2].mode","set":"relays","number":2,"field":"mode","left":"自动控制"})");
    // A document compared with itself yields no change at all.
    EXPECT_TRUE(Diff(left, left).empty());
}

} // namespace
} // namespace rv::config
