// SPDX-License-Identifier: MIT
#include "qt/QtMainWindow.h"

#include "pages/ParamPage.h"
#include "qt/AboutDlg.h"
#include "qt/AppIcon.h"
#include "qt/FileDialogSeam.h"
#include "qt/MessageBoxSeam.h"
#include "res/Resources.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextDocument>

namespace rv {

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Assistive technology sees a bare top-level widget as a "filler"; the main window is the tool's
// dialog, and says so. (Only its role changes: Enter and Esc still end nothing, see keyPressEvent.)
QAccessibleInterface* MainWindowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(QtMainWindow::staticMetaObject.className()) && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    }
    return nullptr;
}

// The InfoLog's lines end in CR LF; the edit takes LF.
QString EditText(std::string_view text)
{
    QString shown = FromUtf8(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

} // namespace

QtMainWindow::QtMainWindow(std::unique_ptr<Endpoint> endpoint, SessionOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(MainWindowAccessible);
        return true;
    }();
    (void)accessibleInstalled;
    m_controls = res::BuildDialog(*this, res::kMainDialog);
    // The two edits of "电脑网卡IP" have no label of their own: their names tell a screen reader
    // what they show.
    m_controls.control(CConfigDlg::IDC_LOCAL_ADDRESS)->setAccessibleName(QStringLiteral("电脑网卡IP地址"));
    m_controls.control(CConfigDlg::IDC_PORT)->setAccessibleName(QStringLiteral("UDP端口"));
    setFixedSize(size());
    setWindowIcon(res::AppIcon());
    m_tab = m_controls.get<res::TabControl>(CConfigDlg::IDC_TAB);
    m_list = m_controls.get<QTreeWidget>(CConfigDlg::IDC_DEVICE_LIST);
    m_info = m_controls.get<QPlainTextEdit>(CConfigDlg::IDC_INFO);
    m_progressDlg = new CProgressDlg(this);

    m_logic = std::make_unique<CConfigDlg>(*this, std::move(endpoint), options);
    ConnectControlEvents(res::kMainDialog, m_controls, *this, *m_logic);
    m_logic->OnInitDialog();
}

QtMainWindow::~QtMainWindow()
{
    // The session's threads post to this window: the logic stops them while the window is whole.
    m_logic.reset();
}

QtDialogPage* QtMainWindow::page(int tabIndex) const
{
    CParamPage* logic = m_logic->page(tabIndex);
    return logic != nullptr ? dynamic_cast<QtDialogPage*>(&logic->window()) : nullptr;
}

// ---- MainWindowFrontEnd ----

DialogWindow& QtMainWindow::CreatePage(const res::DialogTemplate& tpl, DialogHandler& handler)
{
    auto* page = new QtDialogPage(tpl, handler, m_tab);
    page->setGeometry(m_tab->clientRect().adjusted(8, 20, -8, -8));
    m_pages.push_back(page);
    return *page;
}

void QtMainWindow::SetDeviceColumns(std::span<const std::string_view> headings)
{
    QStringList labels;
    for (std::string_view heading : headings) {
        labels << FromUtf8(heading);
    }
    m_list->setHeaderLabels(labels);
    const std::array<int, 4> widths = CConfigDlg::DeviceListColumnWidths(m_list->contentsRect().width());
    for (int column = 0; column < 4 && column < labels.size(); ++column) {
        m_list->header()->resizeSection(column, widths[static_cast<std::size_t>(column)]);
    }
}

void QtMainWindow::InsertDeviceRowsOnTop(std::span<const DeviceRow> rows)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const DeviceRow& row : rows) {
        items << new QTreeWidgetItem({FromUtf8(row.ip), FromUtf8(row.name), FromUtf8(row.mac), FromUtf8(row.firmware)});
    }
    m_list->insertTopLevelItems(0, items);
}

void QtMainWindow::DeleteAllDeviceRows()
{
    m_list->clear();
}

int QtMainWindow::GetDeviceRowCount() const
{
    return m_list->topLevelItemCount();
}

std::optional<DeviceRow> QtMainWindow::GetSelectedDeviceRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    const QTreeWidgetItem* row = selected.front();
    return DeviceRow{row->text(0).toStdString(), row->text(1).toStdString(), row->text(2).toStdString(),
                     row->text(3).toStdString()};
}

void QtMainWindow::SetInfoText(std::string_view text)
{
    m_info->setPlainText(EditText(text));
    scrollInfoToEnd();
}

void QtMainWindow::AppendInfoText(std::string_view text)
{
    // Like a whole refresh, this leaves nothing to undo.
    QTextDocument* doc = m_info->document();
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    doc->setUndoRedoEnabled(false);
    end.insertText(EditText(text));
    doc->setUndoRedoEnabled(true);
    scrollInfoToEnd();
}

void QtMainWindow::scrollInfoToEnd()
{
    m_info->document()->setModified(false);
    m_info->moveCursor(QTextCursor::End);
    m_info->verticalScrollBar()->setValue(m_info->verticalScrollBar()->maximum());
}

bool QtMainWindow::InfoEditedByUser() const
{
    return m_info->document()->isModified();
}

void QtMainWindow::InsertTab(int index, std::string_view text)
{
    m_tab->insertItem(index, FromUtf8(text));
}

int QtMainWindow::GetCurTab() const
{
    return m_tab->currentIndex();
}

void QtMainWindow::SetCurTab(int index)
{
    m_tab->setCurrentIndex(index);
}

MessageAnswer QtMainWindow::MessageBox(MessageOwner owner, std::string_view text, std::string_view caption,
                                       MessageIcon icon, MessageButtons buttons)
{
    if (buttons == MessageButtons::YesNo) {
        return MessageBoxSeam::ask(ownerWidget(owner), FromUtf8(text), FromUtf8(caption), icon);
    }
    MessageBoxSeam::show(ownerWidget(owner), FromUtf8(text), FromUtf8(caption), icon);
    return MessageAnswer::Ok;
}

std::optional<std::string> QtMainWindow::AskFileName(FileDialogMode mode, std::string_view caption,
                                                     std::string_view filter)
{
    const QString path = FileDialogSeam::ask(this, mode, FromUtf8(caption), FromUtf8(filter));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path.toStdString();
}

void QtMainWindow::DoModalProgress()
{
    m_progressDlg->DoModal();
}

void QtMainWindow::SetProgressText(std::string_view text)
{
    if (m_progressDlg->isVisible()) {
        m_progressDlg->progressText()->setText(FromUtf8(text));
    }
}

void QtMainWindow::DoModalAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void QtMainWindow::RequestRunPosted()
{
    // By name, so that Qt builds the queued call in its own code. A functor would be wrapped in a
    // slot object built here, on the posting thread, and read on this window's thread with only
    // Qt's event-queue lock between the two. That lock is sound, but ThreadSanitizer does not see
    // it (Qt is not built with it): every post would show as a race on the slot object and drown
    // the real ones.
    QMetaObject::invokeMethod(this, "runPosted", Qt::QueuedConnection);
}

void QtMainWindow::runPosted()
{
    m_logic->RunPosted();
}

QWidget* QtMainWindow::ownerWidget(MessageOwner owner)
{
    QtDialogPage* owned = page(CConfigDlg::TabOf(owner));
    return owned != nullptr ? static_cast<QWidget*>(owned) : this;
}

// ---- Window events ----

void QtMainWindow::closeEvent(QCloseEvent* event)
{
    // The close box: the bound interface sockets are closed, then the window goes.
    m_logic->OnClose();
    event->accept();
}

void QtMainWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc end nothing here: a technician who presses Enter after typing an address
    // keeps the tool and every edit not yet written.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QtMainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // The configuration file's two entries; and, where the window manager's menu cannot be
    // extended, the About entry.
    QMenu menu(this);
    for (const CConfigDlg::MenuEntry& entry : CConfigDlg::ContextMenu()) {
        if (entry.text == nullptr) {
            menu.addSeparator();
            continue;
        }
        const MenuCommand command = entry.command;
        menu.addAction(QString::fromUtf8(entry.text), this, [this, command] { m_logic->OnMenuCommand(command); });
    }
    menu.exec(event->globalPos());
}

} // namespace rv
