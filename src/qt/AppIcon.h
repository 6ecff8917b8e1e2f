// SPDX-License-Identifier: MIT
#pragma once

// Icon 128 in the Qt front end.

#include <QIcon>
#include <QPixmap>

namespace rv::res {

// Icon 128, drawn in code: a unit's front with its display and two status lamps.
QPixmap IconPixmap(int size);
QIcon AppIcon();

} // namespace rv::res
