// SPDX-License-Identifier: MIT
#include "qt/ProgressDlg.h"

#include "qt/WindowTitle.h"
#include "qt/DialogBuilder.h"
#include "res/Resources.h"

#include <QKeyEvent>

namespace rv {

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent)
{
    const res::ControlMap controls = res::BuildDialog(*this, res::kProgressDialog);
    m_text = controls.get<QLabel>(IDC_PROGRESS_TEXT);
    setFixedSize(size());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void CProgressDlg::DoModal()
{
    // Each showing starts from the template's text: the last batch's summary is not this one's.
    m_text->setText(QString::fromUtf8(res::kProgressDialog.controls.front().text));
    exec();
}

void CProgressDlg::keyPressEvent(QKeyEvent* event)
{
    // The box has no buttons, so no default button takes Enter: Enter closes it, like Esc and the
    // close box.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The box has a caption bar but no caption text.
    ClearWindowSystemTitle(*this);
}

} // namespace rv
