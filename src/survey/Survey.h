// SPDX-License-Identifier: MIT
#pragma once

// The site survey for "the unit is not found": what this PC's network looks like from port 1901
// and why a unit may not be listed or not be reachable. It searches on every interface itself,
// on the system's sockets (net/platform), so that it can tell which interface a search went out
// on and where each reply came from, then asks every unit that answered for its network settings
// and one parameter record. Nothing is written to any unit.
//
// No Qt: the command line prints the report, the GUI shows the same text in a box.

#include "net/platform/Sockets.h"
#include "protocol/DeviceRecord.h"
#include "protocol/HostFrame.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rv::survey {

struct SurveyOptions
{
    std::uint16_t port = kUnitPort;
    Ipv4Address broadcast = 0xFFFFFFFFu;
    std::chrono::milliseconds search{2000}; // how long the search listens
    std::chrono::milliseconds reply{1000};  // one attempt of a question to the units
    int attempts = 2;
    // The PC's interfaces; empty: LocalIpv4Interfaces().
    std::function<std::vector<Ipv4Interface>()> interfaces;
    // The caller holds the port itself (the GUI's own endpoint): that the port cannot be had
    // alone is then no finding. The caller should close its interface sockets for the survey
    // (Endpoint::closeInterfaceSockets) and bind them again after it: a unicast reply reaches only
    // one of two sockets bound to the same address and port.
    bool callerHoldsPort = false;
};

enum class FindingKind
{
    PortHeld,       // another program holds the port
    NoInterface,    // no IPv4 address on any interface that is up
    SearchNotSent,  // the search could not go out on an interface
    OutsideSubnets, // a unit's address lies outside every subnet of the PC
    SameAddress,    // two units answer with one address
    SameMac,        // one MAC answers from two units
    VersionRefused, // the unit's parameter replies carry a version the tool refuses
    NoNetSettings,  // a unit answers the search but not the network-settings request
    NoParamReply,   // a unit answers its network settings but no parameter request
};

struct Finding
{
    FindingKind kind;
    std::string what; // what was found, one sentence
    std::string todo; // what to do about it, one sentence
};

struct InterfaceFigures
{
    Ipv4Interface iface;
    bool searchSent = false;
    std::string error; // why the search did not go out on it
    int units = 0;     // units whose search reply came on it
};

struct UnitSeen
{
    DeviceRecord device;                  // as its discovery reply says
    Ipv4Address from = 0;                 // the reply's source address
    std::optional<std::size_t> interface; // index into Report::interfaces
    bool netSettings = false;             // answered the network-settings request
    std::optional<std::uint16_t> version; // of its parameter reply, when one came
    bool versionRefused = false;
};

struct Report
{
    std::uint16_t port = kUnitPort;
    bool portFree = true;  // nothing else holds the port
    bool portBound = true; // this survey could listen on it (shared, when another holds it too)
    std::string portError;
    std::vector<InterfaceFigures> interfaces;
    std::vector<UnitSeen> units; // one per distinct (MAC, address), in order of the first reply
    std::vector<Finding> findings;
};

// Runs the survey: a few seconds (search time plus the questions' attempts).
Report RunSurvey(const SurveyOptions& options = {});

// The findings of what was seen; RunSurvey calls it, tests call it on reports of their own.
std::vector<Finding> Assess(const Report& report);

// The report as text for a terminal or a message box: interfaces, units, findings with what to do.
std::string FormatReport(const Report& report);

// "10.77.0.1"
std::string AddressText(Ipv4Address address);

} // namespace rv::survey
