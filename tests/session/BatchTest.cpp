// SPDX-License-Identifier: MIT
// The transfer thread against a fake unit: complete batches, records that never answer, the
// version gate in the middle of a batch, and batches armed while others run.

#include "SessionFixture.h"

#include "protocol/ParamFrame.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>

namespace rv::test {
namespace {

std::vector<std::uint8_t> Codes(std::uint8_t first, std::size_t count)
{
    std::vector<std::uint8_t> codes(count);
    std::iota(codes.begin(), codes.end(), first);
    return codes;
}

// The six batch kinds with everything a page and the user see of them. The texts are byte for
// byte what the progress box and the InfoLog show; %d is the record number.
struct BatchCase
{
    const char* name;
    BatchKind kind;
    std::uint8_t firstCode;
    std::size_t records;
    std::uint32_t full;
    std::chrono::milliseconds attempt;            // with the product's 1 ms poll interval
    std::atomic<std::uint8_t> Session::*readFlag; // nullptr for writes
    bool readFlagKeptOnFailure;                   // a relay or slot set read once stays writable
    const char* progress;
    const char* recordSuccess;
    const char* recordFailure;
    const char* batchSuccess;
    const char* batchFailure;
};

const BatchCase kBatches[] = {
    {"ChannelRead", BatchKind::ChannelRead, 5, 32, 0xFFFFFFFF, 801ms, &Session::m_bChannelRead, false,
     "正在读取通道%d参数", "通道%d参数读取成功!", "通道%d参数读取失败\r\n", "---通道参数读取成功!---",
     "通道参数读取失败......"},
    {"ChannelWrite", BatchKind::ChannelWrite, 37, 32, 0xFFFFFFFF, 801ms, nullptr, false, "正在写入通道%d参数",
     "通道%d参数写入成功!", "通道%d参数写入失败\r\n", "---通道参数写入成功!---", "通道参数写入失败......"},
    {"RelayRead", BatchKind::RelayRead, 69, 8, 0xFF, 8010ms, &Session::m_bRelayRead, true, "正在读取继电器%d参数",
     "正在读取继电器%d参数", "读取继电器%d参数失败\r\n", "---继电器参数读取成功!---", "继电器参数读取失败......"},
    {"RelayWrite", BatchKind::RelayWrite, 77, 8, 0xFF, 8010ms, nullptr, false, "正在写入继电器%d参数",
     "正在写入继电器%d参数", "写入继电器%d参数失败\r\n", "---继电器参数写入成功!---", "继电器参数写入失败......"},
    {"SlotRead", BatchKind::SlotRead, 85, 32, 0xFFFFFFFF, 8010ms, &Session::m_bModbusRead, true, "正在读取ModBus%d参数",
     "正在读取ModBus%d参数", "读取ModBus%d参数失败\r\n", "---ModBus参数读取成功!---", "ModBus参数读取失败......"},
    {"SlotWrite", BatchKind::SlotWrite, 117, 32, 0xFFFFFFFF, 8010ms, nullptr, false, "正在写入ModBus%d参数",
     "正在写入ModBus%d参数", "写入ModBus%d参数失败\r\n", "---ModBus参数写入成功!---", "ModBus参数写入失败......"},
};

std::string Numbered(const char* format, int number)
{
    std::string text(format);
    text.replace(text.find("%d"), 2, std::to_string(number));
    return text;
}

std::string KindName(const ::testing::TestParamInfo<BatchCase>& info)
{
    return info.param.name;
}

class CompleteBatchTest : public SessionFixture, public ::testing::WithParamInterface<BatchCase>
{
};

TEST_P(CompleteBatchTest, SendsEveryRecordOnceInOrder)
{
    const BatchCase& batch = GetParam();
    answerFromUnit();
    selectUnit();
    session->infoLog().set("读取参数...\r\n读取网络参数成功！\r\n");

    ASSERT_TRUE(session->armBatch(batch.kind));
    ASSERT_TRUE(runUntilProgress(batch.batchSuccess));

    EXPECT_EQ(fake->paramCodesSent(), Codes(batch.firstCode, batch.records));
    EXPECT_EQ(session->doneMask(batch.kind).load(), batch.full);
    EXPECT_EQ(session->pendingMask(batch.kind).load(), 0U);
    if (batch.readFlag != nullptr) {
        EXPECT_EQ(((*session).*batch.readFlag).load(), 1);
    }
    EXPECT_EQ(session->infoLog().text(), ""); // emptied when record 1 was sent
    // Progress after each send, the record's text after each reply, then the summary.
    ASSERT_EQ(view.progress.size(), 2 * batch.records + 1);
    EXPECT_EQ(view.progress[0], Numbered(batch.progress, 1));
    EXPECT_EQ(view.progress[1], Numbered(batch.recordSuccess, 1));
    EXPECT_EQ(view.progress[2], Numbered(batch.progress, 2));
    EXPECT_EQ(view.progress[2 * batch.records - 1], Numbered(batch.recordSuccess, static_cast<int>(batch.records)));
    EXPECT_EQ(view.progress.back(), batch.batchSuccess);
    EXPECT_TRUE(view.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompleteBatchTest, ::testing::ValuesIn(kBatches), KindName);

// A record that never answers runs its four attempts in a moment: 801 polls of 250 µs for a
// channel, of 10 × 50 µs for a relay or a slot. The records that answer still have ample time.
class FailedBatchTest : public SessionFixture, public ::testing::WithParamInterface<BatchCase>
{
protected:
    FailedBatchTest() : SessionFixture(FastPoll(GetParam())) {}

    static std::chrono::microseconds FastPoll(const BatchCase& batch)
    {
        return batch.attempt > 801ms ? 50us : 250us; // relays and slots wait ten polls
    }
};

TEST_P(FailedBatchTest, RecordFailureLineAndBatchFailureSummary)
{
    const BatchCase& batch = GetParam();
    unit.silence(static_cast<std::uint8_t>(batch.firstCode + 1)); // record 2
    answerFromUnit();
    selectUnit();
    if (batch.readFlag != nullptr) {
        (*session).*batch.readFlag = 1; // read completely once before
    }

    ASSERT_TRUE(session->armBatch(batch.kind));
    ASSERT_TRUE(runUntilProgress(batch.batchFailure));

    EXPECT_EQ(session->infoLog().text(), Numbered(batch.recordFailure, 2));
    EXPECT_TRUE(view.hasProgress(Numbered(batch.progress, 2)));
    EXPECT_TRUE(view.hasProgress(Numbered(batch.progress, 3))); // the batch goes on after the failure
    EXPECT_FALSE(view.hasProgress(batch.batchSuccess));
    EXPECT_EQ(session->doneMask(batch.kind).load(), batch.full & ~0x2U);
    if (batch.readFlag != nullptr) {
        EXPECT_EQ(((*session).*batch.readFlag).load(), batch.readFlagKeptOnFailure ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailedBatchTest, ::testing::ValuesIn(kBatches), KindName);

TEST(BatchTiming, AnAttemptLasts801PollIntervalsTenTimesLongerForRelaysAndSlots)
{
    EventQueue queue;
    RecordingView view{queue};
    const Session product(view, std::make_unique<FakeEndpoint>()); // the product's options
    SessionOptions fast;
    fast.pollInterval = 50us;
    const Session shortened(view, std::make_unique<FakeEndpoint>(), fast);
    for (const BatchCase& batch : kBatches) {
        SCOPED_TRACE(batch.name);
        EXPECT_EQ(product.attemptBudget(batch.kind), batch.attempt);
        EXPECT_EQ(shortened.attemptBudget(batch.kind), std::chrono::microseconds(batch.attempt) / 20);
    }
}

using BatchTest = SessionFixture;

TEST_F(BatchTest, ChannelReadShowsEveryChannelBeforeTheSummary)
{
    answerFromUnit();
    selectUnit();

    ASSERT_TRUE(session->armBatch(BatchKind::ChannelRead));
    ASSERT_TRUE(runUntilProgress("---通道参数读取成功!---"));

    std::vector<ShowCall> expected;
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        expected.push_back({"channel", i});
    }
    EXPECT_EQ(view.shows, expected);
}

TEST_F(BatchTest, WriteBatchSendsTheTableAndMacOfItsArming)
{
    answerFromUnit();
    selectUnit();
    for (std::size_t i = 0; i < kRelayCount; ++i) {
        session->records().relays[i] = RelayRecord{2, static_cast<std::uint16_t>(i + 10), 300};
    }
    const RelayTable armed = session->records().relays;

    ASSERT_TRUE(session->armBatch(BatchKind::RelayWrite));
    // Changes after arming (a reply, another page's store, another selection) do not reach the
    // batch that is already on its way.
    session->records().relays[7].duration = 1;
    session->OnDblclkDeviceList("000000000001");
    ASSERT_TRUE(runUntilProgress("---继电器参数写入成功!---"));

    EXPECT_EQ(unit.records().relays, armed);
}

TEST_F(BatchTest, ArmingARunningKindDoesNothing)
{
    selectUnit(); // the unit never answers
    ASSERT_TRUE(session->armBatch(BatchKind::ChannelRead));
    ASSERT_TRUE(fake->waitForSent(1, 10s));
    session->m_dwChanReadDone = 0x1; // a reply for channel 1 has come in

    EXPECT_FALSE(session->armBatch(BatchKind::ChannelRead));
    EXPECT_EQ(session->m_dwChanReadDone.load(), 0x1U);
    EXPECT_NE(session->m_dwChanReadPending.load(), 0U);
    EXPECT_TRUE(session->armBatch(BatchKind::RelayRead)); // another kind is queued
    // The session ends while the batch waits: the thread stops at once.
    session.reset();
}

TEST_F(BatchTest, BatchArmedWhileAnotherRunsWaitsItsTurn)
{
    answerFromUnit();
    selectUnit();

    ASSERT_TRUE(session->armBatch(BatchKind::ChannelWrite));
    ASSERT_TRUE(session->armBatch(BatchKind::RelayRead)); // the channel write cannot end before the queue runs
    ASSERT_TRUE(runUntilProgress("---继电器参数读取成功!---"));

    std::vector<std::uint8_t> expected = Codes(kChannelWriteBase, kChannelCount);
    const std::vector<std::uint8_t> relays = Codes(kRelayReadBase, kRelayCount);
    expected.insert(expected.end(), relays.begin(), relays.end());
    EXPECT_EQ(fake->paramCodesSent(), expected);
    EXPECT_TRUE(view.hasProgress("---通道参数写入成功!---"));
}

// Short poll intervals so that records that never answer run their four attempts in a moment
// (801 polls of 200 µs for a channel, of 10 × 50 µs for a relay), while the answered records still
// have ample time for their replies.
class SilentChannelTest : public SessionFixture
{
protected:
    SilentChannelTest() : SessionFixture(200us) {}
};

class SilentRelayTest : public SessionFixture
{
protected:
    SilentRelayTest() : SessionFixture(50us) {}
};

TEST_F(SilentRelayTest, RelayGivenUpAfterFourSendsKeepsReadFlag)
{
    unit.silence(kRelayReadBase + 2); // relay 3
    answerFromUnit();
    selectUnit();
    session->m_bRelayRead = 1;         // read completely once before
    session->m_dwRelayReadDone = 0xFF; // left over from that batch: must not count now

    ASSERT_TRUE(session->armBatch(BatchKind::RelayRead));
    ASSERT_TRUE(runUntilProgress("继电器参数读取失败......"));

    EXPECT_EQ(fake->paramCodesSent(), (std::vector<std::uint8_t>{69, 70, 71, 71, 71, 71, 72, 73, 74, 75, 76}));
    EXPECT_EQ(session->infoLog().text(), "读取继电器3参数失败\r\n");
    EXPECT_EQ(view.refreshes.back(), "读取继电器3参数失败\r\n");
    EXPECT_EQ(session->m_dwRelayReadDone.load(), 0xFBU);
    EXPECT_EQ(session->m_dwRelayReadPending.load(), 0U);
    EXPECT_EQ(session->m_bRelayRead.load(), 1);
    EXPECT_EQ(view.progress.back(), "继电器参数读取失败......");
}

// Replies name no request. An acknowledgement of relay 5 that comes before relay 5 is sent in this
// batch (a late one of the batch before, or another tool's) must not let relay 5 pass: the unit
// never acknowledged this batch's relay 5.
TEST_F(SilentRelayTest, AReplyThatCameBeforeItsRecordWasSentDoesNotCount)
{
    unit.silenceFor(kRelayWriteBase, 1);                          // relay 1 keeps the batch waiting
    unit.silence(static_cast<std::uint8_t>(kRelayWriteBase + 4)); // relay 5 never answers
    answerFromUnit();
    selectUnit();
    ASSERT_TRUE(session->armBatch(BatchKind::RelayWrite));
    ASSERT_TRUE(fake->waitForSent(1, 10s));
    receive(ParamReplyDatagram(kRelayWriteBase + 4, ParamRecords{})); // while relay 1 is awaited
    ASSERT_TRUE(runUntilProgress("继电器参数写入失败......"));

    EXPECT_EQ(session->infoLog().text(), "写入继电器5参数失败\r\n");
    EXPECT_EQ(session->m_dwRelayWriteDone.load(), 0xEFU);
    EXPECT_FALSE(view.hasProgress("---继电器参数写入成功!---"));
}

// A reply that comes after its record was given up still lands, but the batch the InfoLog has
// called failed does not end with the success summary.
TEST_F(SilentRelayTest, ARecordGivenUpStaysFailedWhenItsReplyComesLater)
{
    const auto relay3 = static_cast<std::uint8_t>(kRelayReadBase + 2);
    unit.silence(relay3);
    unit.silenceFor(kRelayReadBase + 3, 1); // relay 4's first attempt waits out its time
    answerFromUnit();
    selectUnit();
    session->m_bRelayRead = 0;
    ASSERT_TRUE(session->armBatch(BatchKind::RelayRead));
    ASSERT_TRUE(runUntilProgress("正在读取继电器4参数"));
    ParamRecords late;
    late.relays[2] = {2, 33, 44};
    receive(ParamReplyDatagram(relay3, late));
    ASSERT_TRUE(runUntilProgress("继电器参数读取失败......"));

    EXPECT_EQ(session->infoLog().text(), "读取继电器3参数失败\r\n");
    EXPECT_EQ(session->m_dwRelayReadDone.load(), 0xFFU);
    EXPECT_EQ(session->givenUpMask(BatchKind::RelayRead), 0x04U);
    EXPECT_EQ(session->records().relays[2], late.relays[2]); // what the unit sent is shown all the same
    EXPECT_EQ(session->m_bRelayRead.load(), 0);
    EXPECT_FALSE(view.hasProgress("---继电器参数读取成功!---"));
}

TEST_F(SilentRelayTest, RetryCountStartsAgainAfterARecordAnswers)
{
    unit.silenceFor(kRelayReadBase, 2);                          // relay 1 answers its third send
    unit.silence(static_cast<std::uint8_t>(kRelayReadBase + 1)); // relay 2 never answers
    answerFromUnit();
    selectUnit();

    ASSERT_TRUE(session->armBatch(BatchKind::RelayRead));
    ASSERT_TRUE(runUntilProgress("继电器参数读取失败......"));

    // Relay 2 has four sends of its own: relay 1's two time-outs do not count against it.
    EXPECT_EQ(fake->paramCodesSent(), (std::vector<std::uint8_t>{69, 69, 69, 70, 70, 70, 70, 71, 72, 73, 74, 75, 76}));
    EXPECT_EQ(session->infoLog().text(), "读取继电器2参数失败\r\n");
    EXPECT_EQ(session->m_dwRelayReadDone.load(), 0xFDU);
}

// 200 µs polls: the first, unanswered attempt of relay 5 lasts 801 × 10 × 200 µs = 1.6 s, in
// which the test selects another unit while the batch waits.
class MidBatchSelectionTest : public SessionFixture
{
protected:
    MidBatchSelectionTest() : SessionFixture(200us) {}
};

TEST_F(MidBatchSelectionTest, EveryRequestGoesToTheUnitSelectedWhenTheBatchWasArmed)
{
    answerFromUnit();
    selectUnit();
    const auto relay5 = static_cast<std::uint8_t>(kRelayWriteBase + 4);
    unit.silence(relay5);
    ASSERT_TRUE(session->armBatch(BatchKind::RelayWrite));
    ASSERT_TRUE(runUntilProgress("正在写入继电器5参数"));

    // The user closes the progress box and double-clicks another unit; then relay 5 answers.
    session->OnDblclkDeviceList("0A0B0C0D0E0F");
    unit.unsilence(relay5);
    ASSERT_TRUE(runUntilProgress("---继电器参数写入成功!---"));

    EXPECT_EQ(session->selectedMac(), (MacAddress{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}));
    const std::vector<Bytes> sent = fake->sent();
    const auto selection = std::find_if(sent.begin(), sent.end(), [](const Bytes& d) { return d[3] == 3; });
    ASSERT_NE(selection, sent.end());
    EXPECT_TRUE(std::any_of(selection, sent.end(), [](const Bytes& d) { return ParamCodeOf(d).has_value(); }))
        << "no record was sent after the selection";
    std::vector<std::uint8_t> records; // each record once, however often it was sent
    for (const Bytes& datagram : sent) {
        const std::optional<std::uint8_t> code = ParamCodeOf(datagram);
        if (!code) {
            continue;
        }
        EXPECT_TRUE(std::equal(kUnitMac.begin(), kUnitMac.end(), datagram.begin() + 4)) << "record " << int{*code};
        if (records.empty() || records.back() != *code) {
            records.push_back(*code);
        }
    }
    EXPECT_EQ(records, Codes(kRelayWriteBase, kRelayCount));
}

TEST_F(SilentChannelTest, ChannelGivenUpClearsChannelReadFlag)
{
    unit.silence(kChannelReadBase); // channel 1
    answerFromUnit();
    selectUnit();
    session->m_bChannelRead = 1;
    session->m_dwChanReadDone = 0xFFFFFFFF; // left over from the previous batch

    ASSERT_TRUE(session->armBatch(BatchKind::ChannelRead));
    ASSERT_TRUE(runUntilProgress("通道参数读取失败......"));

    std::vector<std::uint8_t> expected{5, 5, 5, 5};
    const std::vector<std::uint8_t> rest = Codes(6, 31);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(fake->paramCodesSent(), expected);
    EXPECT_EQ(session->infoLog().text(), "通道1参数读取失败\r\n");
    EXPECT_EQ(session->m_dwChanReadDone.load(), 0xFFFFFFFEU);
    EXPECT_EQ(session->m_bChannelRead.load(), 0);
}

TEST_F(BatchTest, VersionMismatchStopsSlotWriteBatch)
{
    unit.answerWithVersion(kSlotWriteBase + 4, 702); // slot 5 comes from a unit too old
    answerFromUnit();
    selectUnit();

    ASSERT_TRUE(session->armBatch(BatchKind::SlotWrite));
    ASSERT_TRUE(runUntilProgress("ModBus参数写入失败......"));

    EXPECT_EQ(fake->paramCodesSent(), Codes(kSlotWriteBase, 5)); // slot 5 once, nothing after it
    EXPECT_EQ(view.boxes, (std::vector<MessageBoxCall>{{"此版本设备不能使用该软件,请使用其他版本软件", "警告",
                                                        MessageIcon::Question, MessageOwner::MainWindow}}));
    EXPECT_EQ(session->m_dwModbusWritePending.load(), 0U);
    EXPECT_EQ(session->m_dwModbusWriteDone.load(), 0xFU);
    EXPECT_EQ(session->infoLog().text(), "");
    // The kind is idle again and can be armed anew.
    EXPECT_TRUE(session->armBatch(BatchKind::SlotWrite));
}

TEST_F(BatchTest, CancelledBatchArmedAnewStartsOverWithoutOldSummary)
{
    unit.silence(kSlotWriteBase); // slot 1 gets no answer the first time
    answerFromUnit();
    selectUnit();
    ASSERT_TRUE(session->armBatch(BatchKind::SlotWrite));
    ASSERT_TRUE(fake->waitForSent(1, 10s));

    // The batch is cancelled (as by the version gate) and, before the thread has looked again,
    // the user arms a new one against a unit that now answers.
    session->m_dwModbusWritePending = 0;
    unit.unsilence(kSlotWriteBase);
    ASSERT_TRUE(session->armBatch(BatchKind::SlotWrite));
    ASSERT_TRUE(runUntilProgress("---ModBus参数写入成功!---"));

    std::vector<std::uint8_t> expected{kSlotWriteBase};
    const std::vector<std::uint8_t> all = Codes(kSlotWriteBase, kModbusSlotCount);
    expected.insert(expected.end(), all.begin(), all.end());
    EXPECT_EQ(fake->paramCodesSent(), expected);
    EXPECT_FALSE(view.hasProgress("ModBus参数写入失败......"));
}

} // namespace
} // namespace rv::test
