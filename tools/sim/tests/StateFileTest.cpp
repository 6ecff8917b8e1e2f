// SPDX-License-Identifier: MIT
#include "sim/StateFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace rv::sim {
namespace {

using json = nlohmann::ordered_json;

// Two units whose state goes past what a factory unit holds: a MAC and address of its own, stray
// bytes in the network record's tail and reserved area, and awkward texts and numbers in the
// parameters. The second unit shows that a name prefix survives as well.
std::vector<SimUnit> EditedUnits()
{
    std::vector<SimUnit> units = {MakeFactoryUnit(1), MakeFactoryUnit(2, "测试主机")};
    SimUnit& u = units[0];
    u.mac = {0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F};
    u.ip = 0x0A000001;
    u.net.tail[0] = 0xEE;
    u.net.reserved13[5] = 0x01;
    // A text that fills its field without a terminator, and one with an old tail after its end.
    std::fill(u.params.channels[4].name1.begin(), u.params.channels[4].name1.begin() + 20, 'A');
    u.params.led.headerText = {'H', 'i', 0, 'o', 'l', 'd'};
    // Bytes that are not GBK.
    u.params.channels[5].unit2 = {0xFF, 0xFF};
    // JSON has no number for infinity, so the round trip below can only hold if StateToJson writes
    // this value in some other form.
    u.params.base.longitude = std::numeric_limits<float>::infinity();
    u.params.channels[0].upper1 = -0.1f;
    u.params.channels[0].source = 242;
    u.params.gprs.phones[4] = {'1', '2', '3'};
    return units;
}

TEST(StateFileTest, StateSurvivesJsonTextByteForByte)
{
    const std::vector<SimUnit> units = EditedUnits();
    std::string error;
    // The state goes through dump() and parse() so that the test covers the written text, not only
    // the in-memory json object; equality of the whole vector means every byte came back.
    const auto back = StateFromJson(json::parse(StateToJson(units).dump()), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, units);
}

TEST(StateFileTest, StateReadsLikeTheUnit)
{
    // A factory unit should be readable by eye: GBK texts come out as UTF-8 strings, and addresses
    // as dotted and dashed text.
    const json j = StateToJson({MakeFactoryUnit(1)});
    const json& u = j["units"][0];
    EXPECT_EQ(u["name"], "一号机房监控主机");
    EXPECT_EQ(u["mac"], "02-3C-7A-00-00-01");
    EXPECT_EQ(u["ip"], "192.168.0.10");
    EXPECT_EQ(u["net"]["staticIp"], "192.168.0.10");
    EXPECT_EQ(u["channels"][0]["name1"], "温度");
    EXPECT_EQ(u["channels"][0]["unit1"], "℃");
    EXPECT_EQ(u["channels"][0]["unit2"], "%RH");
    EXPECT_EQ(u["led"]["headerText"], "环境监测");
    EXPECT_EQ(u["base"]["terminalAddress"], "20240001");
    // dump() shows how the float was written: "116.407" is its shortest decimal, not the longer
    // digits the same float prints once it is widened to double.
    EXPECT_EQ(u["base"]["longitude"].dump(), "116.407");
    EXPECT_EQ(u["channels"].size(), 32u);
    EXPECT_EQ(u["relays"].size(), 8u);
    EXPECT_EQ(u["slots"].size(), 32u);
}

// Only the number, the name and one relay are given; every other field must equal
// MakeFactoryUnit(5). Relay entry 1 lands at index 0, and its mode is named by a label that reads
// back as 2.
TEST(StateFileTest, MissingFieldsAreFactorySettings)
{
    std::string error;
    const auto units = StateFromJson(
        json::parse(R"({"units": [{"number": 5, "name": "试验", "relays": [{"relay": 1, "mode": "定时控制"}]}]})"),
        error);
    ASSERT_TRUE(units) << error;
    SimUnit expected = MakeFactoryUnit(5);
    expected.name = "试验";
    expected.params.relays[0].mode = 2;
    EXPECT_EQ(units->at(0), expected);
}

TEST(StateFileTest, BadStatesAreRefusedWithThePath)
{
    struct Case
    {
        const char* text;
        const char* inError;
    };
    // Each text is malformed in exactly one place, and the expected fragment is the path to that
    // place. Entries are named by their own number where they have one (relays[1]), and as "entry
    // 1" where they have none.
    const Case cases[] = {
        {R"([])", "units"},
        {R"({"units": []})", "units"},
        {R"({"version": 1, "units": [{"number": 1}]})", "version"}, // before numbered entries
        {R"({"units": [{"name": "x"}]})", "units[0].number"},
        {R"({"units": [{"number": 1, "mac": "02:3C:7A:00:00:01"}]})", "units[0].mac"},
        {R"({"units": [{"number": 1, "ip": "192.168.0.256"}]})", "units[0].ip"},
        {R"({"units": [{"number": 1, "channels": [{}]}]})", "units[0].channels[entry 1]"},
        {R"({"units": [{"number": 1}, {"number": 2, "relays": [{"relay": 1, "mode": 256}]}]})",
         "units[1].relays[1].mode"},
        {R"({"units": [{"number": 1, "colour": "red"}]})", "units[0].colour: unknown set"},
        {R"({"units": [{"number": 1, "net": {"tail": "00"}}]})", "units[0].net.tail"},
        {R"({"units": [{"number": 1, "led": {"headerText": {"hex": "zz"}}}]})", "units[0].led.headerText"},
        {R"({"units": [{"number": 1, "base": {"latitude": "north"}}]})", "units[0].base.latitude"},
        {R"({"units": [{"number": 1, "gprs": {"phones": ["1", "2"]}}]})", "units[0].gprs.phones"},
    };
    for (const Case& c : cases) {
        std::string error;
        // The error is matched by substring only, so the messages may carry more text around the
        // path.
        EXPECT_FALSE(StateFromJson(json::parse(c.text), error)) << c.text;
        EXPECT_NE(error.find(c.inError), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(StateFileTest, FileRoundTripAndUnreadableFiles)
{
    // The process id in the directory name keeps test runs started at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("rvunit-sim-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "state.json").string();
    const std::vector<SimUnit> units = EditedUnits();

    std::string error;
    // Saving an empty list first means the second save must replace an existing file. The check
    // below expects no temporary file left beside it.
    ASSERT_TRUE(SaveStateFile(path, {}, error)) << error;
    ASSERT_TRUE(SaveStateFile(path, units, error)) << error; // replaces the file it wrote before
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    const auto loaded = LoadStateFile(path, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(*loaded, units);

    // A cut-off document has to be refused as invalid JSON, not taken as an empty state.
    std::ofstream(path) << "{\"units\": [";
    EXPECT_FALSE(LoadStateFile(path, error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos);
    // Brackets nested far beyond any state once ran the simulator out of stack.
    std::ofstream(path) << R"({"units": [{"number": 1, "base": )" << std::string(300000, '[')
                        << std::string(300000, ']') << "}]}";
    // The loader must stop at its depth limit and report it, rather than follow all 300000
    // brackets.
    EXPECT_FALSE(LoadStateFile(path, error));
    EXPECT_NE(error.find("nested deeper than 8 levels"), std::string::npos) << error;
    // A missing file to load, and a directory that does not exist to save into, must both fail.
    EXPECT_FALSE(LoadStateFile((dir / "missing.json").string(), error));
    EXPECT_FALSE(SaveStateFile((dir / "no" / "such" / "dir.json").string(), units, error));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace rv::sim
