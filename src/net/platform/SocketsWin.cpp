// SPDX-License-Identifier: MIT
// The socket layer on Windows: Winsock 2, select() with a loopback socket to wake it,
// GetAdaptersAddresses().

#include "net/platform/Sockets.h"

// winsock2.h comes first: the others need what it declares.
#include <winsock2.h>

#include <ws2tcpip.h>

#include <iphlpapi.h>
#include <mswsock.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace rv {

namespace {

constexpr Ipv4Address kLoopback = 0x7F000001;

// WSAStartup once per process before the first socket, WSACleanup at exit.
class SocketsLibrary
{
public:
    // Asks for Winsock 2.2. When the start fails, m_started stays false and later socket calls
    // fail with Winsock's own error.
    SocketsLibrary()
    {
        WSADATA data;
        m_started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    // Cleans up only after a successful start, so a failed WSAStartup is never paired with
    // WSACleanup.
    ~SocketsLibrary()
    {
        if (m_started) {
            ::WSACleanup();
        }
    }
    SocketsLibrary(const SocketsLibrary&) = delete;
    SocketsLibrary& operator=(const SocketsLibrary&) = delete;

private:
    bool m_started = false;
};

// The function-local static is built on the first call, once even across threads, and destroyed at
// exit.
void startSockets()
{
    static SocketsLibrary library;
}

// The Winsock error of the last failed call on this thread, read by LastSocketError and
// LastSendFoundNoRoute.
thread_local int t_lastError = 0;

bool failed()
{
    t_lastError = ::WSAGetLastError();
    return false;
}

// The intptr_t handle holds the pointer-sized SOCKET; kNoSocket is never cast here, since
// OpenUdpSocket returns it before any cast.
SOCKET sock(platform::SocketHandle socket)
{
    return static_cast<SOCKET>(socket);
}

sockaddr_in socketAddress(Ipv4Address address, std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    return sa;
}

// Winsock's setsockopt takes the value as a char pointer; the level is always SOL_SOCKET here.
bool setInt(platform::SocketHandle socket, int option, int value)
{
    if (::setsockopt(sock(socket), SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value) != 0) {
        return failed();
    }
    return true;
}

// Waits until the socket can take a datagram to send.
void waitWritable(SOCKET s)
{
    // Blocks without a time limit; SendDatagram retries the send after it returns, whatever select
    // reported.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    ::select(0, nullptr, &set, nullptr, nullptr);
}

} // namespace

std::vector<Ipv4Address> LocalIpv4Addresses()
{
    std::vector<Ipv4Address> addresses;
    for (const Ipv4Interface& i : LocalIpv4Interfaces()) {
        addresses.push_back(i.address);
    }
    return addresses;
}

// Fills a byte buffer with the adapter list, then keeps each IPv4 unicast address of the adapters
// that are up and not loopback, with a mask built from its prefix length.
std::vector<Ipv4Interface> LocalIpv4Interfaces()
{
    std::vector<Ipv4Interface> interfaces;
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // On ERROR_BUFFER_OVERFLOW, GetAdaptersAddresses writes the needed size into size, so the next
    // try resizes to it.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the two calls; a few tries are enough.
    for (int tries = 0; tries < 4 && result == ERROR_BUFFER_OVERFLOW; ++tries) {
        buffer.resize(size);
        result = ::GetAdaptersAddresses(AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                        &size);
    }
    // Any other failure, or four overflows in a row, gives an empty list.
    if (result != NO_ERROR) {
        return interfaces;
    }
    for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr; a = a->Next) {
        if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK) {
            continue;
        }
        std::string name;
        if (a->FriendlyName != nullptr) {
            // A first call with no buffer asks for the length; input length -1 includes the
            // terminating null, so an empty name gives 1 and stays "".
            const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, a->FriendlyName, -1, nullptr, 0, nullptr, nullptr);
            if (bytes > 1) {
                name.resize(static_cast<std::size_t>(bytes));
                ::WideCharToMultiByte(CP_UTF8, 0, a->FriendlyName, -1, name.data(), bytes, nullptr, nullptr);
                // Drops the null the conversion wrote; "Wi-Fi" needs 6 bytes and leaves a
                // 5-character name.
                name.resize(static_cast<std::size_t>(bytes - 1));
            }
        }
        // An adapter may carry several addresses; each becomes its own entry with the adapter's
        // name.
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
            const SOCKADDR* sa = u->Address.lpSockaddr;
            if (sa == nullptr || sa->sa_family != AF_INET) {
                continue;
            }
            sockaddr_in in{};
            std::copy_n(reinterpret_cast<const unsigned char*>(sa), sizeof in, reinterpret_cast<unsigned char*>(&in));
            const Ipv4Address address = ntohl(in.sin_addr.s_addr);
            // Caps the prefix at 32 so the shift below stays within the 32-bit value.
            const unsigned prefix = u->OnLinkPrefixLength > 32 ? 32u : u->OnLinkPrefixLength;
            // All ones shifted left by 32 - prefix, so /24 gives 0xFFFFFF00. Prefix 0 is handled
            // apart because a shift by 32 is undefined for a 32-bit value.
            const Ipv4Address mask = prefix == 0 ? 0u : ~Ipv4Address{0} << (32 - prefix);
            // Also drops 127.x.x.x addresses on adapters other than the software loopback one.
            if ((address >> 24) != 127) {
                interfaces.push_back({name, address, mask});
            }
        }
    }
    return interfaces;
}

namespace platform {

// WSA_FLAG_NO_HANDLE_INHERIT keeps child processes from inheriting the socket.
SocketHandle OpenUdpSocket()
{
    startSockets();
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        failed();
        return kNoSocket;
    }
    // Without this, a datagram that an earlier send provoked an ICMP "port unreachable" for makes
    // the next receive fail with WSAECONNRESET, a Windows peculiarity no unit relies on.
    BOOL report = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    // Non-blocking, so that ReceiveWaiting takes what waits with one call per datagram (Winsock
    // has no MSG_DONTWAIT); SendDatagram waits where a blocking send would.
    u_long nonBlocking = 1;
    // When non-blocking mode cannot be set, the socket is closed and kNoSocket returned, since
    // ReceiveWaiting relies on reads that never block.
    if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        failed();
        ::closesocket(s);
        return kNoSocket;
    }
    return static_cast<SocketHandle>(s);
}

bool SetSocketFlag(SocketHandle socket, SocketFlag flag)
{
    // Stores WSAENOTSOCK, so LastSocketError has a text for this refusal too.
    if (socket == kNoSocket) {
        t_lastError = WSAENOTSOCK;
        return false;
    }
    return setInt(socket, flag == SocketFlag::Broadcast ? SO_BROADCAST : SO_REUSEADDR, 1);
}

// Winsock has no forced variant of the option; the system may grant less without saying so.
void RaiseReceiveBuffer(SocketHandle socket, int bytes)
{
    setInt(socket, SO_RCVBUF, bytes);
}

void RaiseSendBuffer(SocketHandle socket, int bytes)
{
    setInt(socket, SO_SNDBUF, bytes);
}

// Winsock gives no receive time of its own; ReceiveWaiting takes the time of reading.
void EnableArrivalTimes(SocketHandle) {}

bool BindSocket(SocketHandle socket, Ipv4Address address, std::uint16_t port)
{
    const sockaddr_in sa = socketAddress(address, port);
    if (::bind(sock(socket), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        return failed();
    }
    return true;
}

// Tells the port chosen after a bind to port 0; the wake socket learns its own port this way.
std::uint16_t BoundPort(SocketHandle socket)
{
    sockaddr_in sa{};
    int len = sizeof sa;
    if (::getsockname(sock(socket), reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        failed();
        return 0;
    }
    return ntohs(sa.sin_port);
}

bool SendDatagram(SocketHandle socket, ByteView datagram, Ipv4Address to, std::uint16_t port)
{
    // Sizes above 65535 cannot be a UDP datagram and are refused before the cast to the int that
    // sendto takes.
    if (datagram.size() > 65535) {
        t_lastError = WSAEMSGSIZE;
        return false;
    }
    const sockaddr_in sa = socketAddress(to, port);
    // Repeats only on WSAEWOULDBLOCK, the non-blocking socket's answer to a full send buffer.
    for (;;) {
        const int sent =
            ::sendto(sock(socket), reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()), 0,
                     reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        // A partial send counts as a failure without storing an error.
        if (sent != SOCKET_ERROR) {
            return static_cast<std::size_t>(sent) == datagram.size();
        }
        if (::WSAGetLastError() != WSAEWOULDBLOCK) {
            return failed();
        }
        waitWritable(sock(socket)); // the send buffer is full for a moment
    }
}

void CloseSocket(SocketHandle& socket)
{
    if (socket != kNoSocket) {
        ::closesocket(sock(socket));
        socket = kNoSocket;
    }
}

// FormatMessageA allocates the text, LocalFree releases it, and trailing newlines and spaces are
// cut. With no text, the code is given as "Winsock error " followed by its number.
std::string LastSocketError()
{
    char* text = nullptr;
    const DWORD n =
        ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(t_lastError), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = n > 0 && text != nullptr ? std::string(text, n) : std::string();
    ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "Winsock error " + std::to_string(t_lastError) : message;
}

// Both unreachable codes, for the network and for the host, count as no route.
bool LastSendFoundNoRoute()
{
    return t_lastError == WSAENETUNREACH || t_lastError == WSAEHOSTUNREACH;
}

// recvfrom on the non-blocking socket; WSAEWOULDBLOCK comes back as false, the usual answer when
// none waits.
bool ReceiveWaiting(SocketHandle socket, std::span<std::uint8_t> buffer, Received& out)
{
    for (;;) {
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int n = ::recvfrom(sock(socket), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()),
                                 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        // Taken from steady_clock when the call returns, even when it failed; it only orders
        // datagrams within this process.
        out.arrival = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        out.from = ntohl(from.sin_addr.s_addr);
        out.fromPort = ntohs(from.sin_port);
        if (n == SOCKET_ERROR) {
            const int error = ::WSAGetLastError();
            // Winsock reports a datagram longer than the buffer as an error with the buffer full,
            // so the length is the buffer's size, not the datagram's.
            if (error == WSAEMSGSIZE) {
                // The buffer holds the start of a longer datagram; the rest is gone.
                out.length = buffer.size();
                out.truncated = true;
                return true;
            }
            // These reports are skipped and the read repeated, so they never reach the caller as a
            // failure.
            if (error == WSAECONNRESET || error == WSAENETRESET) {
                continue; // an ICMP report, not a datagram
            }
            t_lastError = error; // WSAEWOULDBLOCK: none waits
            return false;
        }
        out.length = static_cast<std::size_t>(n);
        out.truncated = false;
        return true;
    }
}

// One loopback UDP socket serves as both ends: wake() sends to its own port, which makes it
// readable for select. Any failure leaves both ends kNoSocket and ok() false.
SocketWaiter::SocketWaiter()
{
    SocketHandle s = OpenUdpSocket();
    if (s == kNoSocket) {
        return;
    }
    // Port 0 lets the system choose; wake() needs the chosen port to address the socket.
    if (!BindSocket(s, kLoopback, 0) || (m_wakePort = BoundPort(s)) == 0) {
        CloseSocket(s);
        return;
    }
    m_wakeIn = s;
    m_wakeOut = s;
}

// Both ends are the same socket, so it is closed once and the other end only forgotten.
SocketWaiter::~SocketWaiter()
{
    CloseSocket(m_wakeIn);
    m_wakeOut = kNoSocket;
}

void SocketWaiter::wake()
{
    if (m_wakeOut != kNoSocket) {
        const char byte = 1;
        const sockaddr_in self = socketAddress(kLoopback, m_wakePort);
        // A full buffer already wakes the waiter; nothing is lost when this send fails.
        ::sendto(sock(m_wakeOut), &byte, 1, 0, reinterpret_cast<const sockaddr*>(&self), sizeof self);
    }
}

// Reads until recv fails, which on this non-blocking socket happens once nothing waits; several
// wakes collapse into one.
void SocketWaiter::drain()
{
    char bytes[64];
    while (::recv(sock(m_wakeIn), bytes, sizeof bytes, 0) >= 0) {
    }
}

bool SocketWaiter::wait(std::span<const SocketHandle> sockets, std::vector<bool>& readable, int timeoutMs)
{
    readable.assign(sockets.size(), false);
    // An fd_set holds at most FD_SETSIZE sockets, the wake socket included; more make the wait
    // fail without a stored error.
    if (!ok() || sockets.size() + 1 > FD_SETSIZE) {
        return false;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(sock(m_wakeIn), &set);
    for (SocketHandle s : sockets) {
        FD_SET(sock(s), &set);
    }
    // Splits milliseconds into seconds and microseconds, so 2500 ms gives 2 s and 500000 µs. A
    // negative timeout leaves tv unused, because select then gets a null pointer.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // Winsock ignores the first argument. select overwrites the set with the ready sockets, which
    // FD_ISSET then reads.
    if (::select(0, &set, nullptr, nullptr, timeoutMs < 0 ? nullptr : &tv) == SOCKET_ERROR) {
        return failed();
    }
    // Draining keeps this wake from also ending the next wait.
    if (FD_ISSET(sock(m_wakeIn), &set)) {
        drain();
    }
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        readable[i] = FD_ISSET(sock(sockets[i]), &set) != 0;
    }
    return true;
}

} // namespace platform
} // namespace rv
