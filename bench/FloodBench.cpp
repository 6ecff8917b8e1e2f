// SPDX-License-Identifier: MIT
// The main window under a flood: the real CConfigDlg on the real UDP endpoint reads the 32
// channels of rvunit-sim's unit while rv_flooder, a third host on the same segment, throws junk
// at port 1901 (tests/support/Junk.h): random bytes, corrupt and truncated replies, oversized
// datagrams, and valid replies of 64 other units with their own MACs. Every host sits in a
// network namespace of its own, joined by veth pairs to one bridge (tests/support/Netns.h);
// nothing leaves the namespaces, and every namespace is removed at the end.
//
// Each round makes a fresh window, searches, selects the unit, starts the flood, presses
// "读取通道参数" once the flood has begun, and waits until the batch has shown its summary, the
// flood has ended and the datagrams still waiting are dispatched. It prints:
//   - whether the batch completed, its time, and what the 32 channels hold afterwards (the unit's
//     own data, another unit's, or neither);
//   - datagrams sent by the flooder; received in the PC's namespace; dropped by the kernel
//     (receive buffers, fragment reassembly, the machine's input backlog) and by the tool's
//     receive queue; the most that waited in that queue at once;
//   - the longest turn of the GUI event loop (a 1 ms timer on the GUI thread records the longest
//     gap between its firings), CPU of the GUI thread and of the process;
//   - the process's resident memory: before the flood, its peak during the round, and after.
//
// Prints figures only; it judges nothing. Needs root for the namespaces.

#include "BenchFigures.h"
#include "net/UdpEndpoint.h"
#include "pages/ChannelParamPage.h"
#include "protocol/TextConv.h"
#include "qt/DialogFont.h"
#include "qt/MessageBoxSeam.h"
#include "qt/QtMainWindow.h"
#include "res/Resources.h"
#include "sim/SimUnit.h"
#include "support/Junk.h"
#include "support/Netns.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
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

constexpr int kChannelTab = 3;
constexpr const char* kToolAddress = "10.77.0.1";
constexpr const char* kFloodAddress = "10.77.0.99";

struct Settings
{
    std::size_t datagrams = 200000;
    int rounds = 3;
    unsigned rate = 0;
    std::size_t startAfter = 10000; // datagrams sent before the read is pressed
    bool channelReads = true;
    std::size_t queueKiB = rv::SessionOptions{}.receiveQueueBytes / 1024;
    int capSeconds = 120;
};

// Runs the event loop until pred holds or the timeout passes; pred is tested every 5 ms.
bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() >= end) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void idle(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// The flooder's last lines: "done sent=N errors=E bytes=B seconds=S" and "kinds a,b,...".
struct FloodReport
{
    unsigned long long sent = 0, errors = 0, bytes = 0;
    double seconds = 0;
    std::vector<unsigned long long> kinds;
};

FloodReport parseFlood(const std::string& output)
{
    FloodReport f;
    const std::size_t at = output.find("done sent=");
    if (at == std::string::npos) {
        return f;
    }
    std::sscanf(output.c_str() + at, "done sent=%llu errors=%llu bytes=%llu seconds=%lf", &f.sent, &f.errors, &f.bytes,
                &f.seconds);
    const std::size_t k = output.find("kinds ", at);
    if (k != std::string::npos) {
        const char* p = output.c_str() + k + 6;
        char* end = nullptr;
        for (std::size_t i = 0; i < rv::test::kJunkKinds; ++i) {
            f.kinds.push_back(std::strtoull(p, &end, 10));
            p = *end == ',' ? end + 1 : end;
        }
    }
    return f;
}

struct Round
{
    bool selected = false;
    bool batchEnded = false;
    bool complete = false; // "---通道参数读取成功!---"
    std::string summary;
    double batchMs = 0; // from the press to the summary
    bool floodRunningAtEnd = false;
    double roundMs = 0; // from the press to the last datagram dispatched
    bool capped = false;
    int ownChannels = 0, otherUnitChannels = 0, neitherChannels = 0;
    int failureLines = 0; // "通道%d参数读取失败" in the InfoLog
    FloodReport flood;
    long long pcInDatagrams = 0, pcRcvbufErrors = 0, pcInErrors = 0, reasmFails = 0, backlog = 0;
    rv::ReceiveQueueFigures queue; // received and dropped as deltas over the round
    double longestGapMs = 0, longestGapCpuMs = 0;
    int gapsOver50 = 0;
    double guiCpuMs = 0, processCpuMs = 0;
    long rssBeforeKiB = 0, rssPeakKiB = 0, rssAfterKiB = 0;
    int rows = 0;
    std::size_t infoLogBytes = 0;
    int editBlocks = 0;
};

class FloodLab
{
public:
    FloodLab()
    {
        if (!m_lab.ok()) {
            error = m_lab.error();
            return;
        }
        pc = m_lab.addNamespace("fpc");
        const std::string units = m_lab.addNamespace("funit");
        flood = m_lab.addNamespace("fhost");
        if (pc.empty() || units.empty() || flood.empty() ||
            !m_lab.connect(pc, "eth0", std::string(kToolAddress) + "/24") ||
            !m_lab.connect(units, "eth0", "10.77.0.11/24", true) ||
            !m_lab.connect(flood, "eth0", std::string(kFloodAddress) + "/24", true)) {
            error = m_lab.error();
            return;
        }
        sim = std::make_unique<NetnsProcess>(units, RV_SIM_PATH,
                                             std::vector<std::string>{"--units", "1", "--reply-to", "sender"});
        if (!sim->waitForOutput("replies to", 30s)) {
            error = "rvunit-sim did not start: " + sim->output();
        }
    }
    ~FloodLab()
    {
        if (sim) {
            sim->stop();
        }
    }

    std::string error;
    std::string pc;
    std::string flood;
    std::unique_ptr<NetnsProcess> sim;

private:
    NetnsLab m_lab;
};

bool searchAndSelect(rv::QtMainWindow& dlg, const rv::MacAddress& mac)
{
    dlg.findChild<QPushButton*>(QStringLiteral("ctl1002"))->click();
    const QString text = QString::fromStdString(rv::FormatMacPlain(mac));
    QTreeWidget* list = dlg.deviceList();
    QTreeWidgetItem* row = nullptr;
    if (!waitFor(
            [&] {
                row = list->findItems(text, Qt::MatchExactly, 2).value(0);
                return row != nullptr;
            },
            10s)) {
        return false;
    }
    list->setCurrentItem(row);
    dlg.logic().OnDblclkDeviceList();
    return waitFor([&] { return dlg.session().m_bUnitSelected != 0; }, 10s);
}

Round runRound(const Settings& s, FloodLab& lab)
{
    Round r;
    const rv::sim::SimUnit unit = rv::sim::MakeFactoryUnit(1);
    NetnsScope scope(lab.pc);
    if (!scope.ok()) {
        std::printf("cannot enter the PC's namespace: %s\n", scope.error().c_str());
        return r;
    }
    rv::SessionOptions options;
    options.receiveQueueBytes = s.queueKiB * 1024;
    auto dlg = std::make_unique<rv::QtMainWindow>(std::make_unique<rv::UdpEndpoint>(), options);
    dlg->show();
    idle(300ms);
    r.selected = searchAndSelect(*dlg, unit.mac);
    if (!r.selected) {
        std::printf("the unit did not answer the search and selection\n");
        return r;
    }
    rv::Session& session = dlg->session();
    dlg->tab()->setCurrentIndex(kChannelTab);
    QPushButton* read = dlg->page(kChannelTab)->button(rv::CChannelParamPage::IDC_READ_CHANNELS);
    rv::CProgressDlg& box = dlg->progressDlg();
    idle(200ms);

    // Before the flood.
    r.rssBeforeKiB = rv::test::ResidentKiB();
    rv::test::ResetPeakResident();
    const Counters udp0 = rv::bench::snmpCounters(rv::bench::ownSnmp(), "Udp");
    const Counters ip0 = rv::bench::snmpCounters(rv::bench::ownSnmp(), "Ip");
    const long long backlog0 = rv::bench::backlogDrops();
    session.resetReceiveQueuePeak();
    const rv::ReceiveQueueFigures queue0 = session.receiveQueueFigures();
    const double gui0 = threadCpuMs();
    const double process0 = processCpuSeconds() * 1e3;

    std::vector<std::string> args{"--to",           kToolAddress,
                                  "--bind",         kFloodAddress,
                                  "--count",        std::to_string(s.datagrams),
                                  "--rate",         std::to_string(s.rate),
                                  "--selected-mac", rv::FormatMacDashed(unit.mac)};
    if (!s.channelReads) {
        args.emplace_back("--no-channel-reads");
    }
    NetnsProcess flooder(lab.flood, RV_FLOODER_PATH, args);
    const std::string started = "sent " + std::to_string(s.startAfter) + "\n";
    if (!waitFor(
            [&] {
                const std::string out = flooder.output();
                return out.find(started) != std::string::npos || out.find("done ") != std::string::npos;
            },
            60s)) {
        std::printf("the flooder did not start: %s\n", flooder.output().c_str());
        return r;
    }

    // The press opens the modal progress box; the timer runs in its loop.
    Clock::time_point t0;
    Clock::time_point lastTick;
    double lastTickCpu = 0;
    bool floodDone = false;
    bool closing = false;
    QTimer watchdog;
    watchdog.setTimerType(Qt::PreciseTimer);
    watchdog.setInterval(1);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const double cpu = threadCpuMs();
        const double gap = ms(now - lastTick);
        if (gap > r.longestGapMs) {
            r.longestGapMs = gap;
            r.longestGapCpuMs = cpu - lastTickCpu;
        }
        r.gapsOver50 += gap > 50.0 ? 1 : 0;
        lastTick = now;
        lastTickCpu = cpu;
        floodDone = floodDone || flooder.output().find("done ") != std::string::npos;
        if (!r.batchEnded && box.isVisible()) {
            const QString text = box.progressText()->text();
            if (text.endsWith(QStringLiteral("---")) || text.endsWith(QStringLiteral("......"))) {
                r.batchEnded = true;
                r.summary = text.toStdString();
                r.batchMs = ms(now - t0);
                r.floodRunningAtEnd = !floodDone;
            }
        }
        r.capped = now - t0 > std::chrono::seconds(s.capSeconds);
        if (!closing && ((r.batchEnded && floodDone && session.receiveQueueFigures().waiting == 0) || r.capped)) {
            closing = true;
            r.roundMs = ms(now - t0);
            box.reject();
        }
    });
    t0 = lastTick = Clock::now();
    lastTickCpu = threadCpuMs();
    watchdog.start();
    read->click();
    watchdog.stop();

    r.guiCpuMs = threadCpuMs() - gui0;
    r.processCpuMs = processCpuSeconds() * 1e3 - process0;
    r.rssPeakKiB = rv::test::PeakResidentKiB();
    const Counters udp1 = rv::bench::snmpCounters(rv::bench::ownSnmp(), "Udp");
    const Counters ip1 = rv::bench::snmpCounters(rv::bench::ownSnmp(), "Ip");
    r.pcInDatagrams = delta(udp1, udp0, "InDatagrams");
    r.pcRcvbufErrors = delta(udp1, udp0, "RcvbufErrors");
    r.pcInErrors = delta(udp1, udp0, "InErrors");
    r.reasmFails = delta(ip1, ip0, "ReasmFails");
    r.backlog = rv::bench::backlogDrops() - backlog0;
    r.queue = session.receiveQueueFigures();
    r.queue.received -= queue0.received;
    r.queue.dropped -= queue0.dropped;
    flooder.stop();
    r.flood = parseFlood(flooder.output());

    r.complete = r.summary == "---通道参数读取成功!---";
    const rv::ChannelTable& own = unit.params.channels;
    for (std::size_t i = 0; i < rv::kChannelCount; ++i) {
        const rv::ChannelRecord& c = session.records().channels[i];
        if (c == own[i]) {
            ++r.ownChannels;
        } else if (c.alarmDelay >= 9000) {
            ++r.otherUnitChannels; // the flood's units mark their channels so
        } else {
            ++r.neitherChannels;
        }
    }
    const std::string log = session.infoLog().text();
    for (std::size_t at = log.find("参数读取失败"); at != std::string::npos; at = log.find("参数读取失败", at + 1)) {
        ++r.failureLines;
    }
    r.infoLogBytes = log.size();
    r.editBlocks = dlg->infoEdit()->document()->blockCount();
    r.rows = dlg->deviceList()->topLevelItemCount();
    dlg->close();
    dlg.reset();
    idle(200ms);
    r.rssAfterKiB = rv::test::ResidentKiB();
    // The allocator keeps what the window freed; hand it back, so that every round starts from
    // about the same resident size.
    ::malloc_trim(0);
    return r;
}

void printRound(int number, const Round& r)
{
    std::printf("round %d: batch %s (\"%s\") after %.0f ms, flood %s; everything dispatched after %.0f ms%s\n", number,
                r.complete ? "COMPLETED" : (r.batchEnded ? "FAILED" : "DID NOT END"), r.summary.c_str(), r.batchMs,
                r.floodRunningAtEnd ? "still running then" : "already over then", r.roundMs,
                r.capped ? " (CAPPED)" : "");
    std::printf("  channels afterwards: %d the unit's own, %d another unit's, %d neither; %d failure lines in the "
                "InfoLog\n",
                r.ownChannels, r.otherUnitChannels, r.neitherChannels, r.failureLines);
    std::printf("  flooder: sent %llu datagrams (%.1f MB) in %.2f s = %.0f per s, %llu send errors\n", r.flood.sent,
                static_cast<double>(r.flood.bytes) / 1e6, r.flood.seconds,
                r.flood.seconds > 0 ? static_cast<double>(r.flood.sent) / r.flood.seconds : 0.0, r.flood.errors);
    if (!r.flood.kinds.empty()) {
        std::printf("   ");
        for (std::size_t k = 0; k < r.flood.kinds.size(); ++k) {
            std::printf("%s %s %llu", k == 0 ? "" : ",", rv::test::JunkKindName(static_cast<rv::test::JunkKind>(k)),
                        r.flood.kinds[k]);
        }
        std::printf("\n");
    }
    std::printf("  PC's namespace: %lld datagrams delivered to the sockets, %lld dropped for full receive buffers "
                "(%lld input errors in all), %lld fragment reassemblies failed; machine backlog drops %lld\n",
                r.pcInDatagrams, r.pcRcvbufErrors, r.pcInErrors, r.reasmFails, r.backlog);
    std::printf("  tool: %llu datagrams of at most 1024 bytes handed to the session, %llu dropped by its receive "
                "queue; at most %zu waiting at once (%.0f KiB of %.0f KiB)\n",
                static_cast<unsigned long long>(r.queue.received), static_cast<unsigned long long>(r.queue.dropped),
                r.queue.peakWaiting, static_cast<double>(r.queue.peakBytes) / 1024.0,
                static_cast<double>(rv::SessionOptions{}.receiveQueueBytes) / 1024.0);
    std::printf("  GUI: longest event-loop gap %.1f ms (GUI thread running %.1f ms of it), %d gaps over 50 ms; GUI "
                "thread CPU %.0f ms, process CPU %.0f ms\n",
                r.longestGapMs, r.longestGapCpuMs, r.gapsOver50, r.guiCpuMs, r.processCpuMs);
    std::printf("  memory: resident %.1f MB before the flood, peak %.1f MB (%.1f MB more), %.1f MB after the window "
                "closed; device list %d rows, InfoLog %zu bytes, edit 1007 %d lines\n",
                static_cast<double>(r.rssBeforeKiB) / 1024.0, static_cast<double>(r.rssPeakKiB) / 1024.0,
                static_cast<double>(r.rssPeakKiB - r.rssBeforeKiB) / 1024.0,
                static_cast<double>(r.rssAfterKiB) / 1024.0, r.rows, r.infoLogBytes, r.editBlocks);
}

int usage()
{
    std::printf("usage: rv_flood_bench [--datagrams N] [--rounds N] [--rate PER_SECOND] [--start-after N]\n"
                "                      [--no-channel-reads] [--queue-kib N] [--cap SECONDS]\n");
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
        const auto value = [&]() -> unsigned long long {
            return i + 1 < argc ? std::strtoull(argv[++i], nullptr, 10) : 0;
        };
        if (arg == "--datagrams") {
            s.datagrams = value();
        } else if (arg == "--rounds") {
            s.rounds = static_cast<int>(value());
        } else if (arg == "--rate") {
            s.rate = static_cast<unsigned>(value());
        } else if (arg == "--start-after") {
            s.startAfter = value();
        } else if (arg == "--no-channel-reads") {
            s.channelReads = false;
        } else if (arg == "--queue-kib") {
            s.queueKiB = value();
        } else if (arg == "--cap") {
            s.capSeconds = static_cast<int>(value());
        } else {
            return usage();
        }
    }
    // The flooder reports every 10 000 datagrams.
    s.startAfter = std::min(s.datagrams, (s.startAfter + 9999) / 10000 * 10000);
    if (s.datagrams < 10000 || s.rounds < 1 || s.capSeconds < 1 || s.queueKiB < 1) {
        return usage();
    }

    QApplication app(argc, argv);
    QApplication::setFont(rv::res::DialogFont(9));
    rv::MessageBoxSeam::setHandler(
        [](const rv::MessageBoxRequest& box) { std::printf("message box: %s\n", qPrintable(box.text)); });
    if (const auto why = rv::test::NetnsUnavailable()) {
        std::printf("network namespaces unavailable (%s): nothing measured\n", why->c_str());
        return 0;
    }
    std::printf("== channel read of one unit under a flood of %zu datagrams (%s), read pressed after %zu; "
                "receive queue %zu KiB; platform %s ==\n",
                s.datagrams, s.rate == 0 ? "as fast as they go" : (std::to_string(s.rate) + " per s").c_str(),
                s.startAfter, s.queueKiB, qPrintable(QApplication::platformName()));
    FloodLab lab;
    if (!lab.error.empty()) {
        std::printf("cannot set up: %s\n", lab.error.c_str());
        return 1;
    }
    std::vector<double> batch, gap, peak, growth, guiCpu, processCpu, queuePeak;
    int completed = 0;
    for (int round = 1; round <= s.rounds; ++round) {
        const Round r = runRound(s, lab);
        if (!r.selected) {
            return 1;
        }
        printRound(round, r);
        completed += r.complete ? 1 : 0;
        batch.push_back(r.batchMs);
        gap.push_back(r.longestGapMs);
        peak.push_back(static_cast<double>(r.rssPeakKiB) / 1024.0);
        growth.push_back(static_cast<double>(r.rssPeakKiB - r.rssBeforeKiB) / 1024.0);
        guiCpu.push_back(r.guiCpuMs);
        processCpu.push_back(r.processCpuMs);
        queuePeak.push_back(static_cast<double>(r.queue.peakBytes) / 1024.0);
    }
    const auto line = [](const char* what, const std::vector<double>& v, const char* unit) {
        const Stats st = statsOf(v);
        std::printf("%-26s median %.1f %s (min %.1f, max %.1f)\n", what, st.median, unit, st.min, st.max);
    };
    std::printf("batches completed          %d of %d\n", completed, s.rounds);
    line("batch time", batch, "ms");
    line("longest event-loop gap", gap, "ms");
    line("peak resident memory", peak, "MB");
    line("  above the start of the flood", growth, "MB");
    line("receive queue's peak", queuePeak, "KiB");
    line("GUI thread CPU", guiCpu, "ms");
    line("process CPU", processCpu, "ms");
    return 0;
}
