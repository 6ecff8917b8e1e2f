// SPDX-License-Identifier: MIT
// The routing of received datagrams to the channels of the sessions that share one endpoint.

#include "net/SharedEndpoint.h"

#include "protocol/DeviceRecord.h"

#include <algorithm>
#include <utility>

namespace rv {

// Opens the endpoint at once. Both handlers capture this, so the endpoint's receive path calls
// route() and its failures reach fail() for as long as the endpoint stays open.
SharedEndpoint::SharedEndpoint(std::unique_ptr<Endpoint> endpoint, Endpoint::FailureHandler onFailure)
    : m_endpoint(std::move(endpoint)), m_onFailure(std::move(onFailure))
{
    m_endpoint->open([this](Bytes datagram, const Delivery& delivery) { route(std::move(datagram), delivery); },
                     [this](const std::string& text) { fail(text); });
}

SharedEndpoint::~SharedEndpoint()
{
    m_endpoint->close();
}

std::unique_ptr<SharedEndpoint::Channel> SharedEndpoint::makeChannel()
{
    // The channel keeps a reference to this shared endpoint. It is not in m_channels until its
    // open() attaches it, so route() never hands it anything before then.
    return std::make_unique<Channel>(*this);
}

std::uint64_t SharedEndpoint::unrouted() const
{
    std::lock_guard lock(m_mutex);
    return m_unrouted;
}

void SharedEndpoint::route(Bytes datagram, const Delivery& delivery)
{
    // The reply is parsed before the lock is taken, so the parsing does not hold up claims or
    // closes.
    const std::optional<HostReply> reply = ReadHostReply(datagram);
    std::lock_guard lock(m_mutex);
    if (!reply) {
        ++m_unrouted;
        return;
    }
    // A discovery reply may reach several channels, so it is handed over without being moved.
    // Announced-MAC bytes beyond the datagram's end read as zero.
    if (reply->command == static_cast<std::uint8_t>(HostCommand::HC_DISCOVER)) {
        MacAddress announced{};
        for (std::size_t i = 0; i < announced.size(); ++i) {
            const std::size_t at = kDiscoveryMacOffset + i;
            announced[i] = at < datagram.size() ? datagram[at] : 0;
        }
        bool any = false;
        for (Channel* c : m_channels) {
            if (c->m_open && c->m_searching && (c->m_wanted.empty() || c->m_wanted.count(announced) != 0)) {
                c->m_onDatagram(datagram, delivery);
                any = true;
            }
        }
        // A discovery reply that no channel took counts once as unrouted.
        m_unrouted += any ? 0 : 1;
        return;
    }
    // Bytes 4-9; those a short datagram lacks read as zero, as the session reads them.
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const std::size_t at = kHostMacOffset + i;
        mac[i] = at < datagram.size() ? datagram[at] : 0;
    }
    Channel* target = nullptr;
    // An all-zero MAC goes somewhere only when exactly one open channel claims a unit. With two
    // claiming channels, claiming is 2, target stays null and the reply is counted as unrouted.
    if (mac == MacAddress{}) {
        const auto claiming = std::count_if(m_channels.begin(), m_channels.end(),
                                            [](const Channel* c) { return c->m_open && c->m_claim; });
        if (claiming == 1) {
            target = *std::find_if(m_channels.begin(), m_channels.end(),
                                   [](const Channel* c) { return c->m_open && c->m_claim; });
        }
    } else {
        // If two open channels claim the same MAC, the one attached first gets the reply.
        const auto it = std::find_if(m_channels.begin(), m_channels.end(),
                                     [&](const Channel* c) { return c->m_open && c->m_claim == mac; });
        target = it == m_channels.end() ? nullptr : *it;
    }
    if (target == nullptr) {
        ++m_unrouted;
        return;
    }
    // The handler runs while m_mutex is held. A handler that calls claim, release, search or close
    // on a channel of this endpoint would block on the same non-recursive mutex.
    target->m_onDatagram(std::move(datagram), delivery);
}

void SharedEndpoint::fail(const std::string& text)
{
    // No lock is taken here, so this runs on whichever thread made the failing call.
    if (m_onFailure) {
        m_onFailure(text);
    }
}

void SharedEndpoint::attach(Channel* channel)
{
    std::lock_guard lock(m_mutex);
    // Attaching a channel that is already listed does nothing, so reopening a channel does not
    // make it receive twice.
    if (std::find(m_channels.begin(), m_channels.end(), channel) == m_channels.end()) {
        m_channels.push_back(channel);
    }
}

void SharedEndpoint::detach(Channel* channel)
{
    std::lock_guard lock(m_mutex);
    std::erase(m_channels, channel);
}

SharedEndpoint::Channel::~Channel()
{
    close();
}

void SharedEndpoint::Channel::claim(const MacAddress& mac)
{
    std::lock_guard lock(m_shared.m_mutex);
    m_claim = mac;
}

void SharedEndpoint::Channel::release()
{
    std::lock_guard lock(m_shared.m_mutex);
    m_claim.reset();
}

void SharedEndpoint::Channel::search(std::set<MacAddress> wanted)
{
    std::lock_guard lock(m_shared.m_mutex);
    m_searching = true;
    m_wanted = std::move(wanted);
}

void SharedEndpoint::Channel::stopSearching()
{
    std::lock_guard lock(m_shared.m_mutex);
    m_searching = false;
    m_wanted.clear();
}

// onFailure is ignored. Endpoint failures go only to the shared endpoint's handler. The handler is
// stored before attach(), so route() never finds an attached channel without one.
void SharedEndpoint::Channel::open(DatagramHandler onDatagram, FailureHandler /*onFailure*/)
{
    {
        std::lock_guard lock(m_shared.m_mutex);
        m_onDatagram = std::move(onDatagram);
        m_open = true;
    }
    m_shared.attach(this);
}

void SharedEndpoint::Channel::bindInterfaceSockets()
{
    // Only the first call of any channel binds the sockets. Every later call, from this channel or
    // another, does nothing.
    std::call_once(m_shared.m_bound, [this] { m_shared.m_endpoint->bindInterfaceSockets(); });
}

void SharedEndpoint::Channel::sendToAll(ByteView datagram)
{
    m_shared.m_endpoint->sendToAll(datagram);
}

void SharedEndpoint::Channel::close()
{
    // After detach() returns, the receive thread hands this channel nothing more.
    m_shared.detach(this);
    std::lock_guard lock(m_shared.m_mutex);
    m_open = false;
    m_claim.reset();
}

std::string SharedEndpoint::Channel::firstLocalAddress() const
{
    return m_shared.m_endpoint->firstLocalAddress();
}

} // namespace rv
