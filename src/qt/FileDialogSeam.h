// SPDX-License-Identifier: MIT
#pragma once

// The one way the tool asks for a file name. The tool shows a modal QFileDialog; tests install a
// handler that answers at once, like the message-box seam.

#include "dialogs/FrontEnd.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace rv {

struct FileDialogRequest
{
    QWidget* owner = nullptr;
    FileDialogMode mode = FileDialogMode::Open;
    QString caption;
    QString filter;
};

class FileDialogSeam
{
public:
    // Returns the chosen file's path; empty when the user cancelled.
    using Handler = std::function<QString(const FileDialogRequest&)>;

    static QString ask(QWidget* owner, FileDialogMode mode, const QString& caption, const QString& filter);
    // Replaces the modal dialog (an empty handler restores it).
    static void setHandler(Handler handler);
};

} // namespace rv
