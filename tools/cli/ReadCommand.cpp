// SPDX-License-Identifier: MIT
// rvconfig-cli read and backup: a unit's sets as a configuration document, on standard output or
// in a file that restore takes back.

#include "Commands.h"

#include "protocol/TextConv.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>

namespace rv::cli {
namespace {

class ReadCommand final : public Command
{
public:
    ReadCommand(CLI::App& app, Cli& cli)
        : Command(app.add_subcommand("read", "print a unit's sets as a configuration document")), m_cli(cli)
    {
        m_sub->add_option("set", m_set, "net, base, gprs, channels, relays, slots, led or all")->required();
        m_sub->add_option("--unit", m_unit, "the unit's MAC")->required();
        m_sub->add_flag("--json", cli.json);
    }

    int run() override
    {
        const std::vector<std::string> sets = SetsArg(m_set);
        const MacAddress mac = ParseMacArg(m_unit);
        std::vector<UnitOutcome> outcomes;
        const auto found = m_cli.find({mac}, outcomes);
        if (found.empty()) {
            return m_cli.summary(outcomes, false);
        }
        UnitOutcome outcome;
        const Json doc = ReadUnit(m_cli, m_cli.link(), found.front(), sets, outcome);
        if (!doc.is_null()) {
            std::cout << doc.dump(2) << "\n";
        }
        if (outcome.ok()) {
            return kOk;
        }
        for (const SetOutcome& s : outcome.sets) {
            std::cerr << FormatMacDashed(mac) << ": " << s.set << ": " << s.error << "\n";
        }
        if (!outcome.error.empty()) {
            std::cerr << FormatMacDashed(mac) << ": " << outcome.error << "\n";
        }
        return kFailed;
    }

private:
    Cli& m_cli;
    std::string m_set;
    std::string m_unit;
};

class BackupCommand final : public Command
{
public:
    BackupCommand(CLI::App& app, Cli& cli)
        : Command(app.add_subcommand("backup", "save every set of a unit to a file")), m_cli(cli)
    {
        m_sub->add_option("--unit", m_unit, "the unit's MAC")->required();
        m_sub->add_option("-o,--output", m_output, "the file")->required();
        m_sub->add_flag("--json", cli.json);
    }

    int run() override
    {
        const MacAddress mac = ParseMacArg(m_unit);
        std::vector<UnitOutcome> outcomes;
        const auto found = m_cli.find({mac}, outcomes);
        if (found.empty()) {
            return m_cli.summary(outcomes, false);
        }
        UnitOutcome& outcome = outcomes.emplace_back();
        const Json doc = ReadUnit(m_cli, m_cli.link(), found.front(), kAllSets, outcome);
        // A backup with a set missing would restore only part of the unit unnoticed: no file.
        if (outcome.ok()) {
            std::ofstream out(m_output, std::ios::binary | std::ios::trunc);
            out << doc.dump(2) << "\n";
            if (!out) {
                outcome.error = m_output + ": cannot be written";
            }
        } else {
            outcome.note = "no file written: a set could not be read";
        }
        return m_cli.summary(outcomes, true);
    }

private:
    Cli& m_cli;
    std::string m_unit;
    std::string m_output;
};

} // namespace

std::unique_ptr<Command> AddRead(CLI::App& app, Cli& cli)
{
    return std::make_unique<ReadCommand>(app, cli);
}

std::unique_ptr<Command> AddBackup(CLI::App& app, Cli& cli)
{
    return std::make_unique<BackupCommand>(app, cli);
}

} // namespace rv::cli
