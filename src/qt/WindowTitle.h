// SPDX-License-Identifier: MIT
#pragma once

// The title that the window system shows for a window without caption text. Qt's X11 back end
// never leaves a title empty: it puts the program's name ("rvconfig") there instead. A box whose
// template has no caption clears the title again once its native window exists.

#include <QWidget>

#include <optional>
#include <string>

namespace rv {

// Empties the window system's title of a shown window; does nothing on other platforms.
void ClearWindowSystemTitle(QWidget& window);

// The title the X server holds for a shown window (_NET_WM_NAME, which window managers show);
// nullopt on other platforms or when the window has none.
std::optional<std::string> WindowSystemTitle(const QWidget& window);

} // namespace rv
