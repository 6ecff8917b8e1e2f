// SPDX-License-Identifier: MIT
#include "app/ProgressDlg.h"

#include "app/WindowTitle.h"
#include "res/DialogBuilder.h"
#include "res/Resources.h"

namespace rv {

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent)
{
    const res::ControlMap controls = res::BuildDialog(*this, res::kProgressDialog);
    m_text = controls.get<QLabel>(IDC_PROGRESS_TEXT);
    setFixedSize(size());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void CProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The box has a caption bar but no caption text.
    ClearWindowSystemTitle(*this);
}

} // namespace rv
