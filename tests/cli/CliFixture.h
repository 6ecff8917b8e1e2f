// SPDX-License-Identifier: MIT
#pragma once

// rvconfig-cli as a technician runs it, against rvunit-sim (see SimLab): the tool runs in the PC's
// namespace.

#include "protocol/TextConv.h"
#include "support/Netns.h"
#include "support/SimLab.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace rv::test {

// Short waits so that the given-up paths take seconds, not minutes.
inline const std::vector<std::string> kFastTimings{"--search-time",     "400", "--reply-timeout", "300",
                                                   "--poll-interval",   "100", "--restart-wait",  "0",
                                                   "--restart-timeout", "3000"};

struct CliRun
{
    int status = -1;
    std::string output; // standard output and standard error together
};

class CliLab : public SimLab
{
protected:
    // Every simulator logs what it heard and answered.
    CliLab() { m_simOptions = {"--verbose"}; }

    // rvconfig-cli in the PC's namespace, with these timing options before the command.
    CliRun cli(const std::vector<std::string>& args, const std::vector<std::string>& timings = kFastTimings)
    {
        std::vector<std::string> argv{"ip", "netns", "exec", m_pc, RV_CLI_PATH};
        argv.insert(argv.end(), timings.begin(), timings.end());
        argv.insert(argv.end(), args.begin(), args.end());
        CliRun run;
        run.status = RunCommand(argv, &run.output);
        return run;
    }

    std::string writeFile(const std::string& name, const std::string& text)
    {
        const std::string path = m_lab->tempPath(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static std::string mac(std::uint32_t number) { return FormatMacDashed(sim::FactoryMac(number)); }
};

} // namespace rv::test
