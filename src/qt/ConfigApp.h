// SPDX-License-Identifier: MIT
#pragma once

// The application object: prepares the GUI, shows the main window on the real UDP endpoint and
// releases the network when the window has closed.

#include <QCoreApplication>
#include <QString>

namespace rv {

class CConfigApp
{
public:
    // Needs a QApplication. Returns the process's exit code.
    //
    // "rvconfig --self-check" starts exactly as usual and, once the main window has been painted,
    // prints what the start-up found (the resident memory then, the window, Qt's translation file,
    // the text of a message box's OK button, the font the dialogs got) to standard output and
    // quits: exit code 0 when the window came up, 1 when it was not shown within 10 s. It sends
    // nothing. The package test and the start-up benchmark start the program this way.
    int InitInstance();

    // What the GUI needs before the first window: Qt's texts in Chinese, the dialog font, the icon,
    // a caret that stops blinking when the user leaves the tool alone. The tests start the same way.
    // Returns the Qt translation file that was loaded (empty: none).
    static QString PrepareGui();

    // Qt's own texts (the standard buttons of message boxes, the context menus of edits) in
    // Simplified Chinese, like every other text of the tool, whatever the user's locale. An
    // installed tool carries its own copy of Qt's translation (share/rvconfig/translations beside
    // its bin folder), which is looked at first, so the package needs none of Qt's translation
    // packages; a tool run from its build folder finds Qt's own (qt6-translations-l10n, part of
    // the set-up). Returns the file loaded; empty when none was found, and the tool then shows
    // Qt's English texts.
    static QString LoadQtTranslations(QCoreApplication& app);
};

} // namespace rv
