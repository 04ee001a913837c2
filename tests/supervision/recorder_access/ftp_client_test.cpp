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
    void SetUp() override
    {
        SupervisionTest::SetUp();
        ASSERT_TRUE(served.isValid());
        QDir root(served.path());
        root.mkpath(QStringLiteral("eventlog/sub"));
        root.mkpath(QStringLiteral("datalog/V01"));
        write(QStringLiteral("eventlog/a.evt"), "first");
        write(QStringLiteral("eventlog/b.evt"), "second");
        write(QStringLiteral("eventlog/sub/c.evt"), "hidden");
        payload.resize(300000);
        QRandomGenerator gen(42);
        for (char& c : payload)
            c = static_cast<char>(gen.bounded(256));
        payload.replace(0, 6, "\r\n\0\r\n\n");
        write(QStringLiteral("datalog/V01/V01.dtl"), payload);
        ASSERT_TRUE(peer.start(served.path()));
    }
    void write(const QString& relative, const QByteArray& bytes)
    {
        QFile f(served.path() + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    int connect(FTPModule& ftp, const QString& password = QStringLiteral("583920"))
    {
        ftp.FtpInit();
        return ftp.FtpConnect(QStringLiteral(" 127.0.0.1 "), peer.port(), QStringLiteral(" uploadhis "), password);
    }
    QString local(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir served;
    QByteArray payload;
    testing::FtpPeer peer;
};

TEST_F(FtpClientTest, ListsFilesOfAFolderButNotItsSubFolders)
{
    FTPModule ftp;
    ASSERT_EQ(connect(ftp), 0) << ftp.lastError().toStdString();
    for (const char* folder : {"eventlog", "eventlog/", " eventlog/ "}) {
        int status = -1;
        QStringList names = ftp.FtpListDir(QString::fromLatin1(folder), &status);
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
    SetExpertMode(true);
    FTPModule ftp;
    const int r = connect(ftp, QStringLiteral("wrong-secret-77"));
    EXPECT_NE(r, 0);
    EXPECT_FALSE(ftp.lastError().isEmpty());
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
    const quint16 port = peer.port();
    peer.stop();
    ftp.FtpInit();
    EXPECT_NE(ftp.FtpConnect(QStringLiteral("127.0.0.1"), port, QStringLiteral("uploadhis"), QStringLiteral("583920")), 0);
    EXPECT_FALSE(ftp.lastError().isEmpty());
}

TEST(FtpListing, KeepsFilesAndDropsFolders)
{
    EXPECT_EQ(ParseMlsdListing("type=file;size=3; a.evt\r\ntype=dir; sub\r\ntype=cdir; .\r\n"
                               "type=file;size=1; b c.evt\r\n"),
              (QStringList{"a.evt", "b c.evt"}));
    EXPECT_EQ(ParseUnixListing("-rw-r--r-- 1 o g 5 Jan 01 00:00 a.evt\r\n"
                               "drwxr-xr-x 2 o g 4096 Jan 01 00:00 sub\r\n"
                               "-rw-r--r-- 1 o g 5 Jan 01 2023 b.evt\r\n"),
              (QStringList{"a.evt", "b.evt"}));
    EXPECT_TRUE(ParseMlsdListing("").isEmpty());
}

} // namespace
} // namespace tessaly
