// SPDX-License-Identifier: MIT
#pragma once

// The subcommands of rvconfig-cli, one file each. Every Add... registers its subcommand and its
// options on app; the returned command runs when it was the one given.

#include "Cli.h"

#include <memory>

namespace rv::cli {

std::unique_ptr<Command> AddSearch(CLI::App& app, Cli& cli);       // SearchCommand.cpp
std::unique_ptr<Command> AddRead(CLI::App& app, Cli& cli);         // ReadCommand.cpp: read, backup
std::unique_ptr<Command> AddBackup(CLI::App& app, Cli& cli);       // ReadCommand.cpp
std::unique_ptr<Command> AddDiff(CLI::App& app, Cli& cli);         // DiffCommand.cpp
std::unique_ptr<Command> AddWrite(CLI::App& app, Cli& cli);        // WriteCommand.cpp: write, restore, apply
std::unique_ptr<Command> AddRestore(CLI::App& app, Cli& cli);      // WriteCommand.cpp
std::unique_ptr<Command> AddApply(CLI::App& app, Cli& cli);        // WriteCommand.cpp
std::unique_ptr<Command> AddSetIp(CLI::App& app, Cli& cli);        // NetCommands.cpp: set-ip, set-mac,
std::unique_ptr<Command> AddSetMac(CLI::App& app, Cli& cli);       //   factory-reset
std::unique_ptr<Command> AddFactoryReset(CLI::App& app, Cli& cli); //
std::unique_ptr<Command> AddCommission(CLI::App& app, Cli& cli);   // CommissionCommand.cpp
std::unique_ptr<Command> AddSurvey(CLI::App& app, Cli& cli);       // SurveyCommand.cpp

} // namespace rv::cli
