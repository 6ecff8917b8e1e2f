// SPDX-License-Identifier: MIT
#pragma once

// Dialog 152: the progress box of the batch transfers. The transfer writes its text 1109; only
// the user closes it (close box, Enter or Esc).

#include <QDialog>
#include <QLabel>

namespace rv {

class CProgressDlg : public QDialog
{
    Q_OBJECT
public:
    enum : int
    {
        IDC_PROGRESS_TEXT = 1109,
    };

    explicit CProgressDlg(QWidget* parent = nullptr);

    // Shows the box modally over its parent with its template text ("Static") until the batch
    // writes one; returns when the user has closed it. The batch goes on either way.
    void DoModal();

    QLabel* progressText() const { return m_text; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_text = nullptr;
};

} // namespace rv
