// SPDX-License-Identifier: MIT
#pragma once

// The dialogs' font in the Qt front end.

#include <QFont>

namespace rv::res {

// The templates were drawn for a 9-point CJK font whose Latin characters are half as wide as its
// Chinese ones (6 and 12 pixels); the monospaced face of WenQuanYi Zen Hei has exactly these
// cells, so every row of a template fits as drawn. It ships with the set-up (fonts-wqy-zenhei),
// so the geometry is the same on every machine.
inline constexpr const char* kDialogFontFamily = "WenQuanYi Zen Hei Mono";
QFont DialogFont(int pointSize = 9);

} // namespace rv::res
