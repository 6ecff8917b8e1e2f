// SPDX-License-Identifier: MIT
#include "protocol/ParamLists.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

// A list's position is the code on the wire: each block of the data sources must start where
// the unit expects it.
TEST(ParamLists, ItemsStandAtTheirCodes)
{
    // Each case gives a list, the length that list must have, a code within it, and the text that
    // must stand at that code.
    struct Case
    {
        const ItemList& list;
        std::size_t size;
        std::size_t code;
        const char* text;
    };
    // Neighbouring codes such as 82 and 83, or 146 and 147, are both pinned, so an item added or
    // dropped in one block moves the next block's text off its code.
    const Case cases[] = {
        {ChannelSourceItems(), 243, 0, "ModBus槽位1"},
        {ChannelSourceItems(), 243, 32, "无线槽位1因子0"},
        {ChannelSourceItems(), 243, 64, "机载温湿度"},
        {ChannelSourceItems(), 243, 71, "机载4-20mA电流3"},
        {ChannelSourceItems(), 243, 72, "机载水浸状态"},
        {ChannelSourceItems(), 243, 76, "外部开关量4"},
        {ChannelSourceItems(), 243, 82, "累计降雨量"},
        {ChannelSourceItems(), 243, 83, "ModBus保留槽位1"},
        {ChannelSourceItems(), 243, 146, "无线32剩余电量"},
        {ChannelSourceItems(), 243, 147, "无线槽位1因子1"},
        {ChannelSourceItems(), 243, 242, "无线槽位32因子3"},
        {ChannelAttributeItems(), 8, 7, "浮点型-低Word高Byte"},
        {ChannelRelayItems(), 9, 0, "无"},
        {ChannelRelayItems(), 9, 8, "继电器8"},
        {StorageTypeItems(), 4, 1, "关闭"},
        {BaudRateItems(), 3, 2, "9600"},
        {GprsWorkTypeItems(), 3, 2, "传输与短信报警同时模式"},
        {RelayModeItems(), 3, 1, "自动控制"},
        {ModbusDeviceTypeItems(), 6, 3, "20WLux光照"},
        {ChannelCountItems(), 33, 32, "32"},
        {LedDisplayChannelItems(), 32, 0, "1"},
        {LedColumnItems(), 5, 4, "5"},
        {IpModeItems(), 2, 1, "DHCP/autoIP"},
        {SlotNameItems(), 32, 31, "槽位32"},
    };
    for (const Case& c : cases) {
        // ASSERT, not EXPECT: a wrong length ends the test before the lookup below can read past a
        // short list, as code 242 would on a list of fewer than 243 items. The case's text names
        // the failing case.
        ASSERT_EQ(c.list.size(), c.size) << c.text;
        EXPECT_EQ(c.list[c.code], c.text);
    }
}

} // namespace
} // namespace rv
