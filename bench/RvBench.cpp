// SPDX-License-Identifier: MIT
// Figures of the session with the real UDP endpoint against rvunit-sim, each in a network
// namespace of its own on one bridged segment (as the end-to-end tests set them up):
//
//   read    a full read of every set of one unit that answers at once (75 records)
//   search  one search answered by many units at once (1000 by default)
//   idle    the CPU time of a session that has nothing to do
//
// Prints figures only; it judges nothing. Needs root for the namespaces; without them the read
// and search figures are skipped with a message and the idle figure is taken on loopback.

#include "BenchFigures.h"
#include "net/EventQueue.h"
#include "net/Session.h"
#include "net/UdpEndpoint.h"
#include "protocol/TextConv.h"
#include "sim/SimUnit.h"
#include "support/Netns.h"
#include "support/RecordingView.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using rv::bench::ms;
using rv::bench::processCpuSeconds;
using rv::bench::Stats;
using rv::bench::statsOf;
using rv::test::NetnsLab;
using rv::test::NetnsProcess;
using rv::test::NetnsScope;

// Bounds the wait for the simulator to start and every runUntil below; a wait that reaches it
// counts as a failure.
constexpr auto kSafetyNet = 30s;
// Used only to print the count and to divide the totals into per-record figures, so it must follow
// the read steps in benchFullRead if they change.
constexpr std::size_t kRecordsPerFullRead = 1 + 1 + rv::kChannelCount + rv::kRelayCount + rv::kModbusSlotCount + 1;

// Defaults; main overwrites them from the command line and rejects any number below 1.
struct Settings
{
    std::string what = "all";
    // benchFullRead runs this many rounds, benchSearch a quarter of them but at least one (20
    // gives 5).
    int rounds = 20;
    int units = 1000;
    int idleSeconds = 30;
};

// One PC namespace and one unit namespace running rvunit-sim with the given options, and the
// session with the real endpoint on this thread, inside the PC's namespace.
class Bench
{
public:
    // Each step stops at the first failure and leaves its reason in m_error, so ok() turns false
    // and session stays null. The simulator is started before this thread enters the PC's
    // namespace; the session comes last so that its endpoint's sockets are made inside that
    // namespace.
    explicit Bench(const std::vector<std::string>& simOptions)
    {
        if (!m_lab.ok()) {
            m_error = m_lab.error();
            return;
        }
        m_pc = m_lab.addNamespace("pc");
        const std::string unitNs = m_lab.addNamespace("units");
        if (m_pc.empty() || unitNs.empty() || !m_lab.connect(m_pc, "eth0", "10.77.0.1/24") ||
            !m_lab.connect(unitNs, "eth0", "10.77.0.11/24", true)) {
            m_error = m_lab.error();
            return;
        }
        // The simulator counts as ready once "replies to" appears in its output.
        m_sim = std::make_unique<NetnsProcess>(unitNs, RV_SIM_PATH, simOptions);
        if (!m_sim->waitForOutput("replies to", kSafetyNet)) {
            m_error = "rvunit-sim did not start: " + m_sim->output();
            return;
        }
        m_scope = std::make_unique<NetnsScope>(m_pc);
        if (!m_scope->ok()) {
            m_error = m_scope->error();
            return;
        }
        session = std::make_unique<rv::Session>(view, std::make_unique<rv::UdpEndpoint>());
        session->start();
    }

    // Members are destroyed in reverse order of declaration, which would leave session to outlive
    // m_scope and m_lab; resetting it first ends the session while the thread is still in the PC's
    // namespace.
    ~Bench()
    {
        session.reset();
        m_scope.reset();
        if (m_sim) {
            m_sim->stop();
        }
    }

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    // Drives the event queue until pred holds; false means kSafetyNet passed first, which every
    // caller treats as a failure.
    bool runUntil(const std::function<bool()>& pred) { return queue.runUntil(pred, kSafetyNet); }

    // Search, select the first unit, wait for its network settings.
    bool selectFirstUnit(const rv::MacAddress& mac)
    {
        session->OnSearch();
        if (!runUntil([&] { return !view.deviceRows.empty(); })) {
            return false;
        }
        session->OnDblclkDeviceList(rv::FormatMacPlain(mac));
        return runUntil([&] { return session->m_bUnitSelected != 0; });
    }

    // Declared before view because view is built with it, and members are initialised in
    // declaration order.
    rv::EventQueue queue;
    rv::test::RecordingView view{queue};
    std::unique_ptr<rv::Session> session;

private:
    NetnsLab m_lab;
    std::string m_pc;
    std::unique_ptr<NetnsProcess> m_sim;
    std::unique_ptr<NetnsScope> m_scope;
    std::string m_error;
};

// The six reads run strictly one after another, each waiting for its own flag or progress text
// before the next starts; the first that fails ends the bench.
bool benchFullRead(const Settings& s)
{
    std::printf("== read: every set of one unit (%zu records), %d rounds ==\n", kRecordsPerFullRead, s.rounds);
    Bench b({"--units", "1", "--reply-to", "sender"});
    if (!b.ok()) {
        std::printf("cannot set up: %s\n", b.error().c_str());
        return false;
    }
    if (!b.selectFirstUnit(rv::sim::FactoryMac(1))) {
        std::printf("the unit did not answer\n");
        return false;
    }
    rv::Session& session = *b.session;

    std::vector<double> wall;
    std::vector<double> cpu;
    for (int round = 0; round < s.rounds; ++round) {
        // Cleared so that this round's waits see this round's reads, not the flags left set by the
        // previous round.
        session.m_bBaseRead = 0;
        session.m_bGprsRead = 0;
        session.m_bLedRead = 0;
        session.m_bChannelRead = 0;
        // The batch reads show completion only as progress text in the view, so the text of
        // earlier rounds must go.
        b.view.reset();
        // Returns a predicate for runUntil; text is captured by value because the outer call's
        // parameter ends before the wait does.
        const auto progressShown = [&](const char* text) { return [&b, text] { return b.view.hasProgress(text); }; };

        const auto t0 = Clock::now();
        const double c0 = processCpuSeconds();
        bool ok = session.readBase() && b.runUntil([&] { return session.m_bBaseRead != 0; });
        ok = ok && session.readGprs() && b.runUntil([&] { return session.m_bGprsRead != 0; });
        ok = ok && session.readLed() && b.runUntil([&] { return session.m_bLedRead != 0; });
        ok = ok && session.armBatch(rv::BatchKind::ChannelRead) && b.runUntil(progressShown("---通道参数读取成功!---"));
        ok = ok && session.armBatch(rv::BatchKind::RelayRead) && b.runUntil(progressShown("---继电器参数读取成功!---"));
        ok = ok && session.armBatch(rv::BatchKind::SlotRead) && b.runUntil(progressShown("---ModBus参数读取成功!---"));
        const double c1 = processCpuSeconds();
        const auto t1 = Clock::now();
        if (!ok) {
            std::printf("round %d: a set was not read completely\n", round + 1);
            return false;
        }
        wall.push_back(ms(t1 - t0));
        // processCpuSeconds is in seconds; the figures are kept in ms.
        cpu.push_back((c1 - c0) * 1000.0);
    }
    const Stats w = statsOf(wall);
    const Stats c = statsOf(cpu);
    const double records = static_cast<double>(kRecordsPerFullRead);
    std::printf("total time           min %.1f ms, median %.1f ms, max %.1f ms\n", w.min, w.median, w.max);
    std::printf("  per record         median %.3f ms (includes the 1 ms pause after each of the 32 channel "
                "records)\n",
                w.median / records);
    std::printf("tool CPU time        min %.2f ms, median %.2f ms, max %.2f ms per full read\n", c.min, c.median,
                c.max);
    std::printf("  per record         median %.4f ms (goal < 0.5 ms)\n", c.median / records);
    return true;
}

bool benchSearch(const Settings& s, const char* replyTo)
{
    // Example: the default 20 rounds give 5 searches; 1 to 3 rounds still give one.
    const int rounds = std::max(1, s.rounds / 4);
    std::printf("== search: %d units answering by %s, %d rounds ==\n", s.units,
                std::string_view(replyTo) == "sender" ? "unicast to the sender" : "broadcast", rounds);
    Bench b({"--units", std::to_string(s.units), "--reply-to", replyTo});
    if (!b.ok()) {
        std::printf("cannot set up: %s\n", b.error().c_str());
        return false;
    }
    const auto expected = static_cast<std::size_t>(s.units);
    std::vector<double> lastRow;
    std::size_t worstLost = 0;
    for (int round = 0; round < rounds; ++round) {
        b.view.reset();
        std::size_t seen = 0;
        Clock::time_point last{};
        const auto t0 = Clock::now();
        b.session->OnSearch();
        // Wait until every row is in, or until no row has come for a second.
        const auto track = [&] {
            if (b.view.deviceRows.size() != seen) {
                seen = b.view.deviceRows.size();
                last = Clock::now();
            }
            return seen >= expected;
        };
        for (;;) {
            // Each wait ends one second after the last new row, or after the press if none came.
            // If rows arrived during the wait, the deadline has moved and the loop waits again;
            // e.g. with the last row at 800 ms the round ends near 1.8 s.
            if (b.queue.runUntil(track, std::max(last, t0) + 1s) || std::max(last, t0) + 1s <= Clock::now()) {
                break;
            }
        }
        std::set<rv::MacAddress> macs;
        for (const rv::DeviceRecord& d : b.view.deviceRows) {
            macs.insert(d.mac);
        }
        // Counts distinct MACs, so duplicate rows cannot hide a missing unit; min keeps the
        // unsigned subtraction from wrapping if more distinct units than expected answer.
        const std::size_t lost = expected - std::min(expected, macs.size());
        worstLost = std::max(worstLost, lost);
        // With no row, last keeps its default value, which would give a meaningless time; 0 is
        // recorded instead.
        lastRow.push_back(seen == 0 ? 0.0 : ms(last - t0));
        std::printf("round %d: rows %zu, distinct units %zu, lost %zu, last row after %.1f ms\n", round + 1, seen,
                    macs.size(), lost, lastRow.back());
    }
    const Stats l = statsOf(lastRow);
    std::printf("time to the last row min %.1f ms, median %.1f ms, max %.1f ms (goal: all within 1 s)\n", l.min,
                l.median, l.max);
    std::printf("rows lost            at most %zu of %d\n", worstLost, s.units);
    return true;
}

// Measured in the namespaces after a search and a selection when they are available, otherwise on
// loopback.
bool benchIdle(const Settings& s)
{
    std::printf("== idle: CPU time of a session with nothing to do, %d s ==\n", s.idleSeconds);
    std::unique_ptr<Bench> lab;
    rv::EventQueue loopbackQueue;
    rv::test::RecordingView loopbackView{loopbackQueue};
    std::unique_ptr<rv::Session> loopbackSession;
    rv::EventQueue* queue = nullptr;

    if (!rv::test::NetnsUnavailable()) {
        lab = std::make_unique<Bench>(std::vector<std::string>{"--units", "1"});
        if (!lab->ok() || !lab->selectFirstUnit(rv::sim::FactoryMac(1))) {
            std::printf("cannot set up: %s\n", lab->error().c_str());
            return false;
        }
        queue = &lab->queue;
        std::printf("(in namespaces, after a search and a selection)\n");
    } else {
        // Loopback only: the port is chosen by the system, requests go to 127.0.0.1.
        loopbackSession = std::make_unique<rv::Session>(
            loopbackView,
            std::make_unique<rv::UdpEndpoint>(0, 0x7F000001, [] { return std::vector<rv::Ipv4Address>{0x7F000001}; }));
        loopbackSession->start();
        loopbackSession->OnSearch();
        // Lets the search be handled before the idle interval starts.
        loopbackQueue.runFor(100ms);
        queue = &loopbackQueue;
        std::printf("(on loopback: %s)\n", rv::test::NetnsUnavailable()->c_str());
    }

    const auto t0 = Clock::now();
    const double c0 = processCpuSeconds();
    // Only this interval is measured, but processCpuSeconds covers every thread of the process.
    queue->runFor(std::chrono::seconds(s.idleSeconds));
    const double c1 = processCpuSeconds();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    // The percentage is CPU seconds over wall seconds times 100; e.g. 3 ms in 30 s gives 0.01 %.
    std::printf("CPU time             %.3f ms in %.1f s = %.4f %% of one core (goal < 0.1 %%)\n", (c1 - c0) * 1000.0,
                wall, (c1 - c0) / wall * 100.0);
    return true;
}

int usage()
{
    std::printf("usage: rv_bench [all|read|search|idle] [--rounds N] [--units N] [--idle-seconds S]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Consumes the next argument by advancing i; a missing value gives 0, and so does a
        // non-number through atoi, and the checks after the loop reject it.
        const auto value = [&]() -> int { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        // A later mode word replaces an earlier one.
        if (arg == "all" || arg == "read" || arg == "search" || arg == "idle") {
            s.what = arg;
        } else if (arg == "--rounds") {
            s.rounds = value();
        } else if (arg == "--units") {
            s.units = value();
        } else if (arg == "--idle-seconds") {
            s.idleSeconds = value();
        } else {
            return usage();
        }
    }
    // Rejects zero and negative values, including missing or non-numeric ones.
    if (s.rounds < 1 || s.units < 1 || s.idleSeconds < 1) {
        return usage();
    }

    // Without namespaces only the idle figure is taken, on loopback.
    const auto unavailable = rv::test::NetnsUnavailable();
    if (unavailable) {
        std::printf("network namespaces unavailable (%s): read and search figures skipped\n", unavailable->c_str());
    }
    bool ok = true;
    // The bench call stands left of &&, so every requested bench runs even after an earlier one
    // failed; ok records whether any failed.
    if (!unavailable && (s.what == "all" || s.what == "read")) {
        ok = benchFullRead(s) && ok;
    }
    if (!unavailable && (s.what == "all" || s.what == "search")) {
        ok = benchSearch(s, "sender") && ok;
        ok = benchSearch(s, "broadcast") && ok;
    }
    if (s.what == "all" || s.what == "idle") {
        ok = benchIdle(s) && ok;
    }
    return ok ? 0 : 1;
}
