// SPDX-License-Identifier: MIT
#include "app/ConfigDlg.h"

#include "app/AboutDlg.h"
#include "config/ConfigDocument.h"
#include "pages/BaseParamPage.h"
#include "pages/ChannelParamPage.h"
#include "pages/FileDialogSeam.h"
#include "pages/GprsParamPage.h"
#include "pages/LedParamPage.h"
#include "pages/MessageBoxSeam.h"
#include "pages/ModbusParamPage.h"
#include "pages/NetParamPage.h"
#include "pages/RelayParamPage.h"
#include "qt/AppIcon.h"
#include "res/Resources.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

namespace rv {

namespace {

// The longest a slice of posted calls runs before the event loop gets its turn again.
constexpr std::chrono::milliseconds kSliceTime{5};

constexpr const char* kSaveConfigEntry = "保存配置到文件...";
constexpr const char* kLoadConfigEntry = "从文件载入配置...";
constexpr const char* kConfigFileFilter = "配置文件 (*.json);;所有文件 (*)";

} // namespace

const char* const CConfigDlg::kHelpText = "  本软件适用于：RV-7640-MQD-250产品的参数配置。\r\n"
                                          "单击\"搜索\"按钮搜索设备，设备出现在设备列表后，双击设备更新信息到右边信息框"
                                          "中修改参数后，点击\"配置参数\"按钮，设备"
                                          "将保存参数并自动重启\r\n"
                                          "注意事项:\r\n"
                                          "1、确保软件与设备在同一局域网内\r\n"
                                          "2、请确定当前PC只使用一个网卡\r\n"
                                          "3、请按照 搜索->双击选中并读取->配置参数 的步骤来操作\r\n";

namespace {
// Assistive technology sees a bare top-level widget as a "filler"; the main window is the tool's
// dialog, and says so. (Only its role changes: Enter and Esc still end nothing, see keyPressEvent.)
QAccessibleInterface* MainWindowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(CConfigDlg::staticMetaObject.className()) && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    }
    return nullptr;
}
} // namespace

std::array<int, 4> CConfigDlg::DeviceListColumnWidths(int clientWidth)
{
    const int wide = (3 * clientWidth) / 11;
    return {wide, wide, wide, (2 * clientWidth) / 11};
}

SessionOptions CConfigDlg::GuiSessionOptions(SessionOptions options)
{
    options.onlySelectedUnitReplies = true;
    return options;
}

CConfigDlg::CConfigDlg(std::unique_ptr<Endpoint> endpoint, SessionOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(MainWindowAccessible);
        return true;
    }();
    (void)accessibleInstalled;
    m_session = std::make_unique<Session>(*this, std::move(endpoint), GuiSessionOptions(options));
    m_controls = res::BuildDialog(*this, res::kMainDialog);
    // The two edits of "电脑网卡IP" have no label of their own: their names tell a screen reader
    // what they show.
    m_controls.control(IDC_LOCAL_ADDRESS)->setAccessibleName(QStringLiteral("电脑网卡IP地址"));
    m_controls.control(IDC_PORT)->setAccessibleName(QStringLiteral("UDP端口"));
    setFixedSize(size());
    setWindowIcon(res::AppIcon());
    m_tab = m_controls.get<res::TabControl>(IDC_TAB);
    m_list = m_controls.get<QTreeWidget>(IDC_DEVICE_LIST);
    m_info = m_controls.get<QPlainTextEdit>(IDC_INFO);
    m_progressDlg = new CProgressDlg(this);

    connect(m_controls.get<QPushButton>(IDC_SEARCH), &QPushButton::clicked, this, &CConfigDlg::OnSearch);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnDblclkDeviceList(); });
    connect(m_tab->tabBar(), &QTabBar::currentChanged, this, &CConfigDlg::OnSelchangeTab);

    OnInitDialog();
}

CConfigDlg::~CConfigDlg()
{
    // The session's threads post to this window: stop them while it is whole.
    m_session.reset();
    qDeleteAll(m_pendingRows);
}

void CConfigDlg::OnInitDialog()
{
    m_session->records() = ParamRecords{};

    m_controls.get<QLineEdit>(IDC_PORT)->setText(QString::number(kUnitPort));

    m_list->setHeaderLabels(
        {QStringLiteral("设备IP"), QStringLiteral("设备名称"), QStringLiteral("MAC地址"), QStringLiteral("固件版本")});
    const std::array<int, 4> widths = DeviceListColumnWidths(m_list->contentsRect().width());
    for (int column = 0; column < 4; ++column) {
        m_list->header()->resizeSection(column, widths[static_cast<std::size_t>(column)]);
    }

    m_session->infoLog().append(kHelpText);
    m_session->refresh();

    for (const char* text :
         {"网口参数 ", "GPRS参数 ", "基础参数 ", "通道参数 ", "ModBus参数", "继电器参数", "LED屏参数"}) {
        m_tab->insertItem(m_tab->tabBar()->count(), QString::fromUtf8(text));
    }

    // The pages, in the order the templates are created.
    m_netPage = new CNetParamPage(*m_session, m_tab);
    m_basePage = new CBaseParamPage(*m_session, m_tab);
    m_modbusPage = new CModbusParamPage(*m_session, m_tab);
    m_channelPage = new CChannelParamPage(*m_session, m_tab);
    m_gprsPage = new CGprsParamPage(*m_session, m_tab);
    m_relayPage = new CRelayParamPage(*m_session, m_tab);
    m_ledPage = new CLedParamPage(*m_session, m_tab);

    const QRect pageRect = m_tab->clientRect().adjusted(8, 20, -8, -8);
    for (int i = 0; i < 7; ++i) {
        CParamPage* p = page(i);
        p->OnInitDialog();
        p->setProgressBox([this] { m_progressDlg->DoModal(); });
        p->setGeometry(pageRect);
        p->setVisible(i == 0);
    }
    m_tab->setCurrentIndex(0);

    m_netPage->SetStartupValues();
    m_basePage->SetStartupValues();
    m_gprsPage->SetStartupValues();

    m_session->start();
    m_controls.get<QLineEdit>(IDC_LOCAL_ADDRESS)->setText(QString::fromStdString(m_session->firstLocalAddress()));
}

CParamPage* CConfigDlg::page(int tabIndex) const
{
    switch (tabIndex) {
    case 0:
        return m_netPage;
    case 1:
        return m_gprsPage;
    case 2:
        return m_basePage;
    case 3:
        return m_channelPage;
    case 4:
        return m_modbusPage;
    case 5:
        return m_relayPage;
    case 6:
        return m_ledPage;
    default:
        return nullptr;
    }
}

void CConfigDlg::OnSearch()
{
    m_session->OnSearch();
}

void CConfigDlg::OnDblclkDeviceList()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        m_session->OnDblclkDeviceList(std::nullopt);
        return;
    }
    const std::string mac = selected.front()->text(2).toStdString();
    m_session->OnDblclkDeviceList(mac);
}

void CConfigDlg::OnSelchangeTab()
{
    // Switching pages sends nothing and leaves the InfoLog alone.
    const int shown = m_tab->currentIndex();
    if (page(shown) == nullptr) {
        return;
    }
    for (int i = 0; i < 7; ++i) {
        page(i)->setVisible(i == shown);
    }
}

void CConfigDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CConfigDlg::OnSaveConfig()
{
    // What the pages hold is what a write of each would send: each page is stored as its write
    // button stores it (a table page its record on show). A value a write refuses stops the save
    // with the page's own box.
    for (int i = 0; i < 7; ++i) {
        if (!page(i)->StorePage()) {
            return;
        }
    }
    const QString path = FileDialogSeam::ask(this, FileDialogMode::Save, QString::fromUtf8(kSaveConfigEntry),
                                             QString::fromUtf8(kConfigFileFilter));
    if (path.isEmpty()) {
        return;
    }
    const ParamRecords& records = m_session->records();
    const config::UnitConfig sets{m_session->netRecord(), records.base,        records.gprs, records.channels,
                                  records.relays,         records.modbusSlots, records.led};
    // The unit the file came from, when one is selected; the list row adds its address, name and
    // firmware when the unit is still listed.
    std::optional<config::UnitIdentity> unit;
    if (m_session->m_bUnitSelected != 0) {
        const MacAddress& mac = m_session->selectedMac();
        unit = config::UnitIdentity{mac, std::nullopt, std::nullopt, std::nullopt};
        if (const auto found = m_devices.find(mac); found != m_devices.end()) {
            unit->ip = found->second.ip;
            unit->name = found->second.name;
            unit->firmware = found->second.firmware;
        }
    }
    // The bytes no page shows stay out: the file holds what the pages hold, and those bytes are
    // never taken from a file onto a unit anyway.
    config::ExportOptions options;
    options.uninterpreted = false;
    const config::Json doc =
        config::ToDocument(sets, unit, config::FormatSavedAt(std::chrono::system_clock::now()), options);
    const std::string text = doc.dump(2) + "\n";

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.flush()) {
        warn(path.toStdString() + ": cannot be written");
    }
}

void CConfigDlg::OnLoadConfig()
{
    const QString path = FileDialogSeam::ask(this, FileDialogMode::Open, QString::fromUtf8(kLoadConfigEntry),
                                             QString::fromUtf8(kConfigFileFilter));
    if (path.isEmpty()) {
        return;
    }
    // The messages are the command line's: the file as named, one fault a line.
    const std::string fileName = path.toStdString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(fileName + ": cannot be read");
        return;
    }
    const QByteArray bytes = file.readAll();
    const config::ReadResult result =
        config::ReadDocument(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), fileName);
    if (!result.document) {
        std::string all;
        for (const std::string& fault : result.faults) {
            all += (all.empty() ? "" : "\n") + fault;
        }
        warn(all);
        return;
    }
    const config::Document& doc = *result.document;
    const std::vector<std::string> named = doc.sets();
    const auto names = [&named](std::string_view set) {
        return std::find(named.begin(), named.end(), set) != named.end();
    };

    // The file's fields land on what the pages show now, so that a field the file leaves out
    // stays as the page shows it. The single-record pages only show the result: like typing, a
    // load leaves their records to the write. A table page keeps the records it does not show,
    // so its record on show is stored first (as moving to another record does), the file's
    // records go into the table, and the record on show is shown again: the table is what the
    // page's write sends.
    ParamRecords& records = m_session->records();
    config::UnitConfig sets;
    sets.net = m_session->netRecord();
    m_netPage->StoreRecord(*sets.net);
    sets.base = records.base;
    const bool terminalTyped = m_basePage->StoreRecord(*sets.base);
    const QString terminalText = m_basePage->edit(CBaseParamPage::IDC_TERMINAL_ADDRESS)->text();
    sets.gprs = records.gprs;
    m_gprsPage->StoreRecord(*sets.gprs);
    sets.led = records.led;
    m_ledPage->StoreRecord(*sets.led);
    for (CParamPage* tablePage : {static_cast<CParamPage*>(m_channelPage), static_cast<CParamPage*>(m_relayPage),
                                  static_cast<CParamPage*>(m_modbusPage)}) {
        tablePage->StorePage();
    }
    sets.channels = records.channels;
    sets.relays = records.relays;
    sets.slots = records.modbusSlots;

    config::Overlay(doc, sets, config::OverlayMode::Apply);

    // On the single-record pages the file's values count as typed: a write converts them as it
    // converts typing, and the records stay the unit's until then.
    if (names("net")) {
        const CParamPage::AsTyped typed(*m_netPage);
        m_netPage->ShowRecord(*sets.net);
    }
    if (names("base")) {
        const CParamPage::AsTyped typed(*m_basePage);
        m_basePage->ShowRecord(*sets.base);
        // An address the write would refuse stays on the page as typed unless the file names one.
        if (!terminalTyped && !doc.json().at("base").contains("terminalAddress")) {
            m_basePage->edit(CBaseParamPage::IDC_TERMINAL_ADDRESS)->setText(terminalText);
        }
    }
    if (names("gprs")) {
        const CParamPage::AsTyped typed(*m_gprsPage);
        m_gprsPage->ShowRecord(*sets.gprs);
    }
    if (names("led")) {
        const CParamPage::AsTyped typed(*m_ledPage);
        m_ledPage->ShowRecord(*sets.led);
    }
    if (names("channels")) {
        records.channels = *sets.channels;
        m_channelPage->ShowLoaded();
    }
    if (names("relays")) {
        records.relays = *sets.relays;
        m_relayPage->ShowLoaded();
    }
    if (names("slots")) {
        records.modbusSlots = *sets.slots;
        m_modbusPage->ShowLoaded();
    }
}

void CConfigDlg::warn(const std::string& text)
{
    MessageBoxSeam::show(this, QString::fromStdString(text), QStringLiteral("警告"), MessageIcon::Warning);
}

// ---- SessionView ----

void CConfigDlg::post(std::function<void()> fn)
{
    {
        std::lock_guard lock(m_postedMutex);
        m_posted.push_back(std::move(fn));
    }
    schedulePosted();
}

void CConfigDlg::schedulePosted()
{
    {
        std::lock_guard lock(m_postedMutex);
        if (m_runPostedQueued || m_posted.empty()) {
            return;
        }
        m_runPostedQueued = true;
    }
    // By name, so that Qt builds the queued call in its own code. A functor would be wrapped in a
    // slot object built here, on the posting thread, and read on this window's thread with only
    // Qt's event-queue lock between the two. That lock is sound, but ThreadSanitizer does not see
    // it (Qt is not built with it): every post would show as a race on the slot object and drown
    // the real ones.
    QMetaObject::invokeMethod(this, "runPosted", Qt::QueuedConnection);
}

void CConfigDlg::runPosted()
{
    // A search answered by thousands of units posts a datagram per reply, all within a few
    // milliseconds. One slice runs the waiting calls in order until none is left or kSliceTime
    // has passed, then shows the rows and the InfoLog they left once, and leaves the rest to the
    // next turn of the event loop, so that input and painting get theirs in between. Calls posted
    // meanwhile queue another slice at once, so that the nested loop of a message box opened by
    // a call keeps dispatching replies.
    {
        std::lock_guard lock(m_postedMutex);
        m_runPostedQueued = false;
    }
    const auto sliceEnd = std::chrono::steady_clock::now() + kSliceTime;
    ++m_slices;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_postedMutex);
            if (m_posted.empty() || std::chrono::steady_clock::now() >= sliceEnd) {
                break;
            }
            fn = std::move(m_posted.front());
            m_posted.pop_front();
        }
        fn();
    }
    --m_slices;
    showPending();
    schedulePosted();
}

void CConfigDlg::showPending()
{
    if (!m_pendingRows.empty()) {
        // Newest on top: the last to arrive goes first.
        const QList<QTreeWidgetItem*> rows(m_pendingRows.rbegin(), m_pendingRows.rend());
        m_pendingRows.clear();
        m_list->insertTopLevelItems(0, rows);
    }
    if (const InfoLog* log = std::exchange(m_pendingLog, nullptr)) {
        showInfoLog(*log);
    }
}

void CConfigDlg::addDeviceRow(const DeviceRecord& device)
{
    m_devices[device.mac] = device;
    m_pendingRows.push_back(
        new QTreeWidgetItem({QString::fromStdString(device.ipText()), QString::fromStdString(device.name),
                             QString::fromStdString(device.macText()), QString::fromStdString(device.firmwareText())}));
    if (m_slices == 0) {
        showPending();
    }
}

void CConfigDlg::clearDeviceRows()
{
    qDeleteAll(m_pendingRows);
    m_pendingRows.clear();
    m_list->clear();
    m_devices.clear();
}

void CConfigDlg::showSelectedMac(const std::string& dashedMac)
{
    m_netPage->ShowSelectedMac(dashedMac);
}

// Every record shown from here came with a reply of the selected unit (the window's session takes
// no other): the page notes that unit as the record's, for the question before a write elsewhere.
void CConfigDlg::showNetRecord(const NetRecord& record)
{
    m_netPage->ShowRecord(record);
    m_netPage->RecordReadFrom(0, m_session->selectedMac());
}

void CConfigDlg::showBaseRecord(const BaseRecord& record)
{
    m_basePage->ShowRecord(record);
    m_basePage->RecordReadFrom(0, m_session->selectedMac());
}

void CConfigDlg::showGprsRecord(const GprsRecord& record)
{
    m_gprsPage->ShowRecord(record);
    m_gprsPage->RecordReadFrom(0, m_session->selectedMac());
}

void CConfigDlg::showChannel(std::size_t index, const ChannelRecord& record)
{
    m_channelPage->ShowChannel(index, record);
    m_channelPage->RecordReadFrom(index, m_session->selectedMac());
}

void CConfigDlg::showRelay(std::size_t index, const RelayRecord& record)
{
    m_relayPage->ShowRelay(index, record);
    m_relayPage->RecordReadFrom(index, m_session->selectedMac());
}

void CConfigDlg::showSlot(std::size_t index, const ModbusSlotRecord& record)
{
    m_modbusPage->ShowSlot(index, record);
    m_modbusPage->RecordReadFrom(index, m_session->selectedMac());
}

void CConfigDlg::showLedRecord(const LedRecord& record)
{
    m_ledPage->ShowRecord(record);
    m_ledPage->RecordReadFrom(0, m_session->selectedMac());
}

void CConfigDlg::refresh(const InfoLog& infoLog)
{
    m_pendingLog = &infoLog;
    if (m_slices == 0) {
        showPending();
    }
}

void CConfigDlg::showInfoLog(const InfoLog& infoLog)
{
    QTextDocument* doc = m_info->document();
    // What the user typed into the edit is no part of the InfoLog: the whole log replaces it.
    if (doc->isModified()) {
        m_infoShown = {};
    }
    bool whole = false;
    std::string text = infoLog.readFrom(m_infoShown, whole);
    if (!whole && m_infoEndsInCr && !text.empty() && text.front() == '\n') {
        // A CR LF split between two appends is one line break, as in the whole text.
        m_infoShown = {};
        text = infoLog.readFrom(m_infoShown, whole);
    }
    if (whole || !text.empty()) {
        m_infoEndsInCr = !text.empty() && text.back() == '\r';
    }
    // The InfoLog's lines end in CR LF; the edit takes LF.
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (whole) {
        m_info->setPlainText(shown);
    } else if (!shown.isEmpty()) {
        // The log has only grown: its new lines go at the end. Like a whole refresh, this leaves
        // nothing to undo.
        QTextCursor end(doc);
        end.movePosition(QTextCursor::End);
        doc->setUndoRedoEnabled(false);
        end.insertText(shown);
        doc->setUndoRedoEnabled(true);
    }
    doc->setModified(false);
    m_info->moveCursor(QTextCursor::End);
    m_info->verticalScrollBar()->setValue(m_info->verticalScrollBar()->maximum());
}

void CConfigDlg::messageBox(const std::string& text, const std::string& caption, MessageIcon icon, MessageOwner owner)
{
    // While the box is open, the window shows what came before it, and the box's own event loop
    // goes on with the calls still waiting, as the window's loop would.
    showPending();
    schedulePosted();
    MessageBoxSeam::show(ownerWidget(owner), QString::fromStdString(text), QString::fromStdString(caption), icon);
}

void CConfigDlg::setProgressText(const std::string& text)
{
    if (m_progressDlg->isVisible()) {
        m_progressDlg->progressText()->setText(QString::fromStdString(text));
    }
}

QWidget* CConfigDlg::ownerWidget(MessageOwner owner)
{
    switch (owner) {
    case MessageOwner::MainWindow:
        return this;
    case MessageOwner::NetPage:
        return m_netPage;
    case MessageOwner::BasePage:
        return m_basePage;
    case MessageOwner::GprsPage:
        return m_gprsPage;
    case MessageOwner::ChannelPage:
        return m_channelPage;
    case MessageOwner::ModbusPage:
        return m_modbusPage;
    case MessageOwner::RelayPage:
        return m_relayPage;
    case MessageOwner::LedPage:
        return m_ledPage;
    }
    return this;
}

// ---- Window events ----

void CConfigDlg::closeEvent(QCloseEvent* event)
{
    // The close box: the bound interface sockets are closed, then the window goes.
    m_session->close();
    event->accept();
}

void CConfigDlg::keyPressEvent(QKeyEvent* event)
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

void CConfigDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // The configuration file's two entries; and, where the window manager's menu cannot be
    // extended, the About entry.
    QMenu menu(this);
    menu.addAction(QString::fromUtf8(kSaveConfigEntry), this, &CConfigDlg::OnSaveConfig);
    menu.addAction(QString::fromUtf8(kLoadConfigEntry), this, &CConfigDlg::OnLoadConfig);
    menu.addSeparator();
    menu.addAction(QString::fromUtf8(res::IDS_ABOUTBOX), this, &CConfigDlg::OnAbout);
    menu.exec(event->globalPos());
}

} // namespace rv
