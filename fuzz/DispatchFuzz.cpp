// SPDX-License-Identifier: MIT
// Whole datagrams through the session's reply dispatch, as the receive thread hands them over:
// posted to the user-interface thread's queue with their own bytes and dispatched there in order.
// The session runs on the tests' fake endpoint with the recording view; its transfer thread is not
// started, so each input runs the same way every time.
//
// Input: a header, then steps up to the end.
//   byte 0  flags: bit 0 the session takes only the selected unit's replies (the command line's
//           option); bit 1 a unit is selected first (the next six bytes are its MAC); bit 2 the
//           check of every ParamFrame is repaired before it is dispatched, so that mutations of a
//           valid reply reach the routing and the version gate
//   [6 bytes the selected MAC, with bit 1]
//   byte    the batch kinds armed before the first step, one bit each (channel read, channel
//           write, relay read, relay write, slot read, slot write)
//   steps   one byte each, then: op % 4 = 0 or 1, a datagram (two bytes big-endian give its
//           length, 1 to 1024, then its bytes); 2, the batch kind (op / 4) % 6 is armed; 3, a
//           unit is double-clicked (six bytes of MAC follow)
//
// After every datagram the harness checks what the dispatch may do: no record changes without its
// page being shown, the version gate stops every batch and changes nothing else, the done masks
// only grow, a datagram that is not a reply is ignored, and with the option set a reply of another
// unit is dropped whole.

#include "FuzzSupport.h"

#include "net/EventQueue.h"
#include "net/Session.h"
#include "protocol/TextConv.h"
#include "support/FakeEndpoint.h"
#include "support/RecordingView.h"

#include <array>
#include <memory>
#include <string>

using namespace rv;
using namespace rv::fuzz;

namespace {

constexpr std::array<BatchKind, 6> kKinds = {BatchKind::ChannelRead, BatchKind::ChannelWrite, BatchKind::RelayRead,
                                             BatchKind::RelayWrite,  BatchKind::SlotRead,     BatchKind::SlotWrite};

constexpr const char* kVersionRefused = "此版本设备不能使用该软件,请使用其他版本软件";

// The page call that shows record i of ReadCodes().
RV_FUZZ_CHECK test::ShowCall ShowOf(std::size_t i)
{
    const SubCommandInfo info = DescribeSubCommand(ReadCodes()[i]);
    switch (info.kind) {
    case ParamKind::BaseRead:
        return {"base", 0};
    case ParamKind::GprsRead:
        return {"gprs", 0};
    case ParamKind::ChannelRead:
        return {"channel", info.index};
    case ParamKind::RelayRead:
        return {"relay", info.index};
    case ParamKind::SlotRead:
        return {"slot", info.index};
    default:
        return {"led", 0};
    }
}

// Puts the check that the ParamFrame's own bytes call for into a command 10 or 11 reply.
void RepairCheck(Bytes& d)
{
    if (d.size() <= kHostPayloadOffset || d[0] != kReplyMarker || (d[3] != 10 && d[3] != 11)) {
        return;
    }
    const std::size_t length = static_cast<std::size_t>((d[1] << 8) | d[2]);
    if (length < 2 || length > d.size() - kHostPayloadOffset) {
        return;
    }
    const std::uint16_t check = ParamCrc16(ByteView(d).subspan(kHostPayloadOffset, length - 2));
    d[kHostPayloadOffset + length - 2] = static_cast<std::uint8_t>(check & 0xFF);
    d[kHostPayloadOffset + length - 1] = static_cast<std::uint8_t>(check >> 8);
}

MacAddress TakeMac(FuzzInput& in)
{
    MacAddress mac{};
    for (auto& b : mac) {
        b = in.u8();
    }
    return mac;
}

class Harness
{
public:
    explicit Harness(bool onlySelectedUnit)
        : m_session(m_view, std::make_unique<test::FakeEndpoint>(),
                    SessionOptions{.onlySelectedUnitReplies = onlySelectedUnit}),
          m_onlySelected(onlySelectedUnit)
    {}

    void select(const MacAddress& mac)
    {
        // The device list's text of the row, as a double click passes it.
        m_session.OnDblclkDeviceList(FormatMacPlain(mac));
        m_queue.runUntilIdle();
    }

    void arm(BatchKind kind)
    {
        m_session.armBatch(kind);
        m_queue.runUntilIdle();
    }

    RV_FUZZ_CHECK void receive(const Bytes& datagram)
    {
        const ParamRecords recordsBefore = ExactCopy(m_session.records());
        const NetRecord netBefore = ExactCopy(m_session.netRecord());
        const std::array<std::uint32_t, 6> pendingBefore = masks(&Session::pendingMask);
        const std::array<std::uint32_t, 6> doneBefore = masks(&Session::doneMask);
        m_view.reset();

        // As the receive thread does: the datagram's own bytes, posted to the user-interface thread.
        m_view.post([this, &datagram] { m_session.OnUdpReceived(datagram); });
        m_queue.runUntilIdle();

        const bool netChanged = !SameBytes(m_session.netRecord(), netBefore);
        const std::array<std::uint32_t, 6> pendingAfter = masks(&Session::pendingMask);
        const std::array<std::uint32_t, 6> doneAfter = masks(&Session::doneMask);
        const bool recordsChanged = !SameBytes(m_session.records(), recordsBefore);
        bool anyRecordChanged = netChanged;
        for (std::size_t i = 0; recordsChanged && i < ReadCodes().size(); ++i) {
            if (!SameRecord(m_session.records(), recordsBefore, i)) {
                anyRecordChanged = true;
                Require(shown(ShowOf(i)), "a record changes only with its page shown");
            }
        }
        Require(!netChanged || shown({"net", 0}), "the network record changes only with its page shown");
        for (std::size_t k = 0; k < kKinds.size(); ++k) {
            Require((doneAfter[k] & doneBefore[k]) == doneBefore[k], "the dispatch never clears a done bit");
        }

        if (!m_view.boxes.empty()) {
            Require(m_view.boxes.size() == 1, "one datagram shows at most one message box");
            Require(m_view.boxes[0].text == kVersionRefused && m_view.boxes[0].icon == MessageIcon::Question,
                    "the dispatch's only message box is the version gate's");
            Require(pendingAfter == std::array<std::uint32_t, 6>{}, "the version gate stops every batch");
            Require(!anyRecordChanged && doneAfter == doneBefore, "the version gate takes nothing in");
        } else {
            Require(pendingAfter == pendingBefore, "only the version gate stops a batch");
        }

        const bool reply = !datagram.empty() && datagram[0] == kReplyMarker;
        if (!reply) {
            Require(m_view.calls.size() == 1 && m_view.calls[0].starts_with("refresh:"),
                    "a datagram that is not a reply only refreshes the window");
        }
        if (reply && m_onlySelected && !fromSelectedOrZero(datagram)) {
            Require(m_view.calls.empty() && !anyRecordChanged && doneAfter == doneBefore,
                    "another unit's reply is dropped whole");
        }
    }

private:
    RV_FUZZ_CHECK std::array<std::uint32_t, 6> masks(std::atomic<std::uint32_t>& (Session::*mask)(BatchKind))
    {
        std::array<std::uint32_t, 6> values{};
        for (std::size_t k = 0; k < kKinds.size(); ++k) {
            values[k] = (m_session.*mask)(kKinds[k]).load();
        }
        return values;
    }

    RV_FUZZ_CHECK bool shown(const test::ShowCall& call) const
    {
        return std::find(m_view.shows.begin(), m_view.shows.end(), call) != m_view.shows.end();
    }

    RV_FUZZ_CHECK bool fromSelectedOrZero(const Bytes& d) const
    {
        if (d.size() > kHostCommandOffset && d[kHostCommandOffset] == 2) {
            return true; // discovery replies are taken from every unit
        }
        MacAddress mac{};
        for (std::size_t i = 0; i < mac.size(); ++i) {
            mac[i] = kHostMacOffset + i < d.size() ? d[kHostMacOffset + i] : 0;
        }
        return mac == m_session.selectedMac() || mac == MacAddress{};
    }

    EventQueue m_queue;
    test::RecordingView m_view{m_queue};
    Session m_session;
    bool m_onlySelected;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t flags = in.u8();
    const bool repair = (flags & 4) != 0;
    Harness harness((flags & 1) != 0);
    if ((flags & 2) != 0) {
        harness.select(TakeMac(in));
    }
    const std::uint8_t armed = in.u8();
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
        if ((armed >> k & 1) != 0) {
            harness.arm(kKinds[k]);
        }
    }

    while (!in.empty()) {
        const std::uint8_t op = in.u8();
        switch (op % 4) {
        case 2:
            harness.arm(kKinds[(op / 4) % kKinds.size()]);
            break;
        case 3:
            harness.select(TakeMac(in));
            break;
        default: {
            // The endpoint hands over 1 to 1024 bytes; anything longer never arrives.
            const std::size_t length = 1 + in.u16be() % kMaxDatagram;
            const ByteView bytes = in.take(length);
            if (bytes.empty()) {
                break;
            }
            Bytes datagram(bytes.begin(), bytes.end()); // a block of exactly its size
            if (repair) {
                RepairCheck(datagram);
            }
            harness.receive(datagram);
            break;
        }
        }
    }
    return 0;
}
