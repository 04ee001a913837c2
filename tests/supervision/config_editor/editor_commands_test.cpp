// The editor's file commands and its supervision pause, without the window:
// Open keeps the copy on any failure, Save and the removable-drive export
// check and report their results, the editor's radio tables never become
// those of the data shown (and are the opened file's alone), and the pause
// is released once.
#include "config_editor/config_editor_model.h"
#include "config_editor/config_files.h"
#include "config_editor/removable_drives.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "data_files/File_Dispatch.h"
#include "live/Monitoring.h"
#include "recorder_access/recorder_session.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <gtest/gtest.h>

using namespace tessaly;
using platform::prompt_answer;

namespace {

class EditorCommands : public tessaly::testing::EnglishSupervisionTest {
protected:
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        Init_Monitoring();
        for (int i = 1; i <= kMaxRfModules; ++i)
            gd().RfModules(i) = RfModule{};
        for (int i = 1; i <= kMaxMbSlaves; ++i)
            ClearSlave(gd().MbSlaves(i));
    }
    void TearDown() override
    {
        set_removable_drives(nullptr);
        Init_Monitoring();
        EnglishSupervisionTest::TearDown();
    }

    static LoggerRecord sample(ModelType type)
    {
        LoggerRecord r;
        InitLoggerDefaults(r, type);
        r.Entete1 = QStringLiteral("Cold room");
        r.Entete2 = QStringLiteral("North");
        r.Voies(1).Nom = QStringLiteral("Door");
        r.Voies(1).SeuilBas = 2;
        r.Voies(1).SeuilHaut = 8;
        r.Voies(1).AlarmeValide = true;
        r.Etat = kEtatNotPresent;
        r.IdSlave = 3;
        return r;
    }
    static editor_tables radioTables()
    {
        editor_tables t = ProgramTables();
        t.RfModules(1).Adresse = 12;
        t.RfModules(1).Modele = 2;
        t.RfModules(1).SortieAlarme = 3;
        t.MbSlaves(1).Adresse = 5;
        t.MbSlaves(1).CodeEsclave = 258;
        return t;
    }
    // A file written by the program itself.
    QString written(const LoggerRecord& r, const editor_tables& t, const QString& name)
    {
        QString path = dir.filePath(name);
        EXPECT_TRUE(SaveConfigFile(path, r, t));
        return path;
    }
    std::unique_ptr<config_editor_model> editor(const LoggerRecord& r, const editor_tables& t)
    {
        return std::make_unique<config_editor_model>(session, r, t, monitoring_pause{});
    }
    // The configuration fields a file keeps (the Sorvex files pad the
    // header lines to their 16 characters).
    static void expectSameConfiguration(const LoggerRecord& a, const LoggerRecord& b)
    {
        EXPECT_EQ(a.Type, b.Type);
        EXPECT_EQ(a.NbVoies, b.NbVoies);
        EXPECT_EQ(a.Entete1.trimmed(), b.Entete1.trimmed());
        EXPECT_EQ(a.Entete2.trimmed(), b.Entete2.trimmed());
        EXPECT_EQ(a.Periode, b.Periode);
        for (int n = 1; n <= a.NbVoies; ++n) {
            SCOPED_TRACE(n);
            const ChannelRecord& x = a.Voies(n);
            const ChannelRecord& y = b.Voies(n);
            EXPECT_EQ(x.Nom, y.Nom);
            EXPECT_EQ(x.Valide, y.Valide);
            EXPECT_EQ(x.AlarmeValide, y.AlarmeValide);
            EXPECT_EQ(x.SeuilBas, y.SeuilBas);
            EXPECT_EQ(x.SeuilHaut, y.SeuilHaut);
            EXPECT_EQ(x.NatureCapteur, y.NatureCapteur);
            EXPECT_EQ(x.CodeUnite, y.CodeUnite);
        }
    }

    recorder_session session;
};

} // namespace

TEST_F(EditorCommands, OpenKeepsTheCopyOnAnyFailure)
{
    const LoggerRecord inFile = sample(ModelType::Pelion);
    const QString good = written(inFile, radioTables(), "good.pnc");

    // A damaged copy: the file cut in the middle of its channel lines.
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QFile damaged(dir.filePath("damaged.pnc"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes.left(bytes.size() / 3));
    damaged.close();

    LoggerRecord current = sample(ModelType::Sorvex);
    current.Entete1 = QStringLiteral("Freezer");
    current.Etat = kEtatPresent;
    const editor_tables programBefore = ProgramTables();
    auto e = editor(current, programBefore);
    int replaced = 0;
    QObject::connect(e.get(), &config_editor_model::record_replaced, [&] { ++replaced; });

    for (const QString& path : {dir.filePath("damaged.pnc"), dir.filePath("missing.pnc")}) {
        SCOPED_TRACE(path.toStdString());
        answers.clear();
        answers.push_choice(path);
        e->open_file();
        EXPECT_EQ(e->record(), current);
        EXPECT_EQ(e->tables().RfModules, programBefore.RfModules);
        EXPECT_EQ(replaced, 0);
        ASSERT_EQ(answers.asked().size(), 2u); // the file choice, then the failure
        EXPECT_EQ(answers.asked()[1].kind, "message");
    }
    EXPECT_EQ(answers.asked()[1].text, ResText(2064));

    // The whole file: the copy and its tables change, the program's tables do not.
    answers.clear();
    answers.push_choice(good);
    e->open_file();
    EXPECT_EQ(replaced, 1);
    expectSameConfiguration(e->record(), inFile);
    EXPECT_EQ(e->record().IdSlave, current.IdSlave); // still the recorder it was opened for
    EXPECT_EQ(e->record().Etat, kEtatPresent);
    EXPECT_EQ(e->tables().RfModules(1).Adresse, 12);
    EXPECT_EQ(e->tables().MbSlaves(1).CodeEsclave, 258);
    EXPECT_EQ(ProgramTables().RfModules, programBefore.RfModules);
    EXPECT_EQ(ProgramTables().MbSlaves, programBefore.MbSlaves);
    EXPECT_EQ(gd().LastFilePath, good);

    // A file with the radio option on but none of the network's sections:
    // nothing of the network before stays in the copy's tables.
    const QString bare = dir.filePath("golden.pnc");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSALY_SOURCE_DIR "/tests/data/data_files/golden.pnc"), bare));
    answers.clear();
    answers.push_choice(bare);
    e->open_file();
    EXPECT_EQ(replaced, 2);
    EXPECT_TRUE(e->record().OptPasserelle);
    EXPECT_EQ(e->tables().RfModules, editor_tables {}.RfModules);
    EXPECT_EQ(e->tables().MbSlaves(1).Adresse, 17); // the file's own slave
}

// Every model's configuration file, as the program writes it, then cut or
// with values outside their fields' ranges: the open refuses it and the
// editor's copy and tables stay as they were.
TEST_F(EditorCommands, EveryModelsConfigurationFileIsTakenOnlyWholeAndInRange)
{
    LoggerRecord radio = sample(ModelType::Pelion);
    radio.OptPasserelle = true;
    radio.OptModbusMaitre = true;
    const struct {
        LoggerRecord record;
        const char* name;
    } models[] = {
        {radio, "radio.pnc"},           {sample(ModelType::Sorvex), "sorvex.soc"},
        {sample(ModelType::SorvexN), "sorvexn.soc"}, {sample(ModelType::QV8), "qv8.qvc"},
        {sample(ModelType::DunmarkN), "dunmarkn.qvc"}, {sample(ModelType::Quenby), "panel.quc"},
    };
    const auto numberLine = [](const QString& l) {
        bool ok = false;
        l.toDouble(&ok);
        return ok;
    };
    LoggerRecord current = sample(ModelType::Pelion);
    current.Entete1 = QStringLiteral("Freezer");
    editor_tables tables = radioTables();
    for (const auto& m : models) {
        SCOPED_TRACE(m.name);
        const QString file = dir.filePath(QLatin1String(m.name));
        QString target = file;
        ASSERT_TRUE(SaveConfigFile(target, m.record, radioTables()));
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        ASSERT_TRUE(OpenConfigFile(file, current, tables).ok);

        QList<QByteArray> lines = bytes.split('\n');
        QList<QByteArray> allOut = lines, lastOut = lines;
        qsizetype last = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (numberLine(QString::fromLatin1(lines[i]).trimmed())) {
                allOut[i] = "1e39\r";
                last = i;
            }
        }
        ASSERT_GE(last, 0);
        lastOut[last] = "1e39\r";
        const struct {
            const char* what;
            QByteArray bytes;
        } damaged[] = {
            {"cut at a half", bytes.left(bytes.size() / 2)},
            {"cut at three quarters", bytes.left(bytes.size() * 3 / 4)},
            {"every number out of range", allOut.join('\n')},
            {"the last number out of range", lastOut.join('\n')},
        };
        for (const auto& d : damaged) {
            SCOPED_TRACE(d.what);
            const QString path = dir.filePath(QStringLiteral("damaged") + QLatin1String(m.name).right(4));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(d.bytes);
            out.close();
            answers.clear();
            const config_open_result r = OpenConfigFile(path, current, tables);
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.error.isEmpty());
            EXPECT_EQ(r.record, current);
            EXPECT_EQ(r.tables.RfModules, tables.RfModules);
            EXPECT_EQ(r.tables.MbSlaves, tables.MbSlaves);
            ASSERT_EQ(answers.asked().size(), 1u);
            // "Corrupted file !" and, on a second line, why.
            const QStringList said = answers.asked()[0].text.split('\n');
            ASSERT_EQ(said.size(), 2) << answers.asked()[0].text.toStdString();
            EXPECT_EQ(said[0], ResText(2514));
            EXPECT_FALSE(said[1].isEmpty());
        }
    }
}

TEST_F(EditorCommands, SaveOrdersThresholdsAndKeepsTheTablesToTheFile)
{
    LoggerRecord r = sample(ModelType::Pelion);
    r.Voies(2).SeuilBas = 50;
    r.Voies(2).SeuilHaut = 20;
    const editor_tables tables = radioTables();
    auto e = editor(r, tables);

    // Cancelled: the thresholds are in order all the same, nothing is written.
    answers.push_choice(std::nullopt);
    EXPECT_FALSE(e->save());
    EXPECT_EQ(e->record().Voies(2).SeuilBas, 20);
    EXPECT_EQ(e->record().Voies(2).SeuilHaut, 50);
    EXPECT_NE(ProgramTables().RfModules, tables.RfModules);
    EXPECT_TRUE(QString::fromLatin1(todaysLog()).contains(QString::fromUtf8("Sauvegarde annulée par l'utilisateur")));

    // The dialog proposes the model's name and folder.
    answers.clear();
    const QString target = dir.filePath("saved");
    answers.push_choice(target);
    EXPECT_TRUE(e->save());
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].kind, "save");
    EXPECT_EQ(answers.asked()[0].caption, ResText(2061));
    EXPECT_TRUE(QFile::exists(target + ".pnc"));
    // The tables of the data shown stay theirs; the file holds the editor's.
    EXPECT_NE(ProgramTables().RfModules, tables.RfModules);
    EXPECT_NE(ProgramTables().MbSlaves, tables.MbSlaves);
    LoggerRecord back;
    data_set none;
    editor_tables backTables;
    ASSERT_TRUE(OpenFileByExtension(target + ".pnc", back, none, &backTables));
    expectSameConfiguration(back, e->record());
    EXPECT_EQ(backTables.RfModules(1).Adresse, 12);
    EXPECT_EQ(backTables.MbSlaves(1).CodeEsclave, 258);

    // A folder that cannot be written: the failure is shown, nothing claimed.
    answers.clear();
    answers.push_choice(dir.filePath("no/such/folder/x.pnc"));
    EXPECT_FALSE(e->save());
    ASSERT_EQ(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[1].kind, "message");
}

TEST_F(EditorCommands, ExportGoesToTheRemovableDriveAndReadsBackEqual)
{
    QTemporaryDir key;
    ASSERT_TRUE(key.isValid());
    listed_drive_provider one({{key.path(), QStringLiteral("BACKUP")}});
    set_removable_drives(&one);
    const LoggerRecord r = sample(ModelType::Sorvex);
    auto e = editor(r, ProgramTables());

    const std::vector<removable_drive> drives = e->usb_drives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(DriveLine(drives[0]), key.path() + " - BACKUP");
    ASSERT_TRUE(e->export_to_drive(drives[0]));
    const QString file = key.filePath("CONFIG.soc");
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(115) + "\n" + ResText(116));
    LoggerRecord back;
    data_set none;
    ASSERT_TRUE(OpenFileByExtension(file, back, none));
    expectSameConfiguration(back, r);

    // The file is there: No leaves it as it was, and says nothing more.
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    e->record().Entete2 = QStringLiteral("Changed");
    answers.clear();
    answers.push_answer(prompt_answer::No);
    EXPECT_FALSE(e->export_to_drive(drives[0]));
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(117) + "CONFIG.soc" + ResText(118));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // A drive that cannot take the file: its failure, and no success message.
    answers.clear();
    EXPECT_FALSE(e->export_to_drive({dir.filePath("gone"), QStringLiteral("X")}));
    for (const auto& asked : answers.asked())
        EXPECT_NE(asked.text, ResText(115) + "\n" + ResText(116));
    EXPECT_FALSE(answers.asked().empty());

    // No drive at all: the warning.
    listed_drive_provider none_found({});
    set_removable_drives(&none_found);
    answers.clear();
    EXPECT_TRUE(e->usb_drives().empty());
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(119) + "\n" + ResText(120));
}

TEST_F(EditorCommands, TheSystemProviderListsOnlyRemovableDisks)
{
    // Whatever this machine has mounted, the root file system's disk is not
    // a removable one unless the kernel says so.
    const QStorageInfo root = QStorageInfo::root();
    const std::vector<removable_drive> drives = system_drive_provider().ready_removable_drives();
    for (const removable_drive& d : drives)
        EXPECT_TRUE(system_drive_provider::removable_device(QString::fromLocal8Bit(QStorageInfo(d.root).device())));
    EXPECT_FALSE(system_drive_provider::removable_device(QStringLiteral("/dev/no-such-disk")));
    EXPECT_FALSE(system_drive_provider::removable_device(QStringLiteral("tmpfs")));
    Q_UNUSED(root);
}

TEST_F(EditorCommands, ThePauseIsHeldWhileOpenAndReleasedOnce)
{
    EXPECT_EQ(MonitoringPauseCount(), 0);
    auto e = editor(sample(ModelType::QV8), ProgramTables());
    EXPECT_EQ(MonitoringPauseCount(), 1);
    e->finish();
    EXPECT_EQ(MonitoringPauseCount(), 0);
    // Supervision starts again from reading the configurations.
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
    e->finish();
    e.reset();
    EXPECT_EQ(MonitoringPauseCount(), 0);

    // Another pause held meanwhile: the editor's end does not restart it.
    Init_Monitoring();
    monitoring_pause download;
    e = editor(sample(ModelType::QV8), ProgramTables());
    EXPECT_EQ(MonitoringPauseCount(), 2);
    e.reset(); // destroyed without finish(): the pause goes all the same
    EXPECT_EQ(MonitoringPauseCount(), 1);
    EXPECT_NE(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
}
