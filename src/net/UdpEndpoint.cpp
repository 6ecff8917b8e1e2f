// SPDX-License-Identifier: MIT
#include "net/UdpEndpoint.h"

#include "protocol/HostFrame.h"
#include "protocol/TextConv.h"

#include <algorithm>
#include <array>

namespace rv {

using platform::kNoSocket;
using platform::SocketFlag;

namespace {

// A search on a big LAN brings hundreds of replies in one burst.
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

// Datagrams read from one socket before the others get their turn.
constexpr int kMaxReadsPerSocket = 1024;

} // namespace

struct UdpEndpoint::Datagram
{
    Delivery delivery;
    Bytes bytes;
};

// ---- The endpoint ----

UdpEndpoint::UdpEndpoint(std::uint16_t port, Ipv4Address broadcastAddress, AddressProvider addresses)
    : m_port(port), m_broadcastAddress(broadcastAddress),
      m_addresses(addresses ? std::move(addresses) : AddressProvider(LocalIpv4Addresses))
{}

UdpEndpoint::~UdpEndpoint()
{
    close();
}

void UdpEndpoint::open(DatagramHandler onDatagram, FailureHandler onFailure)
{
    std::vector<std::string> failures;
    {
        std::lock_guard lock(m_mutex);
        if (m_opened || m_stop) {
            return;
        }
        m_opened = true;
        m_onDatagram = std::move(onDatagram);
        m_onFailure = std::move(onFailure);

        // Each step reports on its own: a socket that cannot be created makes both option calls
        // fail as well, so the user sees all three texts. A failed bind of this socket is silent;
        // the interface sockets report their own bind failures when a search binds them.
        m_mainSocket = platform::OpenUdpSocket();
        if (m_mainSocket == kNoSocket) {
            failures.emplace_back("套接字错误,请检查错误并重新打开软件");
        }
        if (!platform::SetSocketFlag(m_mainSocket, SocketFlag::Broadcast)) {
            failures.emplace_back("设置规则失败1");
        }
        if (!platform::SetSocketFlag(m_mainSocket, SocketFlag::ReuseAddress)) {
            failures.emplace_back("设置规则失败2");
        }
        if (m_mainSocket != kNoSocket) {
            platform::RaiseReceiveBuffer(m_mainSocket, kReceiveBufferBytes);
            platform::EnableArrivalTimes(m_mainSocket);
            if (platform::BindSocket(m_mainSocket, 0, m_port) && m_port == 0) {
                m_port = platform::BoundPort(m_mainSocket);
            }
        }

        m_waiter = std::make_unique<platform::SocketWaiter>();
        if (m_waiter->ok()) {
            m_receiver = std::thread(&UdpEndpoint::receiveLoop, this);
        }
    }
    report(failures);
}

void UdpEndpoint::bindInterfaceSockets()
{
    const std::vector<Ipv4Address> addresses = m_addresses();
    changeTable([&](std::vector<std::string>& failures) {
        closeTableLocked();
        if (m_stop) {
            return; // closed for good: nothing may be left open
        }
        const std::size_t count = std::min(addresses.size(), kMaxInterfaceSockets);
        for (std::size_t i = 0; i < count; ++i) {
            const Ipv4Address a = addresses[i];
            const bool taken = std::any_of(m_ifSockets.begin(), m_ifSockets.begin() + static_cast<std::ptrdiff_t>(i),
                                           [a](const InterfaceSocket& e) { return e.bound && e.address == a; });
            if (taken) {
                failures.emplace_back("已经绑定过此IP,无需再次绑定");
                continue;
            }
            InterfaceSocket& entry = m_ifSockets[i];
            entry.socket = platform::OpenUdpSocket();
            if (entry.socket == kNoSocket) {
                failures.emplace_back("套接字创建失败");
                continue;
            }
            // An entry that is given up closes its socket at once: nothing would ever use it.
            if (!platform::SetSocketFlag(entry.socket, SocketFlag::Broadcast)) {
                failures.emplace_back("设置socket规则失败");
                platform::CloseSocket(entry.socket);
                continue;
            }
            if (!platform::SetSocketFlag(entry.socket, SocketFlag::ReuseAddress)) {
                failures.emplace_back("设置socket规则失败2");
                platform::CloseSocket(entry.socket);
                continue;
            }
            entry.address = a;
            if (!platform::BindSocket(entry.socket, a, m_port)) {
                failures.emplace_back("绑定SOCKET出错");
                platform::CloseSocket(entry.socket);
                continue;
            }
            // Units that answer the sender's address reach this socket, not the main one.
            platform::RaiseReceiveBuffer(entry.socket, kReceiveBufferBytes);
            platform::EnableArrivalTimes(entry.socket);
            entry.bound = true;
        }
    });
}

void UdpEndpoint::sendToAll(ByteView datagram)
{
    int failed = 0;
    {
        std::lock_guard lock(m_mutex);
        for (const InterfaceSocket& entry : m_ifSockets) {
            if (entry.bound && !platform::SendDatagram(entry.socket, datagram, m_broadcastAddress, m_port)) {
                ++failed;
            }
        }
    }
    report(std::vector<std::string>(static_cast<std::size_t>(failed), "端口被占用"));
}

void UdpEndpoint::closeInterfaceSockets()
{
    changeTable([this](std::vector<std::string>&) { closeTableLocked(); });
}

void UdpEndpoint::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stop) {
            return;
        }
        m_stop = true;
        wake();
    }
    m_changed.notify_all();
    if (m_receiver.joinable()) {
        m_receiver.join();
    }
    std::lock_guard lock(m_mutex);
    closeTableLocked();
    platform::CloseSocket(m_mainSocket);
    m_waiter.reset();
}

std::string UdpEndpoint::firstLocalAddress() const
{
    const std::vector<Ipv4Address> addresses = m_addresses();
    return addresses.empty() ? std::string() : FormatDottedQuad(addresses.front());
}

std::uint16_t UdpEndpoint::port() const
{
    std::lock_guard lock(m_mutex);
    return m_port;
}

std::vector<Ipv4Address> UdpEndpoint::boundAddresses() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Ipv4Address> bound;
    for (const InterfaceSocket& entry : m_ifSockets) {
        if (entry.bound) {
            bound.push_back(entry.address);
        }
    }
    return bound;
}

void UdpEndpoint::changeTable(const std::function<void(std::vector<std::string>&)>& change)
{
    std::vector<std::string> failures;
    {
        std::unique_lock lock(m_mutex);
        ++m_changesWaiting;
        wake();
        m_changed.wait(lock, [this] { return !m_receiverBusy; });
        change(failures);
        --m_changesWaiting;
    }
    m_changed.notify_all();
    report(failures);
}

void UdpEndpoint::closeTableLocked()
{
    for (InterfaceSocket& entry : m_ifSockets) {
        platform::CloseSocket(entry.socket);
        entry = InterfaceSocket{};
    }
}

void UdpEndpoint::wake()
{
    if (m_waiter) {
        m_waiter->wake();
    }
}

void UdpEndpoint::report(const std::vector<std::string>& failures) const
{
    if (!m_onFailure) {
        return;
    }
    for (const std::string& text : failures) {
        m_onFailure(text);
    }
}

void UdpEndpoint::receiveLoop()
{
    std::vector<platform::SocketHandle> watched;
    std::vector<int> watchedIndex; // for each watched socket: 0 the main socket, 1 + i entry i
    std::vector<bool> readable;
    std::vector<Datagram> arrived;
    // One byte more than the largest datagram handed over, so that a longer one shows as such and
    // is dropped whole.
    std::array<std::uint8_t, kMaxDatagram + 1> buffer{};

    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || m_changesWaiting == 0; });
            if (m_stop) {
                return;
            }
            watched.clear();
            watchedIndex.clear();
            if (m_mainSocket != kNoSocket) {
                watched.push_back(m_mainSocket);
                watchedIndex.push_back(0);
            }
            for (std::size_t i = 0; i < m_ifSockets.size(); ++i) {
                if (m_ifSockets[i].bound) {
                    watched.push_back(m_ifSockets[i].socket);
                    watchedIndex.push_back(static_cast<int>(i) + 1);
                }
            }
            m_receiverBusy = true;
        }

        // The sockets stay open while m_receiverBusy is set: a table change waits for it.
        arrived.clear();
        if (m_waiter->wait(watched, readable)) {
            for (std::size_t i = 0; i < watched.size(); ++i) {
                if (!readable[i]) {
                    continue;
                }
                platform::Received r;
                for (int reads = 0; reads < kMaxReadsPerSocket && platform::ReceiveWaiting(watched[i], buffer, r);
                     ++reads) {
                    if (r.length == 0 || r.length > kMaxDatagram || r.truncated) {
                        continue;
                    }
                    arrived.push_back(Datagram{Delivery{watchedIndex[i], r.from, r.fromPort, r.arrival},
                                               Bytes(buffer.begin(), buffer.begin() + r.length)});
                }
            }
        }

        {
            std::lock_guard lock(m_mutex);
            m_receiverBusy = false;
        }
        m_changed.notify_all();

        // Datagrams read from different sockets in one round go in the order they arrived.
        std::stable_sort(arrived.begin(), arrived.end(),
                         [](const Datagram& a, const Datagram& b) { return a.delivery.arrival < b.delivery.arrival; });
        if (m_onDatagram) {
            for (Datagram& d : arrived) {
                m_onDatagram(std::move(d.bytes), d.delivery);
            }
        }
    }
}

} // namespace rv
