// SPDX-License-Identifier: MIT
#include "app/ConfigApp.h"

#include "app/ConfigDlg.h"
#include "net/AppName.h"
#include "net/UdpEndpoint.h"
#include "res/Resources.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace rv {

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
}

int CConfigApp::InitInstance()
{
    PrepareGui();
    {
        CConfigDlg dlg(std::make_unique<UdpEndpoint>());
        dlg.show();
        QApplication::exec();
    } // the session closes every socket with the window
    return 0;
}

} // namespace rv
