// SPDX-License-Identifier: MIT
#pragma once

// What the benchmarks share to turn their measurements into printed figures.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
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
