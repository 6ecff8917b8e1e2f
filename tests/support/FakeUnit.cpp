// SPDX-License-Identifier: MIT
#include "support/FakeUnit.h"

#include "protocol/ParamFrame.h"
#include "sim/UnitCodec.h"

namespace rv::test {

Bytes ParamReplyDatagram(std::uint8_t code, const ParamRecords& records, std::uint16_t version,
                         std::uint8_t hostCommand, const MacAddress& mac)
{
    // The ParamFrame reply is wrapped in a HostFrame that carries the host command and the MAC.
    return sim::BuildHostReply(hostCommand, mac,
                               sim::BuildParamReply(code, EncodeParamPayload(code, records), version));
}

std::vector<Bytes> FakeUnit::answer(const Bytes& request)
{
    const std::optional<sim::HostRequest> parsed = sim::ReadHostRequest(request);
    // Requests that are not parameter requests, or name another MAC, get no reply and leave the
    // records alone.
    if (!parsed || parsed->command != HostCommand::HC_PARAM || parsed->mac != m_mac) {
        return {};
    }
    std::lock_guard lock(m_mutex);
    // The request is applied before the silence checks, so a request that goes unanswered still
    // has its effect on the records.
    const std::optional<std::uint8_t> code = sim::ApplyParamRequest(parsed->payload, m_records);
    // Permanent silence is checked first, so it does not use up a silenceFor count.
    if (!code || m_silent.count(*code) != 0) {
        return {};
    }
    // With silenceFor(code, 2) the first two requests go unanswered and the third is answered; the
    // entry then stays at 0.
    if (auto quiet = m_silentFor.find(*code); quiet != m_silentFor.end() && quiet->second > 0) {
        --quiet->second;
        return {};
    }
    // Codes without answerWithVersion reply with kGoodVersion.
    const auto version = m_versions.find(*code);
    return {
        ParamReplyDatagram(*code, m_records, version == m_versions.end() ? kGoodVersion : version->second, 10, m_mac)};
}

void FakeUnit::silence(std::uint8_t code)
{
    std::lock_guard lock(m_mutex);
    m_silent.insert(code);
}

void FakeUnit::unsilence(std::uint8_t code)
{
    std::lock_guard lock(m_mutex);
    m_silent.erase(code);
}

void FakeUnit::silenceFor(std::uint8_t code, int count)
{
    std::lock_guard lock(m_mutex);
    m_silentFor[code] = count;
}

void FakeUnit::answerWithVersion(std::uint8_t code, std::uint16_t version)
{
    std::lock_guard lock(m_mutex);
    m_versions[code] = version;
}

ParamRecords FakeUnit::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

void FakeUnit::setRecords(const ParamRecords& records)
{
    std::lock_guard lock(m_mutex);
    m_records = records;
}

} // namespace rv::test
