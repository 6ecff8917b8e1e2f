// SPDX-License-Identifier: MIT
#pragma once

// The tool's name, byte for byte: the main window's title and the caption of the boxes that
// report failures of the network layer.

namespace rv {

inline constexpr const char* kAppName = "RV-7640-MQD-250 主机配置软件 V3.0";

} // namespace rv
