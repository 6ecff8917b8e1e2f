// SPDX-License-Identifier: MIT
// The six batch kinds: which masks a kind uses, which sub-commands its records travel in, how
// fast the unit answers them, what the progress box and the InfoLog say, and which read flag
// belongs to its set. Everything else about batches is the same for every kind.

#include "net/Session.h"

namespace rv {

// Row i must describe the BatchKind whose value is i, because describe indexes the table by that
// value. Each row holds the kind's pending and done masks as member pointers, the base
// sub-command, the record count, the poll factor and the progress, InfoLog and warning texts. It
// also gives the read flag it shares with its paired kind, false for reads and true for writes,
// the owning page, and a show function that only the read kinds have.
const std::array<Session::BatchDescriptor, Session::kBatchKinds> Session::kBatches = {{
    {BatchKind::ChannelRead, &Session::m_dwChanReadPending, &Session::m_dwChanReadDone, kChannelReadBase, kChannelCount,
     1, "正在读取通道%d参数", "通道%d参数读取成功!", "通道%d参数读取失败\r\n", "---通道参数读取成功!---",
     "通道参数读取失败......", &Session::m_bChannelRead, false, MessageOwner::ChannelPage, "请先读取通道参数，再配置!",
     &Session::showChannelRecord},
    {BatchKind::ChannelWrite, &Session::m_dwChanWritePending, &Session::m_dwChanWriteDone, kChannelWriteBase,
     kChannelCount, 1, "正在写入通道%d参数", "通道%d参数写入成功!", "通道%d参数写入失败\r\n", "---通道参数写入成功!---",
     "通道参数写入失败......", &Session::m_bChannelRead, true, MessageOwner::ChannelPage, "请先读取通道参数，再配置!",
     nullptr},
    {BatchKind::RelayRead, &Session::m_dwRelayReadPending, &Session::m_dwRelayReadDone, kRelayReadBase, kRelayCount, 10,
     "正在读取继电器%d参数", "正在读取继电器%d参数", "读取继电器%d参数失败\r\n", "---继电器参数读取成功!---",
     "继电器参数读取失败......", &Session::m_bRelayRead, false, MessageOwner::RelayPage, "请先读取继电器参数，再配置!",
     &Session::showRelayRecord},
    {BatchKind::RelayWrite, &Session::m_dwRelayWritePending, &Session::m_dwRelayWriteDone, kRelayWriteBase, kRelayCount,
     10, "正在写入继电器%d参数", "正在写入继电器%d参数", "写入继电器%d参数失败\r\n", "---继电器参数写入成功!---",
     "继电器参数写入失败......", &Session::m_bRelayRead, true, MessageOwner::RelayPage, "请先读取继电器参数，再配置!",
     nullptr},
    {BatchKind::SlotRead, &Session::m_dwModbusReadPending, &Session::m_dwModbusReadDone, kSlotReadBase,
     kModbusSlotCount, 10, "正在读取ModBus%d参数", "正在读取ModBus%d参数", "读取ModBus%d参数失败\r\n",
     "---ModBus参数读取成功!---", "ModBus参数读取失败......", &Session::m_bModbusRead, false, MessageOwner::ModbusPage,
     "请先读取ModBus参数，再配置!", &Session::showSlotRecord},
    {BatchKind::SlotWrite, &Session::m_dwModbusWritePending, &Session::m_dwModbusWriteDone, kSlotWriteBase,
     kModbusSlotCount, 10, "正在写入ModBus%d参数", "正在写入ModBus%d参数", "写入ModBus%d参数失败\r\n",
     "---ModBus参数写入成功!---", "ModBus参数写入失败......", &Session::m_bModbusRead, true, MessageOwner::ModbusPage,
     "请先读取ModBus参数，再配置!", nullptr},
}};

const Session::BatchDescriptor& Session::describe(BatchKind kind)
{
    return kBatches[static_cast<std::size_t>(kind)];
}

std::atomic<std::uint32_t>& Session::pendingMask(BatchKind kind)
{
    // The row's member pointer is applied to this session, so the table stays shared and const
    // while each session reaches its own atomic masks.
    return this->*describe(kind).pending;
}

std::atomic<std::uint32_t>& Session::doneMask(BatchKind kind)
{
    return this->*describe(kind).done;
}

std::uint32_t Session::givenUpMask(BatchKind kind) const
{
    // Unlike the pending and done masks, given-up bits are kept in an array indexed by the kind's
    // value.
    return m_givenUp[static_cast<std::size_t>(kind)].load();
}

std::uint32_t Session::fullMask(BatchKind kind)
{
    const std::size_t records = describe(kind).records;
    // One bit per record, bit i for record i: 10 records give (1 << 10) - 1 = 0x3FF, and 32 or
    // more give all bits, since shifting a 32-bit one by 32 is undefined.
    return records >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << records) - 1;
}

std::chrono::microseconds Session::attemptBudget(BatchKind kind) const
{
    // The factor scales the time per attempt: relay and ModBus kinds (factor 10) wait ten times as
    // long as channel kinds (factor 1).
    return m_options.pollInterval * describe(kind).pollFactor * m_options.pollsPerAttempt;
}

} // namespace rv
