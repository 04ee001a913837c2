// Every kind of file the supervision program writes, saved onto a full disk
// (a full tmpfs of the test's own and a file-size limit): each save fails
// with the system's reason, the file already there stays whole and nothing
// is left beside it.
#include "data_files_fixture.h"
#include "full_disk.h"

#include "core/private_profile.h"
#include "data_files/Export_To_Excel.h"
#include "data_files/File_Dispatch.h"
#include "program_state/Global_Conf_Ini.h"
#include "recorder_tools/radio_network.h"

#include <QDir>
#include <cstring>
#include <functional>

namespace tessaly {
namespace {

using testing::full_disk;

// A fixture of its own name, so the launcher test below can name the test that does the work.
class FullDiskSaves : public testing::DataFilesTest {};

// The work is done in FullDiskSaves.DISABLED_EveryKind, which gtest leaves out of normal runs.
// This test passes that name to RunOnFullDisks, and the named test skips itself unless
// InFullDiskChild reports true.
TEST(FullDisk, EveryKindOfFileSaysTheSystemsReasonAndKeepsTheOldFile)
{
    testing::RunOnFullDisks(QStringLiteral("FullDiskSaves.DISABLED_EveryKind"));
}

TEST_F(FullDiskSaves, DISABLED_EveryKind)
{
    if (!testing::InFullDiskChild())
        GTEST_SKIP() << "started by FullDisk.EveryKindOfFileSaysTheSystemsReasonAndKeepsTheOldFile only";
    full_disk disk;
    const QDir folder(disk.folder());
    // A save: the reason it gave (empty when it said nothing), or "saved".
    using save_fn = std::function<QString(const QString&)>;
    // Builds the save for one data-file type. It fills a sample record of the given model and
    // channel count with data, saves it through SaveFileChecked and returns "saved" or the error
    // text the save gave back.
    const auto dataFile = [](ModelType type, int channels) -> save_fn {
        return [type, channels](const QString& target) {
            LoggerRecord r = SampleRecord(type, channels);
            data_set set;
            FillData(r, set, 30, 2, 1);
            QString path = target;
            const file_result saved = SaveFileChecked(path, r, set, {}, -1.0, -1.0);
            return saved ? QStringLiteral("saved") : saved.error;
        };
    };
    // Each entry names a file kind and gives its save. The name is also the file name in the disk
    // folder, so each kind writes over its own old file.
    const struct {
        const char* name;
        save_fn save;
    } kinds[] = {
        {"Conf.ini",
         [this](const QString& target) {
             // The install root's Conf.ini lives on the full disk.
             EXPECT_TRUE(QFile::link(target, ConfIniPath()));
             // Queues the answer for the prompt that a failed write shows. The reason is then
             // taken from that prompt: everything after its first line.
             answers.push_answer(platform::prompt_answer::Ok);
             if (WriteConfIni(true))
                 return QStringLiteral("saved");
             return answers.asked().empty() ? QString() : answers.asked().back().text.section(QLatin1Char('\n'), 1);
         }},
        {"recettes.ini",
         [](const QString& target) {
             // Four sections holding an accented value, so the save has non-ASCII text to write.
             private_profile p;
             for (int k = 1; k <= 4; ++k)
                 p.set_value(QStringLiteral("Recette%1").arg(k), QStringLiteral("Nom"), QStringLiteral("Crème"));
             QString why;
             return p.save(target, &why) ? QStringLiteral("saved") : why;
         }},
        {"Analyse reseau.txt",
         [](const QString& target) {
             QString why;
             return SaveNetworkSurvey(target, {QStringLiteral("Module 1"), QStringLiteral("Signal : -70 dBm")}, &why)
                        ? QStringLiteral("saved")
                        : why;
         }},
        {"export.txt",
         [this](const QString& target) {
             LoggerRecord r = SampleRecord(ModelType::Pelion, 4);
             data_set set;
             FillData(r, set, 30, 2, 1);
             answers.push_answer(platform::prompt_answer::Ok); // the failed save is shown
             const file_result saved = Export_To_Excel(target, r, set);
             return saved ? QStringLiteral("saved") : saved.error;
         }},
        {"a.pnd", dataFile(ModelType::Pelion, 4)},
        {"a.pnc", dataFile(ModelType::Pelion, 4)},
        {"a.sod", dataFile(ModelType::Sorvex, 4)},
        {"a.qvd", dataFile(ModelType::QV8, 5)},
        {"a.tad", dataFile(ModelType::TalvoT, 1)},
        {"a.qud", dataFile(ModelType::Quenby, 2)},
        {"a.quc", dataFile(ModelType::Quenby, 2)},
    };
    const QByteArray old("what was here\r\n");
    // The names are sorted so they can be compared with the folder listing at the end, which is
    // also sorted by name.
    QStringList names;
    for (const auto& k : kinds) {
        testing::WriteBytes(folder.filePath(QLatin1String(k.name)), old);
        names << QLatin1String(k.name);
    }
    names.sort();
    // The expected reason is the system message for the error code the full disk reports, and
    // every save's text must contain it.
    const QString reason = QString::fromLocal8Bit(std::strerror(disk.error()));
    ASSERT_TRUE(disk.fill());
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const QString said = k.save(folder.filePath(QLatin1String(k.name)));
        EXPECT_TRUE(said.contains(reason)) << said.toStdString() << " instead of " << reason.toStdString();
    }
    // With space freed, each old file must still hold exactly its old bytes. The listing, hidden
    // and system files included, must hold the original names and nothing more, so no temporary
    // file was left beside them.
    disk.empty();
    for (const auto& k : kinds)
        EXPECT_EQ(testing::ReadAll(folder.filePath(QLatin1String(k.name))), old) << k.name;
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), names);
}

} // namespace
} // namespace tessaly
