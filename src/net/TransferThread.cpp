// SPDX-License-Identifier: MIT
// TransferThread: serves the multi-record batches (channels, relays, ModBus slots), one record at
// a time. A page arms a batch by setting its pending mask; the dispatch on the user-interface
// thread sets a done bit for every accepted reply; this thread sends, waits for the done bit,
// retries, gives up, and reports through the progress box and the InfoLog.
//
// The unit's timing is counted in poll intervals: one attempt lasts 801 intervals (1 ms each for
// channels, 10 ms for relays and slots). Instead of sleeping and testing the bit 801 times, the
// thread waits on a condition variable for that long; the dispatch, the arming of a batch, the
// version gate and the shutdown wake it.

#include "net/Session.h"

#include <string>
#include <string_view>

namespace rv {

namespace {

std::string WithNumber(std::string_view format, std::size_t number)
{
    std::string text(format);
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) {
        text.replace(at, 2, std::to_string(number));
    }
    return text;
}

} // namespace

void Session::postProgress(std::string text)
{
    postToUi([this, text = std::move(text)] { m_view.setProgressText(text); });
}

void Session::postRefresh()
{
    postToUi([this] { refresh(); });
}

void Session::transferLoop()
{
    for (;;) {
        std::optional<BatchKind> next;
        {
            std::unique_lock lock(m_batchMutex);
            m_batchCv.wait(lock, [this, &next] {
                if (m_stopping) {
                    return true;
                }
                for (const BatchDescriptor& batch : kBatches) {
                    if ((this->*batch.pending).load() != 0) {
                        next = batch.kind;
                        return true;
                    }
                }
                return false;
            });
            if (m_stopping) {
                return;
            }
        }
        serveBatch(describe(*next));
    }
}

void Session::serveBatch(const BatchDescriptor& batch)
{
    const BatchKind kind = batch.kind;
    std::atomic<std::uint32_t>& pending = this->*batch.pending;
    std::atomic<std::uint32_t>& done = this->*batch.done;
    std::atomic<std::uint32_t>& givenUp = m_givenUp[static_cast<std::size_t>(kind)];
    const std::chrono::microseconds budget = attemptBudget(kind);
    // Three rules hold for channel reads alone: the main window is refreshed after every send,
    // the thread pauses one poll interval after every answered record, and m_bChannelRead follows
    // the last batch (a record given up clears it). A relay or slot set read once stays writable.
    const bool channelRead = kind == BatchKind::ChannelRead;

    const std::uint64_t arming = armingOf(kind);

    int timeouts = 0; // of the current record
    std::size_t i = 0;
    while (i < batch.records) {
        if (armingOf(kind) != arming) {
            return; // a new batch of this kind replaces the cancelled one; it starts from record 1
        }
        const std::uint32_t bit = std::uint32_t{1} << i;
        // Read afresh for every record: the version gate may have cleared it meanwhile.
        if ((pending.load() & bit) == 0) {
            ++i;
            continue;
        }
        if (i == 0) {
            m_infoLog.clear();
        }
        if (timeouts == 0) {
            // Replies name no request: a reply for this record that came before its first send
            // answers an earlier request (one of the batch before, or another tool's), and would
            // let the record pass without the unit having answered this batch. Only replies from
            // now on count; those to this record's earlier sends, late as they may be, still do.
            done.fetch_and(~bit);
        }
        if (timeouts > 0) {
            m_batchResends.fetch_add(1);
        }
        sendBatchRecord(kind, static_cast<std::uint8_t>(batch.firstCode + i));
        if (channelRead) {
            postRefresh();
        }
        postProgress(WithNumber(batch.progress, i + 1));

        switch (waitForRecord(kind, bit, budget, arming)) {
        case RecordWait::Stop:
        case RecordWait::Rearmed:
            return;
        case RecordWait::Done:
            pending.fetch_and(~bit);
            timeouts = 0;
            postProgress(WithNumber(batch.recordSuccess, i + 1));
            ++i;
            if (channelRead && !pause(m_options.pollInterval)) {
                return;
            }
            break;
        case RecordWait::Missed:
            ++timeouts;
            if (timeouts >= m_options.sendsPerRecord) {
                givenUp.fetch_or(bit);
                pending.fetch_and(~bit);
                timeouts = 0;
                if (channelRead) {
                    m_bChannelRead = 0;
                }
                m_infoLog.append(WithNumber(batch.recordFailure, i + 1));
                postRefresh();
                ++i;
            }
            // Otherwise the same record again, if the version gate has left its pending bit.
            break;
        }
    }

    if (armingOf(kind) != arming) {
        return; // the old batch's summary would land in the new batch's progress box
    }

    // The read flag changes before the summary is posted: once the user sees the summary, the
    // page's write gate already knows the outcome. A record given up stays failed, even when its
    // reply has come in since: the InfoLog has said so already.
    if ((done.load() & ~givenUp.load()) == fullMask(kind)) {
        if (!batch.isWrite) {
            this->*batch.readFlag = 1;
        }
        postProgress(std::string(batch.batchSuccess));
    } else {
        if (channelRead) {
            m_bChannelRead = 0;
        }
        postProgress(std::string(batch.batchFailure));
    }
}

void Session::sendBatchRecord(BatchKind kind, std::uint8_t code)
{
    Bytes datagram;
    {
        std::lock_guard lock(m_batchMutex);
        const BatchOrder& order = m_orders[static_cast<std::size_t>(kind)];
        datagram = BuildParamRequest(order.mac, BuildParamFrame(code, order.records));
    }
    // No lock of ours is held while the endpoint sends: it may report a failure, and a fake
    // endpoint may answer at once.
    SendToAll(datagram);
}

std::uint64_t Session::armingOf(BatchKind kind)
{
    std::lock_guard lock(m_batchMutex);
    return m_armings[static_cast<std::size_t>(kind)];
}

Session::RecordWait Session::waitForRecord(BatchKind kind, std::uint32_t bit, std::chrono::microseconds budget,
                                           std::uint64_t arming)
{
    std::atomic<std::uint32_t>& pending = pendingMask(kind);
    std::atomic<std::uint32_t>& done = doneMask(kind);
    const auto deadline = std::chrono::steady_clock::now() + budget;
    std::unique_lock lock(m_batchMutex);
    // A cleared pending bit means the version gate has cancelled the batch: no reply will be
    // taken in, so waiting out the rest of the attempt would only delay the summary.
    const std::uint64_t& armings = m_armings[static_cast<std::size_t>(kind)];
    m_batchCv.wait_until(lock, deadline, [&] {
        return m_stopping || armings != arming || (done.load() & bit) != 0 || (pending.load() & bit) == 0;
    });
    if (m_stopping) {
        return RecordWait::Stop;
    }
    if (armings != arming) {
        return RecordWait::Rearmed;
    }
    return (done.load() & bit) != 0 ? RecordWait::Done : RecordWait::Missed;
}

bool Session::pause(std::chrono::microseconds duration)
{
    std::unique_lock lock(m_batchMutex);
    return !m_batchCv.wait_for(lock, duration, [this] { return m_stopping; });
}

} // namespace rv
