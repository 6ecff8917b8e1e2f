// SPDX-License-Identifier: MIT
// rvconfig-cli: the configuration of RV-7640-MQD-250 units from the command line. Searches, reads,
// backs up, compares, writes and restores configuration documents, and gives one document to many
// units while each keeps its own identity. Each subcommand is in a file of its own (Commands.h);
// this file holds the options they share and picks the one given.

#include "Commands.h"

#include "net/platform/SystemText.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    using namespace rv::cli;
    // Unit names and file names are Chinese: arguments, file names and output are UTF-8 here,
    // whatever the code page of a Windows PC.
    rv::platform::UseUtf8Console();
    rv::platform::Utf8Arguments args(argc, argv);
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
    app.add_option("--parallel", cli.parallel,
                   "units served at once by apply, write, restore, backup and commission (1: one after the other)")
        ->capture_default_str()
        ->check(CLI::Range(1, 256));

    std::vector<std::unique_ptr<Command>> commands;
    for (auto add : {AddSearch, AddRead, AddBackup, AddDiff, AddWrite, AddRestore, AddApply, AddSetIp, AddSetMac,
                     AddFactoryReset, AddCommission, AddSurvey}) {
        commands.push_back(add(app, cli));
    }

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
    cli.timings.reply = Duration(replyMs);
    cli.timings.pollInterval = std::chrono::microseconds(pollUs);
    cli.timings.restartWait = Duration(restartWaitMs);
    cli.timings.restartTimeout = Duration(restartTimeoutMs);

    try {
        for (const auto& command : commands) {
            if (command->parsed()) {
                return command->run();
            }
        }
    } catch (const BadInput& e) {
        std::cerr << e.text << "\n";
        return kBadInput;
    }
    return kBadInput;
}
