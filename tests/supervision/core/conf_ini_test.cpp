#include "core_fixture.h"

#include "program_state/Global_Conf_Ini.h"
#include "program_state/program_devices.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "program_state/global_data.h"

#include "core/damage_log.h"
#include "file_size_limit.h"
#include "full_disk.h"
#include "hostile_files.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstring>

using namespace tessaly;

namespace {

// A Conf.ini as another machine writes it: Windows-1252 bytes, CR LF, the
// fixed line order, accented headers and serial numbers, 20 used links of the
// three kinds. Built byte by byte, without the program's own encoder.
QList<QByteArray> goldenLines()
{
    QList<QByteArray> l;
    l << "[Option]" << "CUISSON" << "[Num\xe9ro du port de communication]" << "3"
      << "[Adresse Modbus du module]" << "1" << "[Couleurs des courbes]";
    const char* colours[16] = {"255",     "65280", "16711680", "0",       "8421504", "16776960",
                               "65535",   "16711935", "128",   "32768",   "8388608", "12632256",
                               "-1",      "4227327",  "33023", "10485760"};
    for (const char* c : colours)
        l << c;
    l << "[Visibilit\xe9 des courbes]";
    for (int k = 1; k <= 16; ++k)
        l << ((k % 5 == 0) ? "0" : "1");
    l << "[Devices]";
    for (int i = 1; i <= 20; ++i) {
        QByteArray line = QByteArray::number(i) + ';';
        const int kind = (i - 1) % 3 + 1;  // serial, converter, MODBUS TCP
        const ModelType model = kind == 3 ? ModelType::Quenby : (i % 2 ? ModelType::Pelion : ModelType::SorvexN);
        line += QByteArray::number(ModelCode(model)) + ';';
        line += "S\xe9rie-\x80-" + QByteArray::number(1000 + i) + ';';  // "Série-€-10xx"
        line += QByteArray::number(kind) + ';';
        line += (kind == 1 ? QByteArray::number((i % 16) + 1) : QByteArray("0")) + ';';
        line += (kind == 1 ? QByteArray("0.0.0.0") : "192.168.10." + QByteArray::number(100 + i)) + ';';
        line += QByteArray::number(kind == 1 ? 1 : i + 1);
        l << line;
    }
    l << "[Limites Echelles Y]" << "-40" << "120";
    return l;
}

QByteArray joinCrLf(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

class ConfIni : public tessaly::testing::CoreDataTest {
protected:
    QString path() const { return dir.filePath(QStringLiteral("Conf.ini")); }
    void put(const QByteArray& bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray get() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(ConfIni, GoldenFileReadsAndWritesBackByteForByte)
{
    const QByteArray golden = joinCrLf(goldenLines());
    put(golden);
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Read);

    const global_data& g = gd();
    EXPECT_TRUE(CookingOption());
    EXPECT_EQ(g.ConfComPort, 3);
    EXPECT_EQ(g.CurveColours(3), 16711680);
    EXPECT_EQ(g.CurveColours(13), -1);
    EXPECT_FALSE(g.CurveVisible(5));
    EXPECT_TRUE(g.CurveVisible(6));
    EXPECT_EQ(g.YScaleMin, -40);
    EXPECT_EQ(g.YScaleMax, 120);
    const DeviceRecord& d2 = ConnectedDevices()(2);
    EXPECT_EQ(d2.SerialNumber, QStringLiteral("Série-€-1002"));
    EXPECT_EQ(d2.IfType, kIfRtuOverTcp);
    EXPECT_EQ(d2.IpAddress, QStringLiteral("192.168.10.102"));
    EXPECT_EQ(ConnectedDevices()(20).IdSlave, 20);
    EXPECT_EQ(g.LoggerList(3).Type, ModelType::Quenby);
    EXPECT_EQ(g.LoggerList(3).IdSlave, 3);
    EXPECT_EQ(g.LoggerList(3).Etat, kEtatNotPresent);

    ASSERT_TRUE(WriteConfIni());
    EXPECT_EQ(get(), golden);
    EXPECT_TRUE(todaysLog().isEmpty()) << todaysLog().constData();
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Conf.ini")});
}

TEST_F(ConfIni, LinesThatTheReaderNormalises)
{
    struct Case {
        int line;                // 1-based line of the golden file to replace
        QByteArray content;      // what another writer put there
        QByteArray writtenBack;  // what we write in its place
    };
    const Case cases[] = {
        {6, "7", "1"},     // the MODBUS address is always written as 1
        {4, "0", "1"},     // port 0 means 1
        {4, "300", "1"},   // not a byte: the default stays
        {4, "17", "1"},    // no port 17
        {4, " 05 ", "5"},  // blanks and leading zeros go
        {9, "green", "0"}, // a colour that is not a number keeps its value (0 at start)
        {26, "True", "1"},
        {27, "false", "0"},
        {42, "9;1;SN;1;2;0.0.0.0;1", "1;1;SN;1;2;0.0.0.0;1"},  // renumbered to its slot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        gd().resetSettings();
        QList<QByteArray> lines = goldenLines();
        lines[c.line - 1] = c.content;
        put(joinCrLf(lines));
        ReadConfIni();
        ASSERT_TRUE(WriteConfIni());
        lines[c.line - 1] = c.writtenBack;
        EXPECT_EQ(get(), joinCrLf(lines));
    }
}

TEST_F(ConfIni, SpecialValues)
{
    QList<QByteArray> lines = goldenLines();
    lines[1] = "cuisson";
    lines[lines.size() - 2] = "10";
    lines[lines.size() - 1] = "10";
    put(joinCrLf(lines));
    ReadConfIni();
    EXPECT_FALSE(CookingOption());
    EXPECT_EQ(gd().YScaleMin, -30);  // equal limits are replaced
    EXPECT_EQ(gd().YScaleMax, 30);
    EXPECT_TRUE(todaysLog().contains("Conf.ini : limites Y ")) << todaysLog().constData();
}

TEST_F(ConfIni, ShortDevicesBlockAndCompaction)
{
    QList<QByteArray> head = goldenLines().mid(0, 41);
    QList<QByteArray> lines = head;
    lines << "255;255;;255;0;0.0.0.0;1"
          << "7;1;SN-B;1;2;0.0.0.0;1"
          << "8;2;SN-C;2;0;10.0.0.3;3"
          << "[Limites Echelles Y]" << "-5" << "50";
    put(joinCrLf(lines));
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Read);
    // Renumbered to the slots they were read into (2 and 3), then moved down.
    EXPECT_EQ(ConnectedDevices()(1).SerialNumber, QStringLiteral("SN-B"));
    EXPECT_EQ(ConnectedDevices()(1).IdSlave, 2);
    EXPECT_EQ(ConnectedDevices()(2).IdSlave, 3);
    for (int i = 3; i <= 20; ++i)
        EXPECT_EQ(ConnectedDevices()(i), DeviceRecord{});
    EXPECT_EQ(gd().YScaleMin, -5);
    EXPECT_EQ(gd().YScaleMax, 50);
    EXPECT_EQ(gd().LoggerList(1).IdSlave, 2);
    EXPECT_EQ(gd().LoggerList(4).IdSlave, 255);
}

TEST_F(ConfIni, MoreThanTwentyConnectionLinesKeepTheFirstTwenty)
{
    QList<QByteArray> lines = goldenLines().mid(0, 41);
    for (int i = 1; i <= 25; ++i)
        lines << QByteArray::number(i) + ";1;SN-" + QByteArray::number(i) + ";1;1;0.0.0.0;1";
    lines << "[Limites Echelles Y]" << "-7" << "70";
    put(joinCrLf(lines));
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Read);
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(ConnectedDevices()(i).IdSlave, i);
        EXPECT_EQ(ConnectedDevices()(i).SerialNumber, QStringLiteral("SN-%1").arg(i));
    }
    EXPECT_EQ(gd().YScaleMin, -7);
    EXPECT_EQ(gd().YScaleMax, 70);
    const QByteArray log = todaysLog();
    EXPECT_TRUE(log.contains("ligne 62 : connexion")) << log.constData();
    EXPECT_TRUE(log.contains("(\"21;1;SN-21;")) << log.constData();
    EXPECT_TRUE(log.contains("SN-25")) << log.constData();
}

TEST_F(ConfIni, ConnectionLineThatEndsTheFileIsTaken)
{
    QList<QByteArray> lines = goldenLines().mid(0, 41);
    lines << "1;1;A;1;1;0.0.0.0;1" << "2;8;B;3;0;127.0.0.1;1";
    put(joinCrLf(lines));
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Short);
    EXPECT_EQ(ConnectedDevices()(2).SerialNumber, QStringLiteral("B"));
    EXPECT_EQ(ConnectedDevices()(2).IdSlave, 2);
}

// A file cut in the middle of a connection line ("COM14" cut to "COM1"): the
// last line has no line end. That link is left out and said, the others are
// kept, and the next write keeps the cut file beside the new one.
TEST_F(ConfIni, ConnectionLineCutByTheEndOfTheFileIsLeftOut)
{
    const QList<QByteArray> head = goldenLines().mid(0, 41);
    const struct {
        const char* name;
        QByteArray tail;
        int kept;
        bool cutLine;
    } cases[] = {
        {"cut in a field", "1;1;A;1;3;0.0.0.0;1\r\n2;8;B;3;0;127.0.0.1;1\r\n3;1;C;1;1", 2, true},
        {"cut after the last field", "1;1;A;1;3;0.0.0.0;1\r\n2;8;B;3;0;127.0.0.1;1", 1, true},
        // The line has its end (a CR); only the file is short.
        {"cut between CR and LF", "1;1;A;1;3;0.0.0.0;1\r\n2;8;B;3;0;127.0.0.1;1\r", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ConfIniDamagedPath());
        QFile::remove(LogFilePath(clock.now().date()));
        const QByteArray bytes = joinCrLf(head) + c.tail;
        put(bytes);
        EXPECT_EQ(ReadConfIni(), conf_ini_status::Short);
        for (int i = 1; i <= 20; ++i)
            EXPECT_EQ(ConnectedDevices()(i).IdSlave, i <= c.kept ? i : 255) << i;
        EXPECT_EQ(ConnectedDevices()(1).ComPort, 3);
        const QByteArray log = todaysLog();
        EXPECT_EQ(log.contains(QByteArray("Conf.ini ligne ") + QByteArray::number(42 + c.kept)
                               + " : connexion coup\xe9" "e par la fin du fichier, non prise"),
                  c.cutLine)
            << log.constData();

        ASSERT_TRUE(WriteConfIni());
        QFile kept(ConfIniDamagedPath());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);
        EXPECT_EQ(ReadConfIni(), conf_ini_status::Read);
        for (int i = 1; i <= 20; ++i)
            EXPECT_EQ(ConnectedDevices()(i).IdSlave, i <= c.kept ? i : 255) << i;
    }
}

TEST_F(ConfIni, FileEndingAfterTheVisibilitiesGivesDefaultsAndSaysWhy)
{
    put(joinCrLf(goldenLines().mid(0, 40)));
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Short);
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(ConnectedDevices()(i), DeviceRecord{});
    EXPECT_EQ(gd().YScaleMin, -30);
    EXPECT_EQ(gd().YScaleMax, 30);
    EXPECT_EQ(gd().ConfComPort, 3);
    EXPECT_TRUE(todaysLog().contains("Conf.ini incomplet")) << todaysLog().constData();
}

TEST_F(ConfIni, DamagedFileStartsWithDefaults)
{
    // Binary junk with a few line ends: nothing converts, nothing crashes.
    QByteArray junk;
    for (int i = 0; i < 3000; ++i)
        junk.append(static_cast<char>((i * 37 + 11) % 256));
    put(junk);
    const conf_ini_status s = ReadConfIni();
    EXPECT_NE(s, conf_ini_status::Missing);
    const global_data& g = gd();
    EXPECT_EQ(g.ConfComPort, 1);
    EXPECT_FALSE(CookingOption());
    EXPECT_EQ(g.YScaleMin, -30);
    EXPECT_EQ(g.YScaleMax, 30);
    for (int k = 1; k <= 16; ++k)
        EXPECT_TRUE(g.CurveVisible(k));
    EXPECT_FALSE(todaysLog().isEmpty());
    EXPECT_TRUE(answers.asked().empty());
}

TEST_F(ConfIni, BadConnectionLineIsLoggedAndPartlyTaken)
{
    QList<QByteArray> lines = goldenLines();
    lines[41] = "1;1;SN;1;99;0.0.0.0;1";  // no port 99
    put(joinCrLf(lines));
    ReadConfIni();
    EXPECT_EQ(ConnectedDevices()(1).ComPort, 0);
    EXPECT_EQ(ConnectedDevices()(1).IfType, kIfSerial);
    EXPECT_TRUE(todaysLog().contains("Conf.ini ligne 42")) << todaysLog().constData();
}

TEST_F(ConfIni, MissingFileTellsTheUserAndKeepsDefaults)
{
    ConnectedDevices()(1).IdSlave = 1;  // left from before: must be cleared
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Missing);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(2200));
    EXPECT_EQ(answers.asked()[0].icon, platform::prompt_icon::Critical);
    EXPECT_EQ(ConnectedDevices()(1), DeviceRecord{});
    EXPECT_EQ(gd().LoggerList(1).Etat, kEtatNotPresent);
    EXPECT_TRUE(todaysLog().contains("Conf.ini absent"));
}

// The install step (scripts/install-root, run by "make run") puts the default
// Conf.ini in an install root that has none: the program reads it whole, with
// the program's defaults but for distinct curve colours, and writes it back
// byte for byte.
TEST_F(ConfIni, InstallStepPutsTheDefaultFileInPlace)
{
    const QString shipped = QStringLiteral(TESSALY_SOURCE_DIR "/resources/Conf.ini");
    QFile f(shipped);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray defaults = f.readAll();

    auto installStep = [] {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(TESSALY_SOURCE_DIR "/scripts/install-root")});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    installStep();
    EXPECT_EQ(get(), defaults);
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Read);
    EXPECT_TRUE(answers.asked().empty()) << "no message on a first start after the install step";
    EXPECT_EQ(ConnectedDevices()(1), DeviceRecord{});
    EXPECT_EQ(gd().YScaleMin, -30);
    EXPECT_EQ(gd().CurveColours(1), 255);
    EXPECT_EQ(gd().CurveColours(2), 16711680);
    ASSERT_TRUE(WriteConfIni());
    EXPECT_EQ(get(), defaults);

    // A Conf.ini of the user's stays as it is.
    put("[Option]\r\n");
    installStep();
    EXPECT_EQ(get(), QByteArray("[Option]\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
}

TEST_F(ConfIni, FailedWriteKeepsThePreviousFileWholeAndIsLogged)
{
    const QByteArray golden = joinCrLf(goldenLines());
    put(golden);
    ReadConfIni();
    gd().YScaleMax = 999;
    bool written = true;
    bool shownWritten = true;
    answers.clear();
    {
        // A full disk: files may not grow beyond 200 bytes (the log line still fits).
        tessaly::testing::FileSizeLimit full(200);
        ASSERT_TRUE(full.active());
        written = WriteConfIni();
        EXPECT_TRUE(answers.asked().empty()); // the unattended save only logs
        answers.push_answer(platform::prompt_answer::Ok);
        shownWritten = WriteConfIni(true);
    }

    EXPECT_FALSE(written);
    EXPECT_FALSE(shownWritten);
    // The windows' save tells the user: the path and the system's reason.
    ASSERT_EQ(answers.asked().size(), 1u);
    const QString told = answers.asked()[0].text;
    EXPECT_TRUE(told.startsWith(ResText(1590) + path() + QLatin1Char('\n'))) << told.toStdString();
    EXPECT_GT(told.size(), (ResText(1590) + path()).size() + 1) << told.toStdString();
    EXPECT_EQ(answers.asked()[0].icon, platform::prompt_icon::Critical);
    EXPECT_EQ(get(), golden);
    EXPECT_TRUE(todaysLog().contains("Erreur d'\xe9" "criture de Conf.ini")) << todaysLog().constData();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Conf.ini")});
}

TEST_F(ConfIni, WrittenFileReadsBackTheSameValues)
{
    global_data& g = gd();
    SetCookingOption(true);
    g.ConfComPort = 16;
    g.ConfModbusAddress = 9;
    for (int k = 1; k <= 16; ++k) {
        g.CurveColours(k) = k * 1000 - 3;
        g.CurveVisible(k) = k % 2 == 0;
    }
    g.YScaleMin = -100;
    g.YScaleMax = 400;
    DeviceRecord a;
    a.Model = ModelCode(ModelType::Quenby);
    a.IfType = kIfModbusTcp;
    a.IpAddress = QStringLiteral("127.0.0.1");
    a.SerialNumber = QStringLiteral("Çà");
    AddDevice(a);
    const device_table devices = ConnectedDevices();
    ASSERT_TRUE(WriteConfIni());

    const auto colours = g.CurveColours;
    const auto visible = g.CurveVisible;
    g.resetSettings();
    ClearAllDevices();
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Read);
    EXPECT_TRUE(CookingOption());
    EXPECT_EQ(g.ConfComPort, 16);
    EXPECT_EQ(g.ConfModbusAddress, 1);
    EXPECT_EQ(g.CurveColours, colours);
    EXPECT_EQ(g.CurveVisible, visible);
    EXPECT_EQ(g.YScaleMin, -100);
    EXPECT_EQ(g.YScaleMax, 400);
    EXPECT_EQ(ConnectedDevices(), devices);
}

TEST_F(ConfIni, UnreadableFileGivesDefaultsWithoutAMessage)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Conf.ini")));  // a folder in its place
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Unreadable);
    EXPECT_TRUE(answers.asked().empty());
    EXPECT_EQ(gd().ConfComPort, 1);
    EXPECT_TRUE(todaysLog().contains("Conf.ini illisible")) << todaysLog().constData();
}

// A pipe, a device, a folder or an oversized file is refused at once with a
// log line and the defaults; the next write keeps it beside as
// Conf.ini.damaged instead of losing it.
TEST_F(ConfIni, WhatIsNoConfIniIsRefusedAndKeptBeside)
{
    using namespace tessaly::testing;
    for (const hostile_case& c : kHostileCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ConfIniDamagedPath());
        QDir(ConfIniDamagedPath()).removeRecursively();
        QFile::remove(LogFilePath(clock.now().date()));
        ASSERT_TRUE(MakeHostileFile(path(), c.kind, kConfIniMaxBytes));
        EXPECT_EQ(ReadConfIni(), conf_ini_status::Unreadable);
        EXPECT_EQ(gd().ConfComPort, 1);
        EXPECT_TRUE(answers.asked().empty());
        const QByteArray log = todaysLog();
        EXPECT_TRUE(log.contains("Conf.ini illisible")) << log.constData();
        EXPECT_TRUE(log.contains(c.said)) << log.constData();

        ASSERT_TRUE(WriteConfIni());
        EXPECT_TRUE(QFileInfo(path()).isFile() && !QFileInfo(path()).isSymLink());
        EXPECT_TRUE(QFileInfo(ConfIniDamagedPath()).exists() || QFileInfo(ConfIniDamagedPath()).isSymLink());
        EXPECT_TRUE(todaysLog().contains("Conf.ini.damaged")) << todaysLog().constData();
        EXPECT_EQ(ReadConfIni(), conf_ini_status::Read);
    }
}

// A cut file keeps what it held; the first write keeps it whole beside the
// new one, a write after a sound reading replaces nothing.
TEST_F(ConfIni, CutFileIsKeptBesideAtTheNextWrite)
{
    const QByteArray cut = joinCrLf(goldenLines()).left(300);
    put(cut);
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Short);
    ASSERT_TRUE(WriteConfIni());
    QFile kept(ConfIniDamagedPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), cut);
    EXPECT_TRUE(todaysLog().contains("Conf.ini endommag")) << todaysLog().constData();

    QFile::remove(ConfIniDamagedPath());
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Read);
    ASSERT_TRUE(WriteConfIni());
    EXPECT_FALSE(QFileInfo::exists(ConfIniDamagedPath()));
}

// Text from the file reaches the log escaped (a TAB as \x09), and a file of
// many bad lines writes a few log lines and a count.
TEST_F(ConfIni, DamageIsLoggedEscapedAndBounded)
{
    QList<QByteArray> lines = goldenLines();
    lines[8] = "12\t34";
    const QList<QByteArray> head = lines.mid(0, 61);
    QList<QByteArray> many = head;
    for (int i = 0; i < 1500; ++i)
        many << "21;1;EXTRA\t" + QByteArray::number(i) + ";1;1;0.0.0.0;1";
    many << "[Limites Echelles Y]" << "-40" << "120";
    ASSERT_LE(joinCrLf(many).size(), kConfIniMaxBytes);
    put(joinCrLf(many));
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Read);
    EXPECT_EQ(gd().YScaleMax, 120);
    const QByteArray log = todaysLog();
    EXPECT_FALSE(log.contains('\t')) << log.constData();
    EXPECT_TRUE(log.contains("12\\x0934")) << log.constData();
    EXPECT_EQ(log.count("Conf.ini ligne"), tessaly::damage_log::kShown) << log.constData();
    EXPECT_TRUE(log.contains("1491 autres probl")) << log.constData();
}

namespace {

// The golden file cut in the middle of its fifth connection line: four links
// and the settings before them are whole.
QByteArray cutInFifthLink()
{
    const QList<QByteArray> lines = goldenLines();
    return joinCrLf(lines.mid(0, 45)) + lines[45].left(9);
}

void expectFourLinks()
{
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(ConnectedDevices()(i).IdSlave, i <= 4 ? i : 255) << i;
    EXPECT_EQ(ConnectedDevices()(4).SerialNumber, QStringLiteral("Série-€-1004"));
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(ConfIniFullDisk, ACutFileStaysWithItsLinksAndSaysTheSystemsReason)
{
    tessaly::testing::RunOnFullDisks(QStringLiteral("ConfIni.DISABLED_CutFileOnAFullDisk"));
}

// A cut Conf.ini on a full disk: its damaged copy cannot be made, so nothing
// is written; the file stays with its links, the user is told why, and the
// write once there is room keeps the copy beside the new file.
TEST_F(ConfIni, DISABLED_CutFileOnAFullDisk)
{
    if (!tessaly::testing::InFullDiskChild())
        GTEST_SKIP() << "started by ConfIniFullDisk.ACutFileStaysWithItsLinksAndSaysTheSystemsReason only";
    tessaly::testing::full_disk disk;
    qputenv("TESSALY_ROOT", disk.folder().toLocal8Bit());
    const QByteArray cut = cutInFifthLink();
    {
        QFile f(ConfIniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(cut), cut.size());
    }
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Short);
    expectFourLinks();
    ASSERT_TRUE(disk.fill());
    answers.push_answer(platform::prompt_answer::Ok);
    EXPECT_FALSE(WriteConfIni(true));
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text,
              ResText(1590) + ConfIniPath() + QLatin1Char('\n') + QString::fromLocal8Bit(std::strerror(disk.error())));
    EXPECT_FALSE(WriteConfIni()); // the window program's close, once more
    disk.empty();
    EXPECT_EQ(entriesOf(disk.folder()), (QStringList{QStringLiteral("Conf.ini"), QStringLiteral("logs")}));
    QFile kept(ConfIniPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), cut);

    // The next start: the same links; its write keeps the cut file beside.
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Short);
    expectFourLinks();
    ASSERT_TRUE(WriteConfIni());
    QFile damaged(ConfIniDamagedPath());
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), cut);
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Read);
    expectFourLinks();
}

// The damaged copy made, then the program stops before its new Conf.ini is
// in place (the write fails, as a kill or a power cut there would end it):
// Conf.ini still holds the links. A version that renamed the damaged file
// aside left no Conf.ini: a start then takes the links back from the copy,
// says so, and its write puts them in Conf.ini.
TEST_F(ConfIni, ThePlaceOfAStopAfterTheDamagedCopyKeepsTheLinks)
{
    const QByteArray cut = cutInFifthLink();
    put(cut);
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Short);
    {
        // Room for the copy, not for the new file.
        tessaly::testing::FileSizeLimit full(cut.size() + 64);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(WriteConfIni());
    }
    EXPECT_EQ(get(), cut);
    QFile damaged(ConfIniDamagedPath());
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), cut);
    damaged.close();
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{QStringLiteral("Conf.ini"), QStringLiteral("Conf.ini.damaged"),
                                                  QStringLiteral("logs")}));
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Short);
    expectFourLinks();

    // What an earlier version left: the cut file under its kept name alone.
    ASSERT_TRUE(QFile::remove(path()));
    answers.clear();
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Recovered);
    expectFourLinks();
    EXPECT_EQ(gd().ConfComPort, 3);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(3170).arg(path(), ConfIniDamagedPath()));
    EXPECT_EQ(answers.asked()[0].icon, platform::prompt_icon::Exclamation);
    EXPECT_TRUE(todaysLog().contains("repris de")) << todaysLog().constData();
    ASSERT_TRUE(WriteConfIni());
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), cut);
    EXPECT_EQ(ReadConfIni(), conf_ini_status::Read);
    expectFourLinks();
}
