// SPDX-License-Identifier: MIT
#pragma once

// rvconfig-cli as a technician runs it, against rvunit-sim: the tool in one network namespace,
// the simulated units in others, on one bridged segment with real broadcasts on port 1901.
// Callers' tests skip where network namespaces cannot be made.

#include "protocol/TextConv.h"
#include "sim/SimUnit.h"
#include "sim/StateFile.h"
#include "support/Netns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace rv::test {

inline constexpr std::chrono::seconds kSafetyNet{20};

// Short waits so that the given-up paths take seconds, not minutes.
inline const std::vector<std::string> kFastTimings{"--search-time",     "400", "--reply-timeout", "300",
                                                   "--poll-interval",   "100", "--restart-wait",  "0",
                                                   "--restart-timeout", "3000"};

struct CliRun
{
    int status = -1;
    std::string output; // standard output and standard error together
};

class CliLab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (auto why = NetnsUnavailable()) {
            GTEST_SKIP() << *why;
        }
        m_lab = std::make_unique<NetnsLab>();
        ASSERT_TRUE(m_lab->ok()) << m_lab->error();
        m_pc = m_lab->addNamespace("pc");
        ASSERT_TRUE(m_lab->connect(m_pc, "eth0", "10.77.0.1/24")) << m_lab->error();
    }

    void TearDown() override
    {
        for (auto& sim : m_sims) {
            sim.process->stop();
        }
    }

    struct Sim
    {
        std::string statePath;
        std::unique_ptr<NetnsProcess> process;
    };

    // rvunit-sim with the factory units of these numbers, in a namespace of its own.
    Sim& startUnits(const std::string& cidr, const std::vector<std::uint32_t>& numbers,
                    const std::vector<std::string>& options = {})
    {
        std::vector<sim::SimUnit> units;
        for (std::uint32_t n : numbers) {
            units.push_back(sim::MakeFactoryUnit(n));
        }
        return startUnitsFrom(cidr, units, options);
    }

    // rvunit-sim with these units, in a namespace of its own.
    Sim& startUnitsFrom(const std::string& cidr, const std::vector<sim::SimUnit>& units,
                        const std::vector<std::string>& options = {})
    {
        const std::string tag = "units" + std::to_string(m_sims.size());
        const std::string ns = m_lab->addNamespace(tag);
        EXPECT_TRUE(m_lab->connect(ns, "eth0", cidr, true)) << m_lab->error();
        Sim& sim = m_sims.emplace_back();
        const std::string loadPath = m_lab->tempPath(tag + "-start.json");
        sim.statePath = m_lab->tempPath(tag + ".json");
        std::string error;
        EXPECT_TRUE(sim::SaveStateFile(loadPath, units, error)) << error;
        std::vector<std::string> args{"--load", loadPath, "--state", sim.statePath, "--verbose"};
        args.insert(args.end(), options.begin(), options.end());
        sim.process = std::make_unique<NetnsProcess>(ns, RV_SIM_PATH, args);
        // Its whole start-up line, so that what it logs afterwards is only what it heard.
        EXPECT_TRUE(sim.process->waitUntil(
            [](const std::string& out) {
                const std::size_t at = out.find("replies to");
                return at != std::string::npos && out.find('\n', at) != std::string::npos;
            },
            kSafetyNet))
            << sim.process->output();
        return sim;
    }

    std::vector<sim::SimUnit> stopAndLoad(Sim& sim)
    {
        EXPECT_EQ(sim.process->stop(), 0) << sim.process->output();
        std::string error;
        auto units = sim::LoadStateFile(sim.statePath, error);
        EXPECT_TRUE(units.has_value()) << error;
        return units.value_or(std::vector<sim::SimUnit>{});
    }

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

    std::unique_ptr<NetnsLab> m_lab;
    std::string m_pc;
    std::deque<Sim> m_sims; // references to its elements stay valid as it grows
};

} // namespace rv::test
