// SPDX-License-Identifier: MIT
// Faults on the LAN, end to end: the session on the real endpoint, with the options the main window
// runs with (only the selected unit's replies, four sends of 801 polls per record; polls shortened
// here), against rvunit-sim playing a unit that loses, doubles, delays or damages its replies,
// changes its version or vanishes in the middle of a batch, or a second host that answers every
// request with its own MAC and records.
//
// Whatever the fault: a record the batch counts as done was answered by the unit (its log says so)
// and holds the unit's bytes (a read) or is in the unit's saved state (a write); every other record
// is named by its failure line in the InfoLog or was skipped by the version gate, and holds what
// it held before (or the unit's bytes, when they came too late to count); the summary and the
// texts are exact. Skipped where network namespaces cannot be made.

#include "LabFixture.h"

#include "protocol/ParamFrame.h"
#include "support/FakeEndpoint.h"

#include <bitset>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace rv::test {
namespace {

using namespace std::chrono_literals;
using sim::SimUnit;

// One channel attempt lasts 801 × 25 µs ≈ 20 ms, a relay attempt ten times that.
constexpr std::chrono::microseconds kPoll{25};

SessionOptions WindowOptions()
{
    SessionOptions options; // four sends of 801 polls per record, as the main window has them
    options.pollInterval = kPoll;
    options.onlySelectedUnitReplies = true; // the main window turns it on
    return options;
}

// ---- What the unit heard and answered ----

struct Heard
{
    int requests = 0;
    int goodReplies = 0; // sent, with an intact check and the unit's own version
    int dropped = 0;
    int damaged = 0;
    int ignored = 0; // the unit was gone
};

// rvunit-sim --verbose logs one line per request: "... param sub 7 (read channel 3) for MAC:
// 2 replies, 1 damaged", or ": unit gone, ignored". By sub-command.
std::map<int, Heard> HeardByCode(const std::string& log)
{
    static const std::regex line(
        R"(param sub (\d+) \([^)]*\) for [0-9A-F-]+: (?:unit gone, ignored|(\d+) repl(?:y|ies)(?:, (\d+) dropped)?(?:, (\d+) damaged)?(, version \d+)?))");
    std::map<int, Heard> heard;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_search(text, m, line)) {
            continue;
        }
        Heard& h = heard[std::stoi(m[1])];
        ++h.requests;
        if (!m[2].matched) {
            ++h.ignored;
            continue;
        }
        const int replies = std::stoi(m[2]);
        h.dropped += m[3].matched ? std::stoi(m[3]) : 0;
        const int damaged = m[4].matched ? std::stoi(m[4]) : 0;
        h.damaged += damaged;
        h.goodReplies += m[5].matched ? 0 : replies - damaged;
    }
    return heard;
}

// ---- What the tool sent and heard, in order ----

// The real endpoint, noting every parameter request it sends and every parameter reply it hears.
class TapEndpoint final : public Endpoint
{
public:
    struct Event
    {
        bool sent;
        std::uint8_t code;
        MacAddress mac; // of a reply
    };

    void open(DatagramHandler onDatagram, FailureHandler onFailure) override
    {
        m_inner.open(
            [this, onDatagram = std::move(onDatagram)](Bytes datagram, const Delivery& delivery) {
                noteReply(datagram);
                onDatagram(std::move(datagram), delivery);
            },
            std::move(onFailure));
    }
    void bindInterfaceSockets() override { m_inner.bindInterfaceSockets(); }
    void sendToAll(ByteView datagram) override
    {
        if (const std::optional<std::uint8_t> code = ParamCodeOf(datagram)) {
            std::lock_guard lock(m_mutex);
            m_events.push_back({true, *code, {}});
        }
        m_inner.sendToAll(datagram);
    }
    void closeInterfaceSockets() override { m_inner.closeInterfaceSockets(); }
    void close() override { m_inner.close(); }
    std::string firstLocalAddress() const override { return m_inner.firstLocalAddress(); }

    std::vector<Event> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    void noteReply(const Bytes& d)
    {
        if (d.size() <= kHostPayloadOffset + 1 || d[0] != kReplyMarker || (d[3] != 10 && d[3] != 11)) {
            return;
        }
        MacAddress mac{};
        std::copy(d.begin() + kHostMacOffset, d.begin() + kHostMacOffset + 6, mac.begin());
        std::lock_guard lock(m_mutex);
        m_events.push_back({false, d[kHostPayloadOffset + 1], mac});
    }

    UdpEndpoint m_inner;
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
};

// ---- The batch kinds under test ----

struct Kind
{
    BatchKind kind;
    bool write;
    std::uint8_t firstCode;
    std::size_t records;
    const char* recordFailure; // %d is the record number
    const char* batchSuccess;
    const char* batchFailure;
};

const Kind kChannelRead{
    BatchKind::ChannelRead,  false, kChannelReadBase, 32, "通道%d参数读取失败\r\n", "---通道参数读取成功!---",
    "通道参数读取失败......"};
const Kind kChannelWrite{
    BatchKind::ChannelWrite, true, kChannelWriteBase, 32, "通道%d参数写入失败\r\n", "---通道参数写入成功!---",
    "通道参数写入失败......"};
const Kind kRelayRead{
    BatchKind::RelayRead,      false, kRelayReadBase, 8, "读取继电器%d参数失败\r\n", "---继电器参数读取成功!---",
    "继电器参数读取失败......"};
const Kind kRelayWrite{
    BatchKind::RelayWrite,     true, kRelayWriteBase, 8, "写入继电器%d参数失败\r\n", "---继电器参数写入成功!---",
    "继电器参数写入失败......"};

bool SameRecord(const ParamRecords& a, const ParamRecords& b, const Kind& k, std::size_t i)
{
    return k.firstCode == kChannelReadBase || k.firstCode == kChannelWriteBase ? a.channels[i] == b.channels[i]
                                                                               : a.relays[i] == b.relays[i];
}

// Record i of the kind's table, made different from what it is in a way the wire carries.
void Disturb(ParamRecords& r, const Kind& k, std::size_t i, std::uint16_t salt)
{
    if (k.firstCode == kChannelReadBase || k.firstCode == kChannelWriteBase) {
        r.channels[i].alarmDelay = static_cast<std::uint16_t>(r.channels[i].alarmDelay ^ salt);
        r.channels[i].upper1 += static_cast<float>(salt % 97);
    } else {
        r.relays[i].duration = static_cast<std::uint16_t>(r.relays[i].duration ^ salt);
    }
}

// The table of the kind copied from one set of records into another.
void CopyTable(ParamRecords& to, const ParamRecords& from, const Kind& k)
{
    if (k.firstCode == kChannelReadBase || k.firstCode == kChannelWriteBase) {
        to.channels = from.channels;
    } else {
        to.relays = from.relays;
    }
}

std::string Numbered(const char* format, std::size_t number)
{
    std::string text(format);
    text.replace(text.find("%d"), 2, std::to_string(number));
    return text;
}

// ---- The faults ----

enum class Expect
{
    Complete,   // every batch ends with its success summary
    AsLogged,   // exactly the records the unit never answered in time are given up
    AllGivenUp, // every record is given up (its replies all come too late)
    VersionGate // the first reply with the new version stops the batch; nothing more is sent
};

enum class Proof
{
    Dropped,     // the unit's log shows lost replies
    Doubled,     // every record answered came in at least twice
    LateReplies, // a reply of record i came while record i + 1 was awaited
    Damaged,     // the unit's log shows damaged replies
    Ignored,     // the unit's log shows requests it never heard (it was gone)
    RefusedVersion,
    Impostor,           // replies with the second host's MAC came in
    GivenUp,            // some record was given up
    GivenUpButAnswered, // a record was given up, and its reply came after all
};

struct FaultCase
{
    const char* name;
    std::vector<std::string> unitOptions;
    bool impostor; // a second host runs rvunit-sim --impostor
    std::vector<Kind> batches;
    bool baseRead; // also the single-record read of the base page
    Expect expect;
    Proof proof;
};

// Test lists name a case by its name alone.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info)
{
    return info.param.name;
}

// One batch as the tool ended it.
struct Outcome
{
    Kind kind;
    ParamRecords before; // the session's records before (reads: disturbed, so a change shows)
    ParamRecords sent;   // writes: what the batch sent
    ParamRecords after;
    std::uint32_t done = 0;
    std::uint32_t givenUp = 0;
    std::string infoLog;
    std::string summary;
};

class Faults : public LabTest, public ::testing::WithParamInterface<FaultCase>
{
protected:
    Outcome runBatch(const Kind& k, const ParamRecords& unitRecords, std::uint16_t salt)
    {
        Outcome o{k, {}, {}, {}, 0, 0, {}, {}};
        ParamRecords& records = m_session->records();
        // A read starts from records that differ from the unit's, a write sends changed ones.
        CopyTable(records, unitRecords, k);
        for (std::size_t i = 0; i < k.records; ++i) {
            Disturb(records, k, i, salt);
        }
        o.before = records;
        o.sent = records;
        const auto summaries = [&] {
            return std::count_if(m_view.progress.begin(), m_view.progress.end(),
                                 [&](const std::string& p) { return p == k.batchSuccess || p == k.batchFailure; });
        };
        const auto before = summaries();
        EXPECT_TRUE(m_session->armBatch(k.kind));
        EXPECT_TRUE(runUntil([&] { return summaries() > before; })) << m_view.progress.back();
        m_queue.runUntilIdle();
        o.summary = m_view.progress.back();
        o.after = m_session->records();
        o.done = m_session->doneMask(k.kind).load();
        o.givenUp = m_session->givenUpMask(k.kind);
        o.infoLog = m_session->infoLog().text();
        return o;
    }
};

TEST_P(Faults, NoRecordSilentlyChangedAndNoFailureReportedAsSuccess)
{
    const FaultCase& c = GetParam();
    std::vector<std::string> options = c.unitOptions;
    options.push_back("--verbose");
    RunningUnits& unit = startUnits("10.77.0.11/24", {4}, options);
    RunningUnits* impostor = nullptr;
    if (c.impostor) {
        // Another unit whose every record differs from this unit's, so that one taken from it shows.
        SimUnit other = sim::MakeFactoryUnit(9);
        other.params.base.loginInterval = static_cast<std::uint16_t>(other.params.base.loginInterval + 1);
        for (const Kind& k : {kChannelRead, kRelayRead}) {
            for (std::size_t i = 0; i < k.records; ++i) {
                Disturb(other.params, k, i, 0x0F0F);
            }
        }
        impostor = &startUnitsFrom("10.77.0.12/24", {other}, {"--impostor", "--verbose"});
    }
    auto tapOwned = std::make_unique<TapEndpoint>();
    TapEndpoint& tap = *tapOwned;
    startTool(WindowOptions(), std::move(tapOwned));
    const SimUnit factory = unit.units[0];
    searchAndSelect(factory.mac, c.impostor ? 2 : 1);
    if (HasFatalFailure()) {
        return;
    }

    if (c.proof == Proof::Doubled) {
        // The second copy of the network settings, before the InfoLog is looked at.
        ASSERT_TRUE(runUntil([&] { return std::count(m_view.calls.begin(), m_view.calls.end(), "show:net") >= 2; }));
    }
    if (c.baseRead) {
        // Each reply that comes is applied and logged: a doubled reply gives the line twice.
        std::string expected = "读取设备参数...\r\n读取设备参数成功！\r\n";
        if (c.proof == Proof::Doubled) {
            expected += "读取设备参数成功！\r\n";
        }
        ASSERT_TRUE(m_session->readBase());
        EXPECT_TRUE(runUntil([&] { return m_session->infoLog().text() == expected; })) << m_session->infoLog().text();
        EXPECT_EQ(m_session->records().base, factory.params.base);
        EXPECT_EQ(m_session->m_bBaseRead.load(), 1);
    }

    // Reads of a kind come before its writes, so every read finds the factory records.
    std::vector<Outcome> outcomes;
    std::uint16_t salt = 0x5A5A;
    for (const Kind& k : c.batches) {
        outcomes.push_back(runBatch(k, factory.params, salt++));
    }
    if (c.proof == Proof::Doubled) {
        // The second copy of the last reply may still be on its way when the summary is shown.
        EXPECT_TRUE(runUntil([&] {
            const std::vector<TapEndpoint::Event> heardSoFar = tap.events();
            const Outcome& last = outcomes.back();
            const auto code = static_cast<std::uint8_t>(last.kind.firstCode + last.kind.records - 1);
            return std::count_if(heardSoFar.begin(), heardSoFar.end(),
                                 [&](const TapEndpoint::Event& e) { return !e.sent && e.code == code; }) >= 2;
        }));
    }
    const std::vector<MessageBoxCall> boxes = m_view.boxes;
    const std::vector<TapEndpoint::Event> events = tap.events();
    m_session.reset();

    const std::vector<SimUnit> saved = savedState(unit);
    ASSERT_EQ(saved.size(), 1u);
    const std::map<int, Heard> heard = HeardByCode(unit.process->output());
    std::vector<SimUnit> impostorSaved;
    if (impostor != nullptr) {
        impostorSaved = savedState(*impostor);
        ASSERT_EQ(impostorSaved.size(), 1u);
    }

    Heard total;
    bool givenUpButAnswered = false;
    int refusedBatches = 0;
    for (const Outcome& o : outcomes) {
        const Kind& k = o.kind;
        SCOPED_TRACE(k.batchSuccess);
        const std::uint32_t full = k.records == 32 ? 0xFFFFFFFFu : (1u << k.records) - 1;
        const std::uint32_t counted = o.done & ~o.givenUp & full;
        std::uint32_t unanswered = 0; // records the unit never answered with a good reply
        std::uint32_t refusedAt = 0;  // the record whose reply carried the new version
        std::string failureLines;
        for (std::size_t i = 0; i < k.records; ++i) {
            const std::uint32_t bit = 1u << i;
            const auto h = heard.find(k.firstCode + static_cast<int>(i));
            const Heard record = h == heard.end() ? Heard{} : h->second;
            total.requests += record.requests;
            total.dropped += record.dropped;
            total.damaged += record.damaged;
            total.ignored += record.ignored;
            if (record.goodReplies == 0) {
                unanswered |= bit;
            }
            if (record.goodReplies == 0 && record.requests > 0 && refusedAt == 0 && c.expect == Expect::VersionGate &&
                record.ignored == 0 && record.dropped == 0) {
                refusedAt = bit;
            }
            if ((o.givenUp & bit) != 0) {
                failureLines += Numbered(k.recordFailure, i + 1);
                givenUpButAnswered |= (o.done & bit) != 0;
            }
            // Nothing counts as done that the unit did not answer.
            EXPECT_FALSE((counted & bit) != 0 && record.goodReplies == 0) << "record " << i + 1;
            // Every record sent at most four times.
            EXPECT_LE(record.requests, 4) << "record " << i + 1;

            if (!k.write) {
                const bool isUnits = SameRecord(o.after, factory.params, k, i);
                if ((counted & bit) != 0) {
                    EXPECT_TRUE(isUnits) << "record " << i + 1 << " counted as read but not the unit's";
                } else {
                    EXPECT_TRUE(isUnits || SameRecord(o.after, o.before, k, i))
                        << "record " << i + 1 << " changed to neither the unit's nor what it was";
                }
            } else {
                const bool written = SameRecord(saved[0].params, o.sent, k, i);
                if ((counted & bit) != 0) {
                    EXPECT_TRUE(written) << "record " << i + 1 << " acknowledged but not in the unit";
                } else if (record.requests == record.ignored) {
                    EXPECT_TRUE(SameRecord(saved[0].params, factory.params, k, i))
                        << "record " << i + 1 << " changed in a unit that never heard it";
                } else {
                    EXPECT_TRUE(written || SameRecord(saved[0].params, factory.params, k, i)) << "record " << i + 1;
                }
            }
        }
        // The InfoLog names exactly the records given up, and the summary agrees with it.
        EXPECT_EQ(o.infoLog, failureLines);
        EXPECT_EQ(o.summary, counted == full ? k.batchSuccess : k.batchFailure);

        switch (c.expect) {
        case Expect::Complete:
            EXPECT_EQ(counted, full) << "given up: " << std::bitset<32>(o.givenUp) << ", unanswered "
                                     << std::bitset<32>(unanswered);
            break;
        case Expect::AsLogged:
            EXPECT_EQ(o.givenUp, unanswered);
            EXPECT_EQ(counted, full & ~unanswered);
            break;
        case Expect::AllGivenUp:
            EXPECT_EQ(o.givenUp, full);
            break;
        case Expect::VersionGate: {
            EXPECT_EQ(o.givenUp, 0u);
            ASSERT_NE(refusedAt, 0u) << "no reply with the new version in this batch";
            ++refusedBatches;
            // The records before the refused one are done; nothing was sent after it.
            EXPECT_EQ(counted, refusedAt - 1);
            for (std::size_t i = 0; i < k.records; ++i) {
                if ((1u << i) > refusedAt) {
                    EXPECT_EQ(heard.count(k.firstCode + static_cast<int>(i)), 0u) << "record " << i + 1 << " sent";
                }
            }
            break;
        }
        }
    }

    // The version gate's box once per refused reply; no other box.
    const MessageBoxCall versionBox{"此版本设备不能使用该软件,请使用其他版本软件", "警告", MessageIcon::Question,
                                    MessageOwner::MainWindow};
    EXPECT_EQ(boxes, std::vector<MessageBoxCall>(static_cast<std::size_t>(refusedBatches), versionBox));

    // What the batches did not touch is as it left the factory.
    SimUnit untouched = saved[0];
    for (const Outcome& o : outcomes) {
        if (o.kind.write) {
            CopyTable(untouched.params, factory.params, o.kind);
        }
    }
    EXPECT_TRUE(untouched == factory) << "the unit changed beyond the tables written";

    // The fault really happened.
    const auto count = [&](auto pred) { return std::count_if(events.begin(), events.end(), pred); };
    switch (c.proof) {
    case Proof::Dropped:
        EXPECT_GT(total.dropped, 0);
        break;
    case Proof::Damaged:
        EXPECT_GT(total.damaged, 0);
        break;
    case Proof::Ignored:
        EXPECT_GT(total.ignored, 0);
        break;
    case Proof::RefusedVersion:
        EXPECT_GT(refusedBatches, 0);
        break;
    case Proof::GivenUp:
        EXPECT_TRUE(std::any_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.givenUp != 0; }));
        break;
    case Proof::GivenUpButAnswered:
        EXPECT_TRUE(givenUpButAnswered) << "no reply came for a record after it was given up";
        break;
    case Proof::Doubled:
        for (const Outcome& o : outcomes) {
            for (std::size_t i = 0; i < o.kind.records; ++i) {
                const auto code = static_cast<std::uint8_t>(o.kind.firstCode + i);
                EXPECT_GE(count([&](const TapEndpoint::Event& e) { return !e.sent && e.code == code; }), 2)
                    << "record " << i + 1;
            }
        }
        break;
    case Proof::Impostor:
        EXPECT_GT(count([&](const TapEndpoint::Event& e) { return !e.sent && e.mac == impostorSaved[0].mac; }), 0);
        break;
    case Proof::LateReplies: {
        // Record i's reply after record i + 1 was sent and before record i + 1's own reply.
        int late = 0;
        for (const Outcome& o : outcomes) {
            for (std::size_t i = 0; i + 1 < o.kind.records; ++i) {
                const auto code = static_cast<std::uint8_t>(o.kind.firstCode + i);
                const auto next = static_cast<std::uint8_t>(code + 1);
                auto at = std::find_if(events.begin(), events.end(),
                                       [&](const TapEndpoint::Event& e) { return e.sent && e.code == next; });
                const auto answered = std::find_if(
                    at, events.end(), [&](const TapEndpoint::Event& e) { return !e.sent && e.code == next; });
                late +=
                    std::any_of(at, answered, [&](const TapEndpoint::Event& e) { return !e.sent && e.code == code; })
                        ? 1
                        : 0;
            }
        }
        EXPECT_GT(late, 0) << "no reply came late";
        RecordProperty("late_replies", late);
        break;
    }
    }
}

// Channel attempts last 20 ms, relay attempts 200 ms (kPoll). The seeds are picked: with the first
// every record gets through within its four sends, with the second two channels do not (a reply's
// fate follows from the seed, the request and how often the unit has heard it).
// clang-format off
const FaultCase kFaults[] = {
    {"ThirtyPercentLost", {"--drop", "0.3", "--seed", "1"}, false,
     {kChannelRead, kChannelWrite, kRelayRead, kRelayWrite}, false, Expect::Complete, Proof::Dropped},
    {"ThirtyPercentLostSomeRecordsGivenUp", {"--drop", "0.3", "--seed", "35"}, false,
     {kChannelRead, kChannelWrite}, false, Expect::AsLogged, Proof::GivenUp},
    {"EveryReplyTwice", {"--duplicate", "1"}, false,
     {kChannelRead, kChannelWrite, kRelayRead}, true, Expect::Complete, Proof::Doubled},
    // 30 ms: each reply comes during its record's second attempt, and the reply to that second
    // send while the next record is awaited.
    {"LateReplyOfThePreviousRecord", {"--delay", "30"}, false,
     {kChannelRead, kChannelWrite}, false, Expect::Complete, Proof::LateReplies},
    // 200 ms: well after all four attempts of a channel (80 ms) have passed.
    {"RepliesLaterThanEveryAttempt", {"--delay", "200"}, false,
     {kChannelRead}, false, Expect::AllGivenUp, Proof::GivenUpButAnswered},
    {"ThirtyPercentDamaged", {"--damage", "0.3", "--seed", "2"}, false,
     {kChannelRead, kChannelWrite}, false, Expect::Complete, Proof::Damaged},
    {"EveryCheckCorrupted", {"--corrupt-check"}, false,
     {kChannelRead}, false, Expect::AsLogged, Proof::Damaged},
    // The 21st parameter request of the read is answered with version 600; so is the write's first.
    {"VersionChangesMidBatch", {"--version-change", "20:600"}, false,
     {kChannelRead, kChannelWrite}, false, Expect::VersionGate, Proof::RefusedVersion},
    {"UnitVanishesMidBatch", {"--vanish-after", "20"}, false,
     {kChannelWrite}, false, Expect::AsLogged, Proof::Ignored},
    {"SecondHostAnswersEveryMacWithItsOwn", {}, true,
     {kChannelRead, kChannelWrite, kRelayRead}, true, Expect::Complete, Proof::Impostor},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(OnTheLan, Faults, ::testing::ValuesIn(kFaults), CaseName);

} // namespace
} // namespace rv::test
