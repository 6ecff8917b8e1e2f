// SPDX-License-Identifier: MIT
#pragma once

// The main window (dialog 102) as Qt widgets: the front end of CConfigDlg, which it owns. It
// builds the window and its pages from their templates, shows what the logic asks, and reports
// the user's actions, the context menu's commands and the close box to it.

#include "dialogs/ConfigDlg.h"
#include "qt/ProgressDlg.h"
#include "qt/QtDialogWindow.h"

#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <memory>
#include <vector>

namespace rv {

class QtMainWindow : public QWidget, public QtDialogControls<MainWindowFrontEnd>
{
    Q_OBJECT
public:
    // The window, its pages and its session on the given endpoint; the session starts at once.
    explicit QtMainWindow(std::unique_ptr<Endpoint> endpoint, SessionOptions options = {}, QWidget* parent = nullptr);
    ~QtMainWindow() override;

    CConfigDlg& logic() { return *m_logic; }
    Session& session() { return m_logic->session(); }
    res::TabControl* tab() const { return m_tab; }
    QTreeWidget* deviceList() const { return m_list; }
    QPlainTextEdit* infoEdit() const { return m_info; }
    CProgressDlg& progressDlg() { return *m_progressDlg; }
    // The widget of a page, by tab index (0 network, 1 GPRS, 2 base, 3 channel, 4 ModBus, 5 relay,
    // 6 LED).
    QtDialogPage* page(int tabIndex) const;
    QtDialogPage& netPage() const { return *page(0); }
    QtDialogPage& gprsPage() const { return *page(1); }
    QtDialogPage& basePage() const { return *page(2); }

    // ---- MainWindowFrontEnd ----
    void ShowWindow(bool show) override { setVisible(show); }
    DialogWindow& CreatePage(const res::DialogTemplate& tpl, DialogHandler& handler) override;
    void SetDeviceColumns(std::span<const std::string_view> headings) override;
    void InsertDeviceRowsOnTop(std::span<const DeviceRow> rows) override;
    void DeleteAllDeviceRows() override;
    int GetDeviceRowCount() const override;
    std::optional<DeviceRow> GetSelectedDeviceRow() const override;
    void SetInfoText(std::string_view text) override;
    void AppendInfoText(std::string_view text) override;
    bool InfoEditedByUser() const override;
    void InsertTab(int index, std::string_view text) override;
    int GetCurTab() const override;
    void SetCurTab(int index) override;
    MessageAnswer MessageBox(MessageOwner owner, std::string_view text, std::string_view caption, MessageIcon icon,
                             MessageButtons buttons) override;
    std::optional<std::string> AskFileName(FileDialogMode mode, std::string_view caption,
                                           std::string_view filter) override;
    void DoModalProgress() override;
    void SetProgressText(std::string_view text) override;
    void DoModalAbout() override;
    void RequestRunPosted() override;

protected:
    const res::ControlMap& controls() const override { return m_controls; }
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private Q_SLOTS:
    // Queued by name from RequestRunPosted (any thread).
    void runPosted();

private:
    QWidget* ownerWidget(MessageOwner owner);
    void scrollInfoToEnd();

    res::ControlMap m_controls;
    res::TabControl* m_tab = nullptr;
    QTreeWidget* m_list = nullptr;
    QPlainTextEdit* m_info = nullptr;
    CProgressDlg* m_progressDlg = nullptr;
    // The pages' widgets in the order the logic made them.
    std::vector<QtDialogPage*> m_pages;
    std::unique_ptr<CConfigDlg> m_logic;
};

} // namespace rv
