// SPDX-License-Identifier: MIT
// The receive queue behind the real endpoint, on loopback only: a sender floods the session's
// port while its user-interface thread dispatches nothing. The queue stays within its bytes, the
// receive thread keeps reading (and dropping) instead of waiting for the dispatch, and the session
// closes while the flood goes on.

#include "net/EventQueue.h"
#include "net/Session.h"
#include "net/UdpEndpoint.h"
#include "support/RecordingView.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace rv {
namespace {

using namespace std::chrono_literals;

constexpr Ipv4Address kLoopback = 0x7F000001; // 127.0.0.1

TEST(ReceiveQueueOnLoopback, AFloodNobodyDispatchesStaysWithinTheQueueAndTheSessionStillCloses)
{
    EventQueue queue;
    test::RecordingView view{queue};
    auto endpoint = std::make_unique<UdpEndpoint>(0, kLoopback, [] { return std::vector<Ipv4Address>{kLoopback}; });
    UdpEndpoint& udp = *endpoint;
    auto session = std::make_unique<Session>(view, std::move(endpoint));
    session->start();
    const std::uint16_t port = udp.port();

    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        ASSERT_GE(s, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(kLoopback);
        const Bytes junk(1000, 0x55);
        while (!stop) {
            ::sendto(s, junk.data(), junk.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
        ::close(s);
    });

    // Until the queue has turned datagrams away (only reached late when the receive thread stalls).
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (session->receiveQueueFigures().dropped < 1000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    const ReceiveQueueFigures figures = session->receiveQueueFigures();
    EXPECT_GE(figures.dropped, 1000u) << "the receive thread must keep reading while nothing is dispatched";
    EXPECT_LE(figures.peakBytes, SessionOptions{}.receiveQueueBytes);
    EXPECT_LE(queue.size() * (1000 + kDatagramQueueCost), SessionOptions{}.receiveQueueBytes);

    // Closing does not wait for the dispatch, even with the flood still coming.
    session.reset();
    stop = true;
    flood.join();
    // What was queued finds the session gone and does nothing.
    queue.runUntilIdle();
    EXPECT_EQ(view.datagramsDispatched, 0u);
}

} // namespace
} // namespace rv
