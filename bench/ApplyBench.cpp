// SPDX-License-Identifier: MIT
// Figures of rvconfig-cli on a site: the backup of one unit, then that file applied to the 40
// other units in one run (up to --parallel of them served at once), against the same file applied
// to one unit in a run of its own. With --sweep, the 40-unit apply again for each --parallel value
// given, with the requests the command line had to send again for want of an answer (a lost or
// late reply), so that the largest value served without a lost reply can be read off.
// rvunit-sim plays the 41 units in one network namespace, the command line runs as a child
// process in the PC's namespace (the lab of the end-to-end tests, tests/support/Netns.h). For
// every run: its wall time, and its CPU time (user + system) as wait4() reports it for the child.
//
// Prints figures only; it judges nothing. Needs root for the namespaces.

#include "BenchFigures.h"
#include "support/Netns.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using rv::bench::ms;
using rv::bench::Stats;
using rv::bench::statsOf;
using rv::test::NetnsLab;
using rv::test::NetnsProcess;

struct Settings
{
    int rounds = 3;
    int units = 40;  // units the file is applied to; the simulator plays one more
    int singles = 3; // units applied one at a time per round (each in a run of its own)
    int parallel = 8;
    std::vector<int> sweep; // --parallel values tried with the 40-unit apply after the rounds
    // The command line's timings: its defaults, the restart wait of the product included (the
    // simulator answers again at once, a real unit after about 3 s).
    int searchMs = 2000;
    int replyMs = 1000;
    int pollUs = 1000;
    int restartWaitMs = 3000;
    int restartTimeoutMs = 10000;
};

// The MAC of the simulator's unit n, as the command line takes it.
std::string UnitMac(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "023C7A%06X", static_cast<unsigned>(n));
    return text;
}

struct ChildRun
{
    int exitCode = -1; // -1 when it could not start or ended by a signal
    double wallMs = 0;
    double cpuMs = 0; // user + system, of the child alone
    std::string output;
};

// Runs program with args as a child process inside the namespace ns, standard output and error
// into logFile, and waits for its end with wait4(), which gives the child's own resource usage.
ChildRun RunInNamespace(const std::string& ns, const std::string& program, const std::vector<std::string>& args,
                        const std::string& logFile)
{
    ChildRun run;
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvStrings) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string nsPath = "/run/netns/" + ns;
    const int nsFd = ::open(nsPath.c_str(), O_RDONLY | O_CLOEXEC);
    const int logFd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (nsFd < 0 || logFd < 0) {
        run.output = "cannot open " + nsPath + " or " + logFile;
        if (nsFd >= 0) {
            ::close(nsFd);
        }
        if (logFd >= 0) {
            ::close(logFd);
        }
        return run;
    }
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (::setns(nsFd, CLONE_NEWNET) != 0 || ::dup2(logFd, STDOUT_FILENO) < 0 || ::dup2(logFd, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(nsFd);
    ::close(logFd);
    if (pid < 0) {
        run.output = "fork failed";
        return run;
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.wallMs = ms(Clock::now() - t0);
    const auto msOf = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    run.cpuMs = msOf(usage.ru_utime) + msOf(usage.ru_stime);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(logFile);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

// The "resends" of the command line's JSON summary: requests sent again for want of an answer.
long Resends(const std::string& output)
{
    const std::size_t at = output.find("\"resends\":");
    return at == std::string::npos ? -1 : std::atol(output.c_str() + at + 11);
}

void PrintFigure(const char* what, const std::vector<double>& wall, const std::vector<double>& cpu)
{
    const Stats w = statsOf(wall);
    const Stats c = statsOf(cpu);
    std::printf("%-34s wall %9.1f ms (%.1f to %.1f), CPU %8.1f ms (%.1f to %.1f)\n", what, w.median, w.min, w.max,
                c.median, c.min, c.max);
}

int usage()
{
    std::fprintf(stderr,
                 "usage: rv_apply_bench [--rounds N] [--units N] [--singles N] [--parallel N] [--sweep N,N,...]\n"
                 "         [--search-time MS] [--reply-timeout MS] [--poll-interval US] [--restart-wait MS]\n"
                 "         [--restart-timeout MS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&]() -> int { return i + 1 < argc ? std::atoi(argv[++i]) : -1; };
        if (arg == "--rounds") {
            s.rounds = value();
        } else if (arg == "--units") {
            s.units = value();
        } else if (arg == "--singles") {
            s.singles = value();
        } else if (arg == "--parallel") {
            s.parallel = value();
        } else if (arg == "--sweep" && i + 1 < argc) {
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');) {
                s.sweep.push_back(std::atoi(item.c_str()));
            }
        } else if (arg == "--search-time") {
            s.searchMs = value();
        } else if (arg == "--reply-timeout") {
            s.replyMs = value();
        } else if (arg == "--poll-interval") {
            s.pollUs = value();
        } else if (arg == "--restart-wait") {
            s.restartWaitMs = value();
        } else if (arg == "--restart-timeout") {
            s.restartTimeoutMs = value();
        } else {
            return usage();
        }
    }
    if (s.rounds < 1 || s.units < 1 || s.singles < 0 || s.singles > s.units || s.parallel < 1 || s.searchMs < 1 ||
        s.replyMs < 1 || s.pollUs < 1 || s.restartWaitMs < 0 || s.restartTimeoutMs < 1) {
        return usage();
    }
    if (const auto unavailable = rv::test::NetnsUnavailable()) {
        std::printf("network namespaces unavailable (%s): nothing measured\n", unavailable->c_str());
        return 0;
    }

    NetnsLab lab;
    const std::string pc = lab.ok() ? lab.addNamespace("pc") : std::string();
    const std::string unitNs = lab.ok() ? lab.addNamespace("units") : std::string();
    if (pc.empty() || unitNs.empty() || !lab.connect(pc, "eth0", "10.77.0.1/24") ||
        !lab.connect(unitNs, "eth0", "10.77.0.11/24", true)) {
        std::printf("cannot set up the namespaces: %s\n", lab.error().c_str());
        return 1;
    }
    NetnsProcess sim(unitNs, RV_SIM_PATH, {"--units", std::to_string(s.units + 1), "--reply-to", "sender"});
    if (!sim.waitForOutput("replies to", 30s)) {
        std::printf("rvunit-sim did not start: %s\n", sim.output().c_str());
        return 1;
    }

    const std::vector<std::string> timings{
        "--search-time",     std::to_string(s.searchMs),        "--reply-timeout", std::to_string(s.replyMs),
        "--poll-interval",   std::to_string(s.pollUs),          "--restart-wait",  std::to_string(s.restartWaitMs),
        "--restart-timeout", std::to_string(s.restartTimeoutMs)};
    std::string timingText;
    for (const std::string& t : timings) {
        timingText += " " + t;
    }
    std::printf("== rvconfig-cli: backup of unit 1, apply to units 2 to %d (rvunit-sim --units %d), %d rounds ==\n",
                s.units + 1, s.units + 1, s.rounds);
    std::printf("timings:%s\n", timingText.c_str());
    std::printf("apply in one run: --parallel %d; single-unit applies per round: %d (units 2 to %d, one run each)\n",
                s.parallel, s.singles, s.singles + 1);

    const std::string backupFile = lab.tempPath("unit1.json");
    const std::string logFile = lab.tempPath("cli.log");
    std::string unitList;
    for (int n = 2; n <= s.units + 1; ++n) {
        unitList += (unitList.empty() ? "" : ",") + UnitMac(n);
    }
    const auto cli = [&](std::vector<std::string> args) {
        std::vector<std::string> all = timings;
        all.insert(all.end(), args.begin(), args.end());
        return RunInNamespace(pc, RV_CLI_PATH, all, logFile);
    };
    const auto failed = [](const char* what, const ChildRun& r) {
        std::printf("%s failed (exit %d):\n%s\n", what, r.exitCode, r.output.c_str());
        return 1;
    };
    const auto apply = [&](int parallel, const std::string& units) {
        return cli({"--parallel", std::to_string(parallel), "--json", "apply", backupFile, "--units", units});
    };

    std::vector<double> backupWall, backupCpu, applyWall, applyCpu, singleWall, singleCpu;
    long applyResends = 0;
    for (int round = 0; round < s.rounds; ++round) {
        const ChildRun backup = cli({"backup", "--unit", UnitMac(1), "-o", backupFile});
        if (backup.exitCode != 0) {
            return failed("backup", backup);
        }
        const ChildRun many = apply(s.parallel, unitList);
        if (many.exitCode != 0) {
            return failed("apply", many);
        }
        applyResends += Resends(many.output);
        std::string singles;
        for (int n = 2; n <= s.singles + 1; ++n) {
            const ChildRun one = apply(s.parallel, UnitMac(n));
            if (one.exitCode != 0) {
                return failed("single apply", one);
            }
            singleWall.push_back(one.wallMs);
            singleCpu.push_back(one.cpuMs);
            char text[64];
            std::snprintf(text, sizeof text, " %.1f ms (CPU %.1f)", one.wallMs, one.cpuMs);
            singles += text;
        }
        std::printf("round %d: backup %.1f ms (CPU %.1f), apply to %d: %.1f ms (CPU %.1f, %ld sent again); "
                    "single applies:%s\n",
                    round + 1, backup.wallMs, backup.cpuMs, s.units, many.wallMs, many.cpuMs, Resends(many.output),
                    singles.c_str());
        std::fflush(stdout);
        backupWall.push_back(backup.wallMs);
        backupCpu.push_back(backup.cpuMs);
        applyWall.push_back(many.wallMs);
        applyCpu.push_back(many.cpuMs);
    }

    std::printf("-- medians over the rounds (min to max) --\n");
    PrintFigure("backup, 1 unit", backupWall, backupCpu);
    const std::string applyName = "apply, " + std::to_string(s.units) + " units in one run";
    PrintFigure(applyName.c_str(), applyWall, applyCpu);
    if (!singleWall.empty()) {
        PrintFigure("apply, 1 unit", singleWall, singleCpu);
        std::printf("%d units / 1 unit: wall %.2f; CPU per unit %.1f ms in the %d-unit run, %.1f ms alone\n", s.units,
                    statsOf(applyWall).median / statsOf(singleWall).median, statsOf(applyCpu).median / s.units, s.units,
                    statsOf(singleCpu).median);
    }
    std::printf("requests sent again in the %d-unit runs: %ld\n", s.units, applyResends);

    if (!s.sweep.empty()) {
        std::printf("-- --parallel sweep: apply to %d units, one run each --\n", s.units);
        int largestClean = 0;
        for (int parallel : s.sweep) {
            const ChildRun run = apply(parallel, unitList);
            if (run.exitCode != 0) {
                std::printf("--parallel %3d: exit %d\n", parallel, run.exitCode);
                continue;
            }
            const long resends = Resends(run.output);
            std::printf("--parallel %3d: wall %9.1f ms, CPU %7.1f ms (%.1f ms a unit), %ld sent again\n", parallel,
                        run.wallMs, run.cpuMs, run.cpuMs / s.units, resends);
            std::fflush(stdout);
            if (resends == 0) {
                largestClean = std::max(largestClean, parallel);
            }
        }
        std::printf("largest --parallel without a request sent again: %d\n", largestClean);
    }
    sim.stop();
    return 0;
}
