// SPDX-License-Identifier: MIT
// The socket layer on Linux: BSD sockets, poll() with a pipe to wake it, getifaddrs().

#include "net/platform/Sockets.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rv {

namespace {

// The errno of the last failing call here, kept per thread so that LastSocketError and
// LastSendFoundNoRoute read this thread's failure, not another thread's.
thread_local int t_lastError = 0;

// Saves errno for the calling thread and returns false, so a failing path can end with "return
// failed();".
bool failed()
{
    t_lastError = errno;
    return false;
}

int fd(platform::SocketHandle socket)
{
    return static_cast<int>(socket);
}

sockaddr_in socketAddress(Ipv4Address address, std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    return sa;
}

// Seconds times 10^9 plus the nanoseconds; 2 s and 5 ns give 2000000005.
std::uint64_t nanoseconds(const timespec& ts)
{
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

// The kernel's receive time (CLOCK_REALTIME) when the socket gives it; else the time of reading.
std::uint64_t arrivalTime(msghdr& msg)
{
    // Walks the control messages that recvmsg filled in. Only SCM_TIMESTAMPNS, present once
    // EnableArrivalTimes took effect on the socket, carries the kernel's time.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec ts{};
            // Copies the bytes rather than casting, since the data behind CMSG_DATA is not
            // guaranteed to be aligned for a timespec.
            std::copy_n(CMSG_DATA(c), sizeof ts, reinterpret_cast<unsigned char*>(&ts));
            return nanoseconds(ts);
        }
    }
    // Uses the same clock as the kernel's stamp, so datagrams with and without a stamp can still
    // be ordered against each other.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// Every socket option here goes through this; a refusal saves errno and gives false.
bool setInt(platform::SocketHandle socket, int level, int option, int value)
{
    if (::setsockopt(fd(socket), level, option, &value, sizeof value) != 0) {
        return failed();
    }
    return true;
}

} // namespace

// Keeps only the addresses from LocalIpv4Interfaces, so both functions list the same addresses in
// the same order.
std::vector<Ipv4Address> LocalIpv4Addresses()
{
    std::vector<Ipv4Address> addresses;
    for (const Ipv4Interface& i : LocalIpv4Interfaces()) {
        addresses.push_back(i.address);
    }
    return addresses;
}

std::vector<Ipv4Interface> LocalIpv4Interfaces()
{
    std::vector<Ipv4Interface> interfaces;
    ifaddrs* list = nullptr;
    // When the list cannot be had, the result is empty, as on a PC without interfaces.
    if (::getifaddrs(&list) != 0) {
        return interfaces;
    }
    // Reads an IPv4 sockaddr into host order; a null pointer or another family gives 0, which also
    // covers an entry without a netmask.
    const auto addressOf = [](const sockaddr* a) -> Ipv4Address {
        if (a == nullptr || a->sa_family != AF_INET) {
            return 0;
        }
        sockaddr_in sa{};
        std::copy_n(reinterpret_cast<const unsigned char*>(a), sizeof sa, reinterpret_cast<unsigned char*>(&sa));
        return ntohl(sa.sin_addr.s_addr);
    };
    // getifaddrs gives one entry per address, so an interface with two IPv4 addresses yields two
    // entries with the same name.
    for (const ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
        if (ifa->ifa_addr == nullptr || ifa->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        // Skips interfaces that are down and the loopback interface.
        if ((ifa->ifa_flags & IFF_UP) == 0 || (ifa->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        interfaces.push_back({ifa->ifa_name != nullptr ? ifa->ifa_name : "", addressOf(ifa->ifa_addr),
                              addressOf(ifa->ifa_netmask)});
    }
    ::freeifaddrs(list);
    return interfaces;
}

namespace platform {

// SOCK_CLOEXEC sets close-on-exec in the same call that creates the socket, with no separate fcntl
// step.
SocketHandle OpenUdpSocket()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0) {
        failed();
        return kNoSocket;
    }
    return s;
}

// Both flags use level SOL_SOCKET and the value 1; only the option number differs.
bool SetSocketFlag(SocketHandle socket, SocketFlag flag)
{
    return setInt(socket, SOL_SOCKET, flag == SocketFlag::Broadcast ? SO_BROADCAST : SO_REUSEADDR, 1);
}

// Only a privileged process may go beyond net.core.rmem_max (wmem_max); everyone else gets that
// maximum. The kernel doubles the value for its bookkeeping.
void RaiseReceiveBuffer(SocketHandle socket, int bytes)
{
    // The forced option is tried first. When it is refused, the ordinary option still asks for the
    // size, which the kernel then caps.
    if (!setInt(socket, SOL_SOCKET, SO_RCVBUFFORCE, bytes)) {
        setInt(socket, SOL_SOCKET, SO_RCVBUF, bytes);
    }
}

void RaiseSendBuffer(SocketHandle socket, int bytes)
{
    if (!setInt(socket, SOL_SOCKET, SO_SNDBUFFORCE, bytes)) {
        setInt(socket, SOL_SOCKET, SO_SNDBUF, bytes);
    }
}

// The result is ignored: without the option, arrivalTime falls back to the time of reading.
void EnableArrivalTimes(SocketHandle socket)
{
    setInt(socket, SOL_SOCKET, SO_TIMESTAMPNS, 1);
}

bool BindSocket(SocketHandle socket, Ipv4Address address, std::uint16_t port)
{
    const sockaddr_in sa = socketAddress(address, port);
    if (::bind(fd(socket), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        return failed();
    }
    return true;
}

// Tells the port the system chose after a bind to port 0; 0 means it could not be told.
std::uint16_t BoundPort(SocketHandle socket)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd(socket), reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        failed();
        return 0;
    }
    return ntohs(sa.sin_port);
}

bool SendDatagram(SocketHandle socket, ByteView datagram, Ipv4Address to, std::uint16_t port)
{
    const sockaddr_in sa = socketAddress(to, port);
    ssize_t sent;
    // A signal that interrupts sendto gives EINTR; the send is then repeated rather than reported.
    do {
        sent = ::sendto(fd(socket), datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&sa),
                        sizeof sa);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        return failed();
    }
    // A partial send counts as a failure but leaves the saved error as it was.
    return static_cast<std::size_t>(sent) == datagram.size();
}

// Takes the handle by reference, so the caller's copy becomes kNoSocket and a second close does
// nothing.
void CloseSocket(SocketHandle& socket)
{
    if (socket != kNoSocket) {
        ::close(fd(socket));
        socket = kNoSocket;
    }
}

// The text of the saved code, so a later change of errno does not alter it.
std::string LastSocketError()
{
    return std::strerror(t_lastError);
}

// ENETUNREACH is what sendto reports when no route leads to the destination.
bool LastSendFoundNoRoute()
{
    return t_lastError == ENETUNREACH;
}

bool ReceiveWaiting(SocketHandle socket, std::span<std::uint8_t> buffer, Received& out)
{
    // Room for exactly one control message holding a timespec, aligned for cmsghdr.
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(timespec))> control{};
    // Loops only on EINTR; every other outcome returns on the first pass.
    for (;;) {
        sockaddr_in from{};
        iovec iov{buffer.data(), buffer.size()};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control.data();
        msg.msg_controllen = control.size();
        // MSG_TRUNC: the true length of a datagram longer than the buffer.
        const ssize_t n = ::recvmsg(fd(socket), &msg, MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // With MSG_DONTWAIT an empty queue ends here as EAGAIN or EWOULDBLOCK, saved like any
            // other error.
            return failed(); // drained, or an error that this read has consumed
        }
        // With MSG_TRUNC recvmsg returns the full length. A 2000-byte datagram read into a
        // 1500-byte buffer gives n = 2000, length 1500 and truncated true.
        out.truncated = (msg.msg_flags & MSG_TRUNC) != 0 || static_cast<std::size_t>(n) > buffer.size();
        out.length = std::min(static_cast<std::size_t>(n), buffer.size());
        // The sender's address and port arrive in network order and are turned into host order.
        out.from = ntohl(from.sin_addr.s_addr);
        out.fromPort = ntohs(from.sin_port);
        out.arrival = arrivalTime(msg);
        return true;
    }
}

// A non-blocking pipe, so wake() never blocks on a full pipe and drain() stops once it is empty.
// When pipe2 fails, both ends stay kNoSocket and ok() is false.
SocketWaiter::SocketWaiter()
{
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_wakeIn = ends[0];
        m_wakeOut = ends[1];
    }
}

SocketWaiter::~SocketWaiter()
{
    CloseSocket(m_wakeIn);
    CloseSocket(m_wakeOut);
}

// One byte makes the read end readable, which ends the current poll, or the next one when nobody
// waits yet.
void SocketWaiter::wake()
{
    if (m_wakeOut != kNoSocket) {
        const char byte = 1;
        // A full pipe already wakes the waiter; nothing is lost when this write fails.
        [[maybe_unused]] ssize_t n = ::write(fd(m_wakeOut), &byte, 1);
    }
}

// Empties the pipe so the next wait blocks again; several wakes collapse into one.
void SocketWaiter::drain()
{
    char bytes[64];
    while (::read(fd(m_wakeIn), bytes, sizeof bytes) > 0) {
    }
}

// The wake end takes slot 0 of the poll array, so sockets[i] is slot i + 1.
bool SocketWaiter::wait(std::span<const SocketHandle> sockets, std::vector<bool>& readable, int timeoutMs)
{
    readable.assign(sockets.size(), false);
    if (!ok()) {
        return false;
    }
    std::vector<pollfd> watched;
    watched.reserve(sockets.size() + 1);
    watched.push_back({fd(m_wakeIn), POLLIN, 0});
    for (SocketHandle s : sockets) {
        watched.push_back({fd(s), POLLIN, 0});
    }
    // A negative timeout makes poll wait without a limit, as the header promises.
    const int n = ::poll(watched.data(), watched.size(), timeoutMs);
    if (n < 0) {
        // An interrupted poll counts as a wait that ended with nothing readable; any other error
        // returns false with errno saved.
        return errno == EINTR || failed();
    }
    if (watched[0].revents != 0) {
        drain();
    }
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        // POLLERR counts as readable, so the caller's read consumes the pending error instead of
        // every later poll returning at once for it.
        readable[i] = (watched[i + 1].revents & (POLLIN | POLLERR)) != 0;
    }
    return true;
}

} // namespace platform
} // namespace rv
