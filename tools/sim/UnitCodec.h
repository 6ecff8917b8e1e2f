// SPDX-License-Identifier: MIT
#pragma once

// The unit's side of the wire: how a monitoring host reads the tool's requests and builds its
// replies. The tool never needs these; the simulated unit, the tests' fake unit and the fuzz
// harness do.

#include "protocol/ByteIo.h"
#include "protocol/DeviceRecord.h"
#include "protocol/HostFrame.h"
#include "protocol/Records.h"

#include <cstdint>
#include <optional>

namespace rv::sim {

// ---- HostFrame ----

// A request as the unit reads it.
struct HostRequest
{
    HostCommand command{};
    MacAddress mac{}; // zero for discovery
    ByteView payload; // bytes 10 .. 2+N
};

// Nothing unless the marker, the count, the length and the checksum agree.
std::optional<HostRequest> ReadHostRequest(ByteView datagram);

// The unit's reply: 0x55, length, command, the unit's MAC in 4..9, payload, sum of 3.. .
// For commands 10 and 11 the length field carries the ParamFrame's own length.
Bytes BuildHostReply(std::uint8_t command, const MacAddress& unitMac, ByteView payload);

// ---- Discovery ----

// A whole discovery reply datagram (command 2) for the device.
Bytes EncodeDiscoveryReply(const DeviceRecord& device);

// ---- ParamFrame ----

// A reply frame: 0x7E, the sub-command, the payload, the trailer for the unit version and the
// check. trailerFifth is the byte at L−3, which the tool does not examine.
Bytes BuildParamReply(std::uint8_t subCommand, ByteView payload, std::uint16_t unitVersion,
                      std::uint8_t trailerFifth = 0);

// A request as the unit reads it: checks length, check and start byte, and for a write copies
// the payload into records. Returns the sub-command, or nothing when the frame is not valid.
std::optional<std::uint8_t> ApplyParamRequest(ByteView frame, ParamRecords& records);

} // namespace rv::sim
