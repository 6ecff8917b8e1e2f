// SPDX-License-Identifier: MIT
#pragma once

// The application object: prepares the GUI, shows the main window on the real UDP endpoint and
// releases the network when the window has closed.

#include <QCoreApplication>

namespace rv {

class CConfigApp
{
public:
    // Needs a QApplication. Returns the process's exit code.
    int InitInstance();

    // What the GUI needs before the first window: Qt's texts in Chinese, the dialog font, the icon,
    // a caret that stops blinking when the user leaves the tool alone. The tests start the same way.
    static void PrepareGui();

    // Qt's own texts (the standard buttons of message boxes, the context menus of edits) in
    // Simplified Chinese, like every other text of the tool, whatever the user's locale. The
    // translations come with the set-up (qt6-translations-l10n). False when they cannot be found;
    // the tool then shows Qt's English texts.
    static bool LoadQtTranslations(QCoreApplication& app);
};

} // namespace rv
