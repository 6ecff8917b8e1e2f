// SPDX-License-Identifier: MIT
#pragma once

// Icon 128 in the Qt front end.

#include <QIcon>
#include <QPixmap>

namespace rv::res {

// Icon 128 at size × size pixels, from the toolkit-free drawing (res/AppIconDrawing.h) that
// rvconfig.exe's icon resource is made of too: a unit's front with its display and two lamps.
QPixmap IconPixmap(int size);
// The icon at each of the drawing's sizes, for the windows.
QIcon AppIcon();

} // namespace rv::res
