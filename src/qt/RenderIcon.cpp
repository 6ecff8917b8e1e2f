// SPDX-License-Identifier: MIT
// rv_render_icon FOLDER SIZE...: writes icon 128 as the tool draws it to
// FOLDER/<size>x<size>/apps/rvconfig.png for each size, the hicolor icons that the desktop entry
// names. The build runs it, so the drawing in res/AppIconDrawing.cpp stays the icon's only source.
#include "qt/AppIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // a build has no display
    }
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fputs("usage: rv_render_icon FOLDER SIZE...\n", stderr);
        return 2;
    }
    for (qsizetype i = 2; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "rv_render_icon: not a size: %s\n", qPrintable(args[i]));
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
        const QString file = folder + QStringLiteral("/rvconfig.png");
        if (!QDir().mkpath(folder) || !rv::res::IconPixmap(size).save(file, "PNG")) {
            std::fprintf(stderr, "rv_render_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
