// SPDX-License-Identifier: MIT
// rvconfig-cli: the configuration of RV-7640-MQD-250 units from the command line. Searches, reads,
// backs up, compares, writes and restores configuration documents, and gives one document to many
// units while each keeps its own identity.
//
// Exit codes: 0 everything acknowledged; 1 some unit or set failed (the summary says which and
// why); 2 bad usage or bad input (nothing sent); 3 no unit answered.

#include "UnitLink.h"

#include "config/ConfigDiff.h"
#include "config/ConfigDocument.h"
#include "net/platform/Sockets.h"
#include "net/platform/SystemText.h"
#include "protocol/TextConv.h"

#include <CLI/CLI.hpp>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace rv;
using namespace rv::cli;
using config::Json;

enum Exit : int
{
    kOk = 0,
    kFailed = 1,
    kBadInput = 2,
    kNoUnit = 3,
};

// Thrown only inside this file, to leave a command with bad input before anything is sent.
struct BadInput
{
    std::string text;
};

// 12 hexadecimal digits, or six pairs joined by dashes; either case.
MacAddress ParseMacArg(const std::string& text)
{
    std::string digits;
    const bool dashed = text.size() == 17;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (dashed && i % 3 == 2) {
            if (text[i] != '-') {
                throw BadInput{"\"" + text + "\" is not a MAC address (12 hex digits or XX-XX-XX-XX-XX-XX)"};
            }
            continue;
        }
        digits += text[i];
    }
    if (digits.size() != 12 || !std::all_of(digits.begin(), digits.end(),
                                            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
        throw BadInput{"\"" + text + "\" is not a MAC address (12 hex digits or XX-XX-XX-XX-XX-XX)"};
    }
    return ParseMacPlain(digits);
}

std::uint32_t ParseIpArg(const std::string& text)
{
    const std::optional<Ipv4Address> a = ParseIpv4(text);
    if (!a) {
        throw BadInput{"\"" + text + "\" is not a dotted IPv4 address"};
    }
    return *a;
}

config::Document LoadDocument(const std::string& path)
{
    std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
    if (!in) {
        throw BadInput{path + ": cannot be read"};
    }
    std::ostringstream text;
    text << in.rdbuf();
    config::ReadResult result = config::ReadDocument(text.str(), path);
    if (!result.document) {
        std::string all;
        for (const std::string& fault : result.faults) {
            all += (all.empty() ? "" : "\n") + fault;
        }
        throw BadInput{all};
    }
    return *result.document;
}

struct SetOutcome
{
    std::string set;
    std::string error; // empty: acknowledged
};

struct UnitOutcome
{
    MacAddress mac{};
    std::string note; // what was chosen for this unit, when anything was
    std::vector<SetOutcome> sets;
    std::string error; // the unit as a whole (not found, not selectable)
    bool ok() const
    {
        return error.empty() &&
               std::all_of(sets.begin(), sets.end(), [](const SetOutcome& s) { return s.error.empty(); });
    }
};

class Cli
{
public:
    bool json = false;
    LinkTimings timings;

    void progress(const std::string& line) const
    {
        if (m_tty) {
            std::cerr << line << "\n";
        }
    }

    UnitLink& link()
    {
        if (!m_link) {
            m_link = std::make_unique<UnitLink>(timings, [this](const std::string& l) { progress(l); });
        }
        return *m_link;
    }

    // Searches for the named units; those that do not answer are reported as failed outcomes
    // before anything is sent to any unit.
    std::vector<DeviceRecord> find(const std::vector<MacAddress>& macs, std::vector<UnitOutcome>& missing)
    {
        progress("searching...");
        const auto rows = link().search({macs.begin(), macs.end()});
        std::vector<DeviceRecord> found;
        for (const MacAddress& mac : macs) {
            auto it = std::find_if(rows.begin(), rows.end(), [&](const DeviceRecord& r) { return r.mac == mac; });
            if (it == rows.end()) {
                std::cerr << FormatMacDashed(mac) << ": did not answer the search; nothing sent to it\n";
                missing.push_back({mac, {}, {}, "did not answer the search"});
            } else {
                found.push_back(*it);
            }
        }
        return found;
    }

    // Reads the named sets; failures go into outcome.
    config::UnitConfig readSets(const std::vector<std::string>& sets, UnitOutcome& outcome)
    {
        config::UnitConfig cfg;
        for (const std::string& set : sets) {
            progress(FormatMacDashed(outcome.mac) + ": reading " + set);
            StepResult r = link().readSet(set, cfg);
            if (!r.ok()) {
                outcome.sets.push_back({set, r.error});
            }
        }
        return cfg;
    }

    int summary(const std::vector<UnitOutcome>& outcomes, bool anyFound) const
    {
        bool allOk = true;
        Json units = Json::array();
        for (const UnitOutcome& u : outcomes) {
            allOk = allOk && u.ok();
            if (json) {
                Json j{{"mac", FormatMacDashed(u.mac)}, {"ok", u.ok()}};
                if (!u.note.empty()) {
                    j["note"] = u.note;
                }
                if (!u.error.empty()) {
                    j["error"] = u.error;
                }
                Json sets = Json::array();
                for (const SetOutcome& s : u.sets) {
                    Json js{{"set", s.set}, {"ok", s.error.empty()}};
                    if (!s.error.empty()) {
                        js["error"] = s.error;
                    }
                    sets.push_back(js);
                }
                j["sets"] = sets;
                units.push_back(j);
                continue;
            }
            std::cout << FormatMacDashed(u.mac) << "  " << (u.ok() ? "ok" : "FAILED") << "\n";
            if (!u.note.empty()) {
                std::cout << "    note: " << u.note << "\n";
            }
            if (!u.error.empty()) {
                std::cout << "    " << u.error << "\n";
            }
            for (const SetOutcome& s : u.sets) {
                if (!s.error.empty()) {
                    std::cout << "    " << s.set << ": " << s.error << "\n";
                }
            }
        }
        if (json) {
            std::cout << Json{{"ok", allOk}, {"units", units}}.dump(2) << "\n";
        }
        if (!anyFound) {
            return kNoUnit;
        }
        return allOk ? kOk : kFailed;
    }

private:
#ifdef _WIN32
    bool m_tty = _isatty(_fileno(stderr)) != 0;
#else
    bool m_tty = isatty(STDERR_FILENO) != 0;
#endif
    std::unique_ptr<UnitLink> m_link;
};

config::UnitIdentity IdentityOf(const DeviceRecord& d)
{
    return {d.mac, d.ip, d.name, d.firmware};
}

std::vector<std::string> SetsArg(const std::string& which)
{
    if (which == "all") {
        return kAllSets;
    }
    if (std::find(kAllSets.begin(), kAllSets.end(), which) == kAllSets.end()) {
        throw BadInput{"unknown set \"" + which + "\" (net, base, gprs, channels, relays, slots, led or all)"};
    }
    return {which};
}

// Reads sets of one unit that answered; the document of what was read, and the outcome.
Json ReadUnit(Cli& cli, const DeviceRecord& unit, const std::vector<std::string>& sets, UnitOutcome& outcome)
{
    outcome.mac = unit.mac;
    if (StepResult r = cli.link().select(unit.mac); !r.ok()) {
        outcome.error = r.error;
        return {};
    }
    const config::UnitConfig cfg = cli.readSets(sets, outcome);
    return config::ToDocument(cfg, IdentityOf(unit), config::FormatSavedAt(std::chrono::system_clock::now()));
}

config::UnitConfig OnlySet(const config::UnitConfig& from, const std::string& set)
{
    config::UnitConfig only;
    only.net = set == "net" ? from.net : std::nullopt;
    only.base = set == "base" ? from.base : std::nullopt;
    only.gprs = set == "gprs" ? from.gprs : std::nullopt;
    only.channels = set == "channels" ? from.channels : std::nullopt;
    only.relays = set == "relays" ? from.relays : std::nullopt;
    only.slots = set == "slots" ? from.slots : std::nullopt;
    only.led = set == "led" ? from.led : std::nullopt;
    return only;
}

enum class WriteKind
{
    Write,
    Restore,
    Apply,
};

// Reads every set the document names, overlays the document and writes each set that was read.
void WriteUnit(Cli& cli, const config::Document& doc, const DeviceRecord& unit, WriteKind kind, bool withIp,
               bool verify, UnitOutcome& outcome)
{
    outcome.mac = unit.mac;
    if (StepResult r = cli.link().select(unit.mac); !r.ok()) {
        outcome.error = r.error;
        return;
    }
    const std::vector<std::string> sets = doc.sets();
    config::UnitConfig target = cli.readSets(sets, outcome);
    const std::size_t readFailures = outcome.sets.size();
    const std::optional<NetRecord> ownNet = target.net;
    config::Overlay(doc, target,
                    kind == WriteKind::Restore ? config::OverlayMode::Restore : config::OverlayMode::Apply);
    if (kind == WriteKind::Apply && !withIp && ownNet && target.net) {
        target.net->staticIp = ownNet->staticIp; // its own address stays
    }
    // The network record last: the unit restarts after it.
    std::vector<std::string> order = sets;
    std::stable_partition(order.begin(), order.end(), [](const std::string& s) { return s != "net"; });
    for (const std::string& set : order) {
        const bool readFailed =
            std::any_of(outcome.sets.begin(), outcome.sets.begin() + static_cast<long>(readFailures),
                        [&](const SetOutcome& s) { return s.set == set; });
        if (readFailed) {
            continue; // not written: the fields the file does not name would be unknown
        }
        cli.progress(FormatMacDashed(unit.mac) + ": writing " + set);
        StepResult r = cli.link().writeSet(set, target);
        if (r.ok() && verify && set != "net") {
            // The network settings are always read back; the other sets on request.
            config::UnitConfig back;
            r = cli.link().readSet(set, back);
            if (r.ok() && config::ToDocument(back) != config::ToDocument(OnlySet(target, set))) {
                r.error = "acknowledged, but reads back different from what was written";
            }
        }
        outcome.sets.push_back({set, r.error});
    }
}

// A phone marked absent: no number as a page shows it, whatever old digits the unit still keeps.
bool AbsentPhone(const std::optional<Json>& v)
{
    return !v || v->is_null() || (v->is_object() && v->value("present", true) == false);
}

// The differences a technician acts on. Two absent phones are the same number, even when one
// unit still keeps old digits for it: a write never touches those digits, so they are the unit's
// own bytes like the other bytes no page interprets.
std::vector<config::FieldChange> Differences(const config::Document& left, const config::Document& right)
{
    std::vector<config::FieldChange> changes = config::Diff(left, right);
    std::erase_if(changes, [](const config::FieldChange& c) {
        return c.set == "gprs" && c.field.rfind("phones[", 0) == 0 && AbsentPhone(c.left) && AbsentPhone(c.right);
    });
    return changes;
}

std::string Cell(const std::optional<Json>& v)
{
    return v ? v->dump() : std::string("(absent)");
}

} // namespace

int main(int argc, char** argv)
{
    // Unit names and file names are Chinese: arguments, file names and output are UTF-8 here,
    // whatever the code page of a Windows PC.
    platform::UseUtf8Console();
    platform::Utf8Arguments args(argc, argv);
    Cli cli;
    CLI::App app{"rvconfig-cli: configure RV-7640-MQD-250 units over the LAN (UDP broadcasts, port 1901).\n"
                 "Exit codes: 0 all acknowledged, 1 some unit or set failed, 2 bad usage or input "
                 "(nothing sent), 3 no unit answered.",
                 "rvconfig-cli"};
    app.require_subcommand(1);
    // The same syntax on every system: on Windows, CLI11 would otherwise read an argument that
    // starts with '/' (a file "/data/unit.json") as an option.
    app.allow_windows_style_options(false);
    app.add_flag("--json", cli.json, "machine-readable output on standard output");
    int searchMs = 2000;
    int replyMs = 1000;
    int pollUs = 1000;
    int restartWaitMs = 3000;
    int restartTimeoutMs = 60000;
    app.add_option("--search-time", searchMs, "milliseconds a search listens for units")->capture_default_str();
    app.add_option("--reply-timeout", replyMs, "milliseconds one attempt of a single request waits")
        ->capture_default_str();
    app.add_option("--poll-interval", pollUs, "microseconds of one poll interval of the table batches")
        ->capture_default_str();
    app.add_option("--restart-wait", restartWaitMs, "milliseconds to let a unit restart after a network write")
        ->capture_default_str();
    app.add_option("--restart-timeout", restartTimeoutMs,
                   "milliseconds a unit may take to answer again after a network write")
        ->capture_default_str();

    std::string unitArg;
    std::vector<std::string> unitArgs;
    std::string file;
    std::string output;
    std::string setArg;

    auto* search = app.add_subcommand("search", "list the units that answer");
    double searchSeconds = -1;
    search->add_option("--timeout", searchSeconds, "seconds to listen (default: --search-time)");
    search->add_flag("--json", cli.json);

    auto* read = app.add_subcommand("read", "print a unit's sets as a configuration document");
    read->add_option("set", setArg, "net, base, gprs, channels, relays, slots, led or all")->required();
    read->add_option("--unit", unitArg, "the unit's MAC")->required();
    read->add_flag("--json", cli.json);

    auto* backup = app.add_subcommand("backup", "save every set of a unit to a file");
    backup->add_option("--unit", unitArg, "the unit's MAC")->required();
    backup->add_option("-o,--output", output, "the file")->required();
    backup->add_flag("--json", cli.json);

    auto* diff = app.add_subcommand("diff", "the fields that differ between two files or units");
    std::vector<std::string> diffFiles;
    diff->add_option("files", diffFiles, "files; a side given by --unit comes after the files")->expected(0, 2);
    diff->add_option("--unit", unitArgs, "a unit's MAC as one side")->expected(0, 2);
    diff->add_flag("--json", cli.json);

    bool verify = false;
    auto* write = app.add_subcommand("write", "write the fields a file names to a unit");
    write->add_option("file", file)->required();
    write->add_option("--unit", unitArg, "the unit's MAC")->required();
    write->add_flag("--verify", verify, "read every written set back and compare");
    write->add_flag("--json", cli.json);

    bool force = false;
    auto* restore = app.add_subcommand("restore", "put a unit back as its backup found it");
    restore->add_option("file", file)->required();
    restore->add_option("--unit", unitArg, "the unit's MAC")->required();
    restore->add_flag("--force", force, "restore even when the backup names another unit");
    restore->add_flag("--json", cli.json);

    bool all = false;
    bool withIp = false;
    std::string unitList;
    auto* apply = app.add_subcommand("apply", "give a file to many units; each keeps its identity");
    apply->add_option("file", file)->required();
    auto* unitsOpt = apply->add_option("--units", unitList, "MAC,MAC,...");
    auto* allOpt = apply->add_flag("--all", all, "every unit that answers a search");
    unitsOpt->excludes(allOpt);
    apply->add_flag("--with-ip", withIp, "also take the file's static address");
    apply->add_flag("--verify", verify, "read every written set back and compare");
    apply->add_flag("--json", cli.json);

    std::string address;
    std::string mask;
    std::string gateway;
    bool dhcp = false;
    auto* setIp = app.add_subcommand("set-ip", "change a unit's network address");
    setIp->add_option("--unit", unitArg, "the unit's MAC")->required();
    setIp->add_option("address", address);
    setIp->add_option("--mask", mask);
    setIp->add_option("--gateway", gateway);
    setIp->add_flag("--dhcp", dhcp, "let the unit take its address by DHCP");
    setIp->add_flag("--json", cli.json);

    std::string newMacArg;
    auto* setMac = app.add_subcommand("set-mac", "change a unit's MAC");
    setMac->add_option("--unit", unitArg, "the unit's MAC")->required();
    setMac->add_option("newmac", newMacArg)->required();
    setMac->add_flag("--json", cli.json);

    bool yes = false;
    auto* reset = app.add_subcommand("factory-reset", "restore the unit's factory network settings");
    reset->add_option("--unit", unitArg, "the unit's MAC")->required();
    reset->add_flag("--yes", yes, "confirm");
    reset->add_flag("--json", cli.json);

    try {
        app.parse(args.argc(), args.argv());
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kBadInput;
    }

    cli.timings.search = Duration(searchMs);
    if (searchSeconds >= 0) {
        cli.timings.search = Duration(static_cast<long>(searchSeconds * 1000));
    }
    cli.timings.reply = Duration(replyMs);
    cli.timings.pollInterval = std::chrono::microseconds(pollUs);
    cli.timings.restartWait = Duration(restartWaitMs);
    cli.timings.restartTimeout = Duration(restartTimeoutMs);

    try {
        if (search->parsed()) {
            const auto rows = cli.link().search();
            if (cli.json) {
                Json list = Json::array();
                for (const DeviceRecord& d : rows) {
                    list.push_back({{"ip", d.ipText()},
                                    {"name", d.name},
                                    {"mac", FormatMacDashed(d.mac)},
                                    {"firmware", d.firmware}});
                }
                std::cout << list.dump(2) << "\n";
            } else {
                std::cout << "IP\tNAME\tMAC\tFIRMWARE\n";
                for (const DeviceRecord& d : rows) {
                    std::cout << d.ipText() << "\t" << d.name << "\t" << FormatMacDashed(d.mac) << "\t"
                              << d.firmwareText() << "\n";
                }
            }
            return rows.empty() ? kNoUnit : kOk;
        }

        if (read->parsed() || backup->parsed()) {
            const std::vector<std::string> sets = read->parsed() ? SetsArg(setArg) : kAllSets;
            const MacAddress mac = ParseMacArg(unitArg);
            std::vector<UnitOutcome> outcomes;
            const auto found = cli.find({mac}, outcomes);
            if (found.empty()) {
                return cli.summary(outcomes, false);
            }
            UnitOutcome& outcome = outcomes.emplace_back();
            const Json doc = ReadUnit(cli, found.front(), sets, outcome);
            if (read->parsed()) {
                if (!doc.is_null()) {
                    std::cout << doc.dump(2) << "\n";
                }
                if (!outcome.ok()) {
                    for (const SetOutcome& s : outcome.sets) {
                        std::cerr << FormatMacDashed(mac) << ": " << s.set << ": " << s.error << "\n";
                    }
                    if (!outcome.error.empty()) {
                        std::cerr << FormatMacDashed(mac) << ": " << outcome.error << "\n";
                    }
                    return kFailed;
                }
                return kOk;
            }
            // A backup with a set missing would restore only part of the unit unnoticed: no file.
            if (outcome.ok()) {
                std::ofstream out(platform::PathFromUtf8(output), std::ios::binary | std::ios::trunc);
                out << doc.dump(2) << "\n";
                if (!out) {
                    outcome.error = output + ": cannot be written";
                }
            } else {
                outcome.note = "no file written: a set could not be read";
            }
            return cli.summary(outcomes, true);
        }

        if (diff->parsed()) {
            if (diffFiles.size() + unitArgs.size() != 2) {
                throw BadInput{"diff needs two sides: files, or --unit MAC"};
            }
            std::vector<MacAddress> macs;
            for (const std::string& u : unitArgs) {
                macs.push_back(ParseMacArg(u));
            }
            std::vector<config::Document> sides;
            for (const std::string& f : diffFiles) {
                sides.push_back(LoadDocument(f));
            }
            if (!macs.empty()) {
                std::vector<UnitOutcome> outcomes;
                const auto found = cli.find(macs, outcomes);
                if (!outcomes.empty()) {
                    return cli.summary(outcomes, !found.empty());
                }
                for (const DeviceRecord& d : found) {
                    UnitOutcome& outcome = outcomes.emplace_back();
                    const Json doc = ReadUnit(cli, d, kAllSets, outcome);
                    if (!outcome.ok()) {
                        return cli.summary(outcomes, true);
                    }
                    config::ReadResult checked = config::CheckDocument(doc, "unit " + FormatMacDashed(d.mac));
                    if (!checked.document) {
                        outcome.error = "the unit's records do not make a document";
                        return cli.summary(outcomes, true);
                    }
                    sides.push_back(*checked.document);
                }
            }
            const auto changes = Differences(sides[0], sides[1]);
            if (cli.json) {
                std::cout << config::DiffToJson(changes).dump(2) << "\n";
            } else if (!changes.empty()) {
                std::cout << "FIELD\tLEFT\tRIGHT\n";
                for (const config::FieldChange& c : changes) {
                    std::cout << c.path() << "\t" << Cell(c.left) << "\t" << Cell(c.right) << "\n";
                }
            }
            return kOk;
        }

        if (write->parsed() || restore->parsed() || apply->parsed()) {
            const config::Document doc = LoadDocument(file);
            std::vector<MacAddress> macs;
            if (apply->parsed()) {
                if (!all && unitList.empty()) {
                    throw BadInput{"apply needs --units MAC,MAC,... or --all"};
                }
                std::stringstream list(unitList);
                for (std::string item; std::getline(list, item, ',');) {
                    macs.push_back(ParseMacArg(item));
                }
            } else {
                macs.push_back(ParseMacArg(unitArg));
            }
            std::string note;
            if (restore->parsed()) {
                const auto& who = doc.unit();
                if (!who || !who->mac) {
                    if (!force) {
                        throw BadInput{file +
                                       ": names no unit.mac, so whose backup it is cannot be told; "
                                       "add --force to restore it onto " +
                                       FormatMacDashed(macs.front()) + " anyway"};
                    }
                    note = "restored with --force: the file names no unit";
                } else if (*who->mac != macs.front()) {
                    if (!force) {
                        throw BadInput{file + ": is the backup of " + FormatMacDashed(*who->mac) + ", not of " +
                                       FormatMacDashed(macs.front()) + "; add --force to restore it anyway"};
                    }
                    note = "restored with --force the backup of another unit (" + FormatMacDashed(*who->mac) + ")";
                }
            }
            std::vector<UnitOutcome> outcomes;
            std::vector<DeviceRecord> found;
            if (all) {
                found = cli.link().search();
            } else {
                found = cli.find(macs, outcomes);
            }
            const WriteKind kind = restore->parsed() ? WriteKind::Restore
                                   : apply->parsed() ? WriteKind::Apply
                                                     : WriteKind::Write;
            for (const DeviceRecord& d : found) {
                UnitOutcome& outcome = outcomes.emplace_back();
                outcome.note = note;
                WriteUnit(cli, doc, d, kind, withIp, verify, outcome);
            }
            return cli.summary(outcomes, !found.empty());
        }

        if (setIp->parsed() || setMac->parsed() || reset->parsed()) {
            const MacAddress mac = ParseMacArg(unitArg);
            std::optional<std::uint32_t> ip;
            std::optional<std::uint32_t> maskIp;
            std::optional<std::uint32_t> gatewayIp;
            std::optional<MacAddress> newMac;
            if (setIp->parsed()) {
                if (address.empty() && !dhcp) {
                    throw BadInput{"set-ip needs an ADDRESS or --dhcp"};
                }
                if (!address.empty()) {
                    ip = ParseIpArg(address);
                }
                if (!mask.empty()) {
                    maskIp = ParseIpArg(mask);
                }
                if (!gateway.empty()) {
                    gatewayIp = ParseIpArg(gateway);
                }
            }
            if (setMac->parsed()) {
                newMac = ParseMacArg(newMacArg);
            }
            if (reset->parsed() && !yes) {
                throw BadInput{"factory-reset replaces the unit's network settings; confirm with --yes"};
            }
            std::vector<UnitOutcome> outcomes;
            const auto found = cli.find({mac}, outcomes);
            if (found.empty()) {
                return cli.summary(outcomes, false);
            }
            UnitOutcome& outcome = outcomes.emplace_back();
            outcome.mac = mac;
            StepResult r = cli.link().select(mac);
            const char* step = setIp->parsed() ? "net" : setMac->parsed() ? "mac" : "factory-reset";
            if (r.ok()) {
                if (setIp->parsed()) {
                    config::UnitConfig cfg;
                    cfg.net = cli.link().session().netRecord();
                    cfg.net->ipMode = dhcp ? 0x00 : 0x80;
                    if (ip) {
                        cfg.net->staticIp = *ip;
                    }
                    if (maskIp) {
                        cfg.net->subnetMask = *maskIp;
                    }
                    if (gatewayIp) {
                        cfg.net->gateway = *gatewayIp;
                    }
                    r = cli.link().writeSet("net", cfg);
                } else if (setMac->parsed()) {
                    r = cli.link().writeMac(*newMac);
                } else {
                    r = cli.link().factoryReset();
                }
            }
            outcome.sets.push_back({step, r.error});
            return cli.summary(outcomes, true);
        }
    } catch (const BadInput& e) {
        std::cerr << e.text << "\n";
        return kBadInput;
    }
    return kBadInput;
}
