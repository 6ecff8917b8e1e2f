// SPDX-License-Identifier: MIT
#include "qt/AppIcon.h"

#include "res/AppIconDrawing.h"

#include <QImage>

namespace rv::res {

QPixmap IconPixmap(int size)
{
    // The drawing's 0xAARRGGBB values are what QImage's ARGB32 holds in each pixel's 32 bits.
    const std::vector<std::uint32_t> pixels = DrawAppIcon(size);
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), size, size, size * 4, QImage::Format_ARGB32);
    return QPixmap::fromImage(image.copy()); // the copy owns its pixels, the vector goes
}

QIcon AppIcon()
{
    QIcon icon;
    for (int size : kAppIconSizes) {
        icon.addPixmap(IconPixmap(size));
    }
    return icon;
}

} // namespace rv::res
