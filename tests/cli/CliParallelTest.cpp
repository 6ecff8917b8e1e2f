// SPDX-License-Identifier: MIT
// Many units at once (--parallel): one endpoint on port 1901 for every unit served, each unit's
// replies routed to the session serving it. What the simulator heard, in order, shows how the
// requests to different units lay on the wire; what the units hold afterwards shows that nothing
// of one unit landed in another's.

#include "CliFixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace rv::test {
namespace {

using Json = nlohmann::json;

class CliParallel : public CliLab
{
protected:
    // The MACs named by the requests the simulator heard after `mark` in its log, in the order
    // heard (a search names none). First lets every line of the run reach the log: a search after
    // it logs a "discover" line behind all of them.
    std::vector<std::string> requestedUnits(RunningUnits& units, std::size_t mark)
    {
        cli({"search"});
        EXPECT_TRUE(units.process->waitUntil(
            [&](const std::string& out) {
                const std::string tail = out.substr(std::min(mark, out.size()));
                const std::size_t lastSearch = tail.rfind("discover");
                const std::size_t lastRequest = tail.rfind(" for ");
                return lastSearch != std::string::npos &&
                       (lastRequest == std::string::npos || lastSearch > lastRequest);
            },
            kSafetyNet));
        std::vector<std::string> macs;
        const std::string log = units.process->output().substr(mark);
        for (std::size_t at = log.find(" for "); at != std::string::npos; at = log.find(" for ", at + 1)) {
            macs.push_back(log.substr(at + 5, 17));
        }
        return macs;
    }

    static std::size_t runsOf(const std::vector<std::string>& macs)
    {
        std::size_t runs = 0;
        for (std::size_t i = 0; i < macs.size(); ++i) {
            runs += (i == 0 || macs[i] != macs[i - 1]) ? 1 : 0;
        }
        return runs;
    }

    std::string list(const std::vector<std::uint32_t>& numbers)
    {
        std::string text;
        for (std::uint32_t n : numbers) {
            text += (text.empty() ? "" : ",") + mac(n);
        }
        return text;
    }
};

TEST_F(CliParallel, RequestsToDifferentUnitsInterleaveOnTheWireOnlyWhenServedAtOnce)
{
    // Each reply a little late, so that units served at once all have a request out at once.
    RunningUnits& units = startUnits("10.77.0.2/24", {1, 2, 3, 4}, {"--delay", "5"});
    const std::string file = writeFile(
        "file.json",
        R"({"format":"rvconfig","formatVersion":1,"base":{"baudRate":"9600"},"relays":[{"relay":2,"duration":41}]})");
    struct Case
    {
        const char* parallel;
        bool interleaved;
    };
    for (const Case c : {Case{"1", false}, Case{"4", true}}) {
        SCOPED_TRACE(std::string("--parallel ") + c.parallel);
        const std::size_t mark = units.process->output().size();
        const CliRun r = cli({"--parallel", c.parallel, "--json", "apply", file, "--units", list({1, 2, 3, 4})});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::vector<std::string> macs = requestedUnits(units, mark);
        // select, read base, read 8 relays, write base, write 8 relays: at least 19 requests a unit.
        ASSERT_GE(macs.size(), 4u * 19u);
        if (c.interleaved) {
            EXPECT_GT(runsOf(macs), 8u) << "requests to the four units should alternate on the wire";
        } else {
            EXPECT_EQ(runsOf(macs), 4u) << "one unit after the other: each unit's requests in one block";
        }
        const Json summary = Json::parse(r.output);
        ASSERT_EQ(summary["units"].size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(summary["units"][i]["mac"], mac(static_cast<std::uint32_t>(i + 1))) << "the order given";
            EXPECT_TRUE(summary["units"][i]["ok"].get<bool>()) << summary.dump(2);
        }
    }
}

TEST_F(CliParallel, AUnitThatNeverAnswersHoldsUpNobodyElse)
{
    // Unit 9 answers the search and nothing else: its selection is asked four times, a second
    // apart, before it is given up. The other three units are served meanwhile on the other link,
    // so all their requests are heard before unit 9's last one; one unit after the other, they
    // all come after it.
    RunningUnits& units = startUnits("10.77.0.2/24", {9, 1, 2, 3}, {"--search-only", mac(9)});
    const std::string file = writeFile("base.json", R"({"format":"rvconfig","formatVersion":1,
        "base":{"baudRate":"9600"},"gprs":{"heartbeatInterval":77},"led":{"headerText":"机房"}})");
    std::vector<std::string> timings = kFastTimings;
    timings[3] = "1000"; // --reply-timeout
    struct Case
    {
        const char* parallel;
        bool othersBeforeItsLast;
    };
    for (const Case c : {Case{"2", true}, Case{"1", false}}) {
        SCOPED_TRACE(std::string("--parallel ") + c.parallel);
        const std::size_t mark = units.process->output().size();
        const CliRun r =
            cli({"--parallel", c.parallel, "--json", "apply", file, "--units", list({9, 1, 2, 3})}, timings);
        EXPECT_EQ(r.status, 1) << r.output;
        const Json summary = Json::parse(r.output.substr(r.output.find('{')));
        ASSERT_EQ(summary["units"].size(), 4u);
        EXPECT_EQ(summary["units"][0]["mac"], mac(9));
        EXPECT_FALSE(summary["units"][0]["ok"].get<bool>());
        EXPECT_EQ(summary["units"][0]["error"], "no answer to the network-settings request");
        for (std::size_t i = 1; i < 4; ++i) {
            EXPECT_EQ(summary["units"][i]["mac"], mac(static_cast<std::uint32_t>(i))) << "the order given";
            EXPECT_TRUE(summary["units"][i]["ok"].get<bool>()) << summary.dump(2);
        }

        const std::vector<std::string> macs = requestedUnits(units, mark);
        const auto lastOfSilent = std::find(macs.rbegin(), macs.rend(), mac(9));
        ASSERT_NE(lastOfSilent, macs.rend());
        const std::size_t lastSilent = static_cast<std::size_t>(macs.rend() - lastOfSilent - 1);
        const std::size_t othersAfter =
            static_cast<std::size_t>(std::count_if(macs.begin() + static_cast<long>(lastSilent) + 1, macs.end(),
                                                   [&](const std::string& m) { return m != mac(9); }));
        EXPECT_EQ(std::count(macs.begin(), macs.end(), mac(9)), 4) << "four selections, then given up";
        if (c.othersBeforeItsLast) {
            EXPECT_EQ(othersAfter, 0u) << "the others were done while unit 9 was still asked";
        } else {
            EXPECT_EQ(othersAfter, macs.size() - lastSilent - 1);
            EXPECT_GT(othersAfter, 0u);
        }
    }
}

TEST_F(CliParallel, UnitsServedAtOnceEachGetTheFileOverTheirOwnRecordsAndComeBackAfterTheRestart)
{
    // Neighbouring factory units differ in many fields. Each unit's sets are read, the file laid
    // over them and written back: a reply of one unit landing in another's session would write
    // that unit's fields into the other. The network settings change too, so every unit restarts
    // and is looked for again while the others are served.
    const std::vector<std::uint32_t> numbers{1, 2, 3, 4, 5, 6};
    RunningUnits& units = startUnits("10.77.0.2/24", numbers, {"--delay", "2"});
    const std::string file = writeFile("site.json", R"({"format":"rvconfig","formatVersion":1,
        "net":{"gateway":"10.77.0.254"},"base":{"baudRate":"4800"},"channels":[{"channel":5,"name1":"东侧"}]})");
    const CliRun r = cli({"--parallel", "3", "--json", "apply", file, "--units", list(numbers)});
    ASSERT_EQ(r.status, 0) << r.output;
    const Json summary = Json::parse(r.output);
    for (const Json& unit : summary["units"]) {
        ASSERT_EQ(unit["sets"].size(), 3u) << unit.dump();
        EXPECT_EQ(unit["sets"][2]["set"], "net") << "the network settings last, counted after the restart";
    }

    const auto saved = savedState(units);
    ASSERT_EQ(saved.size(), numbers.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE("unit " + std::to_string(numbers[i]));
        sim::SimUnit expected = sim::MakeFactoryUnit(numbers[i]);
        expected.net.gateway = 0x0A4D00FE;
        expected.params.base.baudRate = saved[i].params.base.baudRate;
        expected.params.channels[4].name1 = saved[i].params.channels[4].name1;
        EXPECT_NE(saved[i].params.base.baudRate, sim::MakeFactoryUnit(numbers[i]).params.base.baudRate);
        EXPECT_EQ(saved[i].net, expected.net);
        EXPECT_EQ(saved[i].params, expected.params) << "only the fields the file names changed";
        EXPECT_EQ(saved[i].mac, expected.mac);
    }
}

TEST_F(CliParallel, BackupOfSeveralUnitsRestoresEachOntoItself)
{
    const std::vector<std::uint32_t> numbers{1, 2, 3};
    RunningUnits& units = startUnits("10.77.0.2/24", numbers);
    const std::string folder = m_lab->tempPath("site");
    CliRun r = cli({"--json", "backup", "--unit", list(numbers), "-o", folder});
    ASSERT_EQ(r.status, 0) << r.output;

    const std::string change = writeFile("change.json", R"({"format":"rvconfig","formatVersion":1,
        "base":{"baudRate":"4800"},"led":{"headerText":"改了"}})");
    r = cli({"write", change, "--unit", mac(1), "--unit", mac(2) + "," + mac(3)});
    ASSERT_EQ(r.status, 0) << r.output;

    std::vector<std::string> args{"--json", "restore"};
    for (std::uint32_t n : numbers) {
        args.push_back(folder + "/" + FormatMacPlain(sim::FactoryMac(n)) + ".json");
    }
    r = cli(args);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto saved = savedState(units);
    ASSERT_EQ(saved.size(), numbers.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].params, sim::MakeFactoryUnit(numbers[i]).params) << "unit " << numbers[i];
    }
}

} // namespace
} // namespace rv::test
