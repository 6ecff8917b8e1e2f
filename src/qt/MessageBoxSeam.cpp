// SPDX-License-Identifier: MIT
#include "qt/MessageBoxSeam.h"

#include <QMessageBox>

namespace rv {

namespace {
// One answerer serves the whole process. It is empty until setAnswerer or setHandler sets one, and
// while it is empty real boxes are shown.
MessageBoxSeam::Answerer& CurrentAnswerer()
{
    static MessageBoxSeam::Answerer answerer;
    return answerer;
}

// None, and any value not listed, maps to a box without an icon.
QMessageBox::Icon ToQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void MessageBoxSeam::show(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon)
{
    // The answerer takes the box in place of the dialog; its answer to a plain message is dropped.
    if (const Answerer& answerer = CurrentAnswerer()) {
        answerer(MessageBoxRequest{owner, text, caption, icon, MessageButtons::Ok});
        return;
    }
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::Ok, owner);
    box.exec();
}

MessageAnswer MessageBoxSeam::ask(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon)
{
    if (const Answerer& answerer = CurrentAnswerer()) {
        // Any answer other than Yes, Ok included, is read as No, so only an explicit Yes writes.
        return answerer(MessageBoxRequest{owner, text, caption, icon, MessageButtons::YesNo}) == MessageAnswer::Yes
                   ? MessageAnswer::Yes
                   : MessageAnswer::No;
    }
    // Qt's Chinese translation labels the buttons 是 and 否. No is the default and the escape
    // button, so that neither Enter nor Esc nor the close box writes anything.
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

void MessageBoxSeam::setHandler(Handler handler)
{
    // An empty handler clears the answerer, so the real boxes come back.
    if (!handler) {
        setAnswerer({});
        return;
    }
    // The handler is moved into the wrapper. After recording, the wrapper returns each box's
    // default answer.
    setAnswerer([handler = std::move(handler)](const MessageBoxRequest& box) {
        handler(box);
        return box.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    });
}

void MessageBoxSeam::setAnswerer(Answerer answerer)
{
    CurrentAnswerer() = std::move(answerer);
}

} // namespace rv
