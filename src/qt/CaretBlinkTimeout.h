// SPDX-License-Identifier: MIT
#pragma once

// The text caret blinks while the user works and stops blinking, shown steadily, once no key,
// button or wheel has been used for five seconds: as the desktops' own caret time-outs do, and
// as accessibility guidelines ask of anything that blinks for longer than five seconds. A
// blinking caret would otherwise wake the tool twice a second for as long as it stays open with
// the keyboard focus in a text field, and redraw that field each time (about 0.1 % of a core).

#include <QObject>
#include <QTimer>

#include <chrono>

class QWidget;

namespace rv {

class CaretBlinkTimeout final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

    // Watches the input of the whole application (a QApplication must exist) from now on; the
    // caret blinks at the application's flash time of this moment.
    explicit CaretBlinkTimeout(std::chrono::milliseconds timeout = kDefaultTimeout, QObject* parent = nullptr);
    ~CaretBlinkTimeout() override; // the caret blinks again

    bool blinking() const;
    // Whether the time-out runs: only while the keyboard focus is in a widget that shows a
    // caret, so that a window with the focus elsewhere is not woken by it either.
    bool counting() const { return m_timeout.isActive(); }
    // How long the caret blinks after the last input; counts from now where a caret is shown.
    void setTimeout(std::chrono::milliseconds timeout);

    // An editable text field, spin box or combo box: the caret blinks there.
    static bool ShowsCaret(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setBlinking(bool on);
    void restart(); // blinking, and counting from now

    int m_flashTime;
    QTimer m_timeout;
};

} // namespace rv
