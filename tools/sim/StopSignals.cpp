// SPDX-License-Identifier: MIT
#include "sim/StopSignals.h"

#ifdef _WIN32

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rv::sim {
namespace {

// The console's handler is a plain function: it reaches the one StopSignals through here.
std::mutex g_mutex;
std::condition_variable g_done;
StopSignals* g_instance = nullptr;
std::function<void(const std::string&)>* g_onStop = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    const char* what = event == CTRL_C_EVENT ? "Ctrl+C" : event == CTRL_BREAK_EVENT ? "Ctrl+Break" : "console closed";
    std::unique_lock lock(g_mutex);
    if (g_onStop == nullptr) {
        return FALSE;
    }
    (*g_onStop)(what);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // Windows ends the process when this returns (and in any case after about five seconds).
        g_done.wait_for(lock, std::chrono::milliseconds(4500), [] { return g_instance == nullptr; });
    }
    return TRUE;
}

} // namespace

StopSignals::StopSignals(std::function<void(const std::string&)> onStop) : m_onStop(std::move(onStop))
{
    std::lock_guard lock(g_mutex);
    g_instance = this;
    g_onStop = &m_onStop;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopSignals::~StopSignals()
{
    {
        std::lock_guard lock(g_mutex);
        g_instance = nullptr;
        g_onStop = nullptr;
    }
    g_done.notify_all();
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

} // namespace rv::sim

#else

#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>

namespace rv::sim {
namespace {

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

std::atomic<bool> g_closing{false};

} // namespace

StopSignals::StopSignals(std::function<void(const std::string&)> onStop) : m_onStop(std::move(onStop))
{
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    g_closing = false;
    m_watcher = std::thread([this, set] {
        int signal = 0;
        if (sigwait(&set, &signal) == 0 && !g_closing) {
            m_onStop(strsignal(signal));
        }
    });
}

StopSignals::~StopSignals()
{
    // The watcher may still wait: a signal to it alone ends its wait (it is blocked everywhere).
    g_closing = true;
    pthread_kill(m_watcher.native_handle(), SIGTERM);
    m_watcher.join();
}

} // namespace rv::sim

#endif
