// SPDX-License-Identifier: MIT
#include "qt/AboutDlg.h"

#include "qt/DialogBuilder.h"
#include "res/Resources.h"

#include <QPushButton>

namespace rv {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    // The OK button's control id in the About template.
    constexpr int IDOK = 1;
    const res::ControlMap controls = res::BuildDialog(*this, res::kAboutDialog);
    // Fixes the window at the size BuildDialog derived from the template's dialog units, so the
    // user cannot resize it.
    setFixedSize(size());
    connect(controls.get<QPushButton>(IDOK), &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace rv
