// SPDX-License-Identifier: MIT
#pragma once

// What the pages show, shared by the tests of the dialogs' logic (through the templates) and of
// the Qt front end (through the real widgets): the text of the label that names each control,
// and a relay table whose records differ in every field.

#include "pages/ChannelParamPage.h"
#include "pages/LedParamPage.h"
#include "pages/RelayParamPage.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace rv::test {

// Control id -> the text of its label on the channel page. Two labels carry the same text on
// both quantities.
inline const std::map<int, const char*>& ChannelPageLabels()
{
    using Chan = CChannelParamPage;
    static const std::map<int, const char*> labels = {
        {Chan::IDC_CHANNEL, "通道号："},
        {Chan::IDC_SOURCE, "通道数据来源："},
        {Chan::IDC_ALARM_DELAY, "报警延时(S)："},
        {Chan::IDC_ATTRIBUTE, "数据属性："},
        {Chan::IDC_UPPER1, "模拟量1(温度)上限："},
        {Chan::IDC_LOWER1, "模拟量1(温度)下限："},
        {Chan::IDC_HYSTERESIS1, "模拟量1(温度)控制回差："},
        {Chan::IDC_UPPER2, "模拟量2(湿度)上限："},
        {Chan::IDC_LOWER2, "模拟量2(湿度)下限："},
        {Chan::IDC_HYSTERESIS2, "模拟量2(湿度)控制回差："},
        {Chan::IDC_RELAY_UPPER1, "关联继电器："},
        {Chan::IDC_RELAY_LOWER1, "关联继电器："},
        {Chan::IDC_RELAY_UPPER2, "关联继电器："},
        {Chan::IDC_RELAY_LOWER2, "关联继电器："},
        {Chan::IDC_SCALE_A1, "A:"},
        {Chan::IDC_OFFSET_B1, "B:"},
        {Chan::IDC_SCALE_A2, "A:"},
        {Chan::IDC_OFFSET_B2, "B:"},
        {Chan::IDC_NAME1, "模拟量1名称："},
        {Chan::IDC_UNIT1, "模拟量1单位："},
        {Chan::IDC_NAME2, "模拟量2名称："},
        {Chan::IDC_UNIT2, "模拟量2单位："},
    };
    return labels;
}

// Label text -> the control it names, on the relay page and on the LED page.
inline const std::vector<std::pair<const char*, int>>& RelayPageLabels()
{
    using Relay = CRelayParamPage;
    static const std::vector<std::pair<const char*, int>> labels = {
        {"继电器编号：", Relay::IDC_RELAY},
        {"继电器工作模式：", Relay::IDC_MODE},
        {"继电器启动间隔：", Relay::IDC_START_INTERVAL},
        {"继电器启动时长：", Relay::IDC_DURATION},
    };
    return labels;
}

inline const std::vector<std::pair<const char*, int>>& LedPageLabels()
{
    using Led = CLedParamPage;
    static const std::vector<std::pair<const char*, int>> labels = {
        {"标头：", Led::IDC_HEADER_TEXT},
        {"标尾：", Led::IDC_FOOTER_TEXT},
        {"LED屏X尺寸：", Led::IDC_PANEL_WIDTH},
        {"LED屏Y尺寸：", Led::IDC_PANEL_HEIGHT},
        {"通道显示数量：", Led::IDC_DISPLAY_CHANNELS},
        {"列数：", Led::IDC_COLUMN_COUNT},
        {"LED屏刷新间隔(S)：", Led::IDC_REFRESH_SECONDS},
    };
    return labels;
}

// Eight relays that differ in every field.
inline RelayTable DistinctRelays()
{
    RelayTable t{};
    for (std::size_t i = 0; i < kRelayCount; ++i) {
        t[i] = RelayRecord{static_cast<std::uint8_t>(i % 3), static_cast<std::uint16_t>(100 + i),
                           static_cast<std::uint16_t>(1000 + 7 * i)};
    }
    return t;
}

} // namespace rv::test
