// SPDX-License-Identifier: MIT
#pragma once

// The items of the pages' lists, in the order the pages add them. A value chosen from a list
// travels as its item's position (its code), so these orders are part of the wire format. Texts
// are UTF-8; the pages show them, configuration files name values by them.

#include <string>
#include <vector>

namespace rv {

using ItemList = std::vector<std::string>;

// Network settings. The IP mode is not an index on the wire: IpModeFromByte gives the item.
const ItemList& IpModeItems();        // "StaticIP", "DHCP/autoIP"
const ItemList& MaxConnectionItems(); // "0" .. "8"

// Base settings.
const ItemList& ServerCountItems();  // "0" .. "8"
const ItemList& BaudRateItems();     // "2400", "4800", "9600"
const ItemList& ChannelCountItems(); // "0" .. "32"
const ItemList& StorageTypeItems();  // "关闭", "关闭", "开启", "自动": codes 0 and 1 read alike

// GPRS and SMS.
const ItemList& GprsWorkTypeItems(); // "传输模式", "短信报警模式", "传输与短信报警同时模式"

// Channels.
const ItemList& ChannelSourceItems();    // the 243 data sources, "ModBus槽位1" .. "无线槽位32因子3"
const ItemList& ChannelAttributeItems(); // "模拟量1启用模拟量2启用" .. "浮点型-低Word高Byte"
const ItemList& ChannelRelayItems();     // "无", "继电器1" .. "继电器8": the code is the relay number
const ItemList& ChannelNameItems();      // "通道1" .. "通道32", the channel chooser

// Relays.
const ItemList& RelayModeItems(); // "远程控制", "自动控制", "定时控制"
const ItemList& RelayNameItems(); // "继电器1" .. "继电器8", the relay chooser

// ModBus slots.
const ItemList& ModbusDeviceTypeItems(); // "温湿度变送器" .. "通用控制器"
const ItemList& SlotNameItems();         // "槽位1" .. "槽位32", the slot chooser

// LED panel. These two lists hold the value itself, not an index: item "1" is the value 1.
const ItemList& LedDisplayChannelItems(); // "1" .. "32"
const ItemList& LedColumnItems();         // "1" .. "5"

} // namespace rv
