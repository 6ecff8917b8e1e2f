// SPDX-License-Identifier: MIT
// The receive queue between the receive thread and the dispatch: a flood that the user-interface
// thread does not keep up with is held to the queue's bytes, and what waits there is dispatched
// in order once it catches up; a search's burst of replies fits whole.

#include "SessionFixture.h"

#include "protocol/DeviceRecord.h"
#include "sim/SimUnit.h"
#include "sim/UnitCodec.h"

#include <random>
#include <set>

namespace rv::test {
namespace {

class ReceiveQueueTest : public SessionFixture
{
protected:
    // The receive thread's side: hand datagrams over while the user-interface thread runs nothing.
    void flood(const std::vector<Bytes>& datagrams)
    {
        for (const Bytes& d : datagrams) {
            fake->inject(d);
        }
    }
};

// Random bytes of 1 to 1024 bytes, some of them starting like a reply.
std::vector<Bytes> Junk(std::size_t count)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(1, kMaxDatagram);
    std::vector<Bytes> junk(count);
    for (std::size_t i = 0; i < count; ++i) {
        junk[i].resize(length(random));
        for (std::uint8_t& b : junk[i]) {
            b = static_cast<std::uint8_t>(byte(random));
        }
        if (i % 2 == 0) {
            junk[i][0] = kReplyMarker;
        }
    }
    return junk;
}

TEST_F(ReceiveQueueTest, AFloodThatIsNotDispatchedStaysWithinTheQueueAndLaterRepliesStillArrive)
{
    const std::size_t limit = SessionOptions{}.receiveQueueBytes;
    const std::vector<Bytes> junk = Junk(20000);
    std::size_t junkBytes = 0;
    for (const Bytes& d : junk) {
        junkBytes += d.size() + kDatagramQueueCost;
    }
    ASSERT_GT(junkBytes, 2 * limit) << "the flood must overfill the queue";

    // The first reply gets in ahead of the flood; the one in the middle of it finds the queue full.
    ParamRecords unitRecords;
    unitRecords.channels[0].alarmDelay = 11;
    unitRecords.channels[1].alarmDelay = 22;
    fake->inject(ParamReplyDatagram(5, unitRecords));
    flood(junk);
    fake->inject(ParamReplyDatagram(6, unitRecords));

    const ReceiveQueueFigures full = session->receiveQueueFigures();
    EXPECT_EQ(full.received, junk.size() + 2);
    EXPECT_LE(full.waitingBytes, limit);
    EXPECT_EQ(full.peakBytes, full.waitingBytes);
    EXPECT_EQ(full.waiting, queue.size());
    EXPECT_EQ(full.received, full.waiting + full.dropped);
    EXPECT_GT(full.dropped, junk.size() / 2);

    // Caught up: everything queued is dispatched, the first reply among it.
    EXPECT_EQ(queue.runUntilIdle(), full.waiting);
    EXPECT_EQ(view.datagramsDispatched, full.waiting);
    EXPECT_EQ(session->records().channels[0].alarmDelay, 11);
    EXPECT_EQ(session->records().channels[1].alarmDelay, 0) << "the reply dropped with the queue full";
    const ReceiveQueueFigures drained = session->receiveQueueFigures();
    EXPECT_EQ(drained.waiting, 0u);
    EXPECT_EQ(drained.waitingBytes, 0u);
    EXPECT_EQ(drained.peakBytes, full.peakBytes) << "the peak stays until it is reset";
    session->resetReceiveQueuePeak();
    EXPECT_EQ(session->receiveQueueFigures().peakBytes, 0u);

    // The queue takes datagrams again: the unit's reply sent anew is applied and marks its record.
    receive(ParamReplyDatagram(6, unitRecords));
    EXPECT_EQ(session->records().channels[1].alarmDelay, 22);
    EXPECT_EQ(session->m_dwChanReadDone.load(), 0b11u);
    EXPECT_EQ(session->receiveQueueFigures().dropped, full.dropped);
}

// A host that only lists the units: a recording view would keep the whole InfoLog of every one of
// the 10 000 refreshes.
class ListView final : public SessionView
{
public:
    explicit ListView(EventQueue& queue) : m_queue(queue) {}
    void post(std::function<void()> fn) override { m_queue.post(std::move(fn)); }
    void addDeviceRow(const DeviceRecord& device) override { listed.insert(device.mac); }
    void clearDeviceRows() override { listed.clear(); }
    void showSelectedMac(const std::string&) override {}
    void showNetRecord(const NetRecord&) override {}
    void showBaseRecord(const BaseRecord&) override {}
    void showGprsRecord(const GprsRecord&) override {}
    void showChannel(std::size_t, const ChannelRecord&) override {}
    void showRelay(std::size_t, const RelayRecord&) override {}
    void showSlot(std::size_t, const ModbusSlotRecord&) override {}
    void showLedRecord(const LedRecord&) override {}
    void refresh(const InfoLog&) override {}
    void messageBox(const std::string&, const std::string&, MessageIcon, MessageOwner) override {}
    void setProgressText(const std::string&) override {}

    std::set<MacAddress> listed;

private:
    EventQueue& m_queue;
};

TEST(ReceiveQueue, TenThousandSearchRepliesInOneBurstAllWaitForTheDispatchNoneIsDropped)
{
    // The biggest search measured, answered while the user-interface thread dispatches nothing.
    constexpr std::uint32_t kUnits = 10000;
    EventQueue queue;
    ListView view{queue};
    auto endpoint = std::make_unique<FakeEndpoint>();
    FakeEndpoint& fake = *endpoint;
    Session session(view, std::move(endpoint));
    session.start();
    session.OnSearch();
    queue.runUntilIdle();
    for (std::uint32_t n = 1; n <= kUnits; ++n) {
        fake.inject(
            sim::EncodeDiscoveryReply(DeviceRecord{sim::FactoryIp(n), sim::FactoryMac(n), 302, sim::FactoryName(n)}));
    }

    const ReceiveQueueFigures figures = session.receiveQueueFigures();
    EXPECT_EQ(figures.dropped, 0u);
    EXPECT_EQ(figures.waiting, kUnits);
    queue.runUntilIdle();
    EXPECT_EQ(view.listed.size(), kUnits);
}

TEST(ReceiveQueue, ASmallerQueueHoldsLessAndStillKeepsTheOrderOfWhatItHolds)
{
    EventQueue queue;
    RecordingView view{queue};
    auto endpoint = std::make_unique<FakeEndpoint>();
    FakeEndpoint& fake = *endpoint;
    // Room for three replies of a channel record, not for a fourth.
    ParamRecords records;
    const std::size_t cost = ParamReplyDatagram(5, records).size() + kDatagramQueueCost;
    Session session(view, std::move(endpoint), SessionOptions{.receiveQueueBytes = 3 * cost + cost / 2});
    session.start();

    for (std::uint8_t code = 5; code < 9; ++code) {
        fake.inject(ParamReplyDatagram(code, records));
    }
    EXPECT_EQ(session.receiveQueueFigures().dropped, 1u);
    queue.runUntilIdle();
    EXPECT_EQ(view.shows, (std::vector<ShowCall>{{"channel", 0}, {"channel", 1}, {"channel", 2}}));
}

} // namespace
} // namespace rv::test
