// SPDX-License-Identifier: MIT
#pragma once

// The session with the real UDP endpoint against rvunit-sim (see SimLab): the tool's side runs on
// the test's thread, which enters the PC's namespace.

#include "net/Endpoint.h"
#include "net/EventQueue.h"
#include "net/Session.h"
#include "net/UdpEndpoint.h"
#include "protocol/TextConv.h"
#include "support/Netns.h"
#include "support/RecordingView.h"
#include "support/SimLab.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rv::test {

class LabTest : public SimLab
{
protected:
    void TearDown() override
    {
        m_session.reset();
        m_scope.reset();
        SimLab::TearDown();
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

    std::unique_ptr<NetnsScope> m_scope;
    EventQueue m_queue;
    RecordingView m_view{m_queue};
    std::unique_ptr<Session> m_session;
};

} // namespace rv::test
