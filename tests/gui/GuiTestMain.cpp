// SPDX-License-Identifier: MIT
// The GUI tests run headless: without a display they use Qt's offscreen platform. CTest's test
// discovery runs this binary at build time, where there is no display either.
#include "qt/ConfigApp.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    rv::CConfigApp::PrepareGui(); // as the tool starts
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
