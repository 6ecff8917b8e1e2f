// SPDX-License-Identifier: MIT
#pragma once

// A dialog of the logic as Qt widgets: the controls of its template, built by BuildDialog, spoken
// to by id through DialogWindow, and the user's actions on them reported to the logic's handler.

#include "dialogs/FrontEnd.h"
#include "qt/DialogBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace rv {

// DialogWindow over the widgets of a ControlMap; Base is DialogWindow or MainWindowFrontEnd.
template <typename Base>
class QtDialogControls : public Base
{
public:
    std::string GetDlgItemText(int id) const override;
    void SetDlgItemText(int id, std::string_view text) override;
    void ResetContent(int id) override;
    void AddString(int id, std::string_view item) override;
    int GetCount(int id) const override;
    std::string GetLBText(int id, int index) const override;
    int GetCurSel(int id) const override;
    void SetCurSel(int id, int index) override;
    bool IsDlgButtonChecked(int id) const override;
    void CheckDlgButton(int id, bool checked) override;
    void EnableWindow(int id, bool enable) override;
    bool IsWindowEnabled(int id) const override;

    QWidget* control(int id) const { return controls().control(id); }
    QLineEdit* edit(int id) const { return controls().template get<QLineEdit>(id); }
    QComboBox* combo(int id) const { return controls().template get<QComboBox>(id); }
    QCheckBox* checkBox(int id) const { return controls().template get<QCheckBox>(id); }
    QPushButton* button(int id) const { return controls().template get<QPushButton>(id); }

protected:
    virtual const res::ControlMap& controls() const = 0;
};

// Reports the user's actions on the controls of a template to handler: clicks of buttons and
// check boxes, choices from combo lists, edits of texts, double-clicks on list rows, and tabs
// chosen. A drop-down combo gets the dialog manager's behaviour: typing into its field leaves it
// without a selection, and typed text never becomes an item.
void ConnectControlEvents(const res::DialogTemplate& tpl, const res::ControlMap& controls, QObject& context,
                          DialogHandler& handler);

// A page: a child dialog of the main window's tab control.
class QtDialogPage : public QWidget, public QtDialogControls<DialogWindow>
{
    Q_OBJECT
public:
    QtDialogPage(const res::DialogTemplate& tpl, DialogHandler& handler, QWidget* parent);

    void ShowWindow(bool show) override { setVisible(show); }
    const res::DialogTemplate& dialogTemplate() const { return m_template; }

protected:
    const res::ControlMap& controls() const override { return m_controls; }

private:
    const res::DialogTemplate& m_template;
    res::ControlMap m_controls;
};

extern template class QtDialogControls<DialogWindow>;
extern template class QtDialogControls<MainWindowFrontEnd>;

} // namespace rv
