// SPDX-License-Identifier: MIT
// rvconfig-cli commission: a site configured from a worksheet against simulated units, with the
// report a technician files and the refusals that leave every unit untouched.

#include "CliFixture.h"

#include "protocol/Gbk.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rv::test {
namespace {

using Json = nlohmann::json;

class CliCommission : public CliLab
{
protected:
    // Units 1 to 3 are to be commissioned, unit 7 of the sheet is not plugged in, unit 9 is on the
    // switch but in no row.
    void SetUp() override
    {
        // CliLab::SetUp may skip the test; the fixture then returns at once and sets no members.
        CliLab::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Units 1, 2, 3 and 9 are started; unit 7 of the sheet is never started.
        m_site = &startUnits("10.77.0.2/24", {1, 2, 3, 9});
        // The template adds a gateway, a subnet mask and a baud rate to every row of the sheet.
        m_template = writeFile("template.json", R"({"format":"rvconfig","formatVersion":1,
            "net":{"gateway":"10.20.0.1","subnetMask":"255.255.255.0"},"base":{"baudRate":"4800"}})");
        // Semicolons, CRLF, a byte-order mark and a quoted name, as a spreadsheet saves it.
        m_sheet =
            writeFile("site.csv", "\xEF\xBB\xBFmac;net.staticIp;base.terminalAddress;channels[1].name1\r\n" + mac(1) +
                                      ";10.20.0.11;00000011;\"东侧; 一号\"\r\n" + mac(2) + ";10.20.0.12;00000012;\r\n" +
                                      mac(7) + ";10.20.0.17;00000017;\r\n" + mac(3) + ";10.20.0.13;00000013;西侧\r\n");
    }

    RunningUnits* m_site = nullptr;
    std::string m_template;
    std::string m_sheet;
};

TEST_F(CliCommission, ASiteFromASheetReportsMissingUnitsFirstAndUnitsOutsideTheSheetLast)
{
    const std::string reportPath = m_lab->tempPath("report.csv");
    // With --json the report is printed as JSON; it is parsed from the first '{', so any text
    // before it is skipped.
    const CliRun r = cli({"--json", "commission", m_sheet, "--template", m_template, "--report", reportPath});
    EXPECT_EQ(r.status, 1) << "unit 7 did not answer\n" << r.output;
    const Json report = Json::parse(r.output.substr(r.output.find('{')));
    ASSERT_EQ(report["units"].size(), 5u) << report.dump(2);
    // The sheet lists 1, 2, 7, 3: the unit that did not answer comes first, then the found units
    // in sheet order, then the unit in no row.
    const std::vector<std::pair<std::uint32_t, std::string>> expected{
        {7, "not found"}, {1, "ok"}, {2, "ok"}, {3, "ok"}, {9, "not in sheet"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(report["units"][i]["mac"], mac(expected[i].first)) << i;
        EXPECT_EQ(report["units"][i]["status"], expected[i].second) << report["units"][i].dump();
    }
    EXPECT_EQ(report["units"][1]["address"], "192.168.0.10") << "where it answered before";
    std::vector<std::string> changed;
    for (const Json& c : report["units"][1]["changes"]) {
        changed.push_back(c["path"]);
    }
    // Sorted because the order of changes is not asserted; net.subnetMask is absent, so the test
    // expects a value the unit already has to count as no change.
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::string>{"base.baudRate", "base.terminalAddress", "channels[1].name1",
                                                 "net.gateway", "net.staticIp"}));

    std::ifstream in(reportPath, std::ios::binary);
    std::stringstream csv;
    csv << in.rdbuf();
    EXPECT_EQ(csv.str().substr(0, 3), "\xEF\xBB\xBF") << "a spreadsheet opens it as UTF-8";
    EXPECT_NE(csv.str().find("mac,address,status,changed,error\r\n" + mac(7) +
                             ",,not found,,\"did not answer the search; nothing sent to it\"\r\n"),
              std::string::npos)
        << csv.str();

    const auto units = savedState(*m_site);
    ASSERT_EQ(units.size(), 4u);
    const char* names[] = {"东侧; 一号", nullptr, "西侧"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("unit " + std::to_string(i + 1));
        EXPECT_EQ(units[i].net.staticIp, 0x0A140000u + 11 + i);
        EXPECT_EQ(units[i].ip, 0x0A140000u + 11 + i) << "answers on its new address";
        EXPECT_EQ(units[i].net.gateway, 0x0A140001u);
        // The cell "00000011" is expected to arrive as 0x11, and likewise 0x12 and 0x13 for units
        // 2 and 3.
        EXPECT_EQ(units[i].params.base.terminalAddress, 0x11u + i);
        EXPECT_EQ(units[i].params.base.baudRate, 1) << "the template's 4800";
        const sim::SimUnit factory = sim::MakeFactoryUnit(static_cast<std::uint32_t>(i + 1));
        // Unit 2's name cell is empty, so its name must stay the factory one.
        if (names[i] == nullptr) {
            EXPECT_EQ(units[i].params.channels[0].name1, factory.params.channels[0].name1) << "an empty cell";
        } else {
            EXPECT_EQ(GbkFieldToUtf8(units[i].params.channels[0].name1), names[i]);
        }
    }
    EXPECT_EQ(units[3], sim::MakeFactoryUnit(9)) << "a unit in no row is left alone";
}

TEST_F(CliCommission, ADryRunShowsWhatWouldChangeAndWritesNothing)
{
    // Without --json the plan prints as tab-separated text; the status is still 1 because unit 7
    // is missing.
    const CliRun r = cli({"commission", m_sheet, "--template", m_template, "--dry-run"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(mac(1) + "\t192.168.0.10\twould change\tnet.staticIp"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("    base.terminalAddress\t\"20240001\" -> \"00000011\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(mac(9) + "\t192.168.0.18\tnot in sheet"), std::string::npos) << r.output;
    const std::string log = m_site->process->output();
    // The simulator's log must hold no "write" line.
    EXPECT_EQ(log.find("write"), std::string::npos) << log;
    const auto units = savedState(*m_site);
    for (std::size_t i = 0; i < units.size(); ++i) {
        // The first three saved units are 1 to 3 and the fourth is unit 9, each still equal to its
        // factory state.
        EXPECT_EQ(units[i], sim::MakeFactoryUnit(i < 3 ? static_cast<std::uint32_t>(i + 1) : 9));
    }
}

TEST_F(CliCommission, AnAddressAnotherUnitAnswersWithOrABadCellRefusesTheSheetBeforeAnythingIsSent)
{
    struct Case
    {
        const char* label;
        std::string sheet;
        std::string message;
    };
    const Case cases[] = {
        {"address of unit 9", "mac,net.staticIp\n" + mac(1) + ",192.168.0.18\n",
         "site.csv: row 2: 192.168.0.18 is the address " + mac(9) + " answers with on the LAN already"},
        {"bad terminal address", "mac,base.terminalAddress\n" + mac(1) + ",12\n",
         "site.csv: row 2, column B (base.terminalAddress): base.terminalAddress:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The sheet is overwritten in place, so the messages name site.csv; binary mode keeps the
        // "\n" endings as written.
        std::ofstream(m_sheet, std::ios::binary | std::ios::trunc) << c.sheet;
        const CliRun r = cli({"commission", m_sheet});
        // Status 2 marks a sheet refused before anything is sent.
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // The test treats any " for " in the unit log as a request other than a search.
    EXPECT_EQ(m_site->process->output().find(" for "), std::string::npos) << "nothing but searches were sent";
}

} // namespace
} // namespace rv::test
