// SPDX-License-Identifier: MIT
// rvconfig-cli write, restore and apply: a document given to one unit (the fields it names), back
// to the unit it was taken from, or to many units that each keep their identity.

#include "Commands.h"

#include "protocol/TextConv.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sstream>

namespace rv::cli {
namespace {

class WriteCommand final : public Command
{
public:
    WriteCommand(CLI::App& app, Cli& cli, WriteKind kind)
        : Command(kind == WriteKind::Write ? app.add_subcommand("write", "write the fields a file names to a unit")
                  : kind == WriteKind::Restore
                      ? app.add_subcommand("restore", "put a unit back as its backup found it")
                      : app.add_subcommand("apply", "give a file to many units; each keeps its identity")),
          m_cli(cli), m_kind(kind)
    {
        m_sub->add_option("file", m_file)->required();
        if (kind == WriteKind::Apply) {
            auto* units = m_sub->add_option("--units", m_unitList, "MAC,MAC,...");
            auto* all = m_sub->add_flag("--all", m_all, "every unit that answers a search");
            units->excludes(all);
            m_sub->add_flag("--with-ip", m_withIp, "also take the file's static address");
        } else {
            m_sub->add_option("--unit", m_unit, "the unit's MAC")->required();
        }
        if (kind == WriteKind::Restore) {
            m_sub->add_flag("--force", m_force, "restore even when the backup names another unit");
        } else {
            m_sub->add_flag("--verify", m_verify, "read every written set back and compare");
        }
        m_sub->add_flag("--json", cli.json);
    }

    int run() override
    {
        const config::Document doc = LoadDocument(m_file);
        std::vector<MacAddress> macs;
        if (m_kind == WriteKind::Apply) {
            if (!m_all && m_unitList.empty()) {
                throw BadInput{"apply needs --units MAC,MAC,... or --all"};
            }
            std::stringstream list(m_unitList);
            for (std::string item; std::getline(list, item, ',');) {
                macs.push_back(ParseMacArg(item));
            }
        } else {
            macs.push_back(ParseMacArg(m_unit));
        }
        const std::string note = m_kind == WriteKind::Restore ? restoreNote(doc, macs.front()) : std::string();
        std::vector<UnitOutcome> outcomes;
        std::vector<DeviceRecord> found;
        if (m_all) {
            found = m_cli.link().search();
            // In the order of their MACs, not of their replies: the same site, the same report.
            std::sort(found.begin(), found.end(),
                      [](const DeviceRecord& a, const DeviceRecord& b) { return a.mac < b.mac; });
        } else {
            found = m_cli.find(macs, outcomes);
        }
        // Those that did not answer first, then the others in the order given.
        const std::size_t first = outcomes.size();
        outcomes.resize(first + found.size());
        m_cli.forEachUnit(found.size(), [&](UnitLink& link, std::size_t i) {
            UnitOutcome& outcome = outcomes[first + i];
            outcome.note = note;
            return WriteUnit(m_cli, link, doc, found[i], m_kind, m_withIp, m_verify, outcome);
        });
        return m_cli.summary(outcomes, !found.empty());
    }

private:
    // A backup names the unit it was taken from; another unit's backup needs --force.
    std::string restoreNote(const config::Document& doc, const MacAddress& target) const
    {
        const auto& who = doc.unit();
        if (!who || !who->mac) {
            if (!m_force) {
                throw BadInput{m_file +
                               ": names no unit.mac, so whose backup it is cannot be told; "
                               "add --force to restore it onto " +
                               FormatMacDashed(target) + " anyway"};
            }
            return "restored with --force: the file names no unit";
        }
        if (*who->mac != target) {
            if (!m_force) {
                throw BadInput{m_file + ": is the backup of " + FormatMacDashed(*who->mac) + ", not of " +
                               FormatMacDashed(target) + "; add --force to restore it anyway"};
            }
            return "restored with --force the backup of another unit (" + FormatMacDashed(*who->mac) + ")";
        }
        return {};
    }

    Cli& m_cli;
    WriteKind m_kind;
    std::string m_file;
    std::string m_unit;
    std::string m_unitList;
    bool m_all = false;
    bool m_withIp = false;
    bool m_verify = false;
    bool m_force = false;
};

} // namespace

std::unique_ptr<Command> AddWrite(CLI::App& app, Cli& cli)
{
    return std::make_unique<WriteCommand>(app, cli, WriteKind::Write);
}

std::unique_ptr<Command> AddRestore(CLI::App& app, Cli& cli)
{
    return std::make_unique<WriteCommand>(app, cli, WriteKind::Restore);
}

std::unique_ptr<Command> AddApply(CLI::App& app, Cli& cli)
{
    return std::make_unique<WriteCommand>(app, cli, WriteKind::Apply);
}

} // namespace rv::cli
