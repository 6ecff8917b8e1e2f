// SPDX-License-Identifier: MIT
// The start-up of the real rvconfig program: from just before it is spawned to the moment its
// main window has been painted for the first time, and its resident memory then. Started with
// --self-check, rvconfig prints that line itself first, then what its start-up found, and quits.
// This program spawns it, times that line, and waits for the end (wait4 gives its CPU time). The window is drawn on
// Qt's offscreen platform unless QT_QPA_PLATFORM names another one (xcb under Xvfb, for instance).
//
// rvconfig opens its main socket on port 1901 of this host's namespace as it starts, and sends
// nothing before a search. Prints figures only; it judges nothing.

#include "BenchFigures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using rv::bench::ms;
using rv::bench::Stats;
using rv::bench::statsOf;

constexpr const char* kShown = "rvconfig: window shown";

struct Run
{
    bool shown = false;
    double shownMs = 0; // from the spawn to the line
    double exitMs = 0;  // from the spawn to the end
    double cpuMs = 0;   // user + system, all its threads
    long residentKiB = -1;
    long peakKiB = -1;
    int status = -1;
    std::string output;
};

Run runOnce()
{
    Run r;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return r;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
    }
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string program = RV_APP_PATH;
    std::string selfCheck = "--self-check";
    char* argv[] = {program.data(), selfCheck.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    pid_t pid = -1;
    const auto t0 = Clock::now();
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        r.output = std::string("cannot start: ") + std::strerror(spawned);
        return r;
    }

    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        r.output.append(buffer, static_cast<std::size_t>(n));
        const std::size_t at = r.output.find(kShown);
        if (!r.shown && at != std::string::npos && r.output.find('\n', at) != std::string::npos) {
            r.shownMs = ms(Clock::now() - t0);
            r.shown = std::sscanf(r.output.c_str() + at, "rvconfig: window shown; resident %ld KiB, peak %ld KiB",
                                  &r.residentKiB, &r.peakKiB) == 2;
        }
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    r.exitMs = ms(Clock::now() - t0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    r.cpuMs = (seconds(usage.ru_utime) + seconds(usage.ru_stime)) * 1e3;
    return r;
}

int usage()
{
    std::printf("usage: rv_startup_bench [--rounds N] [--warmup N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 10;
    int warmup = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const int value = i + 1 < argc ? std::atoi(argv[i + 1]) : -1;
        if (arg == "--rounds") {
            rounds = value;
        } else if (arg == "--warmup") {
            warmup = value;
        } else {
            return usage();
        }
        ++i;
    }
    if (rounds < 1 || warmup < 0) {
        return usage();
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("== rvconfig start-up to its window shown, platform %s, %d rounds after %d not counted ==\n",
                platform != nullptr ? platform : "offscreen", rounds, warmup);
    std::vector<double> shown, exited, cpu, resident, peak;
    for (int round = -warmup + 1; round <= rounds; ++round) {
        const Run r = runOnce();
        if (!r.shown || r.status != 0) {
            // Its output (standard output and error) is shown only when something went wrong.
            std::printf("rvconfig did not report its window (exit %d): %s\n", r.status, r.output.c_str());
            return 1;
        }
        std::printf("%s %d: shown after %.1f ms, resident %.1f MB (peak %.1f MB); ended after %.1f ms, CPU %.1f ms\n",
                    round <= 0 ? "warm-up" : "round", round <= 0 ? round + warmup : round, r.shownMs,
                    static_cast<double>(r.residentKiB) / 1024.0, static_cast<double>(r.peakKiB) / 1024.0, r.exitMs,
                    r.cpuMs);
        if (round > 0) {
            shown.push_back(r.shownMs);
            exited.push_back(r.exitMs);
            cpu.push_back(r.cpuMs);
            resident.push_back(static_cast<double>(r.residentKiB) / 1024.0);
            peak.push_back(static_cast<double>(r.peakKiB) / 1024.0);
        }
    }
    const auto line = [](const char* what, const std::vector<double>& v, const char* unit, const char* goal) {
        const Stats st = statsOf(v);
        std::printf("%-26s median %.1f %s (min %.1f, max %.1f)%s\n", what, st.median, unit, st.min, st.max, goal);
    };
    line("window shown after", shown, "ms", " (goal < 300 ms)");
    line("resident memory then", resident, "MB", " (goal < 60 MB)");
    line("peak resident until then", peak, "MB", "");
    line("CPU until the end", cpu, "ms", "");
    return 0;
}
