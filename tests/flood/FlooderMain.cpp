// SPDX-License-Identifier: MIT
// rv_flooder: a host on the LAN that floods the tool's port with junk (tests/support/Junk.h),
// every other datagram to the tool's address and the rest to the limited broadcast address. For
// the flood benchmark and the flood test, which run it inside a network namespace of their own
// lab; it is not meant to be pointed anywhere else.
//
// Output, one line each, flushed: "ready", then "sent N" after every 10 000 datagrams, then
// "done sent=N errors=E bytes=B seconds=S" and "kinds <count>,<count>,..." (in JunkKind order).

#include "protocol/TextConv.h"
#include "support/Junk.h"

#include <CLI/CLI.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Address(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    return sa;
}

} // namespace

int main(int argc, char** argv)
{
    std::string to;
    std::string bind;
    std::string selectedMac = "02-3C-7A-00-00-01";
    int port = rv::kUnitPort;
    std::size_t count = 200000;
    unsigned rate = 0;
    bool noChannelReads = false;
    std::uint32_t seed = 1;
    std::uint32_t otherUnits = 64;

    CLI::App app{"Floods the tool's UDP port with junk, inside a test lab's namespace."};
    app.add_option("--to", to, "the tool's address (unicast destination)")->required();
    app.add_option("--bind", bind, "this host's own address")->required();
    app.add_option("--port", port, "the tool's port")->check(CLI::Range(1, 65535));
    app.add_option("--count", count, "datagrams to send");
    app.add_option("--rate", rate, "datagrams per second (0: as fast as the socket takes them)");
    app.add_option("--selected-mac", selectedMac, "the MAC whose replies are sent only cut short");
    app.add_option("--other-units", otherUnits, "how many other units forge replies")->check(CLI::Range(1, 1000));
    app.add_flag("--no-channel-reads", noChannelReads, "no channel replies of other units");
    app.add_option("--seed", seed, "of the random junk");
    CLI11_PARSE(app, argc, argv);

    const std::optional<rv::MacAddress> mac = rv::ParseMacDashed(selectedMac);
    if (!mac) {
        std::fprintf(stderr, "rv_flooder: bad MAC %s\n", selectedMac.c_str());
        return 2;
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    int on = 1;
    const sockaddr_in self = Address(rv::ParseDottedQuad(bind), 0);
    if (s < 0 || ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        ::bind(s, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) {
        std::fprintf(stderr, "rv_flooder: socket: %s\n", std::strerror(errno));
        return 1;
    }
    const auto toolPort = static_cast<std::uint16_t>(port);
    const sockaddr_in destinations[2] = {Address(rv::ParseDottedQuad(to), toolPort), Address(0xFFFFFFFFu, toolPort)};

    rv::test::JunkMaker junk(rv::test::JunkOptions{
        .selectedMac = *mac, .otherUnits = otherUnits, .channelReads = !noChannelReads, .seed = seed});
    std::printf("ready\n");
    std::fflush(stdout);

    std::size_t sent = 0;
    std::size_t errors = 0;
    std::uint64_t bytes = 0;
    std::size_t kinds[rv::test::kJunkKinds] = {};
    rv::Bytes datagram;
    const auto t0 = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        if (rate != 0) {
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(i * 1000000 / rate));
        }
        const rv::test::JunkKind kind = junk.next(datagram);
        const sockaddr_in& dest = destinations[i % 2];
        ssize_t n;
        do {
            n = ::sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&dest), sizeof dest);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            ++errors;
        } else {
            ++sent;
            bytes += datagram.size();
            ++kinds[static_cast<std::size_t>(kind)];
        }
        if ((i + 1) % 10000 == 0) {
            std::printf("sent %zu\n", sent);
            std::fflush(stdout);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    ::close(s);
    std::printf("done sent=%zu errors=%zu bytes=%llu seconds=%.3f\nkinds", sent, errors,
                static_cast<unsigned long long>(bytes), seconds);
    for (std::size_t k = 0; k < rv::test::kJunkKinds; ++k) {
        std::printf("%c%zu", k == 0 ? ' ' : ',', kinds[k]);
    }
    std::printf("\n");
    return 0;
}
