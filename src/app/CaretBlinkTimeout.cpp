// SPDX-License-Identifier: MIT
#include "app/CaretBlinkTimeout.h"

#include <QApplication>
#include <QEvent>

namespace rv {

CaretBlinkTimeout::CaretBlinkTimeout(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_flashTime(QApplication::cursorFlashTime())
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeout);
    connect(&m_timeout, &QTimer::timeout, this, [this] { setBlinking(false); });
    qApp->installEventFilter(this);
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
    m_timeout.start(timeout);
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
        setBlinking(true);
        m_timeout.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace rv
