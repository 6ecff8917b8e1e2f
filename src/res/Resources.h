// SPDX-License-Identifier: MIT
#pragma once

// The tool's resources as data, with no toolkit: its dialog templates and string 101. Each front
// end turns them into its own controls. Icon 128, which some of them show, is AppIconDrawing.h.

#include "res/DialogTemplate.h"

#include <span>

namespace rv::res {

enum DialogId : int
{
    IDD_ABOUT = 100,
    IDD_MAIN = 102,
    IDD_NET_PAGE = 137,
    IDD_BASE_PAGE = 138,
    IDD_GPRS_PAGE = 143,
    IDD_CHANNEL_PAGE = 147,
    IDD_PROGRESS = 152,
    IDD_MODBUS_PAGE = 153,
    IDD_RELAY_PAGE = 154,
    IDD_LED_PAGE = 156,
};

extern const DialogTemplate kAboutDialog;    // 100
extern const DialogTemplate kMainDialog;     // 102
extern const DialogTemplate kNetPage;        // 137
extern const DialogTemplate kBasePage;       // 138
extern const DialogTemplate kGprsPage;       // 143
extern const DialogTemplate kChannelPage;    // 147
extern const DialogTemplate kProgressDialog; // 152
extern const DialogTemplate kModbusPage;     // 153
extern const DialogTemplate kRelayPage;      // 154
extern const DialogTemplate kLedPage;        // 156

// Every dialog template of the tool, in the order of their ids.
std::span<const DialogTemplate* const> AllDialogTemplates();

// String 101: the About entry of the main window's menu.
inline constexpr const char* IDS_ABOUTBOX = "关于 RV-7640-MQD-250(&A)...";

} // namespace rv::res
