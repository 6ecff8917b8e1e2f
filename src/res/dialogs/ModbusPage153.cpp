// SPDX-License-Identifier: MIT
// Dialog 153: the ModBus slot settings page, "ModBus参数". Template order is the tab order. The page
// fills 1083 and 1112 itself.
//
// The slot combo sits in the outer group beside the icon; the inner group frames the one slot on
// show, its labels ending where their fields begin. The page takes 340 of the pane's 351 units.
#include "res/Resources.h"

namespace rv::res {
namespace {
constexpr Control kControls[] = {
    group("ModBus-RTU主站参数", 15, 10, 320, 200),
    icon(30, 26),
    label("ModBus槽位：", 88, 33, 1083),
    dropCombo(1083, 138, 31, 70, 120),

    group("", 30, 56, 290, 104),
    label("ModBus从站地址：", 72, 74, 1111),
    edit(1111, 138, 72, 50, 12),
    check(1117, "启用", 204, 73, 40, 10),
    label("ModBus设备类型：", 72, 96, 1112),
    dropList(1112, 138, 94, 90, 80),
    label("寄存器起始地址：", 72, 118, 1113),
    edit(1113, 138, 116, 50, 12),
    label("寄存器个数：", 88, 140, 1114),
    edit(1114, 138, 138, 50, 12),

    button(1048, "读取ModBus参数", 62, 178, 80, 18),
    button(1049, "写入ModBus参数", 208, 178, 80, 18),
};
} // namespace

const DialogTemplate kModbusPage{IDD_MODBUS_PAGE, "", 340, 220, 9, kControls};
} // namespace rv::res
