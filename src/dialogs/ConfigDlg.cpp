// SPDX-License-Identifier: MIT
#include "dialogs/ConfigDlg.h"

#include "config/ConfigDocument.h"
#include "pages/BaseParamPage.h"
#include "pages/ChannelParamPage.h"
#include "pages/GprsParamPage.h"
#include "pages/LedParamPage.h"
#include "pages/ModbusParamPage.h"
#include "pages/NetParamPage.h"
#include "pages/RelayParamPage.h"
#include "res/Resources.h"
#include "survey/Survey.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

namespace rv {

namespace {

// The longest a slice of posted calls runs before the event loop gets its turn again.
constexpr std::chrono::milliseconds kSliceTime{5};

constexpr const char* kSaveConfigEntry = "保存配置到文件...";
constexpr const char* kLoadConfigEntry = "从文件载入配置...";
constexpr const char* kConfigFileFilter = "配置文件 (*.json);;所有文件 (*)";
constexpr const char* kSurveyEntry = "网络诊断...";
constexpr const char* kSurveyCaption = "网络诊断";

constexpr CConfigDlg::MenuEntry kContextMenu[] = {
    {MenuCommand::SaveConfig, kSaveConfigEntry}, {MenuCommand::LoadConfig, kLoadConfigEntry},
    {MenuCommand::Survey, kSurveyEntry},         {MenuCommand::About, nullptr},
    {MenuCommand::About, res::IDS_ABOUTBOX},
};

// A file name as the front end gives it (UTF-8), as the file system takes it: on Windows the
// wide-character name, whatever the PC's code page.
std::filesystem::path PathFromUtf8(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace

const char* const CConfigDlg::kHelpText = "  本软件适用于：RV-7640-MQD-250产品的参数配置。\r\n"
                                          "单击\"搜索\"按钮搜索设备，设备出现在设备列表后，双击设备更新信息到右边信息框"
                                          "中修改参数后，点击\"配置参数\"按钮，设备"
                                          "将保存参数并自动重启\r\n"
                                          "注意事项:\r\n"
                                          "1、确保软件与设备在同一局域网内\r\n"
                                          "2、请确定当前PC只使用一个网卡\r\n"
                                          "3、请按照 搜索->双击选中并读取->配置参数 的步骤来操作\r\n";

std::array<int, 4> CConfigDlg::DeviceListColumnWidths(int clientWidth)
{
    const int wide = (3 * clientWidth) / 11;
    return {wide, wide, wide, (2 * clientWidth) / 11};
}

std::span<const CConfigDlg::MenuEntry> CConfigDlg::ContextMenu()
{
    return kContextMenu;
}

SessionOptions CConfigDlg::GuiSessionOptions(SessionOptions options)
{
    options.onlySelectedUnitReplies = true;
    return options;
}

CConfigDlg::CConfigDlg(MainWindowFrontEnd& frontEnd, std::unique_ptr<Endpoint> endpoint, SessionOptions options)
    : m_frontEnd(frontEnd), m_session(std::make_unique<Session>(*this, std::move(endpoint), GuiSessionOptions(options)))
{}

CConfigDlg::~CConfigDlg()
{
    // A survey still running ends by itself within seconds; its report is dropped with the window.
    if (m_survey.joinable()) {
        m_survey.join();
    }
    // The session's threads post to this window: stop them while it is whole.
    m_session.reset();
}

void CConfigDlg::OnInitDialog()
{
    m_session->records() = ParamRecords{};

    m_frontEnd.SetDlgItemText(IDC_PORT, std::to_string(kUnitPort));

    constexpr std::string_view kColumns[] = {"设备IP", "设备名称", "MAC地址", "固件版本"};
    m_frontEnd.SetDeviceColumns(kColumns);

    m_session->infoLog().append(kHelpText);
    m_session->refresh();

    int tab = 0;
    for (const char* text :
         {"网口参数 ", "GPRS参数 ", "基础参数 ", "通道参数 ", "ModBus参数", "继电器参数", "LED屏参数"}) {
        m_frontEnd.InsertTab(tab++, text);
    }

    // The pages, in the order the templates are created.
    m_netPage = std::make_unique<CNetParamPage>(*m_session, m_frontEnd);
    m_basePage = std::make_unique<CBaseParamPage>(*m_session, m_frontEnd);
    m_modbusPage = std::make_unique<CModbusParamPage>(*m_session, m_frontEnd);
    m_channelPage = std::make_unique<CChannelParamPage>(*m_session, m_frontEnd);
    m_gprsPage = std::make_unique<CGprsParamPage>(*m_session, m_frontEnd);
    m_relayPage = std::make_unique<CRelayParamPage>(*m_session, m_frontEnd);
    m_ledPage = std::make_unique<CLedParamPage>(*m_session, m_frontEnd);

    for (int i = 0; i < 7; ++i) {
        CParamPage* p = page(i);
        p->OnInitDialog();
        p->setProgressBox([this] { m_frontEnd.DoModalProgress(); });
        p->window().ShowWindow(i == 0);
    }
    m_frontEnd.SetCurTab(0);

    m_netPage->SetStartupValues();
    m_basePage->SetStartupValues();
    m_gprsPage->SetStartupValues();

    m_session->start();
    m_frontEnd.SetDlgItemText(IDC_LOCAL_ADDRESS, m_session->firstLocalAddress());
}

CParamPage* CConfigDlg::page(int tabIndex) const
{
    switch (tabIndex) {
    case 0:
        return m_netPage.get();
    case 1:
        return m_gprsPage.get();
    case 2:
        return m_basePage.get();
    case 3:
        return m_channelPage.get();
    case 4:
        return m_modbusPage.get();
    case 5:
        return m_relayPage.get();
    case 6:
        return m_ledPage.get();
    default:
        return nullptr;
    }
}

void CConfigDlg::OnControlEvent(int id, ControlEvent event)
{
    if (id == IDC_SEARCH && event == ControlEvent::Clicked) {
        OnSearch();
    } else if (id == IDC_DEVICE_LIST && event == ControlEvent::DblClk) {
        OnDblclkDeviceList();
    } else if (id == IDC_TAB && event == ControlEvent::SelChange) {
        OnSelchangeTab();
    }
}

void CConfigDlg::OnMenuCommand(MenuCommand command)
{
    switch (command) {
    case MenuCommand::SaveConfig:
        OnSaveConfig();
        break;
    case MenuCommand::LoadConfig:
        OnLoadConfig();
        break;
    case MenuCommand::Survey:
        OnSurvey();
        break;
    case MenuCommand::About:
        OnAbout();
        break;
    }
}

void CConfigDlg::OnSearch()
{
    m_session->OnSearch();
}

void CConfigDlg::OnDblclkDeviceList()
{
    const std::optional<DeviceRow> selected = m_frontEnd.GetSelectedDeviceRow();
    if (!selected) {
        m_session->OnDblclkDeviceList(std::nullopt);
        return;
    }
    m_session->OnDblclkDeviceList(selected->mac);
}

void CConfigDlg::OnSelchangeTab()
{
    // Switching pages sends nothing and leaves the InfoLog alone.
    const int shown = m_frontEnd.GetCurTab();
    if (page(shown) == nullptr) {
        return;
    }
    for (int i = 0; i < 7; ++i) {
        page(i)->window().ShowWindow(i == shown);
    }
}

void CConfigDlg::OnAbout()
{
    m_frontEnd.DoModalAbout();
}

std::string CConfigDlg::RunSiteSurvey()
{
    survey::SurveyOptions options;
    options.callerHoldsPort = true; // the window's own endpoint
    return survey::FormatReport(survey::RunSurvey(options));
}

void CConfigDlg::OnSurvey()
{
    if (m_surveyRunning) {
        return;
    }
    m_surveyRunning = true;
    m_session->suspendInterfaceSockets();
    m_survey = std::thread([this] {
        std::string report = m_surveyRunner();
        post([this, report = std::move(report)] {
            m_survey.join();
            m_surveyRunning = false;
            m_session->resumeInterfaceSockets();
            messageBox(report, kSurveyCaption, MessageIcon::Information, MessageOwner::MainWindow);
        });
    });
}

void CConfigDlg::OnClose()
{
    m_session->close();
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
    const std::optional<std::string> path =
        m_frontEnd.AskFileName(FileDialogMode::Save, kSaveConfigEntry, kConfigFileFilter);
    if (!path) {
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

    std::ofstream file(PathFromUtf8(*path), std::ios::binary | std::ios::trunc);
    if (!file || !file.write(text.data(), static_cast<std::streamsize>(text.size())) || !file.flush()) {
        warn(*path + ": cannot be written");
    }
}

void CConfigDlg::OnLoadConfig()
{
    const std::optional<std::string> path =
        m_frontEnd.AskFileName(FileDialogMode::Open, kLoadConfigEntry, kConfigFileFilter);
    if (!path) {
        return;
    }
    // The messages are the command line's: the file as named, one fault a line.
    const std::string& fileName = *path;
    std::ifstream file(PathFromUtf8(fileName), std::ios::binary);
    std::ostringstream bytes;
    if (!file || !(bytes << file.rdbuf())) {
        warn(fileName + ": cannot be read");
        return;
    }
    const config::ReadResult result = config::ReadDocument(bytes.str(), fileName);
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
    const std::string terminalText = m_basePage->GetDlgItemText(CBaseParamPage::IDC_TERMINAL_ADDRESS);
    sets.gprs = records.gprs;
    m_gprsPage->StoreRecord(*sets.gprs);
    sets.led = records.led;
    m_ledPage->StoreRecord(*sets.led);
    for (CParamPage* tablePage :
         {static_cast<CParamPage*>(m_channelPage.get()), static_cast<CParamPage*>(m_relayPage.get()),
          static_cast<CParamPage*>(m_modbusPage.get())}) {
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
            m_basePage->SetDlgItemText(CBaseParamPage::IDC_TERMINAL_ADDRESS, terminalText);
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
    m_frontEnd.MessageBox(MessageOwner::MainWindow, text, "警告", MessageIcon::Warning, MessageButtons::Ok);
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
        if (m_runPostedRequested || m_posted.empty()) {
            return;
        }
        m_runPostedRequested = true;
    }
    m_frontEnd.RequestRunPosted();
}

void CConfigDlg::RunPosted()
{
    // A search answered by thousands of units posts a datagram per reply, all within a few
    // milliseconds. One slice runs the waiting calls in order until none is left or kSliceTime
    // has passed, then shows the rows and the InfoLog they left once, and leaves the rest to the
    // next turn of the event loop, so that input and painting get theirs in between. Calls posted
    // meanwhile queue another slice at once, so that the nested loop of a message box opened by
    // a call keeps dispatching replies.
    {
        std::lock_guard lock(m_postedMutex);
        m_runPostedRequested = false;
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
        const std::vector<DeviceRow> rows(m_pendingRows.rbegin(), m_pendingRows.rend());
        m_pendingRows.clear();
        m_frontEnd.InsertDeviceRowsOnTop(rows);
    }
    if (const InfoLog* log = std::exchange(m_pendingLog, nullptr)) {
        showInfoLog(*log);
    }
}

void CConfigDlg::addDeviceRow(const DeviceRecord& device)
{
    m_devices[device.mac] = device;
    m_pendingRows.push_back(DeviceRow{device.ipText(), device.name, device.macText(), device.firmwareText()});
    if (m_slices == 0) {
        showPending();
    }
}

void CConfigDlg::clearDeviceRows()
{
    m_pendingRows.clear();
    m_frontEnd.DeleteAllDeviceRows();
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
    // What the user typed into the edit is no part of the InfoLog: the whole log replaces it.
    if (m_frontEnd.InfoEditedByUser()) {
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
    if (whole) {
        m_frontEnd.SetInfoText(text);
    } else if (!text.empty()) {
        // The log has only grown: its new lines go at the end.
        m_frontEnd.AppendInfoText(text);
    }
}

void CConfigDlg::messageBox(const std::string& text, const std::string& caption, MessageIcon icon, MessageOwner owner)
{
    // While the box is open, the window shows what came before it, and the box's own event loop
    // goes on with the calls still waiting, as the window's loop would.
    showPending();
    schedulePosted();
    m_frontEnd.MessageBox(owner, text, caption, icon, MessageButtons::Ok);
}

void CConfigDlg::setProgressText(const std::string& text)
{
    m_frontEnd.SetProgressText(text);
}

} // namespace rv
