// SPDX-License-Identifier: MIT
// rvconfig-cli against a faulty unit: replies lost, doubled, late or damaged, a unit version that
// changes or a unit that vanishes in the middle of a batch, and a second host answering every
// request with its own MAC and records. In each case the exit code and the report are exact, and
// the unit's saved state holds exactly what the report says was written: nothing reported as done
// that the unit did not take, nothing changed that the report does not name.

#include "CliFixture.h"

#include "config/ConfigDocument.h"

#include <string>
#include <vector>

namespace rv::test {
namespace {

// Channel attempts 801 × 25 µs ≈ 20 ms, relay attempts 200 ms, single requests 100 ms.
const std::vector<std::string> kFaultTimings{"--search-time",     "400", "--reply-timeout", "100",
                                             "--poll-interval",   "25",  "--restart-wait",  "0",
                                             "--restart-timeout", "3000"};

const char* const kAllSets = R"({"format": "rvconfig", "formatVersion": 1,
    "base": {"baudRate": "9600", "loginInterval": 4321},
    "channels": [{"channel": 5, "name1": "改了", "upper1": 12.5}, {"channel": 30, "alarmDelay": 77}],
    "relays": [{"relay": 2, "duration": 77}, {"relay": 8, "mode": "定时控制"}]})";
const char* const kBaseOnly = R"({"format": "rvconfig", "formatVersion": 1,
    "base": {"baudRate": "9600", "loginInterval": 4321, "heartbeatInterval": 55}})";
const char* const kChannelsOnly = R"({"format": "rvconfig", "formatVersion": 1,
    "channels": [{"channel": 5, "name1": "改了"}, {"channel": 30, "alarmDelay": 77}]})";

// What the unit holds afterwards, against its factory settings with the file laid over them.
enum class Holds
{
    File,          // every set the file names, as written
    Factory,       // nothing was written
    FirstChannels, // channels 1 to 20 as written, the rest as they were
};

struct CliFaultCase
{
    const char* name;
    std::vector<std::string> unitOptions;
    bool impostor;
    std::vector<std::string> timings;
    const char* file;                 // the document, for commands that take FILE
    std::vector<std::string> command; // FILE and UNIT stand for the file and the unit's MAC
    int exit;
    std::string report;  // the output exactly, or with a read the one line on standard error
    const char* notRead; // a read: the set missing from the printed document
    Holds holds;
};

// Test lists name a case by its name alone.
void PrintTo(const CliFaultCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<CliFaultCase>& info)
{
    return info.param.name;
}

const std::string kUnit = "02-3C-7A-00-00-02";

std::string AllChannels(int from, int to)
{
    std::string numbers;
    for (int n = from; n <= to; ++n) {
        numbers += (n == from ? "" : ",") + std::to_string(n);
    }
    return numbers;
}

class CliFaults : public CliLab, public ::testing::WithParamInterface<CliFaultCase>
{
};

TEST_P(CliFaults, ExitCodeAndReportSayExactlyWhatTheUnitTook)
{
    const CliFaultCase& c = GetParam();
    const sim::SimUnit factory = sim::MakeFactoryUnit(2);
    ASSERT_EQ(FormatMacDashed(factory.mac), kUnit);
    RunningUnits& unit = startUnits("10.77.0.2/24", {2}, c.unitOptions);
    if (c.impostor) {
        // Another unit whose records all differ from this one's, answering for every MAC.
        sim::SimUnit other = sim::MakeFactoryUnit(9);
        other.params.base.loginInterval = static_cast<std::uint16_t>(factory.params.base.loginInterval + 1);
        for (std::size_t i = 0; i < other.params.channels.size(); ++i) {
            other.params.channels[i].alarmDelay = static_cast<std::uint16_t>(factory.params.channels[i].alarmDelay + 1);
        }
        for (std::size_t i = 0; i < other.params.relays.size(); ++i) {
            other.params.relays[i].duration = static_cast<std::uint16_t>(factory.params.relays[i].duration + 1);
        }
        startUnitsFrom("10.77.0.3/24", {other}, {"--impostor"});
    }

    std::string path;
    if (c.file != nullptr) {
        path = writeFile("site.json", c.file);
    }
    std::vector<std::string> args;
    for (const std::string& arg : c.command) {
        args.push_back(arg == "FILE" ? path : arg == "UNIT" ? kUnit : arg);
    }
    const CliRun r = cli(args, c.timings);
    EXPECT_EQ(r.status, c.exit) << r.output;
    if (c.notRead != nullptr) {
        // A read prints what it read on standard output and names each set it could not read.
        EXPECT_NE(r.output.find(c.report), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(std::string("\"") + c.notRead + "\""), std::string::npos) << r.output;
    } else {
        EXPECT_EQ(r.output, c.report);
    }

    const std::vector<sim::SimUnit> saved = savedState(unit);
    ASSERT_EQ(saved.size(), 1u);
    config::UnitConfig expected;
    expected.base = factory.params.base;
    expected.channels = factory.params.channels;
    expected.relays = factory.params.relays;
    if (c.holds != Holds::Factory) {
        const config::ReadResult doc = config::ReadDocument(c.file, "site.json");
        ASSERT_TRUE(doc.document.has_value());
        config::Overlay(*doc.document, expected, config::OverlayMode::Apply);
    }
    if (c.holds == Holds::FirstChannels) {
        std::copy(factory.params.channels.begin() + 20, factory.params.channels.end(), expected.channels->begin() + 20);
    }
    sim::SimUnit expectedUnit = factory;
    expectedUnit.params.base = *expected.base;
    expectedUnit.params.channels = *expected.channels;
    expectedUnit.params.relays = *expected.relays;
    EXPECT_EQ(saved[0].params.base, expectedUnit.params.base);
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        EXPECT_EQ(saved[0].params.channels[i], expectedUnit.params.channels[i]) << "channel " << i + 1;
    }
    EXPECT_EQ(saved[0].params.relays, expectedUnit.params.relays);
    EXPECT_TRUE(saved[0] == expectedUnit) << "the unit changed beyond what the report names";
}

// Seeds picked so that every record gets through within its four sends (a reply's fate follows
// from the seed, the request and how often the unit has heard it).
// clang-format off
const CliFaultCase kCliFaults[] = {
    {"ThirtyPercentLost", {"--drop", "0.3", "--seed", "4"}, false, kFaultTimings,
     kAllSets, {"write", "FILE", "--unit", "UNIT", "--verify"}, 0, kUnit + "  ok\n", nullptr, Holds::File},
    {"EveryReplyTwice", {"--duplicate", "1"}, false, kFaultTimings,
     kAllSets, {"write", "FILE", "--unit", "UNIT", "--verify"}, 0, kUnit + "  ok\n", nullptr, Holds::File},
    {"ThirtyPercentDamaged", {"--damage", "0.3", "--seed", "2"}, false, kFaultTimings,
     kAllSets, {"write", "FILE", "--unit", "UNIT", "--verify"}, 0, kUnit + "  ok\n", nullptr, Holds::File},
    // Each reply 100 ms late, single requests given 40 ms: the base read is answered during its
    // third send, and the replies to its second and third sends come while the write is sent
    // again. They carry the unit's old record; the write must still send the file's.
    {"LateRepliesOfTheReadDuringTheWrite", {"--delay", "100"}, false,
     {"--search-time", "400", "--reply-timeout", "40", "--poll-interval", "25"},
     kBaseOnly, {"write", "FILE", "--unit", "UNIT"}, 0, kUnit + "  ok\n", nullptr, Holds::File},
    // 200 ms: well after all four sends of a channel (80 ms). Every channel was given up; their
    // replies coming afterwards do not make them read.
    {"RepliesLaterThanEveryAttempt", {"--delay", "200"}, false, kFaultTimings,
     nullptr, {"read", "channels", "--unit", "UNIT"}, 1,
     kUnit + ": channels: read channels: no answer for channel " + AllChannels(1, 32) + "; given up\n",
     "channels", Holds::Factory},
    {"EveryCheckCorrupted", {"--corrupt-check"}, false, kFaultTimings,
     nullptr, {"read", "base", "--unit", "UNIT"}, 1,
     kUnit + ": base: read base: no answer after 4 attempts\n", "base", Holds::Factory},
    // The read of the channels is refused at channel 21: a set not read whole is not written.
    {"VersionChangesMidBatch", {"--version-change", "20:600"}, false, kFaultTimings,
     kChannelsOnly, {"write", "FILE", "--unit", "UNIT"}, 1,
     kUnit + "  FAILED\n    channels: the unit's version is refused by this tool\n", nullptr, Holds::Factory},
    // 32 reads, then 20 writes: channels 21 to 32 are never heard.
    {"UnitVanishesMidBatch", {"--vanish-after", "52"}, false, kFaultTimings,
     kChannelsOnly, {"write", "FILE", "--unit", "UNIT"}, 1,
     kUnit + "  FAILED\n    channels: write channels: no answer for channel " + AllChannels(21, 32) + "; given up\n",
     nullptr, Holds::FirstChannels},
    {"SecondHostAnswersEveryMacWithItsOwn", {}, true, kFaultTimings,
     kAllSets, {"write", "FILE", "--unit", "UNIT", "--verify"}, 0, kUnit + "  ok\n", nullptr, Holds::File},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(OnTheLan, CliFaults, ::testing::ValuesIn(kCliFaults), CaseName);

} // namespace
} // namespace rv::test
