// SPDX-License-Identifier: MIT
// One session serving units one after the other. The unit's replies name no request, so every
// step waits for the reply that acknowledges exactly its sub-command from exactly the selected
// unit (the session drops the others); a step that hears nothing in time says so.

#include "UnitLink.h"

#include "protocol/HostFrame.h"
#include "protocol/ParamFrame.h"
#include "protocol/TextConv.h"

#include <algorithm>
#include <utility>

namespace rv::cli {

const std::vector<std::string> kAllSets{"net", "base", "gprs", "channels", "relays", "slots", "led"};

namespace {

std::string Plural(std::uint32_t missing, std::size_t records, const char* noun)
{
    std::string numbers;
    for (std::size_t i = 0; i < records; ++i) {
        if ((missing & (std::uint32_t{1} << i)) != 0) {
            numbers += (numbers.empty() ? "" : ",") + std::to_string(i + 1);
        }
    }
    return std::string(noun) + " " + numbers;
}

} // namespace

// The session's host: runs posted calls on the EventQueue, counts what arrives, answers every
// message box at once (the command line reports outcomes itself).
class UnitLink::View final : public SessionView
{
public:
    explicit View(UnitLink& link) : m_link(link) {}
    void post(std::function<void()> fn) override { m_link.m_queue.post(std::move(fn)); }
    void addDeviceRow(const DeviceRecord& device) override
    {
        auto& rows = m_link.m_rows;
        if (std::none_of(rows.begin(), rows.end(), [&](const DeviceRecord& r) { return r.mac == device.mac; })) {
            rows.push_back(device);
        }
    }
    void clearDeviceRows() override { m_link.m_rows.clear(); }
    void showSelectedMac(const std::string&) override {}
    void showNetRecord(const NetRecord&) override { ++m_link.m_netReplies; }
    void showBaseRecord(const BaseRecord&) override {}
    void showGprsRecord(const GprsRecord&) override {}
    void showChannel(std::size_t, const ChannelRecord&) override {}
    void showRelay(std::size_t, const RelayRecord&) override {}
    void showSlot(std::size_t, const ModbusSlotRecord&) override {}
    void showLedRecord(const LedRecord&) override {}
    void refresh(const InfoLog&) override {}
    void messageBox(const std::string&, const std::string&, MessageIcon, MessageOwner) override {}
    void setProgressText(const std::string&) override {}
    // Every datagram reaches the observer after the session has applied it, on this thread.
    void datagramDispatched(ByteView datagram) override { m_link.observe(datagram); }

private:
    UnitLink& m_link;
};

UnitLink::UnitLink(SharedEndpoint& shared, const LinkTimings& timings, std::function<void(const std::string&)> progress)
    : m_timings(timings), m_progress(std::move(progress)), m_view(std::make_unique<View>(*this))
{
    SessionOptions options;
    options.pollInterval = timings.pollInterval;
    options.onlySelectedUnitReplies = true;
    std::unique_ptr<SharedEndpoint::Channel> channel = shared.makeChannel();
    m_channel = channel.get();
    m_session = std::make_unique<Session>(*m_view, std::move(channel), options);
    m_session->start();
}

std::uint64_t UnitLink::resends() const
{
    return m_resends + m_session->batchResends();
}

UnitLink::~UnitLink()
{
    // The session ends its threads first; calls still queued find it gone.
    m_session.reset();
}

bool UnitLink::runUntil(const std::function<bool()>& pred, Duration timeout)
{
    return m_queue.runUntil(pred, timeout);
}

void UnitLink::observe(ByteView datagram)
{
    const std::optional<HostReply> reply = ReadHostReply(datagram);
    if (!reply || (reply->command != static_cast<std::uint8_t>(HostCommand::HC_PARAM) &&
                   reply->command != static_cast<std::uint8_t>(HostCommand::HC_PARAM_ALT))) {
        return;
    }
    // The same test as the session's: bytes 4-9 are the selected unit's MAC or all zero.
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const std::size_t at = kHostMacOffset + i;
        mac[i] = at < datagram.size() ? datagram[at] : 0;
    }
    if (mac != m_session->selectedMac() && mac != MacAddress{}) {
        return;
    }
    ParamRecords scratch;
    const ParseResult result = ParseParamFrame(reply->payload(), reply->length, scratch);
    if (result.outcome == ParseOutcome::VersionRefused) {
        m_versionRefused = true;
    } else if (result.code() != 0) {
        m_acked.insert(result.code());
    }
}

std::vector<DeviceRecord> UnitLink::search(const std::set<MacAddress>& wanted)
{
    // What came while this link was idle (other links' searches) is old news: take it in before
    // the search clears the rows, so that no earlier reply passes for an answer to this one.
    m_queue.runUntilIdle();
    m_channel->search(wanted);
    m_session->OnSearch();
    runUntil(
        [&] {
            if (wanted.empty()) {
                return false;
            }
            return std::all_of(wanted.begin(), wanted.end(), [&](const MacAddress& mac) {
                return std::any_of(m_rows.begin(), m_rows.end(), [&](const DeviceRecord& r) { return r.mac == mac; });
            });
        },
        m_timings.search);
    m_channel->stopSearching();
    return m_rows;
}

StepResult UnitLink::select(const MacAddress& mac)
{
    m_queue.runUntilIdle(); // see search()
    m_session->m_bUnitSelected = 0;
    // From here on this unit's replies come to this link, and no other unit's.
    m_channel->claim(mac);
    for (int attempt = 0; attempt < m_timings.attempts; ++attempt) {
        m_resends += attempt > 0 ? 1 : 0;
        const unsigned before = m_netReplies;
        m_session->OnDblclkDeviceList(FormatMacPlain(mac));
        if (runUntil([&] { return m_netReplies != before; }, m_timings.reply)) {
            return {};
        }
    }
    return {"no answer to the network-settings request"};
}

StepResult UnitLink::singleRecord(std::uint8_t code, const std::function<void()>& send, const std::string& what)
{
    m_versionRefused = false;
    for (int attempt = 0; attempt < m_timings.attempts; ++attempt) {
        m_resends += attempt > 0 ? 1 : 0;
        m_acked.erase(code);
        send();
        runUntil([&] { return m_acked.count(code) != 0 || m_versionRefused; }, m_timings.reply);
        if (m_versionRefused) {
            return {"the unit's version is refused by this tool"};
        }
        if (m_acked.count(code) != 0) {
            return {};
        }
    }
    return {what + ": no answer after " + std::to_string(m_timings.attempts) + " attempts"};
}

StepResult UnitLink::batch(BatchKind kind, const std::string& what)
{
    m_versionRefused = false;
    if (!m_session->armBatch(kind)) {
        return {what + ": a batch of this kind is still running"};
    }
    // The transfer thread posts a progress text after each record and at the end, so the wait
    // looks at the mask again each time; the budget is only a safety net.
    const std::size_t records = Session::fullMask(kind) == 0xFFu ? 8 : 32;
    const auto budget = m_session->attemptBudget(kind) * SessionOptions{}.sendsPerRecord * static_cast<int>(records);
    runUntil([&] { return m_session->pendingMask(kind).load() == 0; },
             std::chrono::duration_cast<Duration>(budget) + Duration(1000));
    m_queue.runUntilIdle();
    // A record given up stays failed even when its reply came in afterwards, as the session's
    // summary has it.
    const std::uint32_t missing =
        Session::fullMask(kind) & (~m_session->doneMask(kind).load() | m_session->givenUpMask(kind));
    if (m_versionRefused) {
        return {"the unit's version is refused by this tool"};
    }
    if (missing == 0) {
        return {};
    }
    const char* noun = (kind == BatchKind::RelayRead || kind == BatchKind::RelayWrite) ? "relay"
                       : (kind == BatchKind::SlotRead || kind == BatchKind::SlotWrite) ? "slot"
                                                                                       : "channel";
    return {what + ": no answer for " + Plural(missing, records, noun) + "; given up"};
}

StepResult UnitLink::readSet(const std::string& set, config::UnitConfig& config)
{
    Session& s = *m_session;
    ParamRecords& r = s.records();
    StepResult result;
    if (set == "net") {
        // Selection has just read it; read it once more so that the copy is this moment's.
        result = select(s.selectedMac());
        if (result.ok()) {
            config.net = s.netRecord();
        }
    } else if (set == "base") {
        result = singleRecord(
            kBaseRead, [&] { s.readBase(); }, "read base");
        if (result.ok()) {
            config.base = r.base;
        }
    } else if (set == "gprs") {
        result = singleRecord(
            kGprsRead, [&] { s.readGprs(); }, "read gprs");
        if (result.ok()) {
            config.gprs = r.gprs;
        }
    } else if (set == "led") {
        result = singleRecord(
            kLedRead, [&] { s.readLed(); }, "read led");
        if (result.ok()) {
            config.led = r.led;
        }
    } else if (set == "channels") {
        result = batch(BatchKind::ChannelRead, "read channels");
        if (result.ok()) {
            config.channels = r.channels;
        }
    } else if (set == "relays") {
        result = batch(BatchKind::RelayRead, "read relays");
        if (result.ok()) {
            config.relays = r.relays;
        }
    } else if (set == "slots") {
        result = batch(BatchKind::SlotRead, "read slots");
        if (result.ok()) {
            config.slots = r.modbusSlots;
        }
    } else {
        result.error = "unknown set " + set;
    }
    return result;
}

StepResult UnitLink::awaitReturn(const MacAddress& mac, NetRecord& readBack)
{
    m_queue.runFor(m_timings.restartWait);
    return findAgain(mac, readBack);
}

StepResult UnitLink::findAgain(const MacAddress& mac, NetRecord& readBack)
{
    const auto deadline = std::chrono::steady_clock::now() + m_timings.restartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto rows = search({mac});
        if (std::any_of(rows.begin(), rows.end(), [&](const DeviceRecord& r) { return r.mac == mac; }) &&
            select(mac).ok()) {
            readBack = m_session->netRecord();
            return {};
        }
    }
    return {"the unit did not answer again within " + std::to_string(m_timings.restartTimeout.count()) +
            " ms after its restart"};
}

StepResult UnitLink::writeSet(const std::string& set, const config::UnitConfig& config)
{
    Session& s = *m_session;
    ParamRecords& r = s.records();
    if (set == "net" && config.net) {
        const MacAddress mac = s.selectedMac();
        sendNet(*config.net);
        m_progress("writing net; waiting for the unit to restart");
        m_queue.runFor(m_timings.restartWait);
        return confirmNet(mac, *config.net);
    }
    // The record goes into the session before every send, not once: a late reply of the read
    // before (or of any read) overwrites the session's record when it comes, and a send after it
    // would put the unit's old values back and count its acknowledgement as the write's.
    if (set == "base" && config.base) {
        s.m_bBaseRead = 1;
        return singleRecord(
            kBaseWrite,
            [&] {
                r.base = *config.base;
                s.writeBase();
            },
            "write base");
    }
    if (set == "gprs" && config.gprs) {
        return singleRecord(
            kGprsWrite,
            [&] {
                r.gprs = *config.gprs;
                s.writeGprs();
            },
            "write gprs");
    }
    if (set == "led" && config.led) {
        return singleRecord(
            kLedWrite,
            [&] {
                r.led = *config.led;
                s.writeLed();
            },
            "write led");
    }
    if (set == "channels" && config.channels) {
        r.channels = *config.channels;
        return batch(BatchKind::ChannelWrite, "write channels");
    }
    if (set == "relays" && config.relays) {
        r.relays = *config.relays;
        return batch(BatchKind::RelayWrite, "write relays");
    }
    if (set == "slots" && config.slots) {
        r.modbusSlots = *config.slots;
        return batch(BatchKind::SlotWrite, "write slots");
    }
    return {"nothing to write for " + set};
}

void UnitLink::idleUntil(std::chrono::steady_clock::time_point when)
{
    m_queue.runUntil([] { return false; }, when);
}

void UnitLink::sendNet(const NetRecord& record)
{
    m_session->netRecord() = record;
    m_session->writeNetRecord();
}

StepResult UnitLink::confirmNet(const MacAddress& mac, const NetRecord& written)
{
    NetRecord back;
    StepResult result = findAgain(mac, back);
    if (result.ok() && !(back == written)) {
        result.error = "the unit answered again, but its network settings read back differ from those written";
    }
    return result;
}

StepResult UnitLink::writeMac(const MacAddress& newMac)
{
    m_session->writeMac(FormatMacDashed(newMac));
    NetRecord back;
    return awaitReturn(newMac, back);
}

StepResult UnitLink::factoryReset()
{
    const MacAddress mac = m_session->selectedMac();
    m_session->netFactoryReset();
    NetRecord back;
    return awaitReturn(mac, back);
}

} // namespace rv::cli
