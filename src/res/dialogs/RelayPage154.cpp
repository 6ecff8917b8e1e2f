// SPDX-License-Identifier: MIT
// Dialog 154: the relay settings page, "继电器参数". Template order is the tab order. The page fills
// 1083 and 1084 (the three working modes, in the order of their codes 0, 1 and 2) itself.
//
// The group sits in the middle of the tab pane (351 units wide), with the icon in its top left
// corner, the labels in one column and the fields in the next; the two buttons lie symmetrically
// about the group's middle.
#include "res/Resources.h"

namespace rv::res {
namespace {
constexpr Control kControls[] = {
    group("继电器参数", 25, 10, 301, 172),
    icon(37, 26),
    label("继电器编号：", 92, 32, 1083),
    dropCombo(1083, 162, 30, 70, 100),
    label("继电器工作模式：", 92, 60, 1084),
    dropList(1084, 162, 58, 90, 60),
    label("继电器启动间隔：", 92, 88, 1116),
    edit(1116, 162, 86, 50, 12),
    label("分钟", 218, 88),
    label("继电器启动时长：", 92, 116, 1117),
    edit(1117, 162, 114, 50, 12),
    label("秒", 218, 116),
    button(1048, "读取参数", 80, 150, 70, 18),
    button(1049, "下载参数", 201, 150, 70, 18),
};
} // namespace

const DialogTemplate kRelayPage{IDD_RELAY_PAGE, "", 351, 323, 9, kControls};
} // namespace rv::res
