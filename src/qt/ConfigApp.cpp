// SPDX-License-Identifier: MIT
#include "qt/ConfigApp.h"

#include "qt/CaretBlinkTimeout.h"
#include "qt/QtMainWindow.h"
#include "net/AppName.h"
#include "net/UdpEndpoint.h"
#include "qt/AppIcon.h"
#include "qt/DialogFont.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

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

// "rvconfig --self-check": waits for the main window's first paint, then prints what the start-up
// found and quits. The first line, with the resident memory at that moment, is printed before
// anything else is built, so a start-up benchmark can time it.
class SelfCheck : public QObject
{
public:
    SelfCheck(QWidget& window, QString translations) : m_window(window), m_translations(std::move(translations))
    {
        m_window.installEventFilter(this);
        QTimer::singleShot(10000, this, [this] { Report(); });
    }

    int exitCode() const { return m_exitCode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // After this turn of the event loop, once the painted window is on screen.
            QTimer::singleShot(0, this, [this] { Report(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Report()
    {
        if (m_reported) {
            return;
        }
        m_reported = true;
        const bool exposed = m_painted && m_window.windowHandle() != nullptr && m_window.windowHandle()->isExposed();
        std::printf("rvconfig: window %s; resident %ld KiB, peak %ld KiB\n", exposed ? "shown" : "not shown",
                    StatusKiB("VmRSS"), StatusKiB("VmHWM"));
        std::fflush(stdout);
        QMessageBox box(QMessageBox::Information, QString(), QString(), QMessageBox::Ok);
        // One arg() call substitutes in one pass: a % in a title or a path is printed as it is.
        const QString lines =
            QStringLiteral("window: %1, %2x%3, %4\n"
                           "qt-translations: %5\n"
                           "ok-button: %6\n"
                           "font: %7\n")
                .arg(m_window.windowTitle(), QString::number(m_window.width()), QString::number(m_window.height()),
                     exposed ? QStringLiteral("exposed") : QStringLiteral("not exposed"),
                     m_translations.isEmpty() ? QStringLiteral("none") : m_translations,
                     box.button(QMessageBox::Ok)->text(), QFontInfo(m_window.font()).family());
        std::fputs(lines.toUtf8().constData(), stdout);
        std::fflush(stdout);
        m_exitCode = exposed ? 0 : 1;
        QApplication::quit();
    }

    QWidget& m_window;
    QString m_translations;
    bool m_painted = false;
    bool m_reported = false;
    int m_exitCode = 1;
};

} // namespace

QString CConfigApp::LoadQtTranslations(QCoreApplication& app)
{
    // RV_QT_TRANSLATIONS_FROM_BINDIR: where the install puts the copy, relative to the programs.
    const QString folders[] = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(RV_QT_TRANSLATIONS_FROM_BINDIR)),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                             folder) &&
            QCoreApplication::installTranslator(translator)) {
            return QDir::cleanPath(translator->filePath());
        }
        delete translator;
    }
    return {};
}

QString CConfigApp::PrepareGui()
{
    // No application display name: Qt's X11 and Wayland back ends would append it to the title of
    // every window, and each window of the tool carries exactly its own caption.
    const QString translations = LoadQtTranslations(*QCoreApplication::instance());
    QApplication::setFont(res::DialogFont(9));
    QApplication::setWindowIcon(res::AppIcon());
    // Once per application, also when the tests prepare it again.
    if (qApp->findChild<CaretBlinkTimeout*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
        new CaretBlinkTimeout(CaretBlinkTimeout::kDefaultTimeout, qApp);
    }
    return translations;
}

int CConfigApp::InitInstance()
{
    const QString translations = PrepareGui();
    const bool selfCheck = QCoreApplication::arguments().contains(QStringLiteral("--self-check"));
    int exitCode = 0;
    {
        QtMainWindow dlg(std::make_unique<UdpEndpoint>());
        dlg.show();
        std::unique_ptr<SelfCheck> check;
        if (selfCheck) {
            check = std::make_unique<SelfCheck>(dlg, translations);
        }
        QApplication::exec();
        if (check) {
            exitCode = check->exitCode();
        }
    } // the session closes every socket with the window
    return exitCode;
}

} // namespace rv
