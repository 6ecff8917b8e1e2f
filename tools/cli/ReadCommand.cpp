// SPDX-License-Identifier: MIT
// rvconfig-cli read and backup: a unit's sets as a configuration document, on standard output or
// in a file that restore takes back.

#include "Commands.h"
#include "net/platform/SystemText.h"

#include "protocol/TextConv.h"

#include <CLI/CLI.hpp>

#include <filesystem>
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
        // SetsArg in run() turns this word into the list of set names to read.
        m_sub->add_option("set", m_set, "net, base, gprs, channels, relays, slots, led or all")->required();
        m_sub->add_option("--unit", m_unit, "the unit's MAC")->required();
        m_sub->add_flag("--json", cli.json);
    }

    int run() override
    {
        // Both arguments are parsed before find, so a bad set name or MAC fails before any search.
        const std::vector<std::string> sets = SetsArg(m_set);
        const MacAddress mac = ParseMacArg(m_unit);
        std::vector<UnitOutcome> outcomes;
        const auto found = m_cli.find({mac}, outcomes);
        if (found.empty()) {
            return m_cli.summary(outcomes, false);
        }
        UnitOutcome outcome;
        const Json doc = ReadUnit(m_cli, m_cli.link(), found.front(), sets, outcome);
        // A document is printed even when some sets failed; the failures then go to standard error
        // and the exit code is kFailed.
        if (!doc.is_null()) {
            std::cout << doc.dump(2) << "\n";
        }
        if (outcome.ok()) {
            return kOk;
        }
        // Every set entry in the outcome is printed with the unit's MAC and its error text,
        // followed by the unit-level error if there is one.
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

// Reads kAllSets from every unit given and writes one JSON document per unit.
class BackupCommand final : public Command
{
public:
    BackupCommand(CLI::App& app, Cli& cli)
        : Command(app.add_subcommand("backup", "save every set of units to files")), m_cli(cli)
    {
        // delimiter(',') lets "--unit A,B" and a repeated --unit both add to m_units.
        m_sub->add_option("--unit", m_units, "the unit's MAC; several as MAC,MAC,... or --unit again")
            ->required()
            ->delimiter(',');
        m_sub->add_option("-o,--output", m_output, "the file; for several units a folder, one MAC.json each")
            ->required();
        m_sub->add_flag("--json", cli.json);
    }

    int run() override
    {
        std::vector<MacAddress> macs;
        for (const std::string& u : m_units) {
            macs.push_back(ParseMacArg(u));
        }
        // One MAC writes straight to the -o path. Two or more treat -o as a folder: with units A
        // and B, the files are out/A.json and out/B.json, each named by FormatMacPlain.
        const bool folder = macs.size() > 1;
        // The folder is made before the search, so a path that cannot be created fails with
        // BadInput before any unit is contacted.
        if (folder) {
            std::error_code error;
            std::filesystem::create_directories(platform::PathFromUtf8(m_output), error);
            if (error) {
                throw BadInput{m_output + ": cannot make the folder: " + error.message()};
            }
        }
        std::vector<UnitOutcome> outcomes;
        const auto found = m_cli.find(macs, outcomes);
        if (found.empty()) {
            return m_cli.summary(outcomes, false);
        }
        // Found units take the slots after those find already added, each at first + i. Jobs
        // running at once therefore write to separate outcomes without a lock, and the report
        // keeps the found order.
        const std::size_t first = outcomes.size();
        outcomes.resize(first + found.size());
        m_cli.forEachUnit(found.size(), [&](UnitLink& link, std::size_t i) -> std::optional<Fleet::Later> {
            UnitOutcome& outcome = outcomes[first + i];
            const Json doc = ReadUnit(m_cli, link, found[i], kAllSets, outcome);
            const std::string path = folder ? m_output + "/" + FormatMacPlain(found[i].mac) + ".json" : m_output;
            // A backup with a set missing would restore only part of the unit unnoticed: no file.
            if (!outcome.ok()) {
                outcome.note = "no file written: a set could not be read";
                return std::nullopt;
            }
            // trunc replaces any earlier backup at the same path entirely rather than appending to
            // it.
            std::ofstream out(platform::PathFromUtf8(path), std::ios::binary | std::ios::trunc);
            out << doc.dump(2) << "\n";
            // The stream state after the write catches a failed open as well as a failed write.
            // Only the folder case records the path, since a single file's path is the one given.
            if (!out) {
                outcome.error = path + ": cannot be written";
            } else if (folder) {
                outcome.note = "saved to " + path;
            }
            // Nothing is left for later: a read has no restart to wait out, so the link is free
            // again at once.
            return std::nullopt;
        });
        return m_cli.summary(outcomes, true);
    }

private:
    Cli& m_cli;
    std::vector<std::string> m_units;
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
