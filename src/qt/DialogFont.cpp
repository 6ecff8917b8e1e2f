// SPDX-License-Identifier: MIT
#include "qt/DialogFont.h"

#include <QString>

namespace rv::res {

QFont DialogFont(int pointSize)
{
    QFont font(QString::fromUtf8(kDialogFontFamily), pointSize);
    // If the named family is missing, the style hint steers Qt's substitute toward a sans-serif
    // face.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace rv::res
