// SPDX-License-Identifier: MIT
// rvconfig-cli as a technician runs it, against rvunit-sim: the tool in one network namespace,
// the simulated units in others, on one bridged segment with real broadcasts on port 1901.
// Skipped where network namespaces cannot be made.

#include "CliFixture.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace rv::test {
namespace {

using Json = nlohmann::json;

using CliEndToEnd = CliLab;

// Backs up unit 1, applies that backup to units 2 and 3, then checks through two kinds of diff and
// through the simulator's saved state that each unit took the file's settings while keeping its
// own MAC and reserved13.
TEST_F(CliEndToEnd, BackupAppliedToTwoUnitsLeavesOnlyTheirIdentityDifferent)
{
    // One simulator serves units 1 to 3, so savedState of m_units.front() later returns all three,
    // in the order given.
    startUnits("10.77.0.2/24", {1, 2, 3});
    const std::string backup = m_lab->tempPath("unit1.json");
    // The unit is named here by its plain MAC form, while mac() gives the dashed form; both must
    // be accepted.
    CliRun r = cli({"backup", "--unit", FormatMacPlain(sim::FactoryMac(1)), "-o", backup});
    ASSERT_EQ(r.status, 0) << r.output;

    // The --units list mixes the dashed and plain forms in one comma-separated argument.
    r = cli({"--json", "apply", backup, "--units", mac(2) + "," + FormatMacPlain(sim::FactoryMac(3))});
    ASSERT_EQ(r.status, 0) << r.output;
    // A successful --json run prints nothing but the JSON, so the whole output is parsed; the
    // failing runs below parse from the first brace instead.
    const Json summary = Json::parse(r.output);
    EXPECT_TRUE(summary["ok"].get<bool>());
    ASSERT_EQ(summary["units"].size(), 2u);

    for (std::uint32_t n : {2u, 3u}) {
        // Diffing the backup file against a unit lists the paths whose values differ.
        r = cli({"--json", "diff", backup, "--unit", mac(n)});
        ASSERT_EQ(r.status, 0) << r.output;
        const Json rows = Json::parse(r.output);
        // Only the unit's own address stays different: the rest of the file is now its own.
        ASSERT_EQ(rows.size(), 1u) << rows.dump(2);
        EXPECT_EQ(rows[0]["path"], "net.staticIp");
    }

    // Two --unit options and no file compare unit 2 with unit 3 directly.
    r = cli({"--json", "diff", "--unit", mac(2), "--unit", mac(3)});
    ASSERT_EQ(r.status, 0) << r.output;
    const Json rows = Json::parse(r.output);
    ASSERT_EQ(rows.size(), 1u) << rows.dump(2);
    EXPECT_EQ(rows[0]["path"], "net.staticIp");

    const auto units = savedState(m_units.front());
    ASSERT_EQ(units.size(), 3u);
    for (std::size_t i : {1u, 2u}) {
        // Index i holds unit i + 1, so units 2 and 3 are checked against unit 1 at index 0.
        EXPECT_EQ(units[i].mac, sim::FactoryMac(static_cast<std::uint32_t>(i + 1))) << "identity kept";
        // reserved13 is compared with the unit's own factory value, not with unit 1's, so apply
        // must leave this field alone.
        EXPECT_EQ(units[i].net.reserved13, sim::MakeFactoryUnit(static_cast<std::uint32_t>(i + 1)).net.reserved13);
        EXPECT_EQ(units[i].params.relays, units[0].params.relays);
        EXPECT_EQ(units[i].params.channels, units[0].params.channels);
    }
}

// Backs up unit 2 while it still holds its factory records, changes fields in several sets,
// restores, and expects the net and params records to match the factory unit exactly.
TEST_F(CliEndToEnd, RestoreGivesAChangedUnitBackItsRecordsByteForByte)
{
    startUnits("10.77.0.2/24", {2});
    const std::string backup = m_lab->tempPath("unit2.json");
    CliRun r = cli({"backup", "--unit", mac(2), "-o", backup});
    ASSERT_EQ(r.status, 0) << r.output;

    // The names use non-ASCII text, so the restore has to bring back the original name bytes as
    // well as the numbers.
    const std::string change = writeFile("change.json", R"({"format": "rvconfig", "formatVersion": 1,
            "net": {"gateway": "10.1.1.1", "server1Address": "changed.example"},
            "base": {"baudRate": "9600"}, "relays": [{"relay": 2, "duration": 77}],
            "channels": [{"channel": 5, "name1": "改"}], "led": {"headerText": "改了"}})");
    r = cli({"write", change, "--unit", mac(2), "--verify"});
    ASSERT_EQ(r.status, 0) << r.output;

    r = cli({"restore", backup, "--unit", mac(2)});
    ASSERT_EQ(r.status, 0) << r.output;

    const auto units = savedState(m_units.front());
    ASSERT_EQ(units.size(), 1u);
    const sim::SimUnit factory = sim::MakeFactoryUnit(2);
    // The backup was taken from factory state, so factory records are what the restore must leave.
    EXPECT_EQ(units[0].net, factory.net);
    EXPECT_EQ(units[0].params, factory.params);
}

// Restoring unit 1's backup onto unit 2 exits 2 with a hint naming --force; with --force it exits
// 0 and still warns that the file came from another unit.
TEST_F(CliEndToEnd, RestoreRefusesAnotherUnitsBackupUnlessForced)
{
    startUnits("10.77.0.2/24", {1, 2});
    const std::string backup = m_lab->tempPath("unit1.json");
    ASSERT_EQ(cli({"backup", "--unit", mac(1), "-o", backup}).status, 0);
    CliRun r = cli({"restore", backup, "--unit", mac(2)});
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("--force"), std::string::npos) << r.output;
    r = cli({"restore", backup, "--unit", mac(2), "--force"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("another unit"), std::string::npos) << r.output;
}

// One bad document, with a label for the trace and a substring its error message must contain.
struct BadInputCase
{
    const char* label;
    const char* document;
    const char* expected; // part of the message
};

// Each bad document is rejected with exit 2 by both write and apply --all, and each malformed MAC
// by read; an unchanged simulator log shows that nothing reached the unit.
TEST_F(CliEndToEnd, BadInputExitsTwoAndSendsNothing)
{
    RunningUnits& sim = startUnits("10.77.0.2/24", {1});
    const BadInputCase cases[] = {
        {"unknown field", R"({"format":"rvconfig","formatVersion":1,"base":{"bauds":"9600"}})", "base.bauds"},
        {"out of range", R"({"format":"rvconfig","formatVersion":1,"relays":[{"relay":1,"duration":70000}]})",
         "relays[1].duration"},
        {"too long in GBK bytes",
         R"({"format":"rvconfig","formatVersion":1,"channels":[{"channel":3,"name1":"二号机房东侧温湿度传感器"}]})",
         "GBK bytes"},
        {"unknown list text", R"({"format":"rvconfig","formatVersion":1,"base":{"baudRate":"9601"}})", "baudRate"},
        {"malformed JSON", R"({"format":"rvconfig","formatVersion":1,"base":{)", "bad.json"},
    };
    // The simulator's log so far, compared with its log once every bad run has finished.
    const std::string before = sim.process->output();
    for (const BadInputCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case overwrites the same bad.json, which is why the malformed-JSON case expects
        // the file name in its message.
        const std::string path = writeFile("bad.json", c.document);
        for (const char* command : {"write", "apply"}) {
            // Comparing against std::string compares the text of command, not the pointer.
            CliRun r = command == std::string("write") ? cli({"write", path, "--unit", mac(1)})
                                                       : cli({"apply", path, "--all"});
            EXPECT_EQ(r.status, 2) << r.output;
            EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
        }
    }
    // Five groups instead of six, a non-hex digit, and colon separators: each is refused before
    // anything is sent.
    for (const char* badMac : {"02-3C-7A-00-00", "023C7A00000G", "02:3C:7A:00:00:01"}) {
        CliRun r = cli({"read", "base", "--unit", badMac});
        EXPECT_EQ(r.status, 2) << badMac << ": " << r.output;
    }
    // The simulator logs every request it hears: none came.
    EXPECT_EQ(sim.process->output(), before);
}

// Units 1 and 2 share one simulator and unit 3 runs alone with the fault, so only unit 3's relays
// set fails, the run exits 1, and the error names relay 3.
TEST_F(CliEndToEnd, AUnitThatNeverAnswersOneRelayFailsAloneWithExitOne)
{
    startUnits("10.77.0.2/24", {1, 2});
    // Relay 3's write is sub-command 77 + 2: this unit never answers it.
    startUnits("10.77.0.3/24", {3}, {"--never-answer", "79"});
    const std::string file = writeFile(
        "relays.json",
        R"({"format":"rvconfig","formatVersion":1,"relays":[{"relay":3,"duration":40}],"base":{"baudRate":"9600"}})");

    CliRun r = cli({"--json", "apply", file, "--units", mac(1) + "," + mac(2) + "," + mac(3)});
    EXPECT_EQ(r.status, 1) << r.output;
    // When a run fails, text can come before the JSON, so parsing starts at the first brace.
    const Json summary = Json::parse(r.output.substr(r.output.find('{')));
    EXPECT_FALSE(summary["ok"].get<bool>());
    ASSERT_EQ(summary["units"].size(), 3u);
    for (const Json& unit : summary["units"]) {
        const bool isThird = unit["mac"] == mac(3);
        EXPECT_EQ(unit["ok"].get<bool>(), !isThird) << unit.dump();
        for (const Json& set : unit["sets"]) {
            // Every other set, including unit 3's base set, must still report ok.
            const bool shouldFail = isThird && set["set"] == "relays";
            EXPECT_EQ(set["ok"].get<bool>(), !shouldFail) << unit.dump();
            if (shouldFail) {
                EXPECT_NE(set["error"].get<std::string>().find("relay 3"), std::string::npos) << set.dump();
            }
        }
    }
}

struct RefusalCase
{
    const char* label;
    std::vector<std::string> simOptions;
    const char* expected; // part of the base set's error
};

// Two units, each in its own simulator with one fault, must both fail in their base set with the
// matching error, and the run exits 1.
TEST_F(CliEndToEnd, ARefusedVersionAndAnUnansweredWriteAreReportedPerUnitAndSet)
{
    const RefusalCase cases[] = {
        {"version outside 703..1099", {"--version", "600"}, "version is refused"},
        {"base write never answered", {"--never-answer", "2"}, "no answer after 4 attempts"},
    };
    std::vector<std::string> macs;
    std::uint32_t number = 1;
    for (const RefusalCase& c : cases) {
        // Unit n gets address 10.77.0.(n + 1), so unit 1 is at .2 and unit 2 at .3; number is
        // incremented only after its MAC is stored.
        startUnits("10.77.0." + std::to_string(number + 1) + "/24", {number}, c.simOptions);
        macs.push_back(mac(number++));
    }
    const std::string file =
        writeFile("base.json", R"({"format":"rvconfig","formatVersion":1,"base":{"baudRate":"9600"}})");
    CliRun r = cli({"--json", "apply", file, "--units", macs[0] + "," + macs[1]});
    EXPECT_EQ(r.status, 1) << r.output;
    const Json summary = Json::parse(r.output.substr(r.output.find('{')));
    ASSERT_EQ(summary["units"].size(), 2u) << r.output;
    // The summary lists units in the order given to --units, so index i matches case i.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        const Json& unit = summary["units"][i];
        EXPECT_EQ(unit["mac"], macs[i]);
        EXPECT_FALSE(unit["ok"].get<bool>());
        ASSERT_FALSE(unit["sets"].empty()) << unit.dump();
        EXPECT_EQ(unit["sets"][0]["set"], "base");
        EXPECT_NE(unit["sets"][0]["error"].get<std::string>().find(cases[i].expected), std::string::npos)
            << unit.dump();
    }
}

// An apply to one present and one absent unit exits 1 and names the absent one; a write to the
// absent unit alone exits 3.
TEST_F(CliEndToEnd, ANamedUnitThatDoesNotAnswerIsReportedAndNothingAnswersGivesThree)
{
    startUnits("10.77.0.2/24", {1});
    const std::string file =
        writeFile("base.json", R"({"format":"rvconfig","formatVersion":1,"base":{"baudRate":"9600"}})");
    CliRun r = cli({"apply", file, "--units", mac(1) + "," + mac(9)});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(mac(9) + ": did not answer the search"), std::string::npos) << r.output;
    r = cli({"write", file, "--unit", mac(9)});
    EXPECT_EQ(r.status, 3) << r.output;
}

} // namespace
} // namespace rv::test

namespace rv::test {
namespace {

// The three commands that change a unit's identity or network settings: each counts only once the
// unit answers again (the new MAC for set-mac) and reads back as asked; factory-reset without
// --yes sends nothing.
TEST_F(CliEndToEnd, SetIpSetMacAndFactoryResetChangeExactlyWhatTheyName)
{
    // All three units run in one simulator, so one savedState call returns them in the order 1, 2,
    // 3.
    RunningUnits& sim = startUnits("10.77.0.2/24", {1, 2, 3});
    CliRun r = cli({"--json", "search"});
    ASSERT_EQ(r.status, 0) << r.output;
    const Json found = Json::parse(r.output);
    ASSERT_EQ(found.size(), 3u) << found.dump(1);
    for (const Json& unit : found) {
        // Each found unit is mapped back to its number by MAC; any MAC other than units 1 and 2 is
        // taken as unit 3.
        const sim::SimUnit factory = sim::MakeFactoryUnit(unit["mac"] == mac(1) ? 1 : unit["mac"] == mac(2) ? 2 : 3);
        EXPECT_EQ(unit["mac"], FormatMacDashed(factory.mac));
        EXPECT_EQ(unit["ip"], FormatDottedQuad(factory.ip));
        EXPECT_EQ(unit["name"], factory.name);
        EXPECT_EQ(unit["firmware"], factory.firmware);
    }

    // Unit 1's address, mask and gateway change here, but the factory reset at the end undoes
    // this, so unit 1 is expected at factory settings.
    r = cli({"set-ip", "--unit", mac(1), "192.168.7.50", "--mask", "255.255.0.0", "--gateway", "192.168.7.1"});
    ASSERT_EQ(r.status, 0) << r.output;
    r = cli({"set-mac", "--unit", FormatMacPlain(sim::FactoryMac(2)), "02-3c-7a-00-00-51"});
    ASSERT_EQ(r.status, 0) << r.output;
    r = cli({"set-ip", "--unit", mac(3), "10.1.2.3"});
    ASSERT_EQ(r.status, 0) << r.output;
    // Without --yes the reset exits 2, and unit 3 keeps its set-ip change.
    r = cli({"factory-reset", "--unit", mac(3)});
    EXPECT_EQ(r.status, 2) << r.output;
    r = cli({"factory-reset", "--unit", mac(1), "--yes"});
    ASSERT_EQ(r.status, 0) << r.output;

    const std::vector<sim::SimUnit> units = savedState(sim);
    ASSERT_EQ(units.size(), 3u);
    std::vector<sim::SimUnit> expected{sim::MakeFactoryUnit(1), sim::MakeFactoryUnit(2), sim::MakeFactoryUnit(3)};
    // The only field expected to change on unit 2 is its MAC, which becomes the one set-mac was
    // given.
    expected[1].mac = MacAddress{0x02, 0x3C, 0x7A, 0x00, 0x00, 0x51};
    EXPECT_TRUE(units[0] == expected[0]) << "unit 1 is not back to its factory settings";
    EXPECT_TRUE(units[1] == expected[1]) << "unit 2 changed beyond its MAC";
    NetRecord third = expected[2].net; // only the static address, and the static mode, change
    third.staticIp = 0x0A010203u;
    third.ipMode = 0x80;
    EXPECT_EQ(units[2].net, third);
}

} // namespace
} // namespace rv::test
