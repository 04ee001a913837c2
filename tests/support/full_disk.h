#pragma once
// A full disk, two ways: a small tmpfs of the test's own (mounted in a user
// and mount namespace of its own, with unshare, then filled until the system
// says "No space left on device"), and a file-size limit of a few bytes
// ("File too large", as `ulimit -f`), which a save passes in the middle of a
// write. The parent test runs a child test of the same
// binary once per way the machine offers; the child finds its way in the
// environment.
#include "file_size_limit.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace tessaly::testing {

// In a child: the mounted folder, or "limit".
inline const char* const kFullDiskEnv = "TESSALY_FULL_DISK";

inline bool InFullDiskChild()
{
    return qEnvironmentVariableIsSet(kFullDiskEnv);
}

// Runs childTest (a DISABLED_ test of this binary) on a full tmpfs when the
// machine lets a user mount one in a namespace of its own, and under a
// file-size limit always; expects every run to pass. environment: variables
// the child gets beside the test's own ("LC_ALL=fr_FR.UTF-8").
inline void RunOnFullDisks(const QString& childTest, const QStringList& environment = {})
{
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList gtest{QStringLiteral("--gtest_filter=") + childTest,
                            QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_brief=1")};
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    QTemporaryDir mount;
    ASSERT_TRUE(mount.isValid());
    const QString mountScript
        = QStringLiteral("mount -t tmpfs -o size=256k tessaly-full \"$1\" && shift && exec \"$@\"");
    bool tmpfs = false;
    if (!unshare.isEmpty()) {
        QProcess probe;
        probe.start(unshare, {"-Urm", "sh", "-c", mountScript, "sh", mount.path(), "true"});
        tmpfs = probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }
    if (!tmpfs)
        std::printf("no tmpfs of the test's own on this machine: the file-size limit alone\n");
    for (const bool onTmpfs : {true, false}) {
        if (onTmpfs && !tmpfs)
            continue;
        SCOPED_TRACE(onTmpfs ? "a full tmpfs" : "a file-size limit");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kFullDiskEnv), onTmpfs ? mount.path() : QStringLiteral("limit"));
        for (const QString& variable : environment)
            env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        if (onTmpfs)
            child.start(unshare, QStringList{"-Urm", "sh", "-c", mountScript, "sh", mount.path(), self} + gtest);
        else
            child.start(self, gtest);
        // The bound only catches a hang.
        ASSERT_TRUE(child.waitForFinished(240000));
        const QString said = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("[  PASSED  ] 1 test"))) << said.toStdString();
    }
}

// In a child: the folder whose disk fills, and the filling.
class full_disk {
public:
    full_disk()
    {
        const QString way = qEnvironmentVariable(kFullDiskEnv);
        m_onTmpfs = way != QLatin1String("limit");
        m_folder = m_onTmpfs ? way : m_own.path();
    }
    // Under the limit, a file grows to this many bytes, no further.
    static constexpr rlim_t kLimitBytes = 16;
    // Where the files of the test go (empty before fill()).
    const QString& folder() const { return m_folder; }
    // The system's error that a write on the full disk gets.
    int error() const { return m_onTmpfs ? ENOSPC : EFBIG; }
    // From now on no file grows. False when the disk could not be filled.
    bool fill()
    {
        if (!m_onTmpfs) {
            m_limit.emplace(kLimitBytes);
            return m_limit->active();
        }
        QFile filler(m_folder + QStringLiteral("/.filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        // A last partial page, byte by byte.
        while (filler.write("f", 1) == 1) {
        }
        return true;
    }
    // Room again.
    void empty()
    {
        m_limit.reset();
        QFile::remove(m_folder + QStringLiteral("/.filler"));
    }
    ~full_disk() { empty(); }

private:
    QTemporaryDir m_own;
    bool m_onTmpfs = false;
    QString m_folder;
    std::optional<FileSizeLimit> m_limit;
};

} // namespace tessaly::testing
