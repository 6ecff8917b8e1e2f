// SPDX-License-Identifier: MIT
// Figures of the main window during a search answered by many units: the real CConfigDlg on the
// real UDP endpoint in one network namespace, rvunit-sim in another, on one bridged segment (the
// end-to-end tests' fixture, tests/support/Netns.h). Requests are real broadcasts inside the
// namespaces; nothing leaves them. The window is shown on Qt's offscreen platform unless
// QT_QPA_PLATFORM names another one (xcb under Xvfb, for instance).
//
// For each search "搜索" is pressed and, from the press on:
//   - the time until the device list holds every unit and the time until edit 1007 shows the
//     InfoLog with a "搜索到设备" line for every unit;
//   - the CPU time of the GUI thread, and of the whole process (receive and transfer threads too);
//   - the longest turn of the GUI event loop: a 1 ms timer runs on the GUI thread while the search
//     is measured (and only then) and records the longest gap between two of its firings, which
//     bounds the longest time the window could not respond;
//   - units lost (the units minus the distinct MACs listed) and the UDP counters of both
//     namespaces, so that a loss can be placed: the PC's receive buffers (RcvbufErrors), the
//     simulator's send buffer (SndbufErrors), or the way between (the machine's backlog drops).
// After the search the whole edit is compared with the whole InfoLog once.
//
// Prints figures only; it judges nothing. Needs root for the namespaces.

#include "BenchFigures.h"
#include "net/UdpEndpoint.h"
#include "pages/NetParamPage.h"
#include "qt/ConfigApp.h"
#include "qt/MessageBoxSeam.h"
#include "qt/QtMainWindow.h"
#include "support/Netns.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTextDocument>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using rv::bench::backlogDrops;
using rv::bench::Counters;
using rv::bench::delta;
using rv::bench::ms;
using rv::bench::processCpuSeconds;
using rv::bench::Stats;
using rv::bench::statsOf;
using rv::bench::threadCpuMs;
using rv::test::NetnsLab;
using rv::test::NetnsProcess;
using rv::test::NetnsScope;

constexpr std::string_view kFoundLine = "搜索到设备\r\n";
// A search that adds no row and no log line for this long is over, complete or not.
constexpr auto kQuiet = 3s;

struct Settings
{
    std::vector<int> units{1000, 5000, 10000};
    int rounds = 3;
    int capSeconds = 300;
    std::string replyTo = "sender";
    int idleSeconds = 0;     // after the last search: the CPU the window uses with nothing to do
    bool idleInEdit = false; // with the keyboard focus in an edit, as after typing an address
};

rv::bench::Counters pcCounters()
{
    return rv::bench::snmpCounters(rv::bench::ownSnmp(), "Udp");
}

rv::bench::Counters namespaceCounters(const std::string& ns)
{
    return rv::bench::snmpCounters(rv::bench::namespaceSnmp(ns), "Udp");
}

struct Round
{
    int rows = 0;
    int distinct = 0;
    int logLines = 0;
    bool complete = false;      // every unit listed and logged
    bool editWhole = false;     // the edit shows exactly the InfoLog (CR LF as LF)
    double lastRowMs = 0;       // from the press to the last row inserted
    double lastLogMs = 0;       // from the press to the last change of the edit
    double guiCpuMs = 0;        // the GUI thread, from the press to completion (or to the end)
    double processCpuMs = 0;    // all threads, likewise
    double longestGapMs = 0;    // between two firings of the 1 ms timer
    double longestGapCpuMs = 0; // of which the GUI thread was running (the rest it waited for a core)
    double longestGapEndMs = 0; // from the press to the end of that gap
    int gapsOver50 = 0;
    long long received = 0;     // InDatagrams in the PC's namespace
    long long rcvbufErrors = 0; // the PC's receive buffers were full
    long long sndbufErrors = 0; // the simulator's send buffer was full
    long long unitsSent = 0;    // OutDatagrams in the units' namespace
    long long backlogDrops = 0; // the whole machine
    std::size_t queuePeak = 0;  // the most datagrams waiting for the GUI thread at once
    std::size_t queuePeakBytes = 0;
    unsigned long long queueDropped = 0; // by the session's receive queue
};

// Presses "搜索" and measures until every unit is listed and logged, or nothing has changed for
// kQuiet, or the cap has passed.
Round measureSearch(rv::QtMainWindow& dlg, int units, const std::string& unitNs, std::chrono::seconds cap)
{
    Round r;
    QTreeWidget* list = dlg.deviceList();
    QTextDocument* doc = dlg.infoEdit()->document();
    // "搜索...", one line per unit, and the empty line after the last CR LF.
    const int blocksWhenComplete = units + 2;

    const Counters pc0 = pcCounters();
    const Counters units0 = namespaceCounters(unitNs);
    const long long drops0 = backlogDrops();

    QEventLoop loop;
    Clock::time_point t0;
    Clock::time_point lastChange;
    Clock::time_point lastTick;
    double lastTickCpu = 0;
    Clock::time_point lastRow;
    Clock::time_point lastLog;
    double gui0 = 0;
    double process0 = 0;
    bool done = false;
    const auto finish = [&] {
        if (!done) {
            done = true;
            r.guiCpuMs = threadCpuMs() - gui0;
            r.processCpuMs = processCpuSeconds() * 1e3 - process0;
        }
        loop.quit();
    };
    const auto check = [&] {
        if (list->topLevelItemCount() >= units && doc->blockCount() >= blocksWhenComplete) {
            finish();
        }
    };
    QObject guard; // disconnects the lambdas below when the round ends
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, &guard, [&] {
        lastRow = lastChange = Clock::now();
        check();
    });
    QObject::connect(doc, &QTextDocument::contentsChanged, &guard, [&] {
        lastLog = lastChange = Clock::now();
        check();
    });

    QTimer watchdog;
    watchdog.setTimerType(Qt::PreciseTimer);
    watchdog.setInterval(1);
    QObject::connect(&watchdog, &QTimer::timeout, &guard, [&] {
        const auto now = Clock::now();
        const double cpu = threadCpuMs();
        const double gap = ms(now - lastTick);
        if (gap > r.longestGapMs) {
            r.longestGapMs = gap;
            r.longestGapCpuMs = cpu - lastTickCpu;
            r.longestGapEndMs = ms(now - t0);
        }
        r.gapsOver50 += gap > 50.0 ? 1 : 0;
        lastTick = now;
        lastTickCpu = cpu;
        if (now - lastChange > kQuiet || now - t0 > cap) {
            finish();
        }
    });

    auto* search = dlg.findChild<QPushButton*>(QStringLiteral("ctl1002"));
    dlg.session().resetReceiveQueuePeak();
    const rv::ReceiveQueueFigures queue0 = dlg.session().receiveQueueFigures();
    t0 = lastChange = lastTick = lastRow = lastLog = Clock::now();
    gui0 = lastTickCpu = threadCpuMs();
    process0 = processCpuSeconds() * 1e3;
    watchdog.start();
    // Pressed as with the mouse: a technician's click takes the keyboard focus to the button
    // (click() alone, like a synthetic mouse event, would leave it in the edit that had it).
    if ((search->focusPolicy() & Qt::ClickFocus) != 0) {
        search->setFocus(Qt::MouseFocusReason);
    }
    search->click();
    if (!done) {
        loop.exec();
    }
    watchdog.stop();

    r.lastRowMs = ms(lastRow - t0);
    r.lastLogMs = ms(lastLog - t0);
    r.rows = list->topLevelItemCount();
    QSet<QString> macs;
    for (int i = 0; i < r.rows; ++i) {
        macs.insert(list->topLevelItem(i)->text(2));
    }
    r.distinct = static_cast<int>(macs.size());
    const std::string log = dlg.session().infoLog().text();
    for (std::size_t at = log.find(kFoundLine); at != std::string::npos; at = log.find(kFoundLine, at + 1)) {
        ++r.logLines;
    }
    QString shown = QString::fromStdString(log);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    r.editWhole = dlg.infoEdit()->toPlainText() == shown;
    r.complete = r.distinct == units && r.logLines == units;

    const Counters pc1 = pcCounters();
    const Counters units1 = namespaceCounters(unitNs);
    r.received = delta(pc1, pc0, "InDatagrams");
    r.rcvbufErrors = delta(pc1, pc0, "RcvbufErrors");
    r.sndbufErrors = delta(units1, units0, "SndbufErrors");
    r.unitsSent = delta(units1, units0, "OutDatagrams");
    r.backlogDrops = backlogDrops() - drops0;
    const rv::ReceiveQueueFigures queue1 = dlg.session().receiveQueueFigures();
    r.queuePeak = queue1.peakWaiting;
    r.queuePeakBytes = queue1.peakBytes;
    r.queueDropped = queue1.dropped - queue0.dropped;
    return r;
}

void idle(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Each thread of this process: its name, the time it ran (ns, from the scheduler's own account,
// not the 10 ms ticks of the stat file) and how often it went to sleep of its own accord.
struct ThreadTimes
{
    std::string name;
    long long runNs = 0;
    long long sleeps = 0;
};

std::map<std::string, ThreadTimes> threadTimes()
{
    std::map<std::string, ThreadTimes> threads;
    const auto read = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string dir = entry.path().string();
        ThreadTimes t;
        t.name = read(dir + "/comm");
        if (!t.name.empty() && t.name.back() == '\n') {
            t.name.pop_back();
        }
        std::istringstream(read(dir + "/schedstat")) >> t.runNs;
        const std::string status = read(dir + "/status");
        const std::size_t at = status.find("voluntary_ctxt_switches:");
        if (at != std::string::npos) {
            std::istringstream(status.substr(at + 24)) >> t.sleeps;
        }
        threads[entry.path().filename().string()] = t;
    }
    return threads;
}

double msBetween(const timeval& a, const timeval& b)
{
    return static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 + static_cast<double>(b.tv_usec - a.tv_usec) / 1e3;
}

// The window after a search, with nothing to do: the whole process's CPU over the given time,
// and each thread's share and wake-ups.
void measureIdle(int seconds)
{
    const QWidget* focus = QApplication::focusWidget();
    std::printf("== idle: the window after the last search, %d s; keyboard focus on %s %s, window %s ==\n", seconds,
                focus != nullptr ? focus->metaObject()->className() : "nothing",
                focus != nullptr ? qPrintable(focus->objectName()) : "",
                QApplication::activeWindow() != nullptr ? "active" : "not active");
    const auto before = threadTimes();
    rusage usage0{};
    ::getrusage(RUSAGE_SELF, &usage0);
    const double cpu0 = processCpuSeconds();
    const auto t0 = Clock::now();
    idle(std::chrono::seconds(seconds));
    const double cpu = (processCpuSeconds() - cpu0) * 1e3;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("process CPU %.3f ms in %.1f s = %.5f %% of one core (goal < 0.01 %%)\n", cpu, wall,
                cpu / (wall * 1e3) * 100.0);
    rusage usage1{};
    ::getrusage(RUSAGE_SELF, &usage1);
    std::printf("  page faults %ld (%ld from disk), user %.3f ms, system %.3f ms\n",
                usage1.ru_minflt - usage0.ru_minflt + usage1.ru_majflt - usage0.ru_majflt,
                usage1.ru_majflt - usage0.ru_majflt, msBetween(usage0.ru_utime, usage1.ru_utime),
                msBetween(usage0.ru_stime, usage1.ru_stime));
    for (const auto& [tid, t] : threadTimes()) {
        const auto b = before.find(tid);
        const long long run = t.runNs - (b == before.end() ? 0 : b->second.runNs);
        const long long sleeps = t.sleeps - (b == before.end() ? 0 : b->second.sleeps);
        std::printf("  thread %s (%s): ran %.3f ms, woke %lld times\n", tid.c_str(), t.name.c_str(), run / 1e6, sleeps);
    }
}

bool benchUnits(const Settings& s, int units)
{
    std::printf("== search answered by %d units (replies to %s), %d rounds, platform %s ==\n", units, s.replyTo.c_str(),
                s.rounds, qPrintable(QApplication::platformName()));
    NetnsLab lab;
    if (!lab.ok()) {
        std::printf("cannot set up: %s\n", lab.error().c_str());
        return false;
    }
    const std::string pc = lab.addNamespace("guipc");
    const std::string unitNs = lab.addNamespace("guiunits");
    if (pc.empty() || unitNs.empty() || !lab.connect(pc, "eth0", "10.77.0.1/24") ||
        !lab.connect(unitNs, "eth0", "10.77.0.11/24", true)) {
        std::printf("cannot set up: %s\n", lab.error().c_str());
        return false;
    }
    NetnsProcess sim(unitNs, RV_SIM_PATH, {"--units", std::to_string(units), "--reply-to", s.replyTo});
    if (!sim.waitForOutput("replies to", 30s)) {
        std::printf("rvunit-sim did not start: %s\n", sim.output().c_str());
        return false;
    }

    std::vector<double> lastRow;
    std::vector<double> lastLog;
    std::vector<double> guiCpu;
    std::vector<double> processCpu;
    std::vector<double> longestGap;
    std::vector<double> queuePeak;
    {
        // The window's sockets are made on this thread, so they belong to the PC's namespace.
        NetnsScope scope(pc);
        if (!scope.ok()) {
            std::printf("cannot enter the PC's namespace: %s\n", scope.error().c_str());
            return false;
        }
        rv::QtMainWindow dlg(std::make_unique<rv::UdpEndpoint>());
        dlg.show();
        idle(500ms);
        for (int round = 1; round <= s.rounds; ++round) {
            const Round r = measureSearch(dlg, units, unitNs, std::chrono::seconds(s.capSeconds));
            std::printf("round %d: rows %d, distinct %d, lost %d, log lines %d, %s, edit shows the whole log: %s\n",
                        round, r.rows, r.distinct, units - r.distinct, r.logLines,
                        r.complete ? "complete" : "INCOMPLETE", r.editWhole ? "yes" : "NO");
            std::printf("  last row after %.1f ms, last log line after %.1f ms; GUI thread CPU %.1f ms, process CPU "
                        "%.1f ms; longest event-loop gap %.1f ms, ending %.1f ms after the press (GUI thread running "
                        "%.1f ms of "
                        "it; %d gaps over 50 ms)\n",
                        r.lastRowMs, r.lastLogMs, r.guiCpuMs, r.processCpuMs, r.longestGapMs, r.longestGapEndMs,
                        r.longestGapCpuMs, r.gapsOver50);
            std::printf("  UDP: simulator sent %lld (send-buffer errors %lld), PC received %lld (receive-buffer "
                        "errors %lld), machine backlog drops %lld\n",
                        r.unitsSent, r.sndbufErrors, r.received, r.rcvbufErrors, r.backlogDrops);
            std::printf("  receive queue: at most %zu datagrams (%.0f KiB) waiting for the GUI thread, %llu "
                        "dropped\n",
                        r.queuePeak, static_cast<double>(r.queuePeakBytes) / 1024.0, r.queueDropped);
            lastRow.push_back(r.lastRowMs);
            lastLog.push_back(r.lastLogMs);
            guiCpu.push_back(r.guiCpuMs);
            processCpu.push_back(r.processCpuMs);
            longestGap.push_back(r.longestGapMs);
            queuePeak.push_back(static_cast<double>(r.queuePeak));
            idle(1000ms);
        }
        if (s.idleSeconds > 0) {
            if (s.idleInEdit) {
                // As after typing an address: the focus in an edit, a key pressed there.
                dlg.activateWindow();
                QLineEdit* edit = dlg.page(0)->edit(rv::CNetParamPage::IDC_GATEWAY);
                edit->setFocus();
                QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier);
                QApplication::sendEvent(edit, &press);
                QApplication::sendEvent(edit, &release);
            }
            measureIdle(s.idleSeconds);
        }
        dlg.close();
    }
    sim.stop();
    const auto line = [](const char* what, const std::vector<double>& v) {
        const Stats st = statsOf(v);
        std::printf("%-26s median %.1f ms (min %.1f, max %.1f)\n", what, st.median, st.min, st.max);
    };
    line("last row", lastRow);
    line("last log line", lastLog);
    line("GUI thread CPU", guiCpu);
    line("process CPU", processCpu);
    line("longest event-loop gap", longestGap);
    const Stats q = statsOf(queuePeak);
    std::printf("%-26s median %.0f datagrams (min %.0f, max %.0f)\n", "receive queue's peak", q.median, q.min, q.max);
    return true;
}

std::vector<int> parseList(const char* text)
{
    std::vector<int> values;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        values.push_back(std::atoi(item.c_str()));
    }
    return values;
}

int usage()
{
    std::printf("usage: rv_gui_bench [--units N[,N...]] [--rounds N] [--cap SECONDS] [--reply-to sender|broadcast]\n"
                "                    [--idle SECONDS [--idle-in-edit]]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--units") {
            s.units = parseList(value);
        } else if (arg == "--rounds") {
            s.rounds = std::atoi(value);
        } else if (arg == "--cap") {
            s.capSeconds = std::atoi(value);
        } else if (arg == "--reply-to") {
            s.replyTo = value;
        } else if (arg == "--idle") {
            s.idleSeconds = std::atoi(value);
        } else if (arg == "--idle-in-edit") {
            s.idleInEdit = true;
            continue;
        } else {
            return usage();
        }
        ++i;
    }
    if (s.units.empty() || s.rounds < 1 || s.capSeconds < 1 || s.idleSeconds < 0 ||
        std::any_of(s.units.begin(), s.units.end(), [](int n) { return n < 1; }) ||
        (s.replyTo != "sender" && s.replyTo != "broadcast")) {
        return usage();
    }

    QApplication app(argc, argv);
    rv::CConfigApp::PrepareGui(); // as the tool starts
    // Boxes would block the measurement; none is expected, each one is reported.
    rv::MessageBoxSeam::setHandler(
        [](const rv::MessageBoxRequest& box) { std::printf("message box: %s\n", qPrintable(box.text)); });

    if (const auto why = rv::test::NetnsUnavailable()) {
        std::printf("network namespaces unavailable (%s): nothing measured\n", why->c_str());
        return 0;
    }
    bool ok = true;
    for (int units : s.units) {
        ok = benchUnits(s, units) && ok;
    }
    return ok ? 0 : 1;
}
