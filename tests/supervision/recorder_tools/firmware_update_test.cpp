// The firmware update end to end against an independent MODBUS peer:
// pymodbus serving one end of a socat pseudo-terminal pair, storing every
// register write and file record it receives. The program reaches it by the
// recorder's own link (COM2 here), never by the Conf.ini port (COM1, absent).
#include "core/Global_Connected_Devices.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "live/Monitoring.h"
#include "platform/progress.h"
#include "platform/text_codec.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/recorder_session.h"
#include "recorder_tools/Frm_Update_PN.h"
#include "supervision_fixture.h"
#include "tool_fixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessaly;
using platform::prompt_answer;

namespace {

// socat's pseudo-terminal pair and the pymodbus peer on its far end.
class modbus_peer {
public:
    // Starts socat with two raw, echo-free pseudo-terminals linked at folder/near and folder/far,
    // then starts the Python peer on the far end with 1, the events file and, when refusedRecord
    // is 0 or more, that record number. started is true only if both steps finish in time.
    modbus_peer(const QString& folder, int refusedRecord)
        : m_near(folder + QStringLiteral("/near")), m_events(folder + QStringLiteral("/events"))
    {
        const QString far = folder + QStringLiteral("/far");
        m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + m_near,
                                                QStringLiteral("pty,raw,echo=0,link=") + far});
        // If the two links do not appear within 20 s, started stays false and no Python peer is
        // launched; every test asserts started before going on.
        started = QTest::qWaitFor([&] { return QFile::exists(m_near) && QFile::exists(far); }, 20000);
        if (!started)
            return;
        QStringList args{QStringLiteral(TESSALY_SOURCE_DIR "/tests/peers/firmware/firmware_peer.py"), far,
                         QStringLiteral("1"), m_events};
        if (refusedRecord >= 0)
            args << QString::number(refusedRecord);
        // The peer's output goes straight to the test's own stdout and stderr, so its errors show
        // in the test log.
        m_python.setProcessChannelMode(QProcess::ForwardedChannels);
        m_python.start(QStringLiteral("/usr/bin/python3"), args);
        // started is overwritten here, so a peer that never writes its "ready" line within 30 s
        // leaves it false even though socat runs.
        started = QTest::qWaitFor([&] { return events().contains(QStringLiteral("ready")); }, 30000);
    }
    ~modbus_peer()
    {
        // The peer is stopped before socat. Each process gets terminate, up to 10 s to exit, then
        // kill and another wait.
        for (QProcess* p : {&m_python, &m_socat}) {
            p->terminate();
            if (!p->waitForFinished(10000))
                p->kill();
            p->waitForFinished(10000);
        }
    }
    const QString& device() const { return m_near; }
    // Reads the events file again on each call: a missing file gives an empty list, and the peer's
    // newline-separated lines come back in order with empty lines dropped.
    QStringList events() const
    {
        QFile f(m_events);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool started = false;

private:
    QString m_near;
    QString m_events;
    QProcess m_socat;
    QProcess m_python;
};

// The record a field becomes: its Windows-1252 bytes, one NUL added to an odd count.
QString recordLine(int record, const QString& field)
{
    // Example: "A,B" is 3 bytes, so one NUL is added and the hex is 412c4200; "déjà" is 4
    // Windows-1252 bytes and stays unpadded.
    QByteArray b = platform::toWindows1252(field);
    if (b.size() % 2)
        b.append('\0');
    return QStringLiteral("record 200 %1 %2").arg(record).arg(QString::fromLatin1(b.toHex()));
}

class FirmwareUpdate : public tessaly::testing::RecorderToolTest {
protected:
    void SetUp() override
    {
        RecorderToolTest::SetUp();
        // The Conf.ini port is COM1, which link() maps to a file that does not exist, so only the
        // recorder's own link can reach the peer.
        gd().ConfComPort = 1;
        // Slot 2 is a present Pelion with a known serial number, which the confirmation message
        // must name.
        LoggerRecord& r = gd().LoggerList(2);
        r.Type = ModelType::Pelion;
        r.IdSlave = 1;
        r.Etat = kEtatPresent;
        r.NumSerie = QStringLiteral("PN-004711");
    }

    // The recorder is behind COM2; COM1 (the Conf.ini port) leads nowhere.
    void link(const modbus_peer& peer)
    {
        // The list maps COM1 to the absent file and COM2 to the near end of the pseudo-terminal
        // pair.
        qputenv("TESSALY_SERIAL_PORTS", (dir.filePath(QStringLiteral("absent")) + QLatin1Char(',') + peer.device()).toLocal8Bit());
        DeviceRecord& d = ConnectedDevices()(1);
        // The slot is cleared first so no field from an earlier test or the fixture leaks into the
        // link.
        d = DeviceRecord{};
        d.IdSlave = 1;
        d.IfType = kIfSerial;
        d.ComPort = 2;
        d.ModbusAddress = 1;
        // The session reaches recorders through its own copy of the list.
        session.set_links(ConnectedDevices());
        // Started only after set_links, so the session takes its links from the list filled in
        // just above.
        session.start();
    }
    QString firmwareFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // A failed open is only an expectation: the path is returned anyway and the update then
        // meets a missing file.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Opens the window for slot 2 and runs Update on path; true when the window closed itself.
    bool update(const QString& path, QPointer<Frm_Update_PN>& w)
    {
        // Returns false when the window refuses to open. While it is open supervision is paused
        // exactly once. setText does not emit textEdited, so the signal is emitted by hand to act
        // as typing, which is what enables Update.
        w = ShowFirmwareUpdate(&mainWindow, session, 2);
        if (!w)
            return false;
        EXPECT_EQ(MonitoringPauseCount(), 1);
        w->Txt_Path_Firmware->setText(path);
        emit w->Txt_Path_Firmware->textEdited(path);
        w->model().start_update();
        // True only when the window deletes itself within 120 s, which nulls the QPointer.
        return QTest::qWaitFor([&] { return w.isNull(); }, 120000);
    }
    QStringList messages() const
    {
        QStringList out;
        // Keeps the text of every prompt in the order asked, confirmation first.
        for (const auto& a : answers.asked())
            out << a.text;
        return out;
    }
};

} // namespace

TEST_F(FirmwareUpdate, EveryFieldReachesThePeerAfterTheErase)
{
    modbus_peer peer(dir.path(), -1);
    ASSERT_TRUE(peer.started);
    link(peer);
    // 146 characters are accepted here, while lines of 148 and 149 are among the damaged files
    // below.
    const QString longest(146, QLatin1Char('F'));
    // One line holds two comma-separated fields, and the quoted "A,B" keeps its comma. Lines end
    // in CRLF, LF or a lone CR. Bytes e9 and e0 read as Windows-1252 give "déjà".
    const QString path = firmwareFile(QStringLiteral("FIRMWARE.BSA"),
                                      ":10000000,\"A,B\"\r\n12345\r\n123456\n\"d\xe9j\xe0\"\r" + longest.toLatin1() + "\r\n");
    const QStringList fields{":10000000", "A,B", "12345", "123456", QStringLiteral("déjà"), longest};

    answers.push_answer(prompt_answer::Yes);
    QPointer<Frm_Update_PN> w;
    ASSERT_TRUE(update(path, w)) << "the window stays open";

    // The peer reports the write to 405 first, then one record per field, numbered from 0 in file
    // order.
    QStringList expected{QStringLiteral("ready"), QStringLiteral("write 405 1")};
    for (int i = 0; i < fields.size(); ++i)
        expected << recordLine(i, fields[i]);
    EXPECT_EQ(peer.events(), expected);

    // The confirmation names the recorder; the end is the success message.
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_TRUE(messages()[0].contains(ModelName(ModelType::Pelion)));
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("PN-004711")));
    EXPECT_EQ(answers.asked()[1].text, ResText(1906));
    EXPECT_EQ(answers.asked()[1].caption, ResText(1907));
    EXPECT_TRUE(progress.captions().contains(ResText(1914)));
    EXPECT_TRUE(progress.captions().contains(ResText(1915)));
    // The log holds Windows-1252 bytes, so the accented line is encoded the same way before
    // searching.
    const QByteArray log = todaysLog();
    EXPECT_TRUE(log.contains(platform::toWindows1252(QStringLiteral("MAJ Firmware : Début"))));
    EXPECT_TRUE(log.contains(("MAJ Firmware : Fichier " + path).toLatin1()));
    EXPECT_TRUE(log.contains("MAJ Firmware : OK"));
    // Closing the window resumed supervision.
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

TEST_F(FirmwareUpdate, ADamagedFileErasesNothing)
{
    modbus_peer peer(dir.path(), -1);
    ASSERT_TRUE(peer.started);
    link(peer);
    // The six cases are an unclosed quote, a 149-byte field, a 148-byte field, a file with only an
    // empty line, a missing file and a .hex extension.
    const QStringList damaged{firmwareFile(QStringLiteral("quote.BSA"), "AA\r\n\"BB,CC\r\n"),
                              firmwareFile(QStringLiteral("long.bsa"), "AA\r\n" + QByteArray(149, 'B') + "\r\n"),
                              firmwareFile(QStringLiteral("link.bsa"), "AA\r\n" + QByteArray(148, 'B') + "\r\n"),
                              firmwareFile(QStringLiteral("empty.bsa"), "\r\n"),
                              dir.filePath(QStringLiteral("missing.bsa")),
                              firmwareFile(QStringLiteral("firmware.hex"), "AA\r\n")};
    for (const QString& path : damaged) {
        answers.clear();
        answers.push_answer(prompt_answer::Yes);
        QPointer<Frm_Update_PN> w = ShowFirmwareUpdate(&mainWindow, session, 2);
        // The path is set on the model directly and skips the text box, so start_update itself
        // must refuse the file.
        w->model().set_path(path);
        w->model().start_update();
        // The window says why and stays open; a fault found on the link's side closes it.
        (void)QTest::qWaitFor([&] { return w.isNull() || !w->model().busy(); }, 60000);
        ASSERT_FALSE(answers.asked().empty()) << path.toStdString();
        EXPECT_TRUE(answers.asked().back().text.startsWith(ResText(1904))) << path.toStdString();
        EXPECT_TRUE(answers.asked().back().text.contains(ResText(1927))) << path.toStdString();
        if (w)
            w->close();
        EXPECT_EQ(MonitoringPauseCount(), 0);
    }
    // A good file after them: its erase is the first request the peer sees.
    const QString good = firmwareFile(QStringLiteral("good.BSA"), "AA\r\n");
    answers.clear();
    answers.push_answer(prompt_answer::Yes);
    QPointer<Frm_Update_PN> w;
    ASSERT_TRUE(update(good, w));
    // A single write 405 before the good file's record shows that none of the damaged files
    // reached the peer.
    EXPECT_EQ(peer.events(), (QStringList{"ready", "write 405 1", recordLine(0, "AA")}));
}

TEST_F(FirmwareUpdate, ARefusedRecordStopsTheUpload)
{
    // The peer refuses record 1, so only record 0 appears among its events and L2 is never sent.
    modbus_peer peer(dir.path(), 1);
    ASSERT_TRUE(peer.started);
    link(peer);
    const QString path = firmwareFile(QStringLiteral("FIRMWARE.BSA"), "L0\r\nL1\r\nL2\r\n");
    answers.push_answer(prompt_answer::Yes);
    QPointer<Frm_Update_PN> w;
    ASSERT_TRUE(update(path, w));
    EXPECT_EQ(peer.events(), (QStringList{"ready", "write 405 1", recordLine(0, "L0")}));
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_TRUE(answers.asked()[1].text.startsWith(ResText(1904)));
    // The failure message carries 4 after text 1928 and 2 after text 1929, and the log reports 4
    // errors.
    EXPECT_TRUE(answers.asked()[1].text.contains(ResText(1928) + "4" + ResText(1929) + "2"));
    EXPECT_EQ(answers.asked()[1].caption, ResText(1905));
    EXPECT_TRUE(todaysLog().contains("MAJ Firmware : 4 erreurs"));
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

TEST_F(FirmwareUpdate, DecliningTheConfirmationSendsNothing)
{
    modbus_peer peer(dir.path(), -1);
    ASSERT_TRUE(peer.started);
    link(peer);
    // The session has taken its links: from here a job counted is one the update sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.pending() == 0; }, 30000));
    const QString path = firmwareFile(QStringLiteral("FIRMWARE.BSA"), "L0\r\n");
    answers.push_answer(prompt_answer::No);
    QPointer<Frm_Update_PN> w = ShowFirmwareUpdate(&mainWindow, session, 2);
    w->model().set_path(path);
    // Answering No makes start_update return false with nothing queued, and the window stays open.
    EXPECT_FALSE(w->model().start_update());
    EXPECT_EQ(session.pending(), 0);
    ASSERT_TRUE(w);
    w->close();
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

TEST_F(FirmwareUpdate, APathTypedInTheBoxEnablesUpdateAsBrowseDoes)
{
    modbus_peer peer(dir.path(), -1);
    ASSERT_TRUE(peer.started);
    link(peer);
    const QString good = firmwareFile(QStringLiteral("FIRMWARE.BSA"), "L0\r\n");
    const QString other = firmwareFile(QStringLiteral("firmware.hex"), "L0\r\n");
    QPointer<Frm_Update_PN> w = ShowFirmwareUpdate(&mainWindow, session, 2);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->Cmd_MAJ->isEnabled());
    const struct {
        QString typed;
        bool enabled;
    } cases[] = {
        {good, true},
        {good + QStringLiteral("x"), false},        // no such file
        {other, false},                             // not a firmware file
        {dir.filePath(QStringLiteral("missing.BSA")), false},
        {good, true},
        {QString(), false},
    };
    // Each edit recomputes the button: typing the good path again after failures enables it, and
    // clearing the box disables it.
    for (const auto& c : cases) {
        w->Txt_Path_Firmware->setText(c.typed);
        emit w->Txt_Path_Firmware->textEdited(c.typed);
        EXPECT_EQ(w->Cmd_MAJ->isEnabled(), c.enabled) << c.typed.toStdString();
    }
    w->close();
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

// The recorder's serial number field is padded with NULs: the confirmation
// shows its text up to the first NUL.
TEST_F(FirmwareUpdate, TheConfirmationShowsTheSerialNumberUpToItsFirstNul)
{
    const QString path = firmwareFile(QStringLiteral("FIRMWARE.BSA"), "L0\r\n");
    const QChar nul(0);
    const struct {
        QString stored;
        QString shown;
    } cases[] = {
        {QStringLiteral("PN-004711") + QString(9, nul), QStringLiteral("PN-004711")},
        {QString(18, nul), QString()},
        {QStringLiteral("AB") + nul + QStringLiteral("CD"), QStringLiteral("AB")},
    };
    // No peer is linked, which is harmless because each confirmation is declined before anything
    // is sent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        gd().LoggerList(2).NumSerie = c.stored;
        answers.clear();
        answers.push_answer(prompt_answer::No);
        QPointer<Frm_Update_PN> w = ShowFirmwareUpdate(&mainWindow, session, 2);
        ASSERT_TRUE(w);
        w->model().set_path(path);
        EXPECT_FALSE(w->model().start_update());
        ASSERT_EQ(answers.asked().size(), 1u);
        // The serial is cut at its first NUL, so an all-NUL field leaves the text after 1918
        // empty.
        EXPECT_TRUE(messages()[0].endsWith(QLatin1Char('\n') + ResText(1918) + c.shown));
        EXPECT_FALSE(messages()[0].contains(nul));
        w->close();
    }
    EXPECT_EQ(MonitoringPauseCount(), 0);
}
