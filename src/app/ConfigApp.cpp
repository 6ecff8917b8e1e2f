// SPDX-License-Identifier: MIT
#include "app/ConfigApp.h"

#include "app/CaretBlinkTimeout.h"
#include "app/ConfigDlg.h"
#include "net/AppName.h"
#include "net/UdpEndpoint.h"
#include "res/Resources.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <fstream>
#include <string>

namespace rv {

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1 where there is none.
long StatusKiB(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// For start-up benchmarks: when the environment sets RVCONFIG_EXIT_AFTER_SHOW, the tool prints
// one line as soon as the main window has been painted for the first time, with its resident
// memory then, and closes the window, which ends it. Whoever started it times the line.
class ExitAfterFirstPaint final : public QObject
{
public:
    explicit ExitAfterFirstPaint(QWidget& window) : QObject(&window), m_window(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // After this turn of the event loop, once the painted window is on screen.
            QTimer::singleShot(0, &m_window, [this] {
                std::printf("rvconfig: window shown; resident %ld KiB, peak %ld KiB\n", StatusKiB("VmRSS"),
                            StatusKiB("VmHWM"));
                std::fflush(stdout);
                m_window.close();
            });
        }
        return false;
    }

private:
    QWidget& m_window;
    bool m_painted = false;
};

} // namespace

bool CConfigApp::LoadQtTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void CConfigApp::PrepareGui()
{
    // No application display name: Qt's X11 and Wayland back ends would append it to the title of
    // every window, and each window of the tool carries exactly its own caption.
    LoadQtTranslations(*QCoreApplication::instance());
    QApplication::setFont(res::DialogFont(9));
    QApplication::setWindowIcon(res::AppIcon());
    // Once per application, also when the tests prepare it again.
    if (qApp->findChild<CaretBlinkTimeout*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
        new CaretBlinkTimeout(CaretBlinkTimeout::kDefaultTimeout, qApp);
    }
}

int CConfigApp::InitInstance()
{
    PrepareGui();
    {
        CConfigDlg dlg(std::make_unique<UdpEndpoint>());
        if (qEnvironmentVariableIsSet("RVCONFIG_EXIT_AFTER_SHOW")) {
            new ExitAfterFirstPaint(dlg);
        }
        dlg.show();
        QApplication::exec();
    } // the session closes every socket with the window
    return 0;
}

} // namespace rv
