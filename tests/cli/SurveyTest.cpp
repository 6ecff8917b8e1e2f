// SPDX-License-Identifier: MIT
// The site survey against simulated units set up for each finding, in network namespaces: the
// survey library run in the PC's namespace (so the test can hold port 1901 there itself), and
// rvconfig-cli survey for its exit codes and JSON.

#include "CliFixture.h"

#include "net/platform/Sockets.h"
#include "survey/Survey.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace rv::test {
namespace {

using Json = nlohmann::json;
using survey::FindingKind;

// A factory unit answering with an address of the PC's subnet (10.77.0.0/24).
sim::SimUnit UnitAt(std::uint32_t number, std::uint32_t lastOctet)
{
    // Starts from a factory unit and moves it into the PC's subnet by OR-ing lastOctet into the
    // low byte, so 51 gives host .51 of the /24. The static setting matches the answer address,
    // and the gateway is host .1, which is the address the survey test expects for the PC's own
    // interface.
    sim::SimUnit u = sim::MakeFactoryUnit(number);
    u.ip = 0x0A4D0000u | lastOctet;
    u.net.staticIp = u.ip;
    u.net.gateway = 0x0A4D0001u;
    return u;
}

// What the test itself does with the unit port in the PC's namespace while the survey runs.
enum class Hold
{
    Nothing,
    Exclusively, // a program that does not share the port
    Shared,      // a program that offers to share it (SO_REUSEADDR), as this tool's GUI does
};

// One scenario. It holds the units to simulate, extra simulator options, how the port is held, the
// finding kinds the report must contain and how many units it must list. Because expected is a
// set, neither the order nor repeats of findings matter.
struct SurveyCase
{
    const char* name;
    std::vector<sim::SimUnit> units;
    std::vector<std::string> simOptions;
    Hold hold;
    std::set<FindingKind> expected;
    std::size_t unitsSeen;
    bool callerHolds = false; // the socket on the port is the caller's own (the GUI's endpoint)
};

// Each parameter is a whole scenario; CliLab provides the namespaces and the simulated units.
class Survey : public CliLab, public ::testing::WithParamInterface<SurveyCase>
{
protected:
    // Runs inside the PC's namespace for the lifetime of the scope. It optionally binds the unit
    // port itself, then runs the survey library, and closes its own socket only after RunSurvey
    // returns, so the port stays held for the whole survey.
    survey::Report surveyFromThePc()
    {
        NetnsScope scope(m_pc);
        EXPECT_TRUE(scope.ok()) << scope.error();
        platform::SocketHandle held = platform::kNoSocket;
        if (GetParam().hold != Hold::Nothing) {
            held = platform::OpenUdpSocket();
            // The reuse flag is set before BindSocket, because a socket's address-reuse option
            // only affects binds made after it is set.
            if (GetParam().hold == Hold::Shared) {
                platform::SetSocketFlag(held, platform::SocketFlag::ReuseAddress);
            }
            EXPECT_TRUE(platform::BindSocket(held, 0, kUnitPort)) << platform::LastSocketError();
        }
        survey::SurveyOptions options;
        // Short search and reply windows keep each case brief.
        options.search = std::chrono::milliseconds(500);
        options.reply = std::chrono::milliseconds(400);
        // Only PortSharedWithTheCallerItself sets this; with the same shared holder, that case
        // expects no PortHeld finding, while PortHeldBySomeoneWhoShares expects one.
        options.callerHoldsPort = GetParam().callerHolds;
        const survey::Report report = survey::RunSurvey(options);
        platform::CloseSocket(held);
        return report;
    }
};

TEST_P(Survey, EachFindingIsReportedWithWhatToDo)
{
    const SurveyCase& c = GetParam();
    // Units answer from a second address in the same /24 as the PC, so their replies reach the
    // PC's interface.
    if (!c.units.empty()) {
        startUnitsFrom("10.77.0.2/24", c.units, c.simOptions);
    }
    const survey::Report report = surveyFromThePc();
    std::set<FindingKind> kinds;
    for (const survey::Finding& f : report.findings) {
        kinds.insert(f.kind);
        EXPECT_FALSE(f.todo.empty());
    }
    EXPECT_EQ(kinds, c.expected) << survey::FormatReport(report);
    EXPECT_EQ(report.units.size(), c.unitsSeen) << survey::FormatReport(report);
    ASSERT_EQ(report.interfaces.size(), 1u);
    EXPECT_EQ(report.interfaces[0].iface.address, 0x0A4D0001u);
    EXPECT_EQ(report.interfaces[0].iface.mask, 0xFFFFFF00u);
    // The search is expected to go out unless another program holds the port exclusively; in that
    // case the scenario also expects SearchNotSent and zero units.
    EXPECT_EQ(report.interfaces[0].searchSent, c.hold != Hold::Exclusively);
    EXPECT_EQ(report.interfaces[0].units, static_cast<int>(c.unitsSeen));
}

// OutsideEverySubnet leaves unit 2 at its factory address. AddressConflict gives both units octet
// 51. OneMacTwice runs unit 1 at two addresses. SearchOnly makes one unit answer searches only,
// which yields NoNetSettings. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    OnTheLan, Survey,
    ::testing::Values(
        SurveyCase{"NothingToReport", {UnitAt(1, 51), UnitAt(2, 52)}, {}, Hold::Nothing, {}, 2},
        SurveyCase{"OutsideEverySubnet",
                   {UnitAt(1, 51), sim::MakeFactoryUnit(2)},
                   {},
                   Hold::Nothing,
                   {FindingKind::OutsideSubnets},
                   2},
        SurveyCase{"AddressConflict", {UnitAt(1, 51), UnitAt(2, 51)}, {}, Hold::Nothing, {FindingKind::SameAddress}, 2},
        // Unit 1 twice: one MAC from two addresses.
        SurveyCase{"OneMacTwice", {UnitAt(1, 51), UnitAt(1, 52)}, {}, Hold::Nothing, {FindingKind::SameMac}, 2},
        SurveyCase{
            "VersionRefused", {UnitAt(1, 51)}, {"--version", "1200"}, Hold::Nothing, {FindingKind::VersionRefused}, 1},
        SurveyCase{"SearchOnly",
                   {UnitAt(1, 51), UnitAt(2, 52)},
                   {"--search-only", "02-3C-7A-00-00-02"},
                   Hold::Nothing,
                   {FindingKind::NoNetSettings},
                   2},
        SurveyCase{"PortHeldBySomeoneWhoShares", {UnitAt(1, 51)}, {}, Hold::Shared, {FindingKind::PortHeld}, 1},
        SurveyCase{"PortSharedWithTheCallerItself", {UnitAt(1, 51)}, {}, Hold::Shared, {}, 1, true},
        SurveyCase{"PortHeldExclusively",
                   {UnitAt(1, 51)},
                   {},
                   Hold::Exclusively,
                   {FindingKind::PortHeld, FindingKind::SearchNotSent},
                   0}),
    [](const ::testing::TestParamInfo<SurveyCase>& param) { return std::string(param.param.name); });

using SurveyCli = CliLab;

// Exit status 3 means no unit answered, 0 means a report without findings, and 1 means at least
// one finding. The --json run is checked field by field.
TEST_F(SurveyCli, ExitCodesSayNothingToReportFindingsOrNoUnit)
{
    // No unit yet: 3.
    CliRun r = cli({"survey"});
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("Units (0):"), std::string::npos) << r.output;

    // The handle is kept so these units can be stopped before the next start, leaving the last
    // survey with only unit 2.
    RunningUnits& units = startUnitsFrom("10.77.0.2/24", {UnitAt(1, 51)});
    r = cli({"--json", "survey"});
    EXPECT_EQ(r.status, 0) << r.output;
    const Json clean = Json::parse(r.output);
    EXPECT_TRUE(clean["findings"].empty());
    EXPECT_EQ(clean["port"]["free"], true);
    EXPECT_EQ(clean["interfaces"][0]["address"], "10.77.0.1");
    EXPECT_EQ(clean["interfaces"][0]["searchSent"], true);
    EXPECT_EQ(clean["units"][0]["mac"], mac(1));
    EXPECT_EQ(clean["units"][0]["netSettings"], true);
    units.process->stop();

    // Unit 2 keeps its factory address outside the PC's /24. The text must name the unit, its
    // address and the PC's subnet, and offer a set-ip command that uses the subnet's mask.
    startUnitsFrom("10.77.0.3/24", {sim::MakeFactoryUnit(2)});
    r = cli({"survey"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Unit " + mac(2) +
                            " answers with 192.168.0.11, outside every subnet of this PC "
                            "(10.77.0.0/24)"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("rvconfig-cli set-ip --unit " + mac(2) + " ADDRESS --mask 255.255.255.0"),
              std::string::npos)
        << r.output;
}

} // namespace
} // namespace rv::test
