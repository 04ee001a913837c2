#pragma once
// The set-up most supervision tests share: a fresh install root in a
// temporary folder, a manual clock, strict scripted answers (a question the
// test did not script fails it) and cleared settings, put back in the
// teardown whatever way the test ended. Tests that use it link
// tessaly_program_state.
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/Global_Records.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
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
        // No test reaches the machine's own serial ports: the one port named
        // does not exist (a test with a recorder on a pseudo-terminal names it).
        qputenv("TESSALY_SERIAL_PORTS", dir.filePath(QStringLiteral("no-port")).toLocal8Bit());
        platform::set_app_clock(&clock);
        answers.set_unscripted([](const platform::scripted_prompt::asked_entry& e) {
            ADD_FAILURE() << "unscripted " << e.kind.toStdString() << ": " << e.text.toStdString();
        });
        platform::set_prompt(&answers);
        resetProgramState();
    }
    void TearDown() override
    {
        platform::set_prompt(nullptr);
        platform::set_app_clock(nullptr);
        qunsetenv("TESSALY_SERIAL_PORTS");
        qunsetenv("TESSALY_ROOT");
        resetProgramState();
    }
    static void resetProgramState()
    {
        gd().resetSettings();
        gd().DataSet.release();
        ClearAllDevices();
        SetExpertMode(false);
        SetCookingOption(false);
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

// The same with the English texts, put back in the teardown.
class EnglishSupervisionTest : public SupervisionTest {
protected:
    using SupervisionTest::SupervisionTest;
    void SetUp() override
    {
        SupervisionTest::SetUp();
        SetTextLanguage(text_language::English);
    }
    void TearDown() override
    {
        ResetTextLanguage();
        SupervisionTest::TearDown();
    }
};

} // namespace tessaly::testing
