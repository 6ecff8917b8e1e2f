// SPDX-License-Identifier: MIT
#pragma once

// rvunit-sim as the tool meets it on a LAN: the PC in one network namespace (10.77.0.1), the
// simulated units in namespaces of their own, all on one bridged segment with real broadcasts to
// 255.255.255.255:1901. Every simulator is a child process that saves its units' state as it ends,
// so a test reads back exactly what the units hold. Skipped where network namespaces cannot be
// made. The test program defines RV_SIM_PATH.

#include "sim/SimUnit.h"
#include "sim/StateFile.h"
#include "support/Netns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace rv::test {

// Only reached when something is lost; the tests never measure time.
inline constexpr std::chrono::seconds kSafetyNet{20};

struct RunningUnits
{
    std::vector<sim::SimUnit> units; // as they started
    std::string statePath;
    std::unique_ptr<NetnsProcess> process;
};

class SimLab : public ::testing::Test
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
        for (RunningUnits& running : m_units) {
            running.process->stop();
        }
    }

    // A namespace at address cidr running rvunit-sim with these units; m_simOptions, then options.
    RunningUnits& startUnitsFrom(const std::string& cidr, std::vector<sim::SimUnit> units,
                                 const std::vector<std::string>& options = {})
    {
        const std::string tag = "units" + std::to_string(m_units.size());
        const std::string ns = m_lab->addNamespace(tag);
        // The default route lets the simulator's wildcard socket send limited broadcasts.
        EXPECT_TRUE(m_lab->connect(ns, "eth0", cidr, true)) << m_lab->error();

        RunningUnits& running = m_units.emplace_back();
        running.units = std::move(units);
        const std::string loadPath = m_lab->tempPath(tag + "-start.json");
        running.statePath = m_lab->tempPath(tag + ".json");
        std::string error;
        EXPECT_TRUE(sim::SaveStateFile(loadPath, running.units, error)) << error;

        std::vector<std::string> args{"--load", loadPath, "--state", running.statePath};
        args.insert(args.end(), m_simOptions.begin(), m_simOptions.end());
        args.insert(args.end(), options.begin(), options.end());
        running.process = std::make_unique<NetnsProcess>(ns, RV_SIM_PATH, args);
        // Its whole start-up line, so that what it logs afterwards is only what it heard.
        EXPECT_TRUE(running.process->waitUntil(
            [](const std::string& out) {
                const std::size_t at = out.find("replies to");
                return at != std::string::npos && out.find('\n', at) != std::string::npos;
            },
            kSafetyNet))
            << running.process->output();
        return running;
    }

    // The factory units of these numbers.
    RunningUnits& startUnits(const std::string& cidr, const std::vector<std::uint32_t>& numbers,
                             const std::vector<std::string>& options = {})
    {
        std::vector<sim::SimUnit> units;
        for (std::uint32_t n : numbers) {
            units.push_back(sim::MakeFactoryUnit(n));
        }
        return startUnitsFrom(cidr, std::move(units), options);
    }

    // Stops the simulator and loads the state it saved.
    std::vector<sim::SimUnit> savedState(RunningUnits& running)
    {
        EXPECT_EQ(running.process->stop(), 0) << running.process->output();
        std::string error;
        auto units = sim::LoadStateFile(running.statePath, error);
        EXPECT_TRUE(units.has_value()) << error;
        return units.value_or(std::vector<sim::SimUnit>{});
    }

    std::vector<std::string> m_simOptions; // given to every simulator this test starts
    std::unique_ptr<NetnsLab> m_lab;
    std::string m_pc;
    std::deque<RunningUnits> m_units; // references to its elements stay valid as it grows
};

} // namespace rv::test
