// SPDX-License-Identifier: MIT
// Dialog 147: the channel settings page, "通道参数". Combos 1102, 1115..1118 and 1122 are drop-down
// lists; the page fills every combo itself. The A/B edits and the SMS check boxes start
// disabled.
#include "res/Resources.h"

namespace rv::res {
namespace {
// Short name for Flag::Disabled, given to exactly eight controls: the A and B edits 1139 to 1142
// and the four SMS check boxes 1143 to 1146.
constexpr unsigned kOff = Flag::Disabled;

// The two analogue groups mirror each other 102 units apart (at 52 and 154): upper limit
// 1103/1105, lower limit 1104/1106, relay lists 1115/1116 and 1117/1118, control hysteresis
// 1500/1501, A/B 1139–1140 and 1141–1142, name 1135/1137, unit 1136/1138. The unit captions are
// text controls with ids of their own, 1148 and 1149, unlike the other labels. Ids are per page:
// 1083 is the channel combo here but the baud-rate list on the base page, and the set button is
// 1084, not 1049.
constexpr Control kControls[] = {
    group("设备通道参数", 5, 4, 340, 302),
    label("通道号：", 12, 20, 1083),
    dropCombo(1083, 46, 18, 60, 120),
    label("通道数据来源：", 114, 20, 1102),
    dropList(1102, 172, 18, 100, 120),
    icon(300, 12),
    label("报警延时(S)：", 12, 38, 1121),
    edit(1121, 66, 36, 40, 12),
    label("数据属性：", 114, 38, 1122),
    dropList(1122, 156, 36, 116, 100),

    group("模拟量1", 10, 52, 330, 98),
    label("模拟量1(温度)上限：", 16, 68, 1103),
    edit(1103, 112, 66, 50, 12),
    label("关联继电器：", 172, 68, 1115),
    dropList(1115, 222, 66, 60, 100),
    label("模拟量1(温度)下限：", 16, 84, 1104),
    edit(1104, 112, 82, 50, 12),
    label("关联继电器：", 172, 84, 1116),
    dropList(1116, 222, 82, 60, 100),
    label("模拟量1(温度)控制回差：", 16, 100, 1500),
    edit(1500, 112, 98, 50, 12),
    label("输出=Ax+B", 172, 100),
    label("A:", 214, 100, 1139),
    edit(1139, 223, 98, 48, 12, kOff),
    label("B:", 274, 100, 1140),
    edit(1140, 283, 98, 50, 12, kOff),
    label("模拟量1名称：", 16, 116, 1135),
    edit(1135, 112, 114, 56, 12),
    text(1148, "模拟量1单位：", 172, 116, 56, 8, 1136),
    edit(1136, 232, 114, 50, 12),
    check(1144, "发生允许短信报警", 16, 132, 90, 12, kOff),
    check(1143, "复归允许短信报警", 172, 132, 90, 12, kOff),

    group("模拟量2", 10, 154, 330, 98),
    label("模拟量2(湿度)上限：", 16, 170, 1105),
    edit(1105, 112, 168, 50, 12),
    label("关联继电器：", 172, 170, 1117),
    dropList(1117, 222, 168, 60, 100),
    label("模拟量2(湿度)下限：", 16, 186, 1106),
    edit(1106, 112, 184, 50, 12),
    label("关联继电器：", 172, 186, 1118),
    dropList(1118, 222, 184, 60, 100),
    label("模拟量2(湿度)控制回差：", 16, 202, 1501),
    edit(1501, 112, 200, 50, 12),
    label("输出=Ax+B", 172, 202),
    label("A:", 214, 202, 1141),
    edit(1141, 223, 200, 48, 12, kOff),
    label("B:", 274, 202, 1142),
    edit(1142, 283, 200, 50, 12, kOff),
    label("模拟量2名称：", 16, 218, 1137),
    edit(1137, 112, 216, 56, 12),
    text(1149, "模拟量2单位：", 172, 218, 56, 8, 1138),
    edit(1138, 232, 216, 50, 12),
    check(1146, "发生允许短信报警", 16, 234, 90, 12, kOff),
    check(1145, "复归允许短信报警", 172, 234, 90, 12, kOff),

    button(1048, "读取通道参数", 60, 260, 70, 18),
    button(1084, "设置通道参数", 200, 260, 70, 18),
    check(1147, "允许编辑所有参数", 60, 286, 80, 10),
};
} // namespace

// An untitled page 350 by 312 units holding the controls above in their listed order.
const DialogTemplate kChannelPage{IDD_CHANNEL_PAGE, "", 350, 312, 9, kControls};
} // namespace rv::res
