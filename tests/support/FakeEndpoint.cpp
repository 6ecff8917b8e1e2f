// SPDX-License-Identifier: MIT
#include "support/FakeEndpoint.h"

#include "protocol/HostFrame.h"
#include "sim/UnitCodec.h"

#include <chrono>
#include <utility>

namespace rv::test {

void FakeEndpoint::open(DatagramHandler onDatagram, FailureHandler onFailure)
{
    // Handlers are swapped under the mutex, so deliver and fail on another thread see either the
    // old pair or the new one.
    std::lock_guard lock(m_mutex);
    m_onDatagram = std::move(onDatagram);
    m_onFailure = std::move(onFailure);
    m_open = true;
}

void FakeEndpoint::bindInterfaceSockets()
{
    std::lock_guard lock(m_mutex);
    ++m_binds;
}

void FakeEndpoint::sendToAll(ByteView datagram)
{
    // The copy is made before locking, so the recorded datagram and the one given to the responder
    // are owned bytes.
    Bytes copy(datagram.begin(), datagram.end());
    Responder responder;
    FailureHandler onFailure;
    std::string failure;
    {
        // With a failure text set, nothing is recorded and the responder is not consulted; only
        // the failure handler runs.
        std::lock_guard lock(m_mutex);
        if (!m_sendFailure.empty()) {
            failure = m_sendFailure;
            onFailure = m_onFailure;
        } else {
            m_sent.push_back(copy);
            responder = m_responder;
        }
    }
    // Waiters in waitForSent are woken after the lock is released; on a failure the count is
    // unchanged and their predicate simply keeps them waiting.
    m_cv.notify_all();
    // Callbacks run with no lock held, so a handler or responder that calls back into the fake
    // (inject locks the mutex) does not deadlock on the non-recursive mutex.
    if (onFailure) {
        onFailure(failure);
        return;
    }
    if (responder) {
        // Replies are injected one by one, in the responder's order, before sendToAll returns.
        for (const Bytes& reply : responder(copy)) {
            inject(reply);
        }
    }
}

void FakeEndpoint::closeInterfaceSockets()
{
    std::lock_guard lock(m_mutex);
    ++m_closeInterfaces;
}

void FakeEndpoint::close()
{
    std::lock_guard lock(m_mutex);
    m_open = false;
    // With the handlers cleared, later inject, deliver and fail calls do nothing.
    m_onDatagram = nullptr;
    m_onFailure = nullptr;
}

void FakeEndpoint::setResponder(Responder responder)
{
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
}

void FakeEndpoint::setSendFailure(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_sendFailure = std::move(text);
}

void FakeEndpoint::inject(const Bytes& datagram)
{
    // The delivery is on socket 0 from host 0 and port 0, stamped with the steady clock in
    // nanoseconds.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    deliver(datagram, Delivery{0, 0, 0, static_cast<std::uint64_t>(std::chrono::nanoseconds(now).count())});
}

void FakeEndpoint::deliver(const Bytes& datagram, const Delivery& delivery)
{
    DatagramHandler handler;
    {
        std::lock_guard lock(m_mutex);
        // The handler is copied under the lock and called outside it, so a close during the call
        // cannot destroy the running function.
        handler = m_onDatagram;
    }
    if (handler) {
        handler(datagram, delivery);
    }
}

void FakeEndpoint::fail(const std::string& text)
{
    FailureHandler handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_onFailure;
    }
    if (handler) {
        handler(text);
    }
}

std::vector<Bytes> FakeEndpoint::sent() const
{
    std::lock_guard lock(m_mutex);
    // A copy is returned, so callers can iterate while sends go on.
    return m_sent;
}

std::size_t FakeEndpoint::sentCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sent.size();
}

std::vector<std::uint8_t> FakeEndpoint::paramCodesSent() const
{
    std::vector<std::uint8_t> codes;
    for (const Bytes& datagram : sent()) {
        if (auto code = ParamCodeOf(datagram)) {
            codes.push_back(*code);
        }
    }
    return codes;
}

bool FakeEndpoint::waitForSent(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // True once n datagrams have been sent, at once if that many already were; false if the
    // timeout passes first.
    return m_cv.wait_for(lock, timeout, [&] { return m_sent.size() >= n; });
}

void FakeEndpoint::clearSent()
{
    std::lock_guard lock(m_mutex);
    m_sent.clear();
}

int FakeEndpoint::bindCount() const
{
    std::lock_guard lock(m_mutex);
    return m_binds;
}

int FakeEndpoint::closeInterfaceCount() const
{
    std::lock_guard lock(m_mutex);
    return m_closeInterfaces;
}

bool FakeEndpoint::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

std::optional<std::uint8_t> ParamCodeOf(ByteView request)
{
    const std::optional<sim::HostRequest> parsed = sim::ReadHostRequest(request);
    // Unparsable datagrams, other commands and payloads under 2 bytes yield nothing; otherwise
    // payload byte 1 is the sub-command, so a payload {x, 7, ...} yields 7.
    if (!parsed || parsed->command != HostCommand::HC_PARAM || parsed->payload.size() < 2) {
        return std::nullopt;
    }
    return parsed->payload[1];
}

} // namespace rv::test
