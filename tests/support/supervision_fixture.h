#pragma once
// The set-up most supervision tests share: a fresh install root in a
// temporary folder, a manual clock, scripted answers and cleared settings.
// Tests that use it link tessaly_core.
#include "core/Global_Log.h"
#include "program_state/global_data.h"
#include "platform/clock.h"
#include "platform/prompt.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tessaly::testing {

class SupervisionTest : public ::testing::Test {
protected:
    explicit SupervisionTest(const QDateTime& start = QDateTime(QDate(2024, 3, 5), QTime(8, 0, 0)))
        : clock(start)
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("TESSALY_ROOT", dir.path().toLocal8Bit());
        platform::set_app_clock(&clock);
        platform::set_prompt(&answers);
        gd().resetSettings();
    }
    void TearDown() override
    {
        platform::set_prompt(nullptr);
        platform::set_app_clock(nullptr);
        qunsetenv("TESSALY_ROOT");
        gd().resetSettings();
    }
    // Today's log, empty when nothing was logged.
    QByteArray todaysLog() const
    {
        QFile f(LogFilePath(clock.now().date()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    platform::manual_clock clock;
    platform::scripted_prompt answers;
};

} // namespace tessaly::testing
