/*
 * Runs the gtest-selected tests inside a QCoreApplication, after install_critical_check.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "critical_messages.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    tessaly::testing::install_critical_check();
    return RUN_ALL_TESTS();
}
