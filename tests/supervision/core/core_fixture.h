#pragma once
// Shared set-up of the Conf.ini and connection-list tests: a fresh install root,
// a manual clock, scripted answers and cleared process-wide data.
#include "core/Global_Connected_Devices.h"
#include "core/Global_Log.h"
#include "core/global_data.h"
#include "platform/clock.h"
#include "platform/prompt.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tessaly::testing {

class CoreDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("TESSALY_ROOT", dir.path().toLocal8Bit());
        platform::setAppClock(&clock);
        platform::setPrompt(&answers);
        gd().resetSettings();
        ClearAllDevices();
    }
    void TearDown() override
    {
        platform::setPrompt(nullptr);
        platform::setAppClock(nullptr);
        qunsetenv("TESSALY_ROOT");
    }
    // Today's log, empty when nothing was logged.
    QByteArray todaysLog() const
    {
        QFile f(LogFilePath(clock.now().date()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    platform::ManualClock clock{QDateTime(QDate(2026, 2, 13), QTime(10, 0, 0))};
    platform::ScriptedPrompt answers;
};

} // namespace tessaly::testing
