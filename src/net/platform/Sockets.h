// SPDX-License-Identifier: MIT
#pragma once

// The operating system's UDP sockets behind one small interface: BSD sockets on Linux
// (SocketsPosix.cpp), Winsock on Windows (SocketsWin.cpp), chosen when the project is configured.
// The endpoint and the simulated unit are written against this file only, so that their logic
// (the interface table, the sends, the failure texts) is one code on both systems.
//
// Addresses are 32-bit values with the first dotted octet in the most significant byte
// (127.0.0.1 is 0x7F000001), the same convention the unit uses on the wire; ports are plain
// numbers. The conversion to network byte order happens in here.

#include "protocol/ByteIo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

using Ipv4Address = std::uint32_t;

// The IPv4 addresses of the interfaces that are up, loopback excluded, in interface order
// (getifaddrs on Linux, GetAdaptersAddresses on Windows).
std::vector<Ipv4Address> LocalIpv4Addresses();

// An interface's IPv4 address with its subnet mask and the system's name for the interface.
struct Ipv4Interface
{
    std::string name; // "eth0"; on Windows the adapter's friendly name, in UTF-8
    Ipv4Address address = 0;
    Ipv4Address mask = 0;
};

// The same addresses as LocalIpv4Addresses, in the same order, with their masks and names.
std::vector<Ipv4Interface> LocalIpv4Interfaces();

// Strict dotted-quad text: four decimal numbers 0 to 255, no leading zeros, nothing around them.
std::optional<Ipv4Address> ParseIpv4(std::string_view text);

namespace platform {

// A socket descriptor (Linux) or a SOCKET (Windows); both fit, and both call "none" -1.
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

enum class SocketFlag
{
    Broadcast,    // SO_BROADCAST
    ReuseAddress, // SO_REUSEADDR
};

// A UDP socket over IPv4, not inherited by child processes, or kNoSocket. On Windows the sockets
// library is started on first use and shut down at exit.
SocketHandle OpenUdpSocket();
// Sets the option to 1; false when the system refuses it (or the socket is kNoSocket).
bool SetSocketFlag(SocketHandle socket, SocketFlag flag);
// Asks for a receive (or send) buffer of this size; the system may grant less. Failures are
// silent: the socket works with its default buffer.
void RaiseReceiveBuffer(SocketHandle socket, int bytes);
void RaiseSendBuffer(SocketHandle socket, int bytes);
// Lets ReceiveWaiting tell when each datagram arrived (Linux: the kernel's receive time).
void EnableArrivalTimes(SocketHandle socket);
bool BindSocket(SocketHandle socket, Ipv4Address address, std::uint16_t port);
// The local port of a bound socket, 0 when it cannot be told.
std::uint16_t BoundPort(SocketHandle socket);
// Sends the whole datagram; false when the system refused it or sent less.
bool SendDatagram(SocketHandle socket, ByteView datagram, Ipv4Address to, std::uint16_t port);
// Closes the socket and sets it to kNoSocket; nothing for kNoSocket.
void CloseSocket(SocketHandle& socket);
// The text of the last failed call of this file on this thread, for a tool's message.
std::string LastSocketError();
// True when the last failed send (on this thread) was refused because there is no route to the
// destination; a broadcast in a network without a default route fails so.
bool LastSendFoundNoRoute();

struct Received
{
    std::size_t length = 0; // the datagram's bytes in the buffer
    bool truncated = false; // longer than the buffer: the rest is lost, length is not its size
    Ipv4Address from = 0;   // the sender
    std::uint16_t fromPort = 0;
    std::uint64_t arrival = 0; // nanoseconds on a clock of this process; orders datagrams of
                               // different sockets (ties keep the order of reading)
};

// Takes the next datagram waiting on the socket, without blocking. False when none is waiting
// (or the socket failed). An empty datagram is taken like any other (length 0).
bool ReceiveWaiting(SocketHandle socket, std::span<std::uint8_t> buffer, Received& out);

// Waits on several sockets at once. wake() ends a wait early, from any thread; a wake that comes
// while nobody waits ends the next wait at once, so none is lost. The wake is a pipe on Linux and
// a loopback socket that sends to itself on Windows.
class SocketWaiter
{
public:
    SocketWaiter();
    ~SocketWaiter();
    SocketWaiter(const SocketWaiter&) = delete;
    SocketWaiter& operator=(const SocketWaiter&) = delete;

    // False when the wake could not be made; wait() then returns at once.
    bool ok() const { return m_wakeIn != kNoSocket; }
    void wake();

    // Blocks until a datagram (or an error) waits on one of the sockets, wake() was called, or
    // timeoutMs passed (negative: no time limit). readable[i] is then set for sockets[i]. Returns
    // false when the wait itself failed.
    bool wait(std::span<const SocketHandle> sockets, std::vector<bool>& readable, int timeoutMs = -1);

private:
    void drain();

    SocketHandle m_wakeIn = kNoSocket;  // Linux: the pipe's read end; Windows: the loopback socket
    SocketHandle m_wakeOut = kNoSocket; // Linux: the pipe's write end; Windows: the same socket
#ifdef _WIN32
    std::uint16_t m_wakePort = 0; // the loopback socket's port
#endif
};

} // namespace platform
} // namespace rv
