#pragma once
// A save killed part way, as a power cut or SIGKILL leaves it: a child
// process of the test's own binary holds two saves of a target under way
// (its temporary beside the target, and a temporary of a temporary, as a
// checked save of a data file makes) until the parent kills it with SIGKILL.
//
//   TEST(Child, DISABLED_HoldsSaves) { HoldSavesOfTargetUntilKilled(); }
//   ... in the parent:
//   const qint64 pid = KillChildHoldingSaves("Child.DISABLED_HoldsSaves", target);
#include "platform/safe_write.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace tessaly::testing {

inline const char* const kHeldTargetEnv = "TESSALY_HELD_SAVE";

// In the child: the two saves of the target the parent named, then a wait
// until it is killed. Skips when not started by KillChildHoldingSaves.
inline void HoldSavesOfTargetUntilKilled()
{
    const QString target = qEnvironmentVariable(kHeldTargetEnv);
    if (target.isEmpty())
        GTEST_SKIP() << "started by a test that kills it only";
    platform::beside_file plain(target);
    ASSERT_TRUE(plain.open());
    ASSERT_TRUE(plain.write(QByteArray(1 << 20, 'p')));
    platform::beside_file nested(platform::temporaryBeside(target));
    ASSERT_TRUE(nested.open());
    ASSERT_TRUE(nested.write(QByteArray(1 << 20, 'n')));
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line); // until killed
}

// Starts childTest holding saves of target, kills it once they are under way
// and returns its process id; 0 (with a test failure) when it did not get
// there. The bounds only catch a hang.
inline qint64 KillChildHoldingSaves(const QString& childTest, const QString& target)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kHeldTargetEnv), target);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + childTest, QStringLiteral("--gtest_also_run_disabled_tests")});
    if (!child.waitForStarted(30000)) {
        ADD_FAILURE() << "the child did not start";
        return 0;
    }
    QByteArray said;
    const bool held = QTest::qWaitFor(
        [&] {
            said += child.readAllStandardOutput();
            return said.contains("held") || child.state() == QProcess::NotRunning;
        },
        120000);
    if (!held || child.state() != QProcess::Running) {
        ADD_FAILURE() << "the child holds no save: " << child.readAllStandardError().toStdString();
        child.kill();
        child.waitForFinished(30000);
        return 0;
    }
    const qint64 pid = child.processId();
    child.kill(); // SIGKILL
    EXPECT_TRUE(child.waitForFinished(30000));
    return pid;
}

} // namespace tessaly::testing
