// SPDX-License-Identifier: MIT
// rvconfig-cli diff: the fields that differ between two sides, each a file or a unit read whole.

#include "Commands.h"

#include "protocol/TextConv.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace rv::cli {
namespace {

class DiffCommand final : public Command
{
public:
    DiffCommand(CLI::App& app, Cli& cli)
        : Command(app.add_subcommand("diff", "the fields that differ between two files or units")), m_cli(cli)
    {
        // Each of the two options accepts zero to two values; only their sum is checked, in run.
        m_sub->add_option("files", m_files, "files; a side given by --unit comes after the files")->expected(0, 2);
        m_sub->add_option("--unit", m_units, "a unit's MAC as one side")->expected(0, 2);
        m_sub->add_flag("--json", cli.json);
    }

    int run() override
    {
        // One file and one --unit make two sides and pass; two files plus a unit make three and
        // stop here, before any search.
        if (m_files.size() + m_units.size() != 2) {
            throw BadInput{"diff needs two sides: files, or --unit MAC"};
        }
        // Every MAC is parsed and every file loaded before the search, so bad input throws
        // BadInput with nothing sent.
        std::vector<MacAddress> macs;
        for (const std::string& u : m_units) {
            macs.push_back(ParseMacArg(u));
        }
        std::vector<config::Document> sides;
        for (const std::string& f : m_files) {
            sides.push_back(LoadDocument(f));
        }
        if (!macs.empty()) {
            std::vector<UnitOutcome> outcomes;
            const auto found = m_cli.find(macs, outcomes);
            // Units that did not answer come back as outcomes; any such entry ends the command
            // with the summary's exit code and prints no differences.
            if (!outcomes.empty()) {
                return m_cli.summary(outcomes, !found.empty());
            }
            for (const DeviceRecord& d : found) {
                // A unit is read only after the one before it succeeded, so a failed read ends the
                // command with a summary of the units read so far.
                UnitOutcome& outcome = outcomes.emplace_back();
                const Json doc = ReadUnit(m_cli, m_cli.link(), d, kAllSets, outcome);
                if (!outcome.ok()) {
                    return m_cli.summary(outcomes, true);
                }
                // What was read from the unit must pass the same check as a file before it can be
                // compared.
                config::ReadResult checked = config::CheckDocument(doc, "unit " + FormatMacDashed(d.mac));
                if (!checked.document) {
                    outcome.error = "the unit's records do not make a document";
                    return m_cli.summary(outcomes, true);
                }
                sides.push_back(*checked.document);
            }
        }
        const auto changes = Differences(sides[0], sides[1]);
        if (m_cli.json) {
            std::cout << config::DiffToJson(changes).dump(2) << "\n";
        } else if (!changes.empty()) {
            std::cout << "FIELD\tLEFT\tRIGHT\n";
            for (const config::FieldChange& c : changes) {
                std::cout << c.path() << "\t" << Cell(c.left) << "\t" << Cell(c.right) << "\n";
            }
        }
        return kOk;
    }

private:
    Cli& m_cli;
    std::vector<std::string> m_files;
    std::vector<std::string> m_units;
};

} // namespace

std::unique_ptr<Command> AddDiff(CLI::App& app, Cli& cli)
{
    return std::make_unique<DiffCommand>(app, cli);
}

} // namespace rv::cli
