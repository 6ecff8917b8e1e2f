// SPDX-License-Identifier: MIT
#pragma once

// One endpoint on port 1901 shared by many sessions, so that one run serves many units at once.
// Every session gets a channel (an Endpoint of its own) and claims the unit it serves; the
// shared endpoint hands each received datagram to the channels it belongs to:
//   - a discovery reply (command 2) to every channel that is searching for the unit it announces
//     (its MAC in bytes 12-17), or for every unit: a link that only waits for its unit to come back
//     after a restart hears that unit's replies, not the whole LAN's;
//   - any other reply to the channel that claims the MAC in its bytes 4-9;
//   - a reply whose bytes 4-9 are all zero names no unit: it goes to the claiming channel only
//     while exactly one channel claims a unit (one unit served at a time, as before), and is
//     dropped otherwise, because it could be any unit's;
//   - anything else (not a reply, a MAC nobody claims) is dropped and counted.
// A unit's replies therefore only ever reach the session serving it: nothing of one unit lands
// in another's records, however the replies of many units interleave.
//
// The interface sockets are bound once, by the first search of any channel: rebinding them while
// other channels wait for unicast replies would lose those replies.

#include "net/Endpoint.h"
#include "protocol/HostFrame.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rv {

class SharedEndpoint
{
public:
    class Channel;

    // Opens endpoint at once. Failures of the endpoint (a port that cannot be bound, a send that
    // fails) reach onFailure, on the thread that made the failing call; the channels' sessions
    // hear none of them: the owner of the shared endpoint reports them once.
    SharedEndpoint(std::unique_ptr<Endpoint> endpoint, Endpoint::FailureHandler onFailure = {});
    ~SharedEndpoint(); // closes the endpoint; every channel must be gone by then
    SharedEndpoint(const SharedEndpoint&) = delete;
    SharedEndpoint& operator=(const SharedEndpoint&) = delete;

    // A new channel for one session; it takes nothing until its session opens it.
    std::unique_ptr<Channel> makeChannel();

    // Datagrams that reached no channel.
    std::uint64_t unrouted() const;
    Endpoint& endpoint() { return *m_endpoint; }

private:
    void route(Bytes datagram, const Delivery& delivery);
    void fail(const std::string& text);
    void attach(Channel* channel);
    void detach(Channel* channel);

    std::unique_ptr<Endpoint> m_endpoint;
    Endpoint::FailureHandler m_onFailure;
    // Guards the channel list, the channels' claims and handlers, and the counters. Held while a
    // datagram is handed over, so that a channel that has closed receives nothing more.
    mutable std::mutex m_mutex;
    std::vector<Channel*> m_channels;
    std::uint64_t m_unrouted = 0;
    std::once_flag m_bound;
};

class SharedEndpoint::Channel final : public Endpoint
{
public:
    explicit Channel(SharedEndpoint& shared) : m_shared(shared) {}
    ~Channel() override; // close()

    // From now on, replies carrying this MAC come to this channel (the previous claim ends).
    void claim(const MacAddress& mac);
    // No unit's replies come here any more.
    void release();
    // Discovery replies of these units come here (of every unit when wanted is empty), until
    // stopSearching().
    void search(std::set<MacAddress> wanted);
    void stopSearching();

    void open(DatagramHandler onDatagram, FailureHandler onFailure) override;
    void bindInterfaceSockets() override; // binds the shared endpoint's table once
    void sendToAll(ByteView datagram) override;
    void closeInterfaceSockets() override {} // the table is the shared endpoint's
    void close() override;
    std::string firstLocalAddress() const override;

private:
    friend class SharedEndpoint;
    SharedEndpoint& m_shared;
    // Guarded by the shared endpoint's mutex.
    DatagramHandler m_onDatagram;
    std::optional<MacAddress> m_claim;
    bool m_searching = false;
    std::set<MacAddress> m_wanted; // empty: every unit
    bool m_open = false;
};

} // namespace rv
