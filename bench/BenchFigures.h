// SPDX-License-Identifier: MIT
#pragma once

// What the benchmarks share to turn their measurements into printed figures.

#include "support/Netns.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace rv::bench {

inline double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of the whole process (all its threads), user and system, in seconds.
inline double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU time of the calling thread, in milliseconds.
inline double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// ---- The kernel's counters, to tell where a datagram went ----

// One protocol's counters of /proc/net/snmp ("Udp", "Ip"), by name.
using Counters = std::map<std::string, long long>;

inline Counters snmpCounters(const std::string& snmp, const std::string& protocol)
{
    const std::string prefix = protocol + ": ";
    std::istringstream in(snmp);
    std::string names;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) {
            continue;
        }
        if (names.empty()) {
            names = line;
            continue;
        }
        Counters c;
        std::istringstream n(names.substr(prefix.size()));
        std::istringstream v(line.substr(prefix.size()));
        std::string name;
        long long value = 0;
        while (n >> name && v >> value) {
            c[name] = value;
        }
        return c;
    }
    return {};
}

// The snmp file of the calling thread's namespace (the PC's, inside its scope).
inline std::string ownSnmp()
{
    std::ifstream in("/proc/thread-self/net/snmp");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string namespaceSnmp(const std::string& ns)
{
    std::string out;
    rv::test::RunCommand({"ip", "netns", "exec", ns, "cat", "/proc/net/snmp"}, &out);
    return out;
}

// Packets the machine's input backlog dropped, all CPUs, all namespaces (second column, hex).
inline long long backlogDrops()
{
    std::ifstream in("/proc/net/softnet_stat");
    long long total = 0;
    std::string processed;
    std::string dropped;
    std::string rest;
    while (in >> processed >> dropped && std::getline(in, rest)) {
        total += std::stoll(dropped, nullptr, 16);
    }
    return total;
}

inline long long delta(const Counters& after, const Counters& before, const char* name)
{
    const auto a = after.find(name);
    const auto b = before.find(name);
    return (a == after.end() ? 0 : a->second) - (b == before.end() ? 0 : b->second);
}

struct Stats
{
    double min = 0, median = 0, max = 0;
};

// Of an even number of figures the median is the upper middle one.
inline Stats statsOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? Stats{} : Stats{v.front(), v[v.size() / 2], v.back()};
}

} // namespace rv::bench
