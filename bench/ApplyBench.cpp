// SPDX-License-Identifier: MIT
// Figures of rvconfig-cli on a site: the backup of one unit, then that file applied to the 40
// other units in one run, against the same file applied to each of them in a run of its own.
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
    int units = 40;   // units the file is applied to; the simulator plays one more
    int singles = -1; // units applied one at a time per round; all of them unless given
    // The command line's timings. The simulator answers again at once after a network write, so
    // the restart wait is shortened from its 3000 ms default; the rest are the defaults.
    int searchMs = 2000;
    int replyMs = 1000;
    int pollUs = 1000;
    int restartWaitMs = 200;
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
                 "usage: rv_apply_bench [--rounds N] [--units N] [--singles N] [--search-time MS]\n"
                 "         [--reply-timeout MS] [--poll-interval US] [--restart-wait MS] [--restart-timeout MS]\n");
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
    if (s.singles < 0) {
        s.singles = s.units;
    }
    if (s.rounds < 1 || s.units < 1 || s.singles > s.units || s.searchMs < 1 || s.replyMs < 1 || s.pollUs < 1 ||
        s.restartWaitMs < 0 || s.restartTimeoutMs < 1) {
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
    std::printf("single-unit applies per round: %d (units 2 to %d, one run each)\n", s.singles, s.singles + 1);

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

    std::vector<double> backupWall, backupCpu, applyWall, applyCpu, sumWall, sumCpu, singleWall, singleCpu;
    for (int round = 0; round < s.rounds; ++round) {
        const ChildRun backup = cli({"backup", "--unit", UnitMac(1), "-o", backupFile});
        if (backup.exitCode != 0) {
            return failed("backup", backup);
        }
        const ChildRun apply = cli({"apply", backupFile, "--units", unitList});
        if (apply.exitCode != 0) {
            return failed("apply", apply);
        }
        double roundSumWall = 0;
        double roundSumCpu = 0;
        for (int n = 2; n <= s.singles + 1; ++n) {
            const ChildRun one = cli({"apply", backupFile, "--units", UnitMac(n)});
            if (one.exitCode != 0) {
                return failed("single apply", one);
            }
            roundSumWall += one.wallMs;
            roundSumCpu += one.cpuMs;
            singleWall.push_back(one.wallMs);
            singleCpu.push_back(one.cpuMs);
        }
        std::printf("round %d: backup %.1f ms (CPU %.1f), apply to %d: %.1f ms (CPU %.1f), %d single applies: sum "
                    "%.1f ms (CPU %.1f)\n",
                    round + 1, backup.wallMs, backup.cpuMs, s.units, apply.wallMs, apply.cpuMs, s.singles, roundSumWall,
                    roundSumCpu);
        std::fflush(stdout);
        backupWall.push_back(backup.wallMs);
        backupCpu.push_back(backup.cpuMs);
        applyWall.push_back(apply.wallMs);
        applyCpu.push_back(apply.cpuMs);
        sumWall.push_back(roundSumWall);
        sumCpu.push_back(roundSumCpu);
    }

    std::printf("-- medians over the rounds (min to max) --\n");
    PrintFigure("backup, 1 unit", backupWall, backupCpu);
    const std::string applyName = "apply, " + std::to_string(s.units) + " units in one run";
    PrintFigure(applyName.c_str(), applyWall, applyCpu);
    const std::string sumName = "sum of " + std::to_string(s.singles) + " single-unit applies";
    PrintFigure(sumName.c_str(), sumWall, sumCpu);
    PrintFigure("one single-unit apply", singleWall, singleCpu);
    if (s.singles > 0) {
        // The single-unit sum scaled to all the units, when only some were applied one at a time.
        const double scale = static_cast<double>(s.units) / s.singles;
        const double wall = statsOf(sumWall).median * scale;
        const double cpu = statsOf(sumCpu).median * scale;
        std::printf("apply in one run / %d single applies: wall %.2f, CPU %.2f\n", s.units,
                    statsOf(applyWall).median / wall, statsOf(applyCpu).median / cpu);
        std::printf("restart waits (fixed): %d ms per unit, %d ms of each %d-unit run\n", s.restartWaitMs,
                    s.restartWaitMs * s.units, s.units);
    }
    sim.stop();
    return 0;
}
