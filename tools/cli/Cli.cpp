// SPDX-License-Identifier: MIT
// The command line's shared parts: argument parsers, the per-unit read and write, the summary.

#include "Cli.h"
#include "net/platform/SystemText.h"

#include "net/UdpEndpoint.h"
#include "net/platform/Sockets.h"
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
#include <sstream>

namespace rv::cli {

// Two forms are accepted. A 17-character text is read as dashed: the characters at indexes 2, 5,
// 8, 11 and 14 must be '-' and are dropped. Any other length is taken whole. Either way, exactly
// 12 hex digits must remain, so "02-3C-7A-00-00-02" and "023c7a000002" both reach ParseMacPlain as
// 12 digits.
MacAddress ParseMacArg(const std::string& text)
{
    std::string digits;
    // The form is chosen by length alone. A 13-character text is treated as undashed, keeps 13
    // characters and is rejected below.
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
    // The cast to unsigned char keeps isxdigit defined for bytes above 127, such as those of UTF-8
    // text. Both letter cases pass.
    if (digits.size() != 12 || !std::all_of(digits.begin(), digits.end(),
                                            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
        throw BadInput{"\"" + text + "\" is not a MAC address (12 hex digits or XX-XX-XX-XX-XX-XX)"};
    }
    return ParseMacPlain(digits);
}

// ParseIpv4's empty result becomes a BadInput that quotes the text. On success the address is
// returned as the 32-bit value.
std::uint32_t ParseIpArg(const std::string& text)
{
    const std::optional<Ipv4Address> a = ParseIpv4(text);
    if (!a) {
        throw BadInput{"\"" + text + "\" is not a dotted IPv4 address"};
    }
    return *a;
}

// The UTF-8 path goes through PathFromUtf8, so a file with a Chinese name is opened by that name.
// The whole file is read in binary and parsed with the path as its name in fault texts. Faults are
// raised only when no document came back.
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
            // Faults are joined with a newline between them and none before the first: "a" and "b"
            // become "a\nb".
            all += (all.empty() ? "" : "\n") + fault;
        }
        throw BadInput{all};
    }
    return *result.document;
}

// A unit with no unit-level error and no set entries counts as ok, as does one whose every set
// entry has an empty error.
bool UnitOutcome::ok() const
{
    return error.empty() && std::all_of(sets.begin(), sets.end(), [](const SetOutcome& s) { return s.error.empty(); });
}

// Progress lines are printed only when standard error is a terminal, so a redirected standard
// error receives only the error lines.
Cli::Cli()
{
#ifdef _WIN32
    m_tty = _isatty(_fileno(stderr)) != 0;
#else
    m_tty = isatty(STDERR_FILENO) != 0;
#endif
}

// m_progressMutex is also taken by the network message in endpoint(), so a progress line and a
// network message never interleave.
void Cli::progress(const std::string& line) const
{
    if (m_tty) {
        std::lock_guard lock(m_progressMutex);
        std::cerr << line << "\n";
    }
}

// Made on the first call and reused afterwards, so link() and forEachUnit() share one endpoint.
// Its socket failures are reported once, through the callback here.
SharedEndpoint& Cli::endpoint()
{
    if (!m_endpoint) {
        // A failure of the sockets (port 1901 held by another program, a send refused) is said
        // once, here; the sessions over the endpoint do not repeat it.
        m_endpoint = std::make_unique<SharedEndpoint>(std::make_unique<UdpEndpoint>(), [this](const std::string& text) {
            std::lock_guard lock(m_progressMutex);
            std::cerr << "rvconfig-cli: network: " << text << "\n";
        });
    }
    return *m_endpoint;
}

// Made on first use over the shared endpoint. Its progress lines go through progress(), so they
// appear only on a terminal.
UnitLink& Cli::link()
{
    if (!m_link) {
        m_link = std::make_unique<UnitLink>(endpoint(), timings, [this](const std::string& l) { progress(l); });
    }
    return *m_link;
}

// The fleet is made on the first call, with the value of parallel at that time, and later calls
// reuse it.
void Cli::forEachUnit(std::size_t count, const Fleet::Job& job)
{
    if (!m_fleet) {
        m_fleet = std::make_unique<Fleet>(
            endpoint(), timings, [this](const std::string& l) { progress(l); }, parallel);
    }
    m_fleet->run(count, job);
}

// A part not yet made counts as zero resends.
std::uint64_t Cli::resends() const
{
    return (m_link ? m_link->resends() : 0) + (m_fleet ? m_fleet->resends() : 0);
}

// A single search asks for all the MACs. The answers are then matched in the order the MACs were
// given, so found keeps that order, and a MAC given twice yields its record twice. A silent unit
// gets an outcome carrying only the error.
std::vector<DeviceRecord> Cli::find(const std::vector<MacAddress>& macs, std::vector<UnitOutcome>& missing)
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

// The exit code rests on anyFound first: with no unit found, kNoUnit is returned whatever the
// outcomes say. Otherwise kOk is returned only when every outcome is ok.
int Cli::summary(const std::vector<UnitOutcome>& outcomes, bool anyFound) const
{
    bool allOk = true;
    Json units = Json::array();
    for (const UnitOutcome& u : outcomes) {
        // allOk is gathered in both output modes. The JSON branch leaves the loop early, so the
        // gathering comes before it.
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
            // Skipping the text lines keeps standard output a single JSON document, printed once
            // after the loop.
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
    // Not a failure, but a sign of a busy network or of more units at once than it carries.
    const std::uint64_t sentAgain = resends();
    if (json) {
        // Resends always appear in the JSON. In text mode they appear only when nonzero, and
        // through progress(), so only on a terminal.
        std::cout << Json{{"ok", allOk}, {"units", units}, {"resends", sentAgain}}.dump(2) << "\n";
    } else if (sentAgain != 0) {
        progress(std::to_string(sentAgain) + " request(s) sent again for want of an answer");
    }
    // This check comes after printing, so the outcomes of units that did not answer are still
    // shown.
    if (!anyFound) {
        return kNoUnit;
    }
    return allOk ? kOk : kFailed;
}

// Every set is read into the same cfg. A failed read appends the set and its error and the loop
// goes on; a successful read appends nothing. So, just after this call, outcome.sets lists read
// failures only, which PrepareWrite relies on.
config::UnitConfig ReadSets(UnitLink& link, const std::vector<std::string>& sets, UnitOutcome& outcome, const Cli& cli)
{
    config::UnitConfig cfg;
    for (const std::string& set : sets) {
        cli.progress(FormatMacDashed(outcome.mac) + ": reading " + set);
        StepResult r = link.readSet(set, cfg);
        if (!r.ok()) {
            outcome.sets.push_back({set, r.error});
        }
    }
    return cfg;
}

config::UnitIdentity IdentityOf(const DeviceRecord& d)
{
    return {d.mac, d.ip, d.name, d.firmware};
}

// "all" expands to kAllSets. Any other name must be exactly one of kAllSets.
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

// If selection fails, the error is stored and an empty Json is returned. Otherwise a document is
// returned even when some sets failed to read, stamped with the current time.
Json ReadUnit(Cli& cli, UnitLink& link, const DeviceRecord& unit, const std::vector<std::string>& sets,
              UnitOutcome& outcome)
{
    outcome.mac = unit.mac;
    if (StepResult r = link.select(unit.mac); !r.ok()) {
        outcome.error = r.error;
        return {};
    }
    const config::UnitConfig cfg = ReadSets(link, sets, outcome, cli);
    return config::ToDocument(cfg, IdentityOf(unit), config::FormatSavedAt(std::chrono::system_clock::now()));
}

namespace {

// Keeps only the record named by set; an unknown name leaves every record empty.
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

// A phone marked absent: no number as a page shows it, whatever old digits the unit still keeps.
bool AbsentPhone(const std::optional<Json>& v)
{
    // An object without a "present" key counts as present.
    return !v || v->is_null() || (v->is_object() && v->value("present", true) == false);
}

} // namespace

// The unit is selected, every set the document names is read, and target starts as a copy of what
// was read before the document is overlaid on it. The write order drops sets whose read failed and
// moves net to the end while keeping the others in place. For example, sets {net, base, led} give
// the order {base, led, net}.
std::optional<PreparedWrite> PrepareWrite(Cli& cli, UnitLink& link, const config::Document& doc,
                                          const DeviceRecord& unit, WriteKind kind, bool withIp, UnitOutcome& outcome)
{
    outcome.mac = unit.mac;
    if (StepResult r = link.select(unit.mac); !r.ok()) {
        outcome.error = r.error;
        return std::nullopt;
    }
    PreparedWrite prepared;
    const std::vector<std::string> sets = doc.sets();
    prepared.read = ReadSets(link, sets, outcome, cli);
    prepared.target = prepared.read;
    // This refers to read, which Overlay does not change, so it still holds the unit's own network
    // record afterwards.
    const std::optional<NetRecord>& ownNet = prepared.read.net;
    config::Overlay(doc, prepared.target,
                    kind == WriteKind::Restore ? config::OverlayMode::Restore : config::OverlayMode::Apply);
    // Only an Apply without withIp keeps the unit's static IP. A Restore writes the file's
    // address.
    if (kind == WriteKind::Apply && !withIp && ownNet && prepared.target.net) {
        prepared.target.net->staticIp = ownNet->staticIp; // its own address stays
    }
    // The network record last: the unit restarts after it. A set whose read failed is not
    // written: the fields the file does not name would be unknown.
    for (const std::string& set : sets) {
        // At this point outcome.sets holds only ReadSets' failures, so any entry for the set means
        // its read failed.
        const bool readFailed =
            std::any_of(outcome.sets.begin(), outcome.sets.end(), [&](const SetOutcome& s) { return s.set == set; });
        if (!readFailed) {
            prepared.order.push_back(set);
        }
    }
    std::stable_partition(prepared.order.begin(), prepared.order.end(),
                          [](const std::string& s) { return s != "net"; });
    return prepared;
}

namespace {

// The value a document gives the changed field, when it names it.
std::optional<Json> NamedValue(const Json& doc, const config::FieldChange& c)
{
    // A nonzero number means the set is a list: the entry whose "channel", "relay" or "slot"
    // equals the number is the record, and the last match wins. A zero number means the set itself
    // is the record.
    if (!doc.contains(c.set)) {
        return std::nullopt;
    }
    const Json& set = doc[c.set];
    const Json* record = &set;
    if (c.number != 0) {
        record = nullptr;
        for (const Json& entry : set) {
            for (const char* key : {"channel", "relay", "slot"}) {
                if (entry.is_object() && entry.value(key, Json()) == Json(c.number)) {
                    record = &entry;
                }
            }
        }
    }
    if (record == nullptr || !record->is_object() || !record->contains(c.field)) {
        return std::nullopt;
    }
    return (*record)[c.field];
}

} // namespace

// read and target are both reduced to the sets in order, then checked as documents. If either
// check fails, no changes are reported. A field the document gives as a string shows the
// document's own text on the right.
std::vector<config::FieldChange> PreparedWrite::changes(const config::Document& doc) const
{
    const auto asDocument = [this](const config::UnitConfig& cfg) {
        config::UnitConfig only;
        for (const std::string& set : order) {
            const config::UnitConfig one = OnlySet(cfg, set);
            only.net = one.net ? one.net : only.net;
            only.base = one.base ? one.base : only.base;
            only.gprs = one.gprs ? one.gprs : only.gprs;
            only.channels = one.channels ? one.channels : only.channels;
            only.relays = one.relays ? one.relays : only.relays;
            only.slots = one.slots ? one.slots : only.slots;
            only.led = one.led ? one.led : only.led;
        }
        return config::CheckDocument(config::ToDocument(only), "unit").document;
    };
    const auto left = asDocument(read);
    const auto right = asDocument(target);
    if (!left || !right) {
        return {};
    }
    std::vector<config::FieldChange> found = Differences(*left, *right);
    for (config::FieldChange& c : found) {
        if (std::optional<Json> named = NamedValue(doc.json(), c); named && named->is_string()) {
            c.right = std::move(named);
        }
    }
    return found;
}

// Sets are written in order. The net set returns at once with a Later that confirms the unit after
// restartWait through the link it is given. The Later holds cli and outcome by reference, so both
// must outlive it.
std::optional<Fleet::Later> WritePrepared(Cli& cli, UnitLink& link, const DeviceRecord& unit,
                                          const PreparedWrite& prepared, bool verify, UnitOutcome& outcome)
{
    const config::UnitConfig& target = prepared.target;
    for (const std::string& set : prepared.order) {
        cli.progress(FormatMacDashed(unit.mac) + ": writing " + set);
        // Returning here means any set after net would go unwritten. PrepareWrite's partition puts
        // net last.
        if (set == "net" && target.net) {
            // The last set: the unit restarts now and has nothing to be served meanwhile.
            link.sendNet(*target.net);
            cli.progress(FormatMacDashed(unit.mac) + ": restarting");
            const NetRecord written = *target.net;
            const MacAddress mac = unit.mac;
            return Fleet::Later{Fleet::Clock::now() + cli.timings.restartWait,
                                [&cli, &outcome, written, mac](UnitLink& other) {
                                    StepResult back = other.confirmNet(mac, written);
                                    cli.progress(FormatMacDashed(mac) + ": " + (back.ok() ? "back" : back.error));
                                    // The net entry is added only when the Later runs. Until then
                                    // the outcome has no net result.
                                    outcome.sets.push_back({"net", back.error});
                                }};
        }
        StepResult r = link.writeSet(set, target);
        // With verify, the set is read back and compared as a document with target reduced to that
        // set. A mismatch turns an acknowledged write into an error.
        if (r.ok() && verify && set != "net") {
            // The network settings are always read back; the other sets on request.
            config::UnitConfig back;
            r = link.readSet(set, back);
            if (r.ok() && config::ToDocument(back) != config::ToDocument(OnlySet(target, set))) {
                r.error = "acknowledged, but reads back different from what was written";
            }
        }
        outcome.sets.push_back({set, r.error});
    }
    return std::nullopt;
}

// When PrepareWrite fails, nothing is written, and the outcome already holds the reason.
std::optional<Fleet::Later> WriteUnit(Cli& cli, UnitLink& link, const config::Document& doc, const DeviceRecord& unit,
                                      WriteKind kind, bool withIp, bool verify, UnitOutcome& outcome)
{
    const std::optional<PreparedWrite> prepared = PrepareWrite(cli, link, doc, unit, kind, withIp, outcome);
    if (!prepared) {
        return std::nullopt;
    }
    return WritePrepared(cli, link, unit, *prepared, verify, outcome);
}

// Two absent phones are the same number, even when one unit still keeps old digits for it: a write
// never touches those digits, so they are the unit's own bytes like the other bytes no page
// interprets.
std::vector<config::FieldChange> Differences(const config::Document& left, const config::Document& right)
{
    // A change to a gprs phones[...] field is dropped when both sides are absent. For example,
    // {"present":false} on the left and null on the right give no change.
    std::vector<config::FieldChange> changes = config::Diff(left, right);
    std::erase_if(changes, [](const config::FieldChange& c) {
        return c.set == "gprs" && c.field.rfind("phones[", 0) == 0 && AbsentPhone(c.left) && AbsentPhone(c.right);
    });
    return changes;
}

// Values are shown as JSON text, so strings keep their quotes. A missing value reads "(absent)".
std::string Cell(const std::optional<Json>& v)
{
    return v ? v->dump() : std::string("(absent)");
}

// This is true once the subcommand has been parsed from the command line.
bool Command::parsed() const
{
    return m_sub->parsed();
}

} // namespace rv::cli
