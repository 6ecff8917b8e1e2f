// SPDX-License-Identifier: MIT
#pragma once

// The main window (dialog 102): the PC's address, the device list, the info area and the tab
// control with the seven pages. It hosts the session: every view call of the session lands here
// on the user-interface thread. This is the window's logic; a front end draws it (see FrontEnd.h)
// and reports the user's actions to it.

#include "dialogs/FrontEnd.h"
#include "net/Session.h"
#include "net/SessionView.h"

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rv {

class CParamPage;
class CNetParamPage;
class CBaseParamPage;
class CGprsParamPage;
class CChannelParamPage;
class CLedParamPage;
class CModbusParamPage;
class CRelayParamPage;

class CConfigDlg : public DialogHandler, public SessionView
{
public:
    enum : int
    {
        IDC_DEVICE_LIST_CAPTION = 1000,
        IDC_DEVICE_LIST = 1001,
        IDC_SEARCH = 1002,
        IDC_LOCAL_ADDRESS = 1005,
        IDC_PORT = 1006,
        IDC_INFO = 1007,
        IDC_TAB = 1047,
    };

    // The session is made here, on the given endpoint; OnInitDialog makes the pages and starts it.
    // Whatever the options say, it applies only replies of the selected unit (see
    // GuiSessionOptions). The front end outlives the window's logic.
    CConfigDlg(MainWindowFrontEnd& frontEnd, std::unique_ptr<Endpoint> endpoint, SessionOptions options = {});
    ~CConfigDlg() override;
    CConfigDlg(const CConfigDlg&) = delete;
    CConfigDlg& operator=(const CConfigDlg&) = delete;

    // The options the window's session runs with: the given ones, with the reply filter on. Any
    // host on the LAN can send to port 1901; a reply whose bytes 4-9 name another unit would
    // otherwise land in the selected unit's records and pages. No step of the window needs such
    // a reply: a search takes every discovery reply, and after "写MAC" or a network write the
    // unit is found again by a search and selected by its (new) row.
    static SessionOptions GuiSessionOptions(SessionOptions options = {});

    // The help text that the info area shows at start-up.
    static const char* const kHelpText;
    // Widths of the four device-list columns for a list client width: 3/11, 3/11, 3/11 and 2/11.
    static std::array<int, 4> DeviceListColumnWidths(int clientWidth);
    // The entries of the main window's context menu, in order; a separator has no text.
    struct MenuEntry
    {
        MenuCommand command;
        const char* text; // nullptr: a separator
    };
    static std::span<const MenuEntry> ContextMenu();

    // The window's initialisation: the list's columns, the help text, the tabs and pages with
    // their start-up values, then the session started and the PC's address shown.
    void OnInitDialog();

    Session& session() { return *m_session; }
    MainWindowFrontEnd& frontEnd() const { return m_frontEnd; }
    // The page shown for a tab index (0 network, 1 GPRS, 2 base, 3 channel, 4 ModBus, 5 relay,
    // 6 LED).
    CParamPage* page(int tabIndex) const;
    // The tab index of the page that owns a message box; −1 for the main window itself.
    static constexpr int TabOf(MessageOwner owner)
    {
        switch (owner) {
        case MessageOwner::MainWindow:
            return -1;
        case MessageOwner::NetPage:
            return 0;
        case MessageOwner::GprsPage:
            return 1;
        case MessageOwner::BasePage:
            return 2;
        case MessageOwner::ChannelPage:
            return 3;
        case MessageOwner::ModbusPage:
            return 4;
        case MessageOwner::RelayPage:
            return 5;
        case MessageOwner::LedPage:
            return 6;
        }
        return -1;
    }
    CNetParamPage& netPage() const { return *m_netPage; }
    CBaseParamPage& basePage() const { return *m_basePage; }
    CGprsParamPage& gprsPage() const { return *m_gprsPage; }
    CChannelParamPage& channelPage() const { return *m_channelPage; }
    CModbusParamPage& modbusPage() const { return *m_modbusPage; }
    CRelayParamPage& relayPage() const { return *m_relayPage; }
    CLedParamPage& ledPage() const { return *m_ledPage; }

    void OnSearch();
    void OnDblclkDeviceList();
    void OnSelchangeTab();
    void OnAbout();
    // "保存配置到文件...": every page stored into the session's records, then the records written
    // to the file the user names, as the command line writes a unit's document.
    void OnSaveConfig();
    // "从文件载入配置...": the file's values on the pages, as if the user had typed them. Nothing is
    // sent and the read flags stay as they are: a write of each page sends them as usual. A file
    // that fails a check changes nothing; its faults show in one warning box.
    void OnLoadConfig();
    // "网络诊断...": the site survey (why a unit is not found) runs on a thread of its own for a
    // few seconds while the window goes on, with the port lent to it; its report then shows in a
    // box. A second request while one runs does nothing.
    void OnSurvey();
    // What the survey does: runs it (the caller's endpoint holds the port) and gives its report
    // as text. Tests replace it; none of them may search the real network.
    using SurveyRunner = std::function<std::string()>;
    void setSurveyRunner(SurveyRunner runner) { m_surveyRunner = std::move(runner); }
    static std::string RunSiteSurvey();
    // A command of the window's menus.
    void OnMenuCommand(MenuCommand command);
    // The close box (WM_CLOSE): the bound interface sockets are closed; the front end then
    // closes the window.
    void OnClose();

    // ---- From the front end ----
    void OnControlEvent(int id, ControlEvent event) override;
    // Runs the calls posted from any thread, in order, in slices of at most a few milliseconds;
    // the front end calls it on the user-interface thread after each RequestRunPosted.
    void RunPosted();

    // ---- SessionView ----
    void post(std::function<void()> fn) override;
    void addDeviceRow(const DeviceRecord& device) override;
    void clearDeviceRows() override;
    void showSelectedMac(const std::string& dashedMac) override;
    void showNetRecord(const NetRecord& record) override;
    void showBaseRecord(const BaseRecord& record) override;
    void showGprsRecord(const GprsRecord& record) override;
    void showChannel(std::size_t index, const ChannelRecord& record) override;
    void showRelay(std::size_t index, const RelayRecord& record) override;
    void showSlot(std::size_t index, const ModbusSlotRecord& record) override;
    void showLedRecord(const LedRecord& record) override;
    void refresh(const InfoLog& infoLog) override;
    void messageBox(const std::string& text, const std::string& caption, MessageIcon icon, MessageOwner owner) override;
    void setProgressText(const std::string& text) override;

private:
    void schedulePosted();
    // Puts the rows and the InfoLog that the calls of a slice left waiting on the window.
    void showPending();
    void showInfoLog(const InfoLog& infoLog);
    void warn(const std::string& text);

    MainWindowFrontEnd& m_frontEnd;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<CNetParamPage> m_netPage;
    std::unique_ptr<CBaseParamPage> m_basePage;
    std::unique_ptr<CGprsParamPage> m_gprsPage;
    std::unique_ptr<CChannelParamPage> m_channelPage;
    std::unique_ptr<CLedParamPage> m_ledPage;
    std::unique_ptr<CModbusParamPage> m_modbusPage;
    std::unique_ptr<CRelayParamPage> m_relayPage;

    // Calls posted from any thread, waiting for the user-interface thread; one requested
    // RunPosted at a time takes them.
    std::mutex m_postedMutex;
    std::deque<std::function<void()>> m_posted;
    bool m_runPostedRequested = false;
    // While a slice runs, new rows and refreshes wait here and are shown once at its end.
    int m_slices = 0;
    std::vector<DeviceRow> m_pendingRows; // in order of arrival
    // The units listed, by MAC: a saved file names the selected one.
    std::map<MacAddress, DeviceRecord> m_devices;
    const InfoLog* m_pendingLog = nullptr;
    SurveyRunner m_surveyRunner = &CConfigDlg::RunSiteSurvey;
    std::thread m_survey;
    bool m_surveyRunning = false;
    // How much of the InfoLog the info area shows, and whether that ends in a lone CR.
    InfoLog::Position m_infoShown;
    bool m_infoEndsInCr = false;
};

} // namespace rv
