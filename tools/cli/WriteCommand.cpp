// SPDX-License-Identifier: MIT
// rvconfig-cli write, restore and apply: a document given to units (the fields it names), backups
// put back onto the units they were taken from, or one document given to many units that each
// keep their identity. Every unit named is served by the fleet, up to --parallel at once.

#include "Commands.h"

#include "protocol/TextConv.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sstream>

namespace rv::cli {
namespace {

// One unit's part of the run: the document it gets and what was decided for it.
struct Target
{
    // The unit this entry serves. run() refuses two entries with the same MAC, because targetOf
    // finds an entry by its MAC alone.
    MacAddress mac{};
    // Write and apply load a single document, so it is 0 for them. Restore gives each backup the
    // index it got when pushed onto the list.
    std::size_t document = 0; // index into the loaded documents
    // Empty unless restore was given --unit. It then holds restoreNote's text, which run() copies
    // into the unit's outcome.
    std::string note;
};

// Serves write, restore and apply. The kind chosen at construction decides the subcommand's name
// and options, how run() collects targets, and what WriteUnit is told to do.
class WriteCommand final : public Command
{
public:
    WriteCommand(CLI::App& app, Cli& cli, WriteKind kind)
        : Command(kind == WriteKind::Write ? app.add_subcommand("write", "write the fields a file names to units")
                  : kind == WriteKind::Restore
                      ? app.add_subcommand("restore", "put units back as their backups found them")
                      : app.add_subcommand("apply", "give a file to many units; each keeps its identity")),
          m_cli(cli), m_kind(kind)
    {
        // Restore takes several files. Each names its own unit, so --unit and --force only make
        // sense here.
        if (kind == WriteKind::Restore) {
            m_sub->add_option("files", m_files, "backups; each goes back to the unit it names")->required();
            m_sub->add_option("--unit", m_unit, "the unit's MAC, for one backup");
            m_sub->add_flag("--force", m_force, "restore even when the backup names another unit");
        } else {
            m_sub->add_option("file", m_file)->required();
        }
        if (kind == WriteKind::Apply) {
            // No delimiter is set on this option: run() splits every value at commas itself.
            auto* units = m_sub->add_option("--units", m_unitList, "MAC,MAC,...");
            auto* all = m_sub->add_flag("--all", m_all, "every unit that answers a search");
            // CLI11 rejects --units together with --all while parsing, before run() is reached.
            units->excludes(all);
            m_sub->add_flag("--with-ip", m_withIp, "also take the file's static address");
        } else if (kind == WriteKind::Write) {
            // The comma delimiter splits values while parsing. run() splits again, which leaves
            // items without commas unchanged.
            m_sub->add_option("--unit", m_unitList, "the unit's MAC; several as MAC,MAC,... or --unit again")
                ->required()
                ->delimiter(',');
        }
        if (kind != WriteKind::Restore) {
            m_sub->add_flag("--verify", m_verify, "read every written set back and compare");
        }
        // Sets the same flag as the global --json, so it may also follow the subcommand.
        m_sub->add_flag("--json", cli.json);
    }

    int run() override
    {
        std::vector<config::Document> docs;
        std::vector<Target> targets;
        if (m_kind == WriteKind::Restore) {
            targetsOfBackups(docs, targets);
        } else {
            docs.push_back(LoadDocument(m_file));
            // Raised before anything is sent. main turns BadInput into the bad-input exit code.
            if (m_kind == WriteKind::Apply && !m_all && m_unitList.empty()) {
                throw BadInput{"apply needs --units MAC,MAC,... or --all"};
            }
            // "a,b" and two separate values both give two targets, each on document 0.
            for (const std::string& list : m_unitList) {
                std::stringstream items(list);
                for (std::string item; std::getline(items, item, ',');) {
                    targets.push_back({ParseMacArg(item), 0, {}});
                }
            }
        }
        // Compares the parsed MACs, so one unit written in two forms is still caught. For example,
        // two backups of the same unit are refused before any unit is contacted.
        for (std::size_t i = 0; i < targets.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (targets[i].mac == targets[j].mac) {
                    throw BadInput{FormatMacDashed(targets[i].mac) + " is named twice"};
                }
            }
        }

        std::vector<UnitOutcome> outcomes;
        std::vector<DeviceRecord> found;
        // Only apply sets m_all. The search has no wanted set, so it listens for the whole search
        // time. Every unit that replies becomes a target on document 0.
        if (m_all) {
            found = m_cli.link().search();
            // In the order of their MACs, not of their replies: the same site, the same report.
            std::sort(found.begin(), found.end(),
                      [](const DeviceRecord& a, const DeviceRecord& b) { return a.mac < b.mac; });
            for (const DeviceRecord& d : found) {
                targets.push_back({d.mac, 0, {}});
            }
        } else {
            std::vector<MacAddress> macs;
            for (const Target& t : targets) {
                macs.push_back(t.mac);
            }
            // find may add outcomes of its own. The answering units' outcomes go after whatever it
            // left there.
            found = m_cli.find(macs, outcomes);
        }
        // Every MAC in found must be among the targets. Under --all they were just appended;
        // otherwise find is given exactly the targets' MACs.
        const auto targetOf = [&](const MacAddress& mac) -> const Target& {
            return *std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.mac == mac; });
        };
        // Those that did not answer first, then the others in the order given.
        const std::size_t first = outcomes.size();
        // Sized before any unit is served. Each call then writes only its own slot first + i, even
        // when --parallel serves several units at once.
        outcomes.resize(first + found.size());
        m_cli.forEachUnit(found.size(), [&](UnitLink& link, std::size_t i) {
            const Target& target = targetOf(found[i].mac);
            UnitOutcome& outcome = outcomes[first + i];
            outcome.note = target.note;
            return WriteUnit(m_cli, link, docs[target.document], found[i], m_kind, m_withIp, m_verify, outcome);
        });
        // The flag tells summary whether any unit answered at all.
        return m_cli.summary(outcomes, !found.empty());
    }

private:
    // Every backup names the unit it was taken from and goes back to it; one backup may go onto
    // the unit --unit names, another unit's only with --force.
    void targetsOfBackups(std::vector<config::Document>& docs, std::vector<Target>& targets) const
    {
        // Several backups with one --unit would put them all on the same unit, so this is refused.
        if (!m_unit.empty() && m_files.size() != 1) {
            throw BadInput{"restore --unit takes one backup; several backups each go back to the unit they name"};
        }
        for (const std::string& file : m_files) {
            docs.push_back(LoadDocument(file));
            const config::Document& doc = docs.back();
            const auto& who = doc.unit();
            // Empty when the document has no unit section or that section has no MAC.
            const std::optional<MacAddress> named = who ? who->mac : std::nullopt;
            if (m_unit.empty()) {
                if (!named) {
                    throw BadInput{file + ": names no unit.mac; give the unit with --unit"};
                }
                targets.push_back({*named, docs.size() - 1, {}});
                continue;
            }
            // Reached only with exactly one backup, checked above.
            const MacAddress target = ParseMacArg(m_unit);
            targets.push_back({target, docs.size() - 1, restoreNote(file, named, target)});
        }
    }

    // Returns an empty note when the backup names the target. If it names another unit or none, it
    // throws unless --force is given. With --force it returns a note that stays in that unit's
    // report.
    std::string restoreNote(const std::string& file, const std::optional<MacAddress>& named,
                            const MacAddress& target) const
    {
        if (!named) {
            if (!m_force) {
                throw BadInput{file +
                               ": names no unit.mac, so whose backup it is cannot be told; "
                               "add --force to restore it onto " +
                               FormatMacDashed(target) + " anyway"};
            }
            return "restored with --force: the file names no unit";
        }
        if (*named != target) {
            if (!m_force) {
                throw BadInput{file + ": is the backup of " + FormatMacDashed(*named) + ", not of " +
                               FormatMacDashed(target) + "; add --force to restore it anyway"};
            }
            return "restored with --force the backup of another unit (" + FormatMacDashed(*named) + ")";
        }
        return {};
    }

    Cli& m_cli;
    WriteKind m_kind;
    std::string m_file;
    std::vector<std::string> m_files;
    std::string m_unit;
    std::vector<std::string> m_unitList;
    bool m_all = false;
    bool m_withIp = false;
    bool m_verify = false;
    bool m_force = false;
};

} // namespace

// Each factory builds the same command. The kind passed in is the only difference.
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
