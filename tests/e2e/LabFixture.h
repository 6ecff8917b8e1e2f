// SPDX-License-Identifier: MIT
#pragma once

// The session with the real UDP endpoint against rvunit-sim, each in a network namespace of its
// own on one bridged segment: real broadcasts to 255.255.255.255:1901. The tool's side runs on the
// test's thread, which enters the PC's namespace (10.77.0.1); every simulator runs as a child
// process in a namespace of its own and saves its units' state as it ends. Skipped where network
// namespaces cannot be made.

#include "net/Endpoint.h"
#include "net/EventQueue.h"
#include "net/Session.h"
#include "net/UdpEndpoint.h"
#include "protocol/TextConv.h"
#include "sim/SimUnit.h"
#include "sim/StateFile.h"
#include "support/Netns.h"
#include "support/RecordingView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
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

class LabTest : public ::testing::Test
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
        m_session.reset();
        m_scope.reset();
        for (RunningUnits& running : m_units) {
            running.process->stop();
        }
    }

    // A namespace at address cidr running rvunit-sim with the given units.
    RunningUnits& startUnitsFrom(const std::string& cidr, std::vector<sim::SimUnit> units,
                                 const std::vector<std::string>& options)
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
                             const std::vector<std::string>& options)
    {
        std::vector<sim::SimUnit> units;
        for (std::uint32_t n : numbers) {
            units.push_back(sim::MakeFactoryUnit(n));
        }
        return startUnitsFrom(cidr, std::move(units), options);
    }

    // The tool's side: this thread enters the PC's namespace, so the endpoint's sockets (made on
    // this thread by start() and by every search) and its threads belong to it.
    void startTool(SessionOptions options = {}, std::unique_ptr<Endpoint> endpoint = {})
    {
        m_scope = std::make_unique<NetnsScope>(m_pc);
        ASSERT_TRUE(m_scope->ok()) << m_scope->error();
        if (!endpoint) {
            endpoint = std::make_unique<UdpEndpoint>();
        }
        m_session = std::make_unique<Session>(m_view, std::move(endpoint), options);
        m_session->start();
    }

    bool runUntil(const std::function<bool()>& pred) { return m_queue.runUntil(pred, kSafetyNet); }

    // Stops the simulator and loads the state it saved.
    std::vector<sim::SimUnit> savedState(RunningUnits& running)
    {
        EXPECT_EQ(running.process->stop(), 0) << running.process->output();
        std::string error;
        auto units = sim::LoadStateFile(running.statePath, error);
        EXPECT_TRUE(units.has_value()) << error;
        return units.value_or(std::vector<sim::SimUnit>{});
    }

    // Search, then select the unit with this MAC and wait for its network settings. A reply lost
    // on the way is asked for again, as a technician presses "搜索" or double-clicks once more.
    void searchAndSelect(const MacAddress& mac, std::size_t expectedRows)
    {
        using namespace std::chrono_literals;
        const auto listed = [&] {
            std::size_t rows = 0;
            bool found = false;
            for (const DeviceRecord& d : m_view.deviceRows) {
                ++rows;
                found = found || d.mac == mac;
            }
            return found && rows >= expectedRows;
        };
        for (int search = 0; search < 5 && !listed(); ++search) {
            m_session->OnSearch();
            m_queue.runUntil(listed, search == 4 ? kSafetyNet : std::chrono::seconds(2));
        }
        ASSERT_TRUE(listed());
        for (int select = 0; select < 5 && m_session->m_bUnitSelected == 0; ++select) {
            m_session->OnDblclkDeviceList(FormatMacPlain(mac));
            m_queue.runUntil([&] { return m_session->m_bUnitSelected != 0; },
                             select == 4 ? kSafetyNet : std::chrono::seconds(2));
        }
        ASSERT_NE(m_session->m_bUnitSelected.load(), 0);
    }

    std::unique_ptr<NetnsLab> m_lab;
    std::string m_pc;
    std::deque<RunningUnits> m_units; // references to its elements stay valid as it grows
    std::unique_ptr<NetnsScope> m_scope;
    EventQueue m_queue;
    RecordingView m_view{m_queue};
    std::unique_ptr<Session> m_session;
};

} // namespace rv::test
