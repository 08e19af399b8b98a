// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/netcontrol.h"

#include <QApplication>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Windows built here listen only where a test's own settings say, never on the station's port.
    zoravek::DefaultNetworkListen.clear();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    // Leaks are looked for now, with every test done and Qt still whole. Qt's painter fills large
    // areas on threads of its global pool; when the application ends they are ended too, and one
    // caught by the check at exit half-way out of its thread loses the last pointer to its thread
    // data: a leak of Qt's own, not of the program's, seen now and then after window tests.
    __lsan_do_leak_check();
#endif
    return result;
}
