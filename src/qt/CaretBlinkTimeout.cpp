// SPDX-License-Identifier: MIT
#include "qt/CaretBlinkTimeout.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace rv {

CaretBlinkTimeout::CaretBlinkTimeout(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_flashTime(QApplication::cursorFlashTime())
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeout);
    connect(&m_timeout, &QTimer::timeout, this, [this] { setBlinking(false); });
    // The focus moves into a text field by a click, a Tab or the program: the caret shows there
    // and blinks for the time-out. Elsewhere nothing blinks and the time-out need not wake the tool.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (ShowsCaret(now)) {
            restart();
        } else {
            m_timeout.stop();
        }
    });
    qApp->installEventFilter(this);
    if (ShowsCaret(QApplication::focusWidget())) {
        m_timeout.start();
    }
}

bool CaretBlinkTimeout::ShowsCaret(const QWidget* widget)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return !edit->isReadOnly();
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        return !spin->isReadOnly();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->isEditable();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !plain->isReadOnly();
    }
    return false;
}

void CaretBlinkTimeout::restart()
{
    setBlinking(true);
    m_timeout.start();
}

CaretBlinkTimeout::~CaretBlinkTimeout()
{
    // As a child of the application it goes with it, when there is no flash time left to restore.
    if (QCoreApplication::instance() != nullptr) {
        setBlinking(true);
    }
}

bool CaretBlinkTimeout::blinking() const
{
    return QApplication::cursorFlashTime() != 0;
}

void CaretBlinkTimeout::setTimeout(std::chrono::milliseconds timeout)
{
    m_timeout.setInterval(timeout);
    if (ShowsCaret(QApplication::focusWidget())) {
        m_timeout.start();
    }
}

void CaretBlinkTimeout::setBlinking(bool on)
{
    // The edits follow the application's flash time as it changes: with 0 they show the caret
    // without blinking and stop their timers.
    const int flashTime = on ? m_flashTime : 0;
    if (QApplication::cursorFlashTime() != flashTime) {
        QApplication::setCursorFlashTime(flashTime);
    }
}

bool CaretBlinkTimeout::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
        // A click that moves the focus into a text field comes here before the focus moves;
        // focusChanged then starts the time-out.
        if (ShowsCaret(QApplication::focusWidget())) {
            restart();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace rv
