// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/netcontrol.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Windows built here listen only where a test's own settings say, never on the station's port.
    zoravek::DefaultNetworkListen.clear();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
