// The FTP client against a real FTP server (pyftpdlib on 127.0.0.1).
#include "recorder_access/ftp_client.h"

#include "ftp_peer.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace tessaly {
namespace {

class FtpClientTest : public testing::SupervisionTest {
protected:
    // Runs the base SetUp first, then builds the folder tree and its files before the peer starts,
    // so the server serves them from its first request. A failed ASSERT here ends SetUp and the
    // test fails.
    void SetUp() override
    {
        SupervisionTest::SetUp();
        ASSERT_TRUE(served.isValid());
        QDir root(served.path());
        // eventlog/sub is made so the listing tests can check that sub-folders are left out;
        // datalog/V01 holds the binary payload.
        root.mkpath(QStringLiteral("eventlog/sub"));
        root.mkpath(QStringLiteral("datalog/V01"));
        write(QStringLiteral("eventlog/a.evt"), "first");
        write(QStringLiteral("eventlog/b.evt"), "second");
        write(QStringLiteral("eventlog/sub/c.evt"), "hidden");
        // 300000 bytes from a fixed seed, so every run serves the same content and a download can
        // be compared with payload byte for byte.
        payload.resize(300000);
        QRandomGenerator gen(42);
        for (char& c : payload)
            c = static_cast<char>(gen.bounded(256));
        // The start is overwritten with line-end bytes, so a transfer that rewrote line ends would
        // no longer match payload.
        payload.replace(0, 6, "\r\n\0\r\n\n");
        write(QStringLiteral("datalog/V01/V01.dtl"), payload);
        // peerOptions is empty unless a test sets it. Tests that need another kind of peer stop
        // this one and start their own.
        ASSERT_TRUE(peer.start(served.path(), QStringLiteral("uploadhis"), QStringLiteral("583920"), {}, peerOptions));
    }
    // An ASSERT here only returns from this helper. Folders are not created, so the relative path
    // must lie under one made in SetUp. The file is closed when f goes out of scope.
    void write(const QString& relative, const QByteArray& bytes)
    {
        QFile f(served.path() + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Host and user are passed with surrounding spaces, so every connecting test also checks that
    // FtpConnect trims them. The tests expect 0 on success.
    int connect(FTPModule& ftp, const QString& password = QStringLiteral("583920"))
    {
        ftp.FtpInit();
        return ftp.FtpConnect(QStringLiteral(" 127.0.0.1 "), peer.port(), QStringLiteral(" uploadhis "), password);
    }
    QString local(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir served;
    QByteArray payload;
    QStringList peerOptions;
    testing::FtpPeer peer;
};

TEST_F(FtpClientTest, ListsFilesOfAFolderButNotItsSubFolders)
{
    FTPModule ftp;
    ASSERT_EQ(connect(ftp), 0) << ftp.lastError().toStdString();
    for (const char* folder : {"eventlog", "eventlog/", " eventlog/ "}) {
        // Starts at -1 so that the expected 0 proves FtpListDir wrote the status.
        int status = -1;
        QStringList names = ftp.FtpListDir(QString::fromLatin1(folder), &status);
        // Sorted because the server's order is not part of what is checked.
        names.sort();
        EXPECT_EQ(status, 0) << folder;
        EXPECT_EQ(names, (QStringList{"a.evt", "b.evt"})) << folder;
    }
    EXPECT_EQ(ftp.FtpQuit(), 0);
}

TEST_F(FtpClientTest, MissingFolderGivesAnEmptyListAndAFailure)
{
    FTPModule ftp;
    ASSERT_EQ(connect(ftp), 0);
    // Starts at 0 so that a nonzero value proves FtpListDir reported the failure.
    int status = 0;
    EXPECT_TRUE(ftp.FtpListDir(QStringLiteral("nothere/"), &status).isEmpty());
    EXPECT_NE(status, 0);
    EXPECT_FALSE(ftp.lastError().isEmpty());
    // The session goes on after the failure.
    EXPECT_EQ(ftp.FtpListDir(QStringLiteral("eventlog")).size(), 2);
}

TEST_F(FtpClientTest, DownloadIsByteIdentical)
{
    FTPModule ftp;
    ASSERT_EQ(connect(ftp), 0);
    ASSERT_EQ(ftp.FtpDownloadFile(QStringLiteral("datalog/V01/V01.dtl"), local(QStringLiteral("V01.dtl"))), 0)
        << ftp.lastError().toStdString();
    QFile f(local(QStringLiteral("V01.dtl")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), payload);
}

// Besides the target, no file with V02 in its name may remain, so a partly written or temporary
// file also fails the test.
TEST_F(FtpClientTest, MissingRemoteFileFailsAndLeavesNoLocalFile)
{
    FTPModule ftp;
    ASSERT_EQ(connect(ftp), 0);
    EXPECT_NE(ftp.FtpDownloadFile(QStringLiteral("datalog/V02/V02.dtl"), local(QStringLiteral("V02.dtl"))), 0);
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("V02.dtl"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("V02")), QStringList());
}

TEST_F(FtpClientTest, WrongPasswordIsAClearErrorAndTheSecretIsNotLogged)
{
    // Expert mode is on so the check that the password stays out of the log also covers that
    // setting. The log must still hold the error line.
    SetExpertMode(true);
    FTPModule ftp;
    const int r = connect(ftp, QStringLiteral("wrong-secret-77"));
    EXPECT_NE(r, 0);
    EXPECT_FALSE(ftp.lastError().isEmpty());
    // After a refused login, a listing gives nothing rather than a stale or partial result.
    EXPECT_TRUE(ftp.FtpListDir(QStringLiteral("eventlog")).isEmpty());
    const QByteArray log = todaysLog();
    EXPECT_TRUE(log.contains("Erreur : ")) << log.toStdString();
    EXPECT_FALSE(log.contains("wrong-secret-77"));
    EXPECT_FALSE(ftp.lastError().contains(QStringLiteral("wrong-secret-77")));
}

TEST_F(FtpClientTest, DroppedServerGivesErrorsNotAHang)
{
    FTPModule ftp;
    ASSERT_EQ(connect(ftp), 0);
    // The server goes away after a successful login. Each later request must return a failure
    // instead of waiting.
    peer.stop();
    int status = 0;
    EXPECT_TRUE(ftp.FtpListDir(QStringLiteral("eventlog"), &status).isEmpty());
    EXPECT_NE(status, 0);
    EXPECT_NE(ftp.FtpDownloadFile(QStringLiteral("datalog/V01/V01.dtl"), local(QStringLiteral("x.dtl"))), 0);
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("x.dtl"))));
    EXPECT_NE(ftp.FtpNavToRoot(), 0);
}

TEST_F(FtpClientTest, SilentServerEndsEachRequestAtTheTimeOut)
{
    FTPModule ftp;
    ASSERT_EQ(connect(ftp), 0);
    // freeze keeps the connection open without answers. The 2 s timeout is set after login, so
    // only the two requests below are bounded by it.
    peer.freeze();
    ftp.setRequestTimeoutSeconds(2);
    int status = 0;
    EXPECT_TRUE(ftp.FtpListDir(QStringLiteral("eventlog"), &status).isEmpty());
    EXPECT_NE(status, 0);
    EXPECT_NE(ftp.FtpDownloadFile(QStringLiteral("datalog/V01/V01.dtl"), local(QStringLiteral("y.dtl"))), 0);
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("y.dtl"))));
}

TEST_F(FtpClientTest, NoServerAtAllFailsToConnect)
{
    FTPModule ftp;
    // The port is read before stop, so the connection goes to a port where nothing listens any
    // more.
    const quint16 port = peer.port();
    peer.stop();
    ftp.FtpInit();
    EXPECT_NE(ftp.FtpConnect(QStringLiteral("127.0.0.1"), port, QStringLiteral("uploadhis"), QStringLiteral("583920")), 0);
    EXPECT_FALSE(ftp.lastError().isEmpty());
}

// Names that mean something in a URL (";type=d" would turn the retrieval
// into a listing) are sent as they are: the file itself comes.
TEST_F(FtpClientTest, NoRemoteNameChangesTheRequest)
{
    // Each name holds characters with a meaning in URLs. Each file gets its own content, so a
    // listing or a wrong file would not match.
    const QByteArray names[] = {"a;type=d.evt", "b;type=a", "c?x=1#frag.evt", "d%41%2F.evt", "e f+g&h=@[1].evt"};
    for (const QByteArray& name : names)
        write(QStringLiteral("eventlog/") + QString::fromUtf8(name), "content of " + name);
    FTPModule ftp;
    ASSERT_EQ(connect(ftp), 0);
    for (const QByteArray& name : names) {
        // One target is reused, so each download must overwrite the previous one.
        const QString target = local(QStringLiteral("got"));
        ASSERT_EQ(ftp.FtpDownloadFile(QStringLiteral("eventlog/") + QString::fromUtf8(name), target), 0)
            << name.constData() << ": " << ftp.lastError().toStdString();
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "content of " + name);
    }
}

// Hostile servers of the tests' own, with the limits made small: each
// request ends with a failure that names its cause, and leaves no file.
TEST_F(FtpClientTest, ATrickleEndsAtTheLowSpeedLimit)
{
    peer.stop();
    ASSERT_TRUE(peer.start(served.path(), QStringLiteral("uploadhis"), QStringLiteral("583920"), {},
                           {QStringLiteral("--trickle"), QStringLiteral("2")}));
    FTPModule ftp;
    ASSERT_EQ(connect(ftp), 0);
    // Less than 64 bytes/s for 2 s ends the download; the test expects code 28 and a message
    // naming both limits.
    ftp.setLimits({.lowSpeedBytes = 64, .lowSpeedTimeS = 2});
    EXPECT_EQ(ftp.FtpDownloadFile(QStringLiteral("datalog/V01/V01.dtl"), local(QStringLiteral("t.dtl"))), 28);
    EXPECT_TRUE(ftp.lastError().contains(QStringLiteral("transfert trop lent : moins de 64 octets/s pendant 2 s")))
        << ftp.lastError().toStdString();
    // QDir::Hidden is added so a hidden temporary file left behind would also be found.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("t.dtl")).isEmpty());
}

TEST_F(FtpClientTest, ASlowTransferEndsAtItsOverallLimit)
{
    // Fast enough for the low-speed limit, far too slow for the size.
    peer.stop();
    ASSERT_TRUE(peer.start(served.path(), QStringLiteral("uploadhis"), QStringLiteral("583920"), {},
                           {QStringLiteral("--trickle"), QStringLiteral("4096")}));
    FTPModule ftp;
    ASSERT_EQ(connect(ftp), 0);
    // Here the overall bound is the floor plus size over rate: for a file of about 300000 bytes, 1
    // s + 0.3 s. The 5 s low-speed window keeps the other limit from ending it first.
    ftp.setLimits({.lowSpeedBytes = 64, .lowSpeedTimeS = 5, .transferFloorS = 1, .transferBytesPerS = 1000000});
    EXPECT_EQ(ftp.FtpDownloadFile(QStringLiteral("datalog/V01/V01.dtl"), local(QStringLiteral("s.dtl"))), 42);
    // The size the server announced sets the limit: 1 s + its bytes at 1 MB/s.
    EXPECT_TRUE(ftp.lastError().contains(
        QStringLiteral("durée maximale du transfert dépassée (1 s pour %1 octets)").arg(payload.size())))
        << ftp.lastError().toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("s.dtl")).isEmpty());
}

TEST_F(FtpClientTest, AServerThatNeverGreetsEndsAtTheConnectTimeOut)
{
    peer.stop();
    ASSERT_TRUE(peer.start(served.path(), QStringLiteral("uploadhis"), QStringLiteral("583920"), {},
                           {QStringLiteral("--mute")}));
    FTPModule ftp;
    ftp.FtpInit();
    // A peer that never greets must end at the 1 s connect limit with code 28.
    ftp.setLimits({.connectTimeoutS = 1});
    EXPECT_EQ(ftp.FtpConnect(QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("uploadhis"), QStringLiteral("583920")),
              28);
    EXPECT_TRUE(ftp.lastError().contains(QStringLiteral("délai de connexion dépassé (1 s)"))) << ftp.lastError().toStdString();
}

TEST(FtpListing, KeepsFilesAndDropsFolders)
{
    // MLSD entries of type dir and cdir are dropped. The name follows "; " and may contain spaces,
    // as in "b c.evt".
    EXPECT_EQ(ParseMlsdListing("type=file;size=3; a.evt\r\ntype=dir; sub\r\ntype=cdir; .\r\n"
                               "type=file;size=1; b c.evt\r\n"),
              (QStringList{"a.evt", "b c.evt"}));
    // Lines starting with 'd' are dropped. Both the time form and the year form of the date are
    // accepted.
    EXPECT_EQ(ParseUnixListing("-rw-r--r-- 1 o g 5 Jan 01 00:00 a.evt\r\n"
                               "drwxr-xr-x 2 o g 4096 Jan 01 00:00 sub\r\n"
                               "-rw-r--r-- 1 o g 5 Jan 01 2023 b.evt\r\n"),
              (QStringList{"a.evt", "b.evt"}));
    EXPECT_TRUE(ParseMlsdListing("").isEmpty());
}

} // namespace
} // namespace tessaly
