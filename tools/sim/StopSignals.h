// SPDX-License-Identifier: MIT
#pragma once

// The request to stop the simulator from outside: SIGINT or SIGTERM on Linux; Ctrl+C, Ctrl+Break
// or the closing of its console window on Windows. The handler runs on a thread of its own; it
// should set a flag and wake the main loop.

#include <functional>
#include <string>
#include <thread>

namespace rv::sim {

class StopSignals
{
public:
    // Create before any other thread starts: on Linux the signals are blocked in this thread and
    // so in every thread started after it, and only the watcher takes them.
    explicit StopSignals(std::function<void(const std::string& what)> onStop);
    // Ends the watching. On Windows a closing console waits until then, so that what the main
    // loop does last (the state file) is done before the system ends the process.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    std::function<void(const std::string&)> m_onStop;
    std::thread m_watcher; // Linux only
};

} // namespace rv::sim
