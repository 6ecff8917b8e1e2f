// SPDX-License-Identifier: MIT
#include "qt/FileDialogSeam.h"

#include <QFileDialog>

namespace rv {

namespace {
// One handler serves the whole process. It is built empty on first use, and while it is empty the
// real Qt dialog is shown.
FileDialogSeam::Handler& CurrentHandler()
{
    static FileDialogSeam::Handler handler;
    return handler;
}
} // namespace

QString FileDialogSeam::ask(QWidget* owner, FileDialogMode mode, const QString& caption, const QString& filter)
{
    // An installed handler answers in place of any dialog, in either mode.
    if (const Handler& handler = CurrentHandler()) {
        return handler(FileDialogRequest{owner, mode, caption, filter});
    }
    // Both Qt dialogs start in no particular directory and return an empty path on cancel.
    if (mode == FileDialogMode::Save) {
        return QFileDialog::getSaveFileName(owner, caption, QString(), filter);
    }
    return QFileDialog::getOpenFileName(owner, caption, QString(), filter);
}

void FileDialogSeam::setHandler(Handler handler)
{
    CurrentHandler() = std::move(handler);
}

} // namespace rv
