// SPDX-License-Identifier: MIT
// The unit's side of the wire: the simulated units hear every datagram on the LAN, the tool's
// requests among them, and must survive whatever else arrives. Every reply they send is checked
// the way the tool reads it: the tool must take in exactly what the unit holds.
//
// Input: one byte of flags (bit 0 replies in command 11; bit 1 the units describe each request;
// bit 2 the count, the ParamFrame check and the sum of each request are repaired, so that
// mutations of a valid request reach the units; bit 3 both units have the same MAC), then
// datagrams, each two bytes big-endian for its length (1 to 1024) and its bytes.

#include "FuzzSupport.h"

#include "protocol/DeviceRecord.h"
#include "protocol/HostFrame.h"
#include "sim/UnitCodec.h"
#include "sim/UnitSimulator.h"

#include <vector>

using namespace rv;
using namespace rv::fuzz;

namespace {

// Makes a request's count, its ParamFrame's check (command 10) and its sum agree with its bytes.
void Repair(Bytes& d)
{
    if (d.size() < 5 || d[0] != kRequestMarker) {
        return;
    }
    const std::size_t n = d.size() - 4;
    d[1] = static_cast<std::uint8_t>(n >> 8);
    d[2] = static_cast<std::uint8_t>(n & 0xFF);
    if (d[kHostCommandOffset] == static_cast<std::uint8_t>(HostCommand::HC_PARAM) &&
        d.size() >= kHostPayloadOffset + 5) {
        const std::size_t end = d.size() - 1; // the frame ends before the sum
        const std::uint16_t check = ParamCrc16(ByteView(d).subspan(kHostPayloadOffset, end - 2 - kHostPayloadOffset));
        d[end - 2] = static_cast<std::uint8_t>(check & 0xFF);
        d[end - 1] = static_cast<std::uint8_t>(check >> 8);
    }
    d.back() = HostChecksum(ByteView(d).subspan(kHostCommandOffset, n));
}

void CheckReply(const sim::UnitSimulator& simulator, const sim::SimReply& reply,
                const std::optional<sim::HostRequest>& request)
{
    Require(request.has_value(), "a unit answers only requests");
    Require(reply.unit < simulator.units().size(), "a reply names one of the units");
    const sim::SimUnit& unit = simulator.units()[reply.unit];
    Require(request->command == HostCommand::HC_DISCOVER || request->mac == unit.mac,
            "only the unit a request names answers it");
    Require(!reply.datagram.empty() && reply.datagram.size() <= kMaxDatagram, "a reply fits one datagram");

    const std::optional<HostReply> read = ReadHostReply(reply.datagram);
    Require(read.has_value(), "the tool reads every reply as one");
    switch (read->command) {
    case static_cast<std::uint8_t>(HostCommand::HC_DISCOVER): {
        const DeviceRecord device = DecodeDiscoveryReply(reply.datagram);
        Require(device.mac == unit.mac && device.ip == unit.ip && device.firmware == unit.firmware,
                "the device row shows the unit");
        break;
    }
    case static_cast<std::uint8_t>(HostCommand::HC_READ_NET): {
        NetRecord net;
        ByteReader r(read->payload());
        net.decode(r);
        Require(Encoded(net) == Encoded(unit.net), "the tool reads the unit's network settings");
        break;
    }
    case static_cast<std::uint8_t>(HostCommand::HC_PARAM):
    case static_cast<std::uint8_t>(HostCommand::HC_PARAM_ALT): {
        Require(request->command == HostCommand::HC_PARAM && request->payload.size() >= 2,
                "a ParamFrame answers a ParamFrame");
        ParamRecords tool;
        const ParseResult result = ParseParamFrame(read->payload(), read->length, tool);
        Require(result.code() == request->payload[1], "the tool accepts the answer to its sub-command");
        const SubCommandInfo info = DescribeSubCommand(result.code());
        if (!info.isWrite) {
            Require(EncodeParamPayload(result.code(), tool) == EncodeParamPayload(result.code(), unit.params),
                    "the tool reads the record the unit holds");
        }
        break;
    }
    default:
        Require(false, "a unit replies only with commands 2, 3, 10 and 11");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t flags = in.u8();
    sim::SimOptions options;
    options.replyCommand = (flags & 1) != 0 ? 11 : 10;
    std::vector<sim::SimUnit> units = {sim::MakeFactoryUnit(1), sim::MakeFactoryUnit(2)};
    if ((flags & 8) != 0) {
        units[1].mac = units[0].mac;
    }
    sim::UnitSimulator simulator(std::move(units), options);
    simulator.setDescribing((flags & 2) != 0);

    while (!in.empty()) {
        const std::size_t length = 1 + in.u16be() % kMaxDatagram;
        const ByteView bytes = in.take(length);
        if (bytes.empty()) {
            break;
        }
        Bytes datagram(bytes.begin(), bytes.end());
        if ((flags & 4) != 0) {
            Repair(datagram);
        }
        const sim::HandleResult result = simulator.handleDatagram(datagram);
        const std::optional<sim::HostRequest> request = sim::ReadHostRequest(datagram);
        for (const sim::SimReply& reply : result.replies) {
            CheckReply(simulator, reply, request);
        }
    }
    return 0;
}
