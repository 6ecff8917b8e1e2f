// SPDX-License-Identifier: MIT
// rvconfig-cli survey: why a unit is not found. The interfaces of the PC and whether the search
// went out on each, whether the port is free, the units that answered, and the findings, each
// with what to do (src/survey). Exit code 0 with nothing to report, 1 with findings, 3 when no
// unit answered.

#include "Commands.h"

#include "protocol/TextConv.h"
#include "survey/Survey.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace rv::cli {
namespace {

// Gives each finding kind the name used in the JSON "kind" field. The empty string after the
// switch is reached only for a value outside the listed enumerators.
const char* KindName(survey::FindingKind kind)
{
    switch (kind) {
    case survey::FindingKind::PortHeld:
        return "portHeld";
    case survey::FindingKind::NoInterface:
        return "noInterface";
    case survey::FindingKind::SearchNotSent:
        return "searchNotSent";
    case survey::FindingKind::OutsideSubnets:
        return "outsideSubnets";
    case survey::FindingKind::SameAddress:
        return "sameAddress";
    case survey::FindingKind::SameMac:
        return "sameMac";
    case survey::FindingKind::VersionRefused:
        return "versionRefused";
    case survey::FindingKind::NoNetSettings:
        return "noNetSettings";
    case survey::FindingKind::NoParamReply:
        return "noParamReply";
    }
    return "";
}

// Builds the --json form of the report as four keys: port, interfaces, units and findings.
Json ToJson(const survey::Report& report)
{
    Json interfaces = Json::array();
    for (const survey::InterfaceFigures& f : report.interfaces) {
        Json j{{"name", f.iface.name},
               {"address", survey::AddressText(f.iface.address)},
               {"mask", survey::AddressText(f.iface.mask)},
               {"searchSent", f.searchSent},
               {"units", f.units}};
        // "error" appears only when there is one, so readers test for the key rather than for an
        // empty string.
        if (!f.error.empty()) {
            j["error"] = f.error;
        }
        interfaces.push_back(j);
    }
    Json units = Json::array();
    for (const survey::UnitSeen& u : report.units) {
        Json j{{"mac", FormatMacDashed(u.device.mac)},
               {"ip", u.device.ipText()},
               {"name", u.device.name},
               {"firmware", u.device.firmware},
               {"from", survey::AddressText(u.from)},
               {"netSettings", u.netSettings}};
        // u.interface is an index into report.interfaces; a unit gets an interface name only when
        // one was matched.
        if (u.interface) {
            j["interface"] = report.interfaces[*u.interface].iface.name;
        }
        // "unitVersion" and "versionRefused" appear together, and only when the unit's version is
        // known.
        if (u.version) {
            j["unitVersion"] = *u.version;
            j["versionRefused"] = u.versionRefused;
        }
        units.push_back(j);
    }
    Json findings = Json::array();
    for (const survey::Finding& f : report.findings) {
        findings.push_back({{"kind", KindName(f.kind)}, {"what", f.what}, {"todo", f.todo}});
    }
    // "free" comes from portFree and "listening" from portBound; "error" is added only when
    // portError is set.
    Json port{{"number", report.port}, {"free", report.portFree}, {"listening", report.portBound}};
    if (!report.portError.empty()) {
        port["error"] = report.portError;
    }
    return Json{{"port", port}, {"interfaces", interfaces}, {"units", units}, {"findings", findings}};
}

class SurveyCommand final : public Command
{
public:
    SurveyCommand(CLI::App& app, Cli& cli)
        : Command(app.add_subcommand("survey", "why a unit is not found: interfaces, port, units, findings")),
          m_cli(cli)
    {
        m_sub->add_flag("--json", cli.json);
    }

    int run() override
    {
        // The survey uses the same search and reply timings as the other commands, so options that
        // change them apply here too.
        survey::SurveyOptions options;
        options.search = m_cli.timings.search;
        options.reply = m_cli.timings.reply;
        m_cli.progress("surveying...");
        const survey::Report report = survey::RunSurvey(options);
        if (m_cli.json) {
            std::cout << ToJson(report).dump(2) << "\n";
        } else {
            std::cout << survey::FormatReport(report);
        }
        // No answering unit takes precedence over findings: with a held port and no replies, the
        // exit code is kNoUnit, not kFailed.
        if (report.units.empty()) {
            return kNoUnit;
        }
        // Units answered: the exit code is kOk only when the survey found nothing to report.
        return report.findings.empty() ? kOk : kFailed;
    }

private:
    Cli& m_cli;
};

} // namespace

std::unique_ptr<Command> AddSurvey(CLI::App& app, Cli& cli)
{
    return std::make_unique<SurveyCommand>(app, cli);
}

} // namespace rv::cli
