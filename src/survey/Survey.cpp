// SPDX-License-Identifier: MIT
// The site survey: one socket per interface address and one on the wildcard address, all on the
// unit port; a discovery broadcast from each interface socket; then, for every unit heard, its
// network settings and its base record asked for by MAC. Each reply is put down to the socket it
// came on: a unicast reply reaches the socket bound to the address it was sent to, a broadcast
// reply the wildcard socket, and then its source address tells the interface when it lies in one
// of the PC's subnets.

#include "survey/Survey.h"

#include "protocol/ParamFrame.h"
#include "protocol/TextConv.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace rv::survey {

namespace {

using Clock = std::chrono::steady_clock;
using platform::SocketHandle;

// Pairs an open UDP socket with the index of its interface, an index that is valid both in the
// interface list and in report.interfaces, which RunSurvey keeps in step.
struct Socket
{
    SocketHandle handle = platform::kNoSocket;
    std::optional<std::size_t> interface; // nothing: the wildcard socket
};

bool InSubnet(Ipv4Address address, const Ipv4Interface& i)
{
    return i.mask != 0 && (address & i.mask) == (i.address & i.mask);
}

unsigned PrefixLength(Ipv4Address mask)
{
    unsigned n = 0;
    while (n < 32 && (mask & (0x80000000u >> n)) != 0) {
        ++n;
    }
    return n;
}

std::string SubnetText(const Ipv4Interface& i)
{
    return AddressText(i.address & i.mask) + "/" + std::to_string(PrefixLength(i.mask));
}

// Copies mac.size() bytes from offset; any byte past the datagram's end reads as 0, so a short
// reply yields a partly zero MAC rather than an out-of-range read.
MacAddress MacAt(ByteView datagram, std::size_t offset)
{
    MacAddress mac{};
    for (std::size_t k = 0; k < mac.size(); ++k) {
        mac[k] = offset + k < datagram.size() ? datagram[offset + k] : 0;
    }
    return mac;
}

// Waits on every socket at once and hands each whole datagram to a callback. It holds the vector
// by reference, so the vector must outlive it and keep its sockets unchanged during run.
class Listener
{
public:
    explicit Listener(std::vector<Socket>& sockets) : m_sockets(sockets) {}

    // Receives until the deadline or until done() holds; each datagram goes to take().
    template <typename Take, typename Done>
    void run(Clock::time_point deadline, Take take, Done done)
    {
        // A fresh handle list in the order of m_sockets, so index i of readable, handles and
        // m_sockets names the same socket.
        std::vector<SocketHandle> handles;
        for (const Socket& s : m_sockets) {
            handles.push_back(s.handle);
        }
        std::vector<bool> readable;
        std::vector<std::uint8_t> buffer(kMaxDatagram + 1);
        while (!done()) {
            // Rounds the time left up to whole milliseconds, so 0.3 ms still waits 1 ms; rounding
            // down would give 0 and end the phase while time remained.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // The phase ends once the deadline has passed or the waiter returns false.
            if (left <= 0 || !m_waiter.wait(handles, readable, static_cast<int>(left))) {
                return;
            }
            for (std::size_t i = 0; i < handles.size(); ++i) {
                platform::Received r;
                // Drains every datagram waiting on a readable socket before moving on to the next
                // socket.
                while (readable[i] && platform::ReceiveWaiting(handles[i], buffer, r)) {
                    // A truncated datagram is dropped without a call to take().
                    if (!r.truncated) {
                        take(m_sockets[i], ByteView(buffer.data(), r.length), r.from);
                    }
                }
            }
        }
    }

private:
    std::vector<Socket>& m_sockets;
    platform::SocketWaiter m_waiter;
};

} // namespace

// Reads the value most significant byte first: 0xC0A80105 gives 192.168.1.5.
std::string AddressText(Ipv4Address a)
{
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
           "." + std::to_string(a & 0xFF);
}

// The steps run in a fixed order. It probes the port, binds the sockets, broadcasts the search and
// collects discovery replies for options.search. It then asks every MAC for its network settings
// and base record for up to options.attempts rounds, copies the answers into the units and
// assesses the result.
Report RunSurvey(const SurveyOptions& options)
{
    Report report;
    report.port = options.port;
    // options.interfaces, when set, replaces the PC's own interface list.
    const std::vector<Ipv4Interface> interfaces = options.interfaces ? options.interfaces() : LocalIpv4Interfaces();

    // Whether anything else holds the port: a socket that does not offer to share it cannot bind
    // beside one that does, nor beside one that does not.
    SocketHandle probe = platform::OpenUdpSocket();
    // The probe binds without ReuseAddress. It is skipped when the caller holds the port itself,
    // since that socket alone would make the bind fail.
    if (!options.callerHoldsPort && !platform::BindSocket(probe, 0, options.port)) {
        report.portFree = false;
        report.portError = platform::LastSocketError();
    }
    // Closed before the wildcard bind below, so the probe does not hold the port against it.
    platform::CloseSocket(probe);

    std::vector<Socket> sockets;
    // The wildcard socket binds address 0 with ReuseAddress, so it can share the port, and gets a
    // 1 << 20 (1,048,576 byte) receive buffer.
    SocketHandle main = platform::OpenUdpSocket();
    platform::SetSocketFlag(main, platform::SocketFlag::ReuseAddress);
    platform::RaiseReceiveBuffer(main, 1 << 20);
    // On failure there is no wildcard socket and the survey runs on the interface sockets alone;
    // portError then holds this bind's error.
    if (!platform::BindSocket(main, 0, options.port)) {
        report.portBound = false;
        report.portError = platform::LastSocketError();
        platform::CloseSocket(main);
    } else {
        sockets.push_back({main, std::nullopt});
    }
    const Bytes discover = BuildDiscoverRequest();
    // One InterfaceFigures entry is added per interface before its bind is tried, so
    // report.interfaces[i] always matches interfaces[i]. A failed bind records its error and
    // leaves that interface without a socket.
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        InterfaceFigures& f = report.interfaces.emplace_back();
        f.iface = interfaces[i];
        SocketHandle s = platform::OpenUdpSocket();
        platform::SetSocketFlag(s, platform::SocketFlag::Broadcast);
        platform::SetSocketFlag(s, platform::SocketFlag::ReuseAddress);
        platform::RaiseReceiveBuffer(s, 1 << 20);
        if (!platform::BindSocket(s, interfaces[i].address, options.port)) {
            f.error = "cannot listen on " + AddressText(interfaces[i].address) + ": " + platform::LastSocketError();
            platform::CloseSocket(s);
            continue;
        }
        sockets.push_back({s, i});
    }
    // The search goes out only from the interface sockets, to options.broadcast on the unit port;
    // the wildcard socket only listens.
    for (const Socket& s : sockets) {
        if (s.interface) {
            InterfaceFigures& f = report.interfaces[*s.interface];
            f.searchSent = platform::SendDatagram(s.handle, discover, options.broadcast, options.port);
            if (!f.searchSent) {
                f.error = platform::LastSocketError();
            }
        }
    }

    // An interface socket names its own interface. For the wildcard socket, the first interface
    // whose subnet holds the source address wins, and an address in none of them gives nothing.
    const auto interfaceOf = [&](const Socket& s, Ipv4Address from) -> std::optional<std::size_t> {
        if (s.interface) {
            return s.interface;
        }
        for (std::size_t i = 0; i < interfaces.size(); ++i) {
            if (InSubnet(from, interfaces[i])) {
                return i;
            }
        }
        return std::nullopt;
    };

    Listener listener(sockets);
    // The search: every discovery reply, one entry per distinct (MAC, address) pair.
    listener.run(
        Clock::now() + options.search,
        [&](const Socket& s, ByteView d, Ipv4Address from) {
            const std::optional<HostReply> reply = ReadHostReply(d);
            // Replies that fail to parse or carry another command are ignored.
            if (!reply || reply->command != static_cast<std::uint8_t>(HostCommand::HC_DISCOVER)) {
                return;
            }
            const DeviceRecord device = DecodeDiscoveryReply(d);
            // Keyed on the MAC and the address together. A unit heard on two sockets is kept once,
            // with its first socket deciding the interface. One MAC at two addresses gives two
            // entries, which Assess reports as SameMac.
            const bool known = std::any_of(report.units.begin(), report.units.end(), [&](const UnitSeen& u) {
                return u.device.mac == device.mac && u.device.ip == device.ip;
            });
            if (!known) {
                report.units.push_back({device, from, interfaceOf(s, from), false, std::nullopt, false});
            }
        },
        [] { return false; });
    // Units whose interface is unknown count towards no interface.
    for (const UnitSeen& u : report.units) {
        if (u.interface) {
            ++report.interfaces[*u.interface].units;
        }
    }

    // Every request goes out from each bound interface socket to options.broadcast, never to a
    // unit's own address.
    const auto ask = [&](const Bytes& request) {
        for (const Socket& s : sockets) {
            if (s.interface) {
                platform::SendDatagram(s.handle, request, options.broadcast, options.port);
            }
        }
    };
    // One entry per MAC, so a MAC heard at two addresses is asked only once.
    std::set<MacAddress> macs;
    for (const UnitSeen& u : report.units) {
        macs.insert(u.device.mac);
    }
    // The network settings of every unit heard (the tool's selection), then its base record:
    // the replies carry the MAC in bytes 4-9, so all units are asked at once.
    std::set<MacAddress> netAnswered;
    // A MAC enters only on a base reply that has the trailer and parses as accepted or refused; a
    // MAC still absent is asked again in the next round.
    std::map<MacAddress, std::pair<std::uint16_t, bool>> versions; // version, refused
    // Each round asks again only the MACs still missing an answer. With 3 attempts and every unit
    // answering in round one, round two asks nothing and the loop ends.
    for (int attempt = 0; attempt < options.attempts; ++attempt) {
        bool asked = false;
        for (const MacAddress& mac : macs) {
            if (netAnswered.count(mac) == 0) {
                ask(BuildReadNetRequest(mac));
                asked = true;
            }
            if (versions.count(mac) == 0) {
                ask(BuildParamRequest(mac, BuildParamFrame(kBaseRead, ParamRecords{})));
                asked = true;
            }
        }
        if (!asked) {
            break;
        }
        // The round ends early once every MAC has both answers, otherwise after options.reply.
        listener.run(
            Clock::now() + options.reply,
            [&](const Socket&, ByteView d, Ipv4Address) {
                const std::optional<HostReply> reply = ReadHostReply(d);
                if (!reply) {
                    return;
                }
                // The MAC sits at kHostMacOffset in every reply; replies for a MAC that the search
                // did not find are ignored.
                const MacAddress mac = MacAt(d, kHostMacOffset);
                if (macs.count(mac) == 0) {
                    return;
                }
                // A network-settings reply only marks the MAC as answered; its content is not
                // read.
                if (reply->command == static_cast<std::uint8_t>(HostCommand::HC_READ_NET)) {
                    netAnswered.insert(mac);
                    return;
                }
                if (reply->command != static_cast<std::uint8_t>(HostCommand::HC_PARAM) &&
                    reply->command != static_cast<std::uint8_t>(HostCommand::HC_PARAM_ALT)) {
                    return;
                }
                ParamRecords scratch;
                const ByteView frame = reply->payload();
                const ParseResult result = ParseParamFrame(frame, reply->length, scratch);
                // length is the smaller of the declared length and the bytes received, so the
                // trailer indexes stay inside frame.
                const std::size_t length = std::min<std::size_t>(reply->length, frame.size());
                if (length >= kTrailerSize && frame[length - kTrailerSize] == kTrailerMarker &&
                    (result.outcome == ParseOutcome::Accepted || result.outcome == ParseOutcome::VersionRefused)) {
                    // The version is the first byte after the trailer marker times 100 plus the
                    // next byte: 3 and 12 give 312.
                    const auto version = static_cast<std::uint16_t>(frame[length - kTrailerSize + 1] * 100 +
                                                                    frame[length - kTrailerSize + 2]);
                    versions[mac] = {version, result.outcome == ParseOutcome::VersionRefused};
                }
            },
            [&] { return netAnswered.size() == macs.size() && versions.size() == macs.size(); });
    }
    // Entries that share a MAC receive the same answers, since the sets are keyed by MAC alone.
    for (UnitSeen& u : report.units) {
        u.netSettings = netAnswered.count(u.device.mac) != 0;
        if (const auto v = versions.find(u.device.mac); v != versions.end()) {
            u.version = v->second.first;
            u.versionRefused = v->second.second;
        }
    }
    // Every socket in the list, the wildcard one included, is closed before the report is
    // assessed.
    for (Socket& s : sockets) {
        platform::CloseSocket(s.handle);
    }
    report.findings = Assess(report);
    return report;
}

// Builds the findings from the report alone, in a fixed order: port held, no interface, searches
// not sent, shared addresses, shared MACs, then each unit's subnet and answer problems.
std::vector<Finding> Assess(const Report& report)
{
    std::vector<Finding> findings;
    const std::string port = std::to_string(report.port);
    if (!report.portFree) {
        findings.push_back({FindingKind::PortHeld,
                            "UDP port " + port + " is held by another program on this PC (" + report.portError +
                                "), so replies may go to it instead of this tool.",
                            "Close the other program that uses port " + port +
                                " (another configuration tool or a second copy of this one), then search again."});
    }
    if (report.interfaces.empty()) {
        findings.push_back({FindingKind::NoInterface,
                            "This PC has no IPv4 address on any network interface that is up.",
                            "Connect the network cable to the units' switch and give the PC's network card an "
                            "address."});
    }
    for (const InterfaceFigures& f : report.interfaces) {
        if (!f.searchSent) {
            findings.push_back({FindingKind::SearchNotSent,
                                "The search could not go out on " + f.iface.name + " (" + AddressText(f.iface.address) +
                                    "): " + f.error + ".",
                                "Check that " + f.iface.name +
                                    " is connected and that the firewall lets UDP broadcasts to port " + port +
                                    " out."});
        }
    }
    std::string subnets;
    for (const InterfaceFigures& f : report.interfaces) {
        subnets += (subnets.empty() ? "" : ", ") + SubnetText(f.iface);
    }
    // std::map keeps its keys sorted, so the conflict findings come in address and MAC order, not
    // in the order the units answered.
    std::map<Ipv4Address, std::vector<MacAddress>> byAddress;
    std::map<MacAddress, std::vector<Ipv4Address>> byMac;
    for (const UnitSeen& u : report.units) {
        byAddress[u.device.ip].push_back(u.device.mac);
        byMac[u.device.mac].push_back(u.device.ip);
    }
    // An address conflict needs two or more MACs. The text says "both" for two and "all" for more,
    // and the suggested command names the last MAC listed.
    for (const auto& [address, macs] : byAddress) {
        if (macs.size() < 2) {
            continue;
        }
        std::string names;
        for (const MacAddress& m : macs) {
            names += (names.empty() ? "" : " and ") + FormatMacDashed(m);
        }
        findings.push_back(
            {FindingKind::SameAddress,
             "Units " + names + (macs.size() == 2 ? " both" : " all") + " answer with " + AddressText(address) +
                 " (an address conflict).",
             "Give each its own address: rvconfig-cli set-ip --unit " + FormatMacDashed(macs.back()) + " ADDRESS."});
    }
    // A MAC heard from two or more addresses.
    for (const auto& [mac, addresses] : byMac) {
        if (addresses.size() < 2) {
            continue;
        }
        std::string list;
        for (Ipv4Address a : addresses) {
            list += (list.empty() ? "" : " and ") + AddressText(a);
        }
        findings.push_back({FindingKind::SameMac,
                            "Two units answer with the MAC " + FormatMacDashed(mac) + " (from " + list +
                                "), so neither can be configured alone.",
                            "Unplug one, give the other a new MAC with rvconfig-cli set-mac --unit " +
                                FormatMacDashed(mac) + " NEWMAC, then plug the first back in."});
    }
    for (const UnitSeen& u : report.units) {
        const std::string mac = FormatMacDashed(u.device.mac);
        // Skipped when the PC has no interface, which the NoInterface finding already covers. The
        // suggested mask and subnet come from the first interface.
        const bool inside = std::any_of(report.interfaces.begin(), report.interfaces.end(),
                                        [&](const InterfaceFigures& f) { return InSubnet(u.device.ip, f.iface); });
        if (!inside && !report.interfaces.empty()) {
            const Ipv4Interface& first = report.interfaces.front().iface;
            findings.push_back({FindingKind::OutsideSubnets,
                                "Unit " + mac + " answers with " + AddressText(u.device.ip) +
                                    ", outside every subnet of this PC (" + subnets +
                                    "): it answers the broadcast, but a browser or the server will not reach it.",
                                "Move it into the PC's subnet: rvconfig-cli set-ip --unit " + mac + " ADDRESS --mask " +
                                    AddressText(first.mask) + ", with a free ADDRESS of " + SubnetText(first) + "."});
        }
        // At most one of the next three findings is given per unit, in this order. versionRefused
        // is only set together with its version, so *u.version holds in that branch.
        if (!u.netSettings) {
            findings.push_back({FindingKind::NoNetSettings,
                                "Unit " + mac + " (" + AddressText(u.device.ip) +
                                    ") answers the search but not the network-settings request, so it cannot be "
                                    "selected.",
                                "Restart the unit; if it still does not answer, check that nothing between the PC "
                                "and the unit filters UDP port " +
                                    port + " other than broadcasts."});
        } else if (u.versionRefused) {
            findings.push_back({FindingKind::VersionRefused,
                                "Unit " + mac + " answers with unit version " + std::to_string(*u.version) +
                                    ", which this tool refuses (it takes " + std::to_string(kMinUnitVersion) + " to " +
                                    std::to_string(kMaxUnitVersion) + ").",
                                "Configure it with the tool made for its version, or update its firmware."});
        } else if (!u.version) {
            findings.push_back({FindingKind::NoParamReply,
                                "Unit " + mac + " answers its network settings but not a parameter request.",
                                "Restart the unit and try again; if it stays silent, its parameter firmware needs "
                                "service."});
        }
    }
    return findings;
}

std::string FormatReport(const Report& report)
{
    std::ostringstream out;
    // The port is reported free unless the probe failed; then portBound tells a shared hold apart
    // from one that also stopped the wildcard bind.
    out << "Port " << report.port << ": "
        << (report.portFree    ? "free"
            : report.portBound ? "held by another program as well (shared)"
                               : "held by another program (" + report.portError + ")")
        << "\n\nInterfaces:\n";
    if (report.interfaces.empty()) {
        out << "  (none with an IPv4 address)\n";
    }
    for (const InterfaceFigures& f : report.interfaces) {
        out << "  " << f.iface.name << "  " << AddressText(f.iface.address) << "/" << PrefixLength(f.iface.mask)
            << "  search " << (f.searchSent ? "sent" : "NOT sent") << ", " << f.units << " unit"
            << (f.units == 1 ? "" : "s") << " answered\n";
    }
    out << "\nUnits (" << report.units.size() << "):\n";
    for (const UnitSeen& u : report.units) {
        out << "  " << FormatMacDashed(u.device.mac) << "  " << u.device.ipText() << "  " << u.device.name
            << "  firmware " << u.device.firmwareText() << "  network settings "
            << (u.netSettings ? "answered" : "NOT answered");
        // Only units whose base record was answered show a version.
        if (u.version) {
            out << ", unit version " << *u.version;
        }
        out << "\n";
    }
    out << "\nFindings (" << report.findings.size() << "):\n";
    if (report.findings.empty()) {
        out << "  nothing to report\n";
    }
    for (const Finding& f : report.findings) {
        out << "  - " << f.what << "\n    " << f.todo << "\n";
    }
    return out.str();
}

} // namespace rv::survey
