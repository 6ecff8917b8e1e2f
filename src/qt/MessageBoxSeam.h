// SPDX-License-Identifier: MIT
#pragma once

// The one way a modal message box is shown. The tool shows a QMessageBox with an OK button, or with
// Yes and No for a question; tests install a handler that records the box and answers at once.

#include "dialogs/FrontEnd.h"
#include "net/SessionView.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace rv {

struct MessageBoxRequest
{
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

class MessageBoxSeam
{
public:
    using Handler = std::function<void(const MessageBoxRequest&)>;
    using Answerer = std::function<MessageAnswer(const MessageBoxRequest&)>;

    // Shows the box modally, owned by owner; returns when it has been closed.
    static void show(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon);
    // Asks a question with Yes and No, No the default; returns the answer (closing the box is No).
    static MessageAnswer ask(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon);
    // Replaces the modal box (an empty handler restores it). A handler that only records gives
    // every box its default answer: OK, or No to a question.
    static void setHandler(Handler handler);
    static void setAnswerer(Answerer answerer);
};

} // namespace rv
