// SPDX-License-Identifier: MIT
#include "protocol/ParamLists.h"

#include <initializer_list>

namespace rv {
namespace {

// "<prefix>n<suffix>" for n = first .. last: the pages' numbered items ("继电器%d", "无线槽位%d因子1").
void AddNumbered(ItemList& items, const char* prefix, int first, int last, const char* suffix = "")
{
    // Nothing is added when first exceeds last; numbers are plain decimal, so Numbered("通道", 1,
    // 32) gives "通道1" .. "通道32".
    for (int n = first; n <= last; ++n) {
        items.push_back(prefix + std::to_string(n) + suffix);
    }
}

ItemList Numbered(const char* prefix, int first, int last, const char* suffix = "")
{
    ItemList items;
    AddNumbered(items, prefix, first, last, suffix);
    return items;
}

void AddAll(ItemList& items, std::initializer_list<const char*> texts)
{
    // Appends after the items already present, in the given order, which fixes each text's
    // position and so its wire code.
    items.insert(items.end(), texts.begin(), texts.end());
}

ItemList Sources()
{
    // Positions are the codes: ModBus slots 0..31, wireless factor 0 at 32..63, on-board readings
    // from 64, reserved ModBus slots 83..114, wireless battery 115..146, factors 1, 2 and 3 at
    // 147..178, 179..210 and 211..242, 243 items in all.
    ItemList items;
    AddNumbered(items, "ModBus槽位", 1, 32);
    AddNumbered(items, "无线槽位", 1, 32, "因子0");
    AddAll(items, {"机载温湿度", "机载大气压力", "机载光照度", "机载交流电压", "机载直流电压"});
    AddNumbered(items, "机载4-20mA电流", 1, 3);
    AddAll(items, {"机载水浸状态"});
    AddNumbered(items, "外部开关量", 1, 4);
    AddAll(items, {"本机剩余电量", "本机供电状态", "当前降雨量", "上一日降雨量", "瞬时雨量", "累计降雨量"});
    AddNumbered(items, "ModBus保留槽位", 1, 32);
    AddNumbered(items, "无线", 1, 32, "剩余电量");
    AddNumbered(items, "无线槽位", 1, 32, "因子1");
    AddNumbered(items, "无线槽位", 1, 32, "因子2");
    AddNumbered(items, "无线槽位", 1, 32, "因子3");
    return items;
}

ItemList Relays()
{
    // "无" takes position 0 so relay n lands at position n.
    ItemList items{"无"};
    AddNumbered(items, "继电器", 1, 8);
    return items;
}

} // namespace

const ItemList& IpModeItems()
{
    // Each list is a function-local static: built on the first call, once even when first calls
    // race, and the returned reference stays valid for the program's life.
    static const ItemList items{"StaticIP", "DHCP/autoIP"};
    return items;
}

const ItemList& MaxConnectionItems()
{
    // Starting at 0 makes each item's position equal its number, nine items 0..8.
    static const ItemList items = Numbered("", 0, 8);
    return items;
}

const ItemList& ServerCountItems()
{
    static const ItemList items = Numbered("", 0, 8);
    return items;
}

const ItemList& BaudRateItems()
{
    static const ItemList items{"2400", "4800", "9600"};
    return items;
}

const ItemList& ChannelCountItems()
{
    // 0..32 gives 33 items, position equal to the channel count.
    static const ItemList items = Numbered("", 0, 32);
    return items;
}

const ItemList& StorageTypeItems()
{
    static const ItemList items{"关闭", "关闭", "开启", "自动"};
    return items;
}

const ItemList& GprsWorkTypeItems()
{
    static const ItemList items{"传输模式", "短信报警模式", "传输与短信报警同时模式"};
    return items;
}

const ItemList& ChannelSourceItems()
{
    static const ItemList items = Sources();
    return items;
}

const ItemList& ChannelAttributeItems()
{
    static const ItemList items{"模拟量1启用模拟量2启用",
                                "模拟量1启用模拟量2禁用",
                                "模拟量1禁用模拟量2启用",
                                "32位无符号",
                                "32位有符号",
                                "浮点型数据",
                                "开关量类型",
                                "浮点型-低Word高Byte"};
    return items;
}

const ItemList& ChannelRelayItems()
{
    static const ItemList items = Relays();
    return items;
}

const ItemList& ChannelNameItems()
{
    static const ItemList items = Numbered("通道", 1, 32);
    return items;
}

const ItemList& RelayModeItems()
{
    static const ItemList items{"远程控制", "自动控制", "定时控制"};
    return items;
}

const ItemList& RelayNameItems()
{
    static const ItemList items = Numbered("继电器", 1, 8);
    return items;
}

const ItemList& ModbusDeviceTypeItems()
{
    static const ItemList items{"温湿度变送器", "K40控制器", "空调控制器", "20WLux光照", "通用采集设备", "通用控制器"};
    return items;
}

const ItemList& SlotNameItems()
{
    static const ItemList items = Numbered("槽位", 1, 32);
    return items;
}

const ItemList& LedDisplayChannelItems()
{
    // Starting at 1, position p shows the value p + 1, so a choice and its value differ by one.
    static const ItemList items = Numbered("", 1, 32);
    return items;
}

const ItemList& LedColumnItems()
{
    // Five items, values 1..5 at positions 0..4.
    static const ItemList items = Numbered("", 1, 5);
    return items;
}

} // namespace rv
