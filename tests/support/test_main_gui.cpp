/*
 * Runs the gtest-selected tests in a QApplication, after install_critical_check, on the offscreen
 * platform unless QT_QPA_PLATFORM already names another.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "critical_messages.h"

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    tessaly::testing::install_critical_check();
    return RUN_ALL_TESTS();
}
