// SPDX-License-Identifier: MIT
// rvunit-sim: any number of simulated monitoring hosts answering on one UDP port, as peers for
// the configuration tool's tests, benchmarks and demos.
//
// One socket bound to the wildcard address (or --bind) receives every request; the simulator
// works out which units it concerns and the replies go back to the sender or as broadcasts.
// The loop blocks on the socket, a wake for the stop request (SIGINT, SIGTERM; Ctrl+C on Windows)
// and the deadline of the next delayed reply, so an idle simulator uses no CPU and a delay never
// holds up other units.

#include "net/platform/Sockets.h"
#include "net/platform/SystemText.h"
#include "protocol/TextConv.h"
#include "sim/StateFile.h"
#include "sim/StopSignals.h"
#include "sim/UnitSimulator.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using rv::platform::kNoSocket;
using rv::platform::SocketHandle;
using rv::sim::SimUnit;

struct Address
{
    rv::Ipv4Address ip = 0;
    std::uint16_t port = 0;
};

struct Settings
{
    int port = rv::kUnitPort;
    std::string bindAddress = "0.0.0.0";
    unsigned units = 1;
    std::string namePrefix;
    int unitVersion = 1000;
    int replyCommand = 10;
    std::string replyTo = "sender";
    std::string broadcastAddress = "255.255.255.255";
    double drop = 0.0;
    double duplicate = 0.0;
    double damage = 0.0;
    std::vector<int> neverAnswer;
    int delayMs = 0;
    bool corruptCheck = false;
    std::string versionChange; // "N:V"
    std::optional<std::uint32_t> vanishAfter;
    bool impostor = false;
    std::vector<std::string> searchOnly;
    std::string stateFile;
    std::string loadFile;
    std::uint64_t seed = 1;
    bool verbose = false;
};

// Writes the state file on a thread of its own, so that serialising a thousand units never holds
// up a reply. Only the newest snapshot is written; older ones that were not written yet are
// superseded.
class StateSaver
{
public:
    explicit StateSaver(std::string path) : m_path(std::move(path)), m_thread([this] { run(); }) {}

    ~StateSaver() { finish(); }

    StateSaver(const StateSaver&) = delete;
    StateSaver& operator=(const StateSaver&) = delete;

    void submit(std::vector<SimUnit> snapshot)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pending = std::move(snapshot);
        }
        m_wake.notify_one();
    }

    // Writes what is still pending, stops the thread and tells whether the last write succeeded.
    bool finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        return m_lastOk;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || m_pending; });
            if (!m_pending) {
                return; // stopping with nothing left to write
            }
            std::vector<SimUnit> units = std::move(*m_pending);
            m_pending.reset();
            lock.unlock();
            std::string error;
            const bool ok = rv::sim::SaveStateFile(m_path, units, error);
            if (!ok) {
                std::cerr << "rvunit-sim: " << error << '\n';
            }
            lock.lock();
            m_lastOk = ok;
        }
    }

    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<std::vector<SimUnit>> m_pending;
    bool m_stopping = false;
    bool m_lastOk = true;
    std::thread m_thread; // last: starts once the members above exist
};

struct DelayedReply
{
    Clock::time_point due;
    std::uint64_t sequence; // keeps replies with the same deadline in the order they were made
    Address to;
    rv::Bytes datagram;

    bool operator>(const DelayedReply& other) const
    {
        return due != other.due ? due > other.due : sequence > other.sequence;
    }
};

std::string AddressText(const Address& a)
{
    return rv::FormatDottedQuad(a.ip) + ":" + std::to_string(a.port);
}

std::optional<Address> MakeAddress(const std::string& text, int port)
{
    const std::optional<rv::Ipv4Address> ip = rv::ParseIpv4(text);
    if (!ip) {
        return std::nullopt;
    }
    return Address{*ip, static_cast<std::uint16_t>(port)};
}

SocketHandle OpenSocket(const Address& bindTo)
{
    SocketHandle socket = rv::platform::OpenUdpSocket();
    if (socket == kNoSocket) {
        std::cerr << "rvunit-sim: socket: " << rv::platform::LastSocketError() << '\n';
        return kNoSocket;
    }
    rv::platform::SetSocketFlag(socket, rv::platform::SocketFlag::ReuseAddress);
    rv::platform::SetSocketFlag(socket, rv::platform::SocketFlag::Broadcast);
    // A search of a thousand units, or a tool that sends from several interfaces at once, comes
    // in bursts; large buffers keep them whole.
    constexpr int kBufferBytes = 8 * 1024 * 1024;
    rv::platform::RaiseReceiveBuffer(socket, kBufferBytes);
    rv::platform::RaiseSendBuffer(socket, kBufferBytes);
    if (!rv::platform::BindSocket(socket, bindTo.ip, bindTo.port)) {
        std::cerr << "rvunit-sim: cannot bind " << AddressText(bindTo) << ": " << rv::platform::LastSocketError()
                  << '\n';
        rv::platform::CloseSocket(socket);
        return kNoSocket;
    }
    return socket;
}

class Sender
{
public:
    Sender(SocketHandle socket, bool verbose) : m_socket(socket), m_verbose(verbose) {}

    void send(const Address& to, const rv::Bytes& datagram)
    {
        if (rv::platform::SendDatagram(m_socket, datagram, to.ip, to.port)) {
            return;
        }
        // Report each kind of failure once (every time with --verbose): a namespace without a
        // default route refuses every broadcast, which would otherwise flood the terminal.
        const std::string error = rv::platform::LastSocketError();
        if (m_verbose || m_reported.insert(error).second) {
            std::cerr << "rvunit-sim: send to " << AddressText(to) << ": " << error;
            if (rv::platform::LastSendFoundNoRoute() && to.ip == rv::Ipv4Address{0xFFFFFFFF}) {
                std::cerr << " (no default route here: give the subnet's broadcast address with "
                             "--broadcast-address, or add a default route)";
            }
            std::cerr << '\n';
        }
    }

private:
    SocketHandle m_socket;
    bool m_verbose;
    std::set<std::string> m_reported;
};

struct VersionChange
{
    std::uint32_t after;
    std::uint16_t version;
};

// "N:V": after N parameter requests, version V.
std::optional<VersionChange> ParseVersionChange(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    const char* begin = text.data();
    const char* middle = begin + colon;
    const char* end = begin + text.size();
    std::uint32_t after = 0;
    unsigned version = 0;
    const auto [afterEnd, afterError] = std::from_chars(begin, middle, after);
    const auto [versionEnd, versionError] = std::from_chars(middle + 1, end, version);
    if (afterError != std::errc{} || afterEnd != middle || versionError != std::errc{} || versionEnd != end ||
        version > 25599) {
        return std::nullopt;
    }
    return VersionChange{after, static_cast<std::uint16_t>(version)};
}

int Run(const Settings& s)
{
    // Units: from a state file, or fresh from the factory.
    std::vector<SimUnit> units;
    if (!s.loadFile.empty()) {
        std::string error;
        auto loaded = rv::sim::LoadStateFile(s.loadFile, error);
        if (!loaded) {
            std::cerr << "rvunit-sim: " << error << '\n';
            return 1;
        }
        units = std::move(*loaded);
    } else {
        units.reserve(s.units);
        for (std::uint32_t n = 1; n <= s.units; ++n) {
            units.push_back(rv::sim::MakeFactoryUnit(n, s.namePrefix));
        }
    }

    rv::sim::SimOptions options;
    options.unitVersion = static_cast<std::uint16_t>(s.unitVersion);
    options.replyCommand = static_cast<std::uint8_t>(s.replyCommand);
    options.dropProbability = s.drop;
    options.duplicateProbability = s.duplicate;
    options.damageProbability = s.damage;
    if (!s.versionChange.empty()) {
        const VersionChange change = ParseVersionChange(s.versionChange).value(); // checked by the option
        options.versionChangeAfter = change.after;
        options.laterVersion = change.version;
    }
    options.vanishAfter = s.vanishAfter;
    options.impostor = s.impostor;
    for (const std::string& text : s.searchOnly) {
        options.searchOnly.push_back(rv::ParseMacDashed(text).value()); // checked by the option
    }
    for (int code : s.neverAnswer) {
        options.neverAnswer.set(static_cast<std::size_t>(code));
    }
    options.corruptCheck = s.corruptCheck;
    options.seed = s.seed;
    rv::sim::UnitSimulator simulator(std::move(units), options);
    simulator.setDescribing(s.verbose);

    const std::optional<Address> bindTo = MakeAddress(s.bindAddress, s.port);
    const std::optional<Address> broadcastTo = MakeAddress(s.broadcastAddress, s.port);
    if (!bindTo || !broadcastTo) {
        std::cerr << "rvunit-sim: not an IPv4 address: " << (bindTo ? s.broadcastAddress : s.bindAddress) << '\n';
        return 1;
    }
    const bool toSender = s.replyTo == "sender";

    // The stop request sets the flag and wakes the wait. Made before the saver thread starts, so
    // that on Linux only the watcher takes SIGINT and SIGTERM.
    rv::platform::SocketWaiter waiter;
    if (!waiter.ok()) {
        std::cerr << "rvunit-sim: cannot make the wake of the main loop: " << rv::platform::LastSocketError() << '\n';
        return 1;
    }
    std::atomic<bool> stopRequested{false};
    std::mutex stopMutex;
    std::string stopReason;
    rv::sim::StopSignals stopSignals([&](const std::string& what) {
        {
            std::lock_guard lock(stopMutex);
            stopReason = what;
        }
        stopRequested = true;
        waiter.wake();
    });

    SocketHandle fd = OpenSocket(*bindTo);
    if (fd == kNoSocket) {
        return 1;
    }

    std::optional<StateSaver> saver;
    if (!s.stateFile.empty()) {
        saver.emplace(s.stateFile);
        saver->submit(simulator.units()); // the state we start from
    }

    const auto& all = simulator.units();
    std::cerr << "rvunit-sim: " << all.size() << (all.size() == 1 ? " unit" : " units") << " on "
              << AddressText(*bindTo) << ", MAC " << rv::FormatMacDashed(all.front().mac)
              << (all.size() > 1 ? " .. " + rv::FormatMacDashed(all.back().mac) : std::string()) << ", unit version "
              << s.unitVersion << ", replies to " << (toSender ? std::string("the sender") : AddressText(*broadcastTo))
              << '\n';

    Sender sender(fd, s.verbose);
    std::priority_queue<DelayedReply, std::vector<DelayedReply>, std::greater<>> delayed;
    std::uint64_t sequence = 0;
    const auto delay = std::chrono::milliseconds(s.delayMs);
    bool dirty = false;
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::vector<bool> readable;

    for (;;) {
        if (dirty && saver) {
            // Once per burst of requests: the socket is drained when we get here.
            saver->submit(simulator.units());
            dirty = false;
        }

        int timeoutMs = -1;
        if (!delayed.empty()) {
            const auto wait = delayed.top().due - Clock::now();
            // Rounded up, so that we never wake before the deadline and spin.
            timeoutMs = wait <= Clock::duration::zero()
                            ? 0
                            : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
        }
        const SocketHandle watched[] = {fd};
        if (!waiter.wait(watched, readable, timeoutMs)) {
            std::cerr << "rvunit-sim: wait: " << rv::platform::LastSocketError() << '\n';
            break;
        }
        if (stopRequested) {
            std::lock_guard lock(stopMutex);
            std::cerr << "rvunit-sim: " << stopReason << ", stopping\n";
            break;
        }

        if (readable[0]) {
            // Take what has queued up, but come back to the timers now and then.
            rv::platform::Received r;
            for (int taken = 0; taken < 256 && rv::platform::ReceiveWaiting(fd, buffer, r); ++taken) {
                if (r.truncated) {
                    continue; // no request is that long
                }
                const Address from{r.from, r.fromPort};
                rv::sim::HandleResult result = simulator.handleDatagram(rv::ByteView(buffer.data(), r.length));
                if (s.verbose) {
                    std::cerr << AddressText(from) << " " << result.log << '\n';
                }
                dirty |= result.stateChanged;
                const Address& to = toSender ? from : *broadcastTo;
                for (rv::sim::SimReply& reply : result.replies) {
                    if (s.delayMs == 0) {
                        sender.send(to, reply.datagram);
                    } else {
                        delayed.push({Clock::now() + delay, sequence++, to, std::move(reply.datagram)});
                    }
                }
            }
        }

        const auto now = Clock::now();
        while (!delayed.empty() && delayed.top().due <= now) {
            sender.send(delayed.top().to, delayed.top().datagram);
            delayed.pop();
        }
    }

    rv::platform::CloseSocket(fd);
    if (saver) {
        // The state at exit; it supersedes any snapshot not yet written.
        saver->submit(simulator.units());
        if (!saver->finish()) {
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Unit names and file names are Chinese: arguments, file names and output are UTF-8 here,
    // whatever the code page of a Windows PC.
    rv::platform::UseUtf8Console();
    rv::platform::Utf8Arguments args(argc, argv);
    Settings s;
    CLI::App app{"rvunit-sim: simulated RV-7640-MQD-250 monitoring hosts for trying out the configuration tool.\n"
                 "Every unit answers discovery, network-settings and parameter requests on one UDP port\n"
                 "and keeps its own settings: what the tool writes, it reads back.",
                 "rvunit-sim"};

    app.add_option("--port", s.port, "UDP port to listen on; broadcast replies go to this port too")
        ->type_name("PORT")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str();
    app.add_option("--bind", s.bindAddress, "local IPv4 address to listen on")
        ->type_name("ADDRESS")
        ->capture_default_str();
    auto* unitsOption =
        app.add_option("--units", s.units, "number of simulated units; unit n has MAC 02-3C-7A plus n in 3 bytes")
            ->type_name("N")
            ->check(CLI::Range(1u, rv::sim::kMaxUnits))
            ->capture_default_str();
    auto* nameOption = app.add_option("--name", s.namePrefix,
                                      "unit names: PREFIX followed by the unit number "
                                      "(default: 一号机房监控主机, 二号配电室监控主机, ...)")
                           ->type_name("PREFIX");
    app.add_option("--version", s.unitVersion, "unit version in every parameter reply (the tool accepts 703 to 1099)")
        ->type_name("V")
        ->check(CLI::Range(0, 25599))
        ->capture_default_str();
    app.add_option("--reply-command", s.replyCommand, "host command of parameter replies: 10 or 11")
        ->type_name("CMD")
        ->check(CLI::IsMember({10, 11}))
        ->capture_default_str();
    app.add_option("--reply-to", s.replyTo, "where replies go: sender (the request's source) or broadcast")
        ->type_name("WHERE")
        ->check(CLI::IsMember({"sender", "broadcast"}))
        ->capture_default_str();
    app.add_option("--broadcast-address", s.broadcastAddress, "destination of broadcast replies")
        ->type_name("ADDRESS")
        ->capture_default_str();
    app.add_option("--drop", s.drop, "probability, 0 to 1, that a reply is lost (the request still takes effect)")
        ->type_name("P")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    app.add_option("--duplicate", s.duplicate, "probability, 0 to 1, that a reply arrives twice (1: every reply)")
        ->type_name("P")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    app.add_option("--damage", s.damage,
                   "probability, 0 to 1, that a parameter reply is damaged on its way: one bit of its "
                   "ParamFrame flipped, so that its check fails")
        ->type_name("P")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    app.add_option("--never-answer", s.neverAnswer, "parameter sub-commands the units ignore entirely, e.g. 71,5")
        ->type_name("LIST")
        ->delimiter(',')
        ->check(CLI::Range(1, 255));
    app.add_option("--delay", s.delayMs, "milliseconds before each reply is sent, without holding up other replies")
        ->type_name("MS")
        ->check(CLI::Range(0, 600000))
        ->capture_default_str();
    app.add_flag("--corrupt-check", s.corruptCheck, "send parameter replies with a wrong check");
    app.add_option("--version-change", s.versionChange,
                   "after N parameter requests a unit answers with unit version V instead of --version")
        ->type_name("N:V")
        ->check(CLI::Validator(
            [](std::string& text) {
                return ParseVersionChange(text) ? std::string() : "expected N:V, V from 0 to 25599, not " + text;
            },
            ""));
    app.add_option("--vanish-after", s.vanishAfter,
                   "after N parameter requests a unit is gone, as if unplugged: it neither acts on nor "
                   "answers any request from then on")
        ->type_name("N");
    app.add_flag("--impostor", s.impostor,
                 "act on every request whatever MAC it names, and answer with these units' own MAC and "
                 "records (a second host answering for another unit)");
    app.add_option("--search-only", s.searchOnly,
                   "these units answer a search and nothing else: no network-settings or parameter request")
        ->type_name("MAC,...")
        ->delimiter(',')
        ->check(CLI::Validator(
            [](std::string& text) {
                return rv::ParseMacDashed(text) ? std::string() : "expected a MAC as XX-XX-XX-XX-XX-XX, not " + text;
            },
            ""));
    app.add_option("--state", s.stateFile, "save every unit's state as JSON to FILE after each change and at exit")
        ->type_name("FILE");
    auto* loadOption = app.add_option("--load", s.loadFile, "start from the units in a state FILE (written by --state)")
                           ->type_name("FILE")
                           ->check(CLI::Validator(
                               [](std::string& name) {
                                   // CLI::ExistingFile would look the name up in the ANSI code page.
                                   std::error_code failure;
                                   return std::filesystem::is_regular_file(rv::platform::PathFromUtf8(name), failure)
                                              ? std::string()
                                              : "File does not exist: " + name;
                               },
                               "FILE"));
    loadOption->excludes(unitsOption);
    loadOption->excludes(nameOption);
    app.add_option("--seed", s.seed,
                   "seed of the losses, duplicates and damage: with one seed, a unit's nth answer to the same "
                   "request always has the same fate")
        ->type_name("N")
        ->capture_default_str();
    app.add_flag("-v,--verbose", s.verbose, "one line per request on standard error");
    app.footer("Examples:\n"
               "  rvunit-sim --units 1000\n"
               "  rvunit-sim --port 19999 --bind 127.0.0.1 --units 3 --verbose\n"
               "  rvunit-sim --state units.json            (later: --load units.json --state units.json)\n"
               "  rvunit-sim --drop 0.2 --never-answer 71 --delay 50\n"
               "  rvunit-sim --duplicate 1 --damage 0.3 --version-change 40:600 --vanish-after 60\n"
               "Stop with Ctrl+C (SIGINT) or SIGTERM; the state file is written before the program ends.");

    app.allow_windows_style_options(false); // '/' starts a path, not an option, on every system
    CLI11_PARSE(app, args.argc(), args.argv());
    return Run(s);
}
