// SPDX-License-Identifier: MIT
#pragma once

// What every subcommand of rvconfig-cli shares: the exit codes, the argument parsers, the unit
// link, the per-unit outcomes and the summary that reports them. Each subcommand lives in a file
// of its own (Commands.h lists them) and registers its options on the CLI11 application.
//
// Exit codes: 0 everything acknowledged; 1 some unit or set failed (the summary says which and
// why); 2 bad usage or bad input (nothing sent); 3 no unit answered.

#include "Fleet.h"
#include "UnitLink.h"

#include "config/ConfigDiff.h"
#include "config/ConfigDocument.h"
#include "protocol/DeviceRecord.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace rv::cli {

using config::Json;

enum Exit : int
{
    kOk = 0,
    kFailed = 1,
    kBadInput = 2,
    kNoUnit = 3,
};

// Thrown only inside the command line, to leave a command with bad input before anything is sent.
struct BadInput
{
    std::string text;
};

// 12 hexadecimal digits, or six pairs joined by dashes; either case.
MacAddress ParseMacArg(const std::string& text);
std::uint32_t ParseIpArg(const std::string& text);
// A configuration document, checked strictly; every fault in the BadInput.
config::Document LoadDocument(const std::string& path);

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
    bool ok() const;
};

class Cli
{
public:
    Cli();

    bool json = false;
    LinkTimings timings;
    int parallel = 8; // units served at once

    // A line of progress on standard error, shown only when that is a terminal. Any thread.
    void progress(const std::string& line) const;

    // The one endpoint on port 1901 that every link of this run shares.
    SharedEndpoint& endpoint();
    // The link of this thread: searches, and the commands that serve one unit.
    UnitLink& link();
    // Runs job for every index below count on up to `parallel` links at once (Fleet.h).
    void forEachUnit(std::size_t count, const Fleet::Job& job);

    // Searches for the named units; those that do not answer are reported as failed outcomes
    // before anything is sent to any unit.
    std::vector<DeviceRecord> find(const std::vector<MacAddress>& macs, std::vector<UnitOutcome>& missing);

    // One line (or JSON entry) per outcome, in the order given; the exit code.
    int summary(const std::vector<UnitOutcome>& outcomes, bool anyFound) const;

private:
    std::uint64_t resends() const;

    bool m_tty = false;
    mutable std::mutex m_progressMutex;
    std::unique_ptr<SharedEndpoint> m_endpoint;
    std::unique_ptr<UnitLink> m_link;
    std::unique_ptr<Fleet> m_fleet;
};

// Reads the named sets of the selected unit; failures go into outcome.
config::UnitConfig ReadSets(UnitLink& link, const std::vector<std::string>& sets, UnitOutcome& outcome, const Cli& cli);

config::UnitIdentity IdentityOf(const DeviceRecord& d);
// "all" or one set's name.
std::vector<std::string> SetsArg(const std::string& which);

// Selects a unit that answered and reads the sets; the document of what was read, and the outcome.
Json ReadUnit(Cli& cli, UnitLink& link, const DeviceRecord& unit, const std::vector<std::string>& sets,
              UnitOutcome& outcome);

enum class WriteKind
{
    Write,
    Restore,
    Apply,
};

// What a write will do to one unit: the sets as read from it, the same with the document laid
// over them, and the sets to write in their order (those read, the network record last).
struct PreparedWrite
{
    config::UnitConfig read;
    config::UnitConfig target;
    std::vector<std::string> order;
    // The fields that differ between read and target, in the sets to write; a field the document
    // names shows the document's value (a text keeps the unit's stale bytes after its end, which
    // would show as hexadecimal).
    std::vector<config::FieldChange> changes(const config::Document& doc) const;
};

// Selects the unit and reads every set the document names (failures into outcome); nothing when
// the unit cannot be selected.
std::optional<PreparedWrite> PrepareWrite(Cli& cli, UnitLink& link, const config::Document& doc,
                                          const DeviceRecord& unit, WriteKind kind, bool withIp, UnitOutcome& outcome);
// Writes the prepared sets; the network record's confirmation is returned for later (WriteUnit).
std::optional<Fleet::Later> WritePrepared(Cli& cli, UnitLink& link, const DeviceRecord& unit,
                                          const PreparedWrite& prepared, bool verify, UnitOutcome& outcome);

// Selects the unit, reads every set the document names, overlays the document and writes each set
// that was read, the network record last. The network record counts once the unit answers again
// after its restart and reads back as written; that part is returned for the fleet to do when the
// restart wait is over, on whichever link is free then (its outcome goes into the same outcome).
std::optional<Fleet::Later> WriteUnit(Cli& cli, UnitLink& link, const config::Document& doc, const DeviceRecord& unit,
                                      WriteKind kind, bool withIp, bool verify, UnitOutcome& outcome);

// The differences a technician acts on (two absent phones are the same number).
std::vector<config::FieldChange> Differences(const config::Document& left, const config::Document& right);
std::string Cell(const std::optional<Json>& v);

// A subcommand: registered on the application with its options, run when it was the one parsed.
class Command
{
public:
    virtual ~Command() = default;
    bool parsed() const;
    // Throws BadInput for bad input found before anything is sent.
    virtual int run() = 0;

protected:
    explicit Command(CLI::App* sub) : m_sub(sub) {}
    CLI::App* m_sub;
};

} // namespace rv::cli
