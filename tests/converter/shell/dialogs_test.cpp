// The multi-file, date-range and Excel-to-log dialogs: what each OK accepts and
// refuses (by message number), and what the dialogs hand on.
#include "dialog_test_env.h"
#include "dtl_fixture.h"
#include "engine/engine_texts.h"
#include "engine/lgs_file.h"
#include "scripted_ui.h"
#include "shell/CDlgDateInterval.h"
#include "shell/CDlgExceltoLog.h"
#include "shell/CDlgMultiFile.h"
#include "shell/CTabulonDoc.h"
#include "shell/CTabulonView.h"
#include "shell/conversion_commands.h"
#include "shell/dialog_commands.h"
#include "shell/dialog_checks.h"
#include "shell/profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

using namespace tabulon;

namespace {

// Each test starts with the stored setting-file and merge names emptied, so a name left in the
// profile by an earlier test does not prefill a dialog.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* key : {"SETTING FILE NAME", "MERGE FILE NAME"})
            m_profile.WriteProfileString(QStringLiteral("Settings"), QString::fromLatin1(key), QString());
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Writes a small file into the temporary folder, "x" unless other bytes are given.
    void touch(const QString& name, const QByteArray& bytes = "x")
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Finds a child widget by object name and records a failure naming it when it is absent; it
    // still returns null in that case.
    template <typename T>
    T* child(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(c) << name;
        return c;
    }

    QTemporaryDir m_dir;
    ScriptedConversionUi m_ui;
    Profile m_profile;
};

} // namespace

TEST_F(DialogsTest, MultiFileOkChecks)
{
    // A file with a setting-file name but contents that are not a setting file, for the
    // "unreadable" case.
    touch(QStringLiteral("not-a-setting.lgs"), "nothing");
    // A folder named like a workbook, for the case where the merge path is a folder.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    struct Case {
        const char* what;
        std::function<void(CDlgMultiFile&)> setUp;
        std::vector<int> boxes;
        bool accepted;
        QString said;  // a box of a text of its own (a file named with the cause)
    };
    // Builds a setup that lists one log, ticks the merge switch and types the given merge path.
    auto combineInto = [this](const QString& merge) {
        return [this, merge](CDlgMultiFile& d) {
            d.AddFiles({path(QStringLiteral("a.dtl"))});
            child<QCheckBox>(d, "1018")->setChecked(true);
            child<QLineEdit>(d, "1019")->setText(merge);
        };
    };
    // Each case gives the setup, the boxes expected in order, whether OK closes the dialog, and an
    // optional detail text. a.dtl and a.evt give the same output name and are refused, while a.dtl
    // and A.evt, which differ only in case, are accepted.
    const Case cases[] = {
        {"empty list", [](CDlgMultiFile&) {}, {168}, false},
        {"setting file on, no path",
         [this](CDlgMultiFile& d) {
             d.AddFiles({path(QStringLiteral("a.dtl"))});
             child<QCheckBox>(d, "1016")->setChecked(true);
         },
         {141}, false},
        {"setting file unreadable",
         [this](CDlgMultiFile& d) {
             d.AddFiles({path(QStringLiteral("a.dtl"))});
             child<QCheckBox>(d, "1016")->setChecked(true);
             child<QLineEdit>(d, "1017")->setText(path(QStringLiteral("not-a-setting.lgs")));
         },
         {301}, false},
        {"merge path empty", combineInto(QString()), {141}, false},
        {"merge path typed without workbook extension", combineInto(path(QStringLiteral("result"))), {61217}, false},
        {"merge name only an extension", combineInto(path(QStringLiteral(".xlsx"))), {167}, false},
        {"merge path is a folder", combineInto(path(QStringLiteral("folder.xlsx"))), {}, false,
         path(QStringLiteral("folder.xlsx"))
             + QStringLiteral(": The file is currently opened, or a folder with the same name already exists.")},
        {"same output names",
         [this](CDlgMultiFile& d) { d.AddFiles({path(QStringLiteral("a.dtl")), path(QStringLiteral("a.evt"))}); },
         {166}, false},
        {"names differing in case",
         [this](CDlgMultiFile& d) { d.AddFiles({path(QStringLiteral("a.dtl")), path(QStringLiteral("A.evt"))}); },
         {}, true},
        {"merge into a new workbook", combineInto(path(QStringLiteral("m.xlsx"))), {}, true},
    };
    for (const Case& c : cases) {
        // A fresh UI for each case, so boxIds and boxDetails hold only that case's messages.
        ScriptedConversionUi ui;
        CDlgMultiFile dlg(ui, m_profile);
        c.setUp(dlg);
        // OnOkClicked is called directly, and result() tells whether it accepted the dialog.
        dlg.OnOkClicked();
        EXPECT_EQ(ui.boxIds, c.boxes) << c.what;
        EXPECT_EQ(ui.boxDetails, c.said.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.said}) << c.what;
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.what;
    }
    // The writability probe leaves nothing behind.
    const QStringList left = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{QStringLiteral("not-a-setting.lgs")});
}

// The setting-file and merge controls are hidden until their switch is
// ticked, and hidden again when it is unticked; they keep their room, so the
// dialog keeps its size and nothing moves under the pointer.
TEST_F(DialogsTest, MultiFileControlsAreHiddenUntilTicked)
{
    CDlgMultiFile dlg(m_ui, m_profile);
    // The dialog is shown because isVisible on a child is true only while its window is visible.
    dlg.show();
    const QSize before = dlg.size();
    const struct {
        const char* box;
        std::vector<const char*> controls;
    } groups[] = {{"1016", {"1017", "1012"}}, {"1018", {"1019", "1013", "1037"}}};
    for (const auto& g : groups) {
        SCOPED_TRACE(g.box);
        for (const char* c : g.controls)
            EXPECT_FALSE(child<QWidget>(dlg, c)->isVisible()) << c;
        child<QCheckBox>(dlg, g.box)->click();
        for (const char* c : g.controls) {
            EXPECT_TRUE(child<QWidget>(dlg, c)->isVisible()) << c;
            EXPECT_TRUE(child<QWidget>(dlg, c)->isEnabled()) << c;
        }
        EXPECT_EQ(dlg.size(), before);
        child<QCheckBox>(dlg, g.box)->click();
        for (const char* c : g.controls)
            EXPECT_FALSE(child<QWidget>(dlg, c)->isVisible()) << c;
    }
    EXPECT_EQ(dlg.size(), before);
}

TEST_F(DialogsTest, MultiFileAsksBeforeMergingDbFilesAndReplacingAWorkbook)
{
    touch(QStringLiteral("m.xlsx"), "earlier");
    for (const bool replace : {false, true}) {
        ScriptedConversionUi ui;
        CDlgMultiFile dlg(ui, m_profile);
        dlg.AddFiles({path(QStringLiteral("a.db")), path(QStringLiteral("b.db"))});
        child<QCheckBox>(dlg, "1018")->setChecked(true);
        child<QCheckBox>(dlg, "1037")->setChecked(true);
        // ChooseMergeFile adds .xlsx to a name that has no extension, as the next line checks.
        dlg.ChooseMergeFile(path(QStringLiteral("m")));
        EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("1019"))->text(), path(QStringLiteral("m.xlsx")));
        // Answers are queued in the order the boxes come: first the question about the .db files,
        // then the one about replacing. Cancel on the second leaves the dialog open.
        ui.pushBoxAnswer(MessageAnswer::Ok);  // go on with the .db files
        ui.pushBoxAnswer(replace ? MessageAnswer::Ok : MessageAnswer::Cancel);
        dlg.OnOkClicked();
        EXPECT_EQ(ui.boxIds, (std::vector<int>{61228, 61212}));
        EXPECT_EQ(dlg.result() == QDialog::Accepted, replace);
        QFile f(path(QStringLiteral("m.xlsx")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("earlier"));  // the dialog never writes it
    }
    // After both runs the profile holds 1 for MERGE INTO A SINGLE SHEET; the 0 passed here is only
    // the default for a missing key.
    EXPECT_EQ(m_profile.GetProfileInt(QStringLiteral("Settings"), QStringLiteral("MERGE INTO A SINGLE SHEET"), 0), 1);
}

TEST_F(DialogsTest, MultiFileListSettingFileAndDrops)
{
    const QString lgs = path(QStringLiteral("f.lgs"));
    // Two channels, only the first given a type and word size.
    ChannelSettings channels(2);
    channels[0].Type = kUint16;
    channels[0].WordSize = 1;
    ASSERT_TRUE(SaveLgsFile(lgs, channels));

    CDlgMultiFile dlg(m_ui, m_profile);
    dlg.AddFiles({path(QStringLiteral("b.dtl")), path(QStringLiteral("a.evt"))});
    // With true the drop adds to the list: the .txt file is skipped, an upper-case .DTL is taken,
    // and the list ends sorted by path, a.evt before b.dtl even though b.dtl was added first.
    dlg.DropFiles({path(QStringLiteral("x.DTL")), path(QStringLiteral("y.txt")), path(QStringLiteral("z.db"))}, true);
    QStringList listed;
    for (int i = 0; i < dlg.FileList()->count(); ++i)
        listed << dlg.FileList()->item(i)->text();
    EXPECT_EQ(listed, (QStringList{path(QStringLiteral("a.evt")), path(QStringLiteral("b.dtl")),
                                   path(QStringLiteral("x.DTL")), path(QStringLiteral("z.db"))}));
    // Row 1 is b.dtl; deleting it leaves three files and moves the current row to 0.
    dlg.FileList()->setCurrentRow(1);
    dlg.DeleteFile();
    EXPECT_EQ(dlg.FileList()->count(), 3);
    EXPECT_EQ(dlg.FileList()->currentRow(), 0);

    // A setting file dropped beside the list loads only while the switch is on.
    dlg.DropFiles({lgs}, false);
    EXPECT_TRUE(dlg.findChild<QLineEdit*>(QStringLiteral("1017"))->text().isEmpty());
    child<QCheckBox>(dlg, "1016")->setChecked(true);
    dlg.DropFiles({lgs}, false);
    EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("1017"))->text(), lgs);
    // Loading the dropped file also stores its path in the profile.
    EXPECT_EQ(m_profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("SETTING FILE NAME")), lgs);

    // Switched off before OK: no channel list is handed on.
    child<QCheckBox>(dlg, "1016")->setChecked(false);
    dlg.OnOkClicked();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.GetChannels().empty());
    EXPECT_EQ(dlg.GetFileList().size(), 3);
    // The merge switch was never ticked, so no merge name is handed on, and USE SETTING FILE is
    // stored as 0.
    EXPECT_TRUE(dlg.GetMergeFileName().isEmpty());
    EXPECT_EQ(m_profile.GetProfileInt(QStringLiteral("Settings"), QStringLiteral("USE SETTING FILE"), 1), 0);

    // The next dialog opens with the setting file of the profile.
    CDlgMultiFile next(m_ui, m_profile);
    EXPECT_EQ(next.findChild<QLineEdit*>(QStringLiteral("1017"))->text(), lgs);
}

TEST_F(DialogsTest, MultiFileCommandStoresTheMergeName)
{
    dtlfixture::DtlBuilder log(0x11000);
    log.channel(dtlfixture::UINT16, 1);
    log.record(dtlfixture::storedTime(2024, 1, 2, 3, 4, 5), 0, dtlfixture::u16(1));
    ASSERT_TRUE(log.write(path(QStringLiteral("a.dtl")).toStdString()));
    // The request is run without the dialog; a merge written to m.xlsx reports mergeSaved and
    // stores that name in the profile.
    MultiFileRequest request;
    request.files = {path(QStringLiteral("a.dtl"))};
    request.combine = true;
    request.mergeFileName = path(QStringLiteral("m.xlsx"));
    const MultiFileResult result = RunMultiFileRequest(request, m_ui, m_profile, RegistrySettings{});
    EXPECT_TRUE(result.mergeSaved);
    EXPECT_EQ(m_profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("MERGE FILE NAME")),
              path(QStringLiteral("m.xlsx")));
}

TEST_F(DialogsTest, DateIntervalListsAndRange)
{
    CDlgDateInterval dlg;
    // Repeated entries collapse: the years become 2012 and 2013 and the months 1, 2 and 12. The
    // start year shows the first year and the end year the last.
    dlg.SetLists({2012, 2012, 2013}, {1, 2, 2, 12}, {1, 28, 31});
    dlg.SetTitleSuffix(QStringLiteral("plant"));
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Choose date range - plant"));
    QComboBox* years = dlg.ComboBox(CDlgDateInterval::StartYear);
    ASSERT_EQ(years->count(), 2);
    EXPECT_EQ(years->currentText(), QStringLiteral("2012"));
    EXPECT_EQ(dlg.ComboBox(CDlgDateInterval::EndYear)->currentText(), QStringLiteral("2013"));
    EXPECT_EQ(dlg.ComboBox(CDlgDateInterval::EndMonth)->count(), 3);

    struct Case {
        int start[3], end[3];  // indexes into the lists
        bool valid;
    } const cases[] = {
        {{0, 0, 0}, {0, 0, 0}, true},  // the same day
        {{0, 0, 1}, {0, 0, 0}, false}, // end one day before start
        {{1, 0, 2}, {1, 1, 0}, true},  // 2013-01-31 to 2013-02-01
        {{1, 0, 0}, {1, 1, 2}, true},  // 2013-02-31 is not checked against the calendar
        {{1, 0, 0}, {0, 2, 2}, false},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            dlg.ComboBox(static_cast<CDlgDateInterval::Combo>(i))->setCurrentIndex(c.start[i]);
            dlg.ComboBox(static_cast<CDlgDateInterval::Combo>(3 + i))->setCurrentIndex(c.end[i]);
        }
        // OK accepts the dialog even for a refused range; IsRangeValid is what tells the caller.
        dlg.OnOkClicked();
        EXPECT_EQ(dlg.IsRangeValid(), c.valid) << c.start[0] << c.start[1] << c.start[2];
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    // The last case was refused, so GetStart and GetEnd still hold the fourth case's range: start
    // indexes 1,0,0 give 2013-01-01 and end indexes 1,1,2 give 2013-02-31.
    EXPECT_EQ(dlg.GetStart(), (DateYmd{2013, 1, 1}));
    EXPECT_EQ(dlg.GetEnd(), (DateYmd{2013, 2, 31}));
}

TEST_F(DialogsTest, ExcelToLogOkChecks)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("t")));
    touch(QStringLiteral("t/Line1.dtl"));
    touch(QStringLiteral("data.xlsx"));
    touch(QStringLiteral("data.txt"));
    touch(QStringLiteral("Old.dtl"));
    struct Case {
        const char* what;
        std::function<void(CDlgExceltoLog&)> setUp;
        std::vector<int> boxes;
        bool accepted;
    };
    const QString tmpl = path(QStringLiteral("t/Line1.dtl"));
    const QString sheet = path(QStringLiteral("data.xlsx"));
    const Case cases[] = {
        {"no template", [&](CDlgExceltoLog& d) { d.ChooseImport(sheet); }, {61209}, false},
        {"no spreadsheet", [&](CDlgExceltoLog& d) { d.ChooseTemplate(tmpl); }, {61210}, false},
        {"no export name",
         [&](CDlgExceltoLog& d) {
             d.ChooseTemplate(tmpl);
             d.ChooseImport(sheet);
             d.ExportNameEdit()->clear();
         },
         {61211}, false},
        {"not a spreadsheet",
         [&](CDlgExceltoLog& d) {
             d.ChooseTemplate(tmpl);
             d.ChooseImport(path(QStringLiteral("data.txt")));
         },
         {61264}, false},
        {"export name with a folder",
         [&](CDlgExceltoLog& d) {
             d.ChooseTemplate(tmpl);
             d.ChooseImport(sheet);
             d.ExportNameEdit()->setText(QStringLiteral("../x"));
         },
         {61263}, false},
        {"output exists, kept",
         [&](CDlgExceltoLog& d) {
             d.ChooseTemplate(tmpl);
             d.ChooseImport(sheet);
             d.ExportNameEdit()->setText(QStringLiteral("Old"));
         },
         {61212}, false},
        {"new output",
         [&](CDlgExceltoLog& d) {
             d.ChooseTemplate(tmpl);
             d.ChooseImport(sheet);
         },
         {}, true},
    };
    for (const Case& c : cases) {
        ScriptedConversionUi ui;
        // Each UI queues a Cancel. Only the "output exists" case reaches a question, and Cancel
        // there keeps Old.dtl and the dialog open.
        ui.pushBoxAnswer(MessageAnswer::Cancel);
        CDlgExceltoLog dlg(ui);
        c.setUp(dlg);
        dlg.OnOkClicked();
        EXPECT_EQ(ui.boxIds, c.boxes) << c.what;
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.what;
    }

    ScriptedConversionUi ui;
    CDlgExceltoLog dlg(ui);
    dlg.ChooseTemplate(tmpl);
    dlg.ChooseImport(sheet);
    dlg.OnOkClicked();
    // The export name is the template's base name, Line1. The output path lies in the
    // spreadsheet's folder, not in the template's t/ folder, and the .xlsx import gives kind 5.
    EXPECT_EQ(dlg.GetExportName(), QStringLiteral("Line1"));
    EXPECT_EQ(dlg.GetImportKind(), 5);
    EXPECT_EQ(dlg.OutputPath(), path(QStringLiteral("Line1.dtl")));
}

TEST_F(DialogsTest, ExcelToLogKindsRememberTheirPaths)
{
    CDlgExceltoLog dlg(m_ui);
    auto* tmpl = dlg.findChild<QLineEdit*>(QStringLiteral("1051"));
    dlg.ChooseTemplate(path(QStringLiteral("d.dtl")));
    dlg.ChooseImport(path(QStringLiteral("d.csv")));
    EXPECT_TRUE(dlg.FormatButton()->isEnabled());
    // Switching to kind 1 clears the paths and the export name and disables Format. Switching back
    // to kind 0 restores the paths and name chosen for it.
    dlg.SelectLogKind(1);
    EXPECT_TRUE(tmpl->text().isEmpty());
    EXPECT_TRUE(dlg.ExportNameEdit()->text().isEmpty());
    EXPECT_FALSE(dlg.FormatButton()->isEnabled());
    dlg.ChooseTemplate(path(QStringLiteral("e.evt")));
    EXPECT_EQ(dlg.ExportNameEdit()->text(), QStringLiteral("e"));
    dlg.SelectLogKind(0);
    EXPECT_EQ(tmpl->text(), path(QStringLiteral("d.dtl")));
    EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("1052"))->text(), path(QStringLiteral("d.csv")));
    EXPECT_EQ(dlg.ExportNameEdit()->text(), QStringLiteral("d"));
    dlg.OnOkClicked();
    // The restored .csv import reports kind 6, where the .xlsx above gave 5.
    EXPECT_EQ(dlg.GetImportKind(), 6);
}

TEST_F(DialogsTest, ExcelToLogFormatChoosesTextKinds)
{
    dtlfixture::DtlBuilder named(0x11100);
    named.channel(dtlfixture::UINT16, 1, "n").channel(dtlfixture::STRING, 4, "t").names(true);
    ASSERT_TRUE(named.write(path(QStringLiteral("named.dtl")).toStdString()));
    dtlfixture::DtlBuilder plain(0x11000);
    plain.channel(dtlfixture::UINT16, 1);
    ASSERT_TRUE(plain.write(path(QStringLiteral("plain.dtl")).toStdString()));
    touch(QStringLiteral("other.dtl"), "_evt and more bytes");

    CDlgExceltoLog dlg(m_ui);
    dlg.ChooseTemplate(path(QStringLiteral("plain.dtl")));
    dlg.OnFormat();  // no name block: nothing happens
    EXPECT_EQ(m_ui.dataSeriesShown, 0);
    // other.dtl holds bytes that are not a usable log and gone.dtl does not exist; they give box
    // 300 and box 61206, one each.
    dlg.ChooseTemplate(path(QStringLiteral("other.dtl")));
    dlg.OnFormat();
    dlg.ChooseTemplate(path(QStringLiteral("gone.dtl")));
    dlg.OnFormat();
    EXPECT_EQ(m_ui.boxIds, (std::vector<int>{300, 61206}));

    dlg.ChooseTemplate(path(QStringLiteral("named.dtl")));
    // The scripted data-series dialog accepts after changing channel 1 to kUnicode. The column
    // definitions keep that type together with the channel's four words.
    m_ui.pushDataSeriesAnswer(true, [](ChannelSettings& c) { c[1].Type = kUnicode; });
    dlg.OnFormat();
    ASSERT_EQ(dlg.GetColumnDefinitions().size(), 2u);
    EXPECT_EQ(dlg.GetColumnDefinitions()[1].type, kUnicode);
    EXPECT_EQ(dlg.GetColumnDefinitions()[1].words, 4);
    // The kept kind is offered again; a cancelled "Format ..." keeps nothing.
    m_ui.pushDataSeriesAnswer(false);
    dlg.OnFormat();
    EXPECT_EQ(m_ui.lastSeriesOffered[1].Type, kUnicode);
    EXPECT_TRUE(dlg.GetColumnDefinitions().empty());
}

TEST(DialogChecks, NamesAndExtensions)
{
    // The .db extension is counted in any letter case, so /b.DB counts and /c.dtl does not.
    EXPECT_EQ(CountDbFiles({QStringLiteral("/a.db"), QStringLiteral("/b.DB"), QStringLiteral("/c.dtl")}), 2);
    EXPECT_TRUE(HasDuplicateOutputNames({QStringLiteral("/l/a.dtl"), QStringLiteral("/l/a.evt")}));
    EXPECT_FALSE(HasDuplicateOutputNames({QStringLiteral("/l/a.dtl"), QStringLiteral("/l/A.evt")}));
    EXPECT_EQ(MergePathWithExtension(QStringLiteral("/o/r")), QStringLiteral("/o/r.xlsx"));
    EXPECT_EQ(MergePathWithExtension(QStringLiteral("/o/r.XLS")), QStringLiteral("/o/r.XLS"));
    EXPECT_EQ(DeriveExportName(QStringLiteral("/t/Line1.dtl")), QStringLiteral("Line1"));
    int error = 0;
    // A merge path inside a folder that does not exist fails the probe and leaves a nonzero error
    // code.
    EXPECT_FALSE(ProbeMergePath(QStringLiteral("/nonexistent-folder-x/m.xlsx"), error));
    EXPECT_NE(error, 0);
}

TEST_F(DialogsTest, ExcelToLogCommandWritesTheLogAndOffersToOpenIt)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("t")));
    dtlfixture::DtlBuilder tmpl(0x11100);
    tmpl.channel(dtlfixture::UINT16, 1, "flow").names(true);
    ASSERT_TRUE(tmpl.write(path(QStringLiteral("t/Line1.dtl")).toStdString()));
    // Three CSV rows for the one unsigned channel, the second of them with -1.
    touch(QStringLiteral("rows.csv"), "\"Date\",\"Time\",\"flow\"\r\n"
                                      "\"2024/01/02\",\"03:04:05\",\"7\"\r\n"
                                      "\"2024/01/02\",\"03:04:06\",\"-1\"\r\n"
                                      "\"2024/01/02\",\"03:04:07\",\"9\"\r\n");
    // The zero-delay timer fires once the modal dialog is running, fills in the template and
    // import paths, and presses OK.
    QTimer::singleShot(0, [this] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dlg = qobject_cast<CDlgExceltoLog*>(w)) {
                dlg->ChooseTemplate(path(QStringLiteral("t/Line1.dtl")));
                dlg->ChooseImport(path(QStringLiteral("rows.csv")));
                dlg->OnOkClicked();
            }
        }
    });
    const QString written = RunExcelToLogDialog(nullptr, m_ui);
    EXPECT_EQ(written, path(QStringLiteral("Line1.dtl")));
    EXPECT_EQ(m_ui.boxIds, std::vector<int>{61213});
    ASSERT_EQ(m_ui.boxDetails.size(), 1u);  // the negative value was passed over, and said so
    EXPECT_TRUE(m_ui.boxDetails[0].contains(QStringLiteral("Line 3"))) << m_ui.boxDetails[0].toStdString();
    QFile out(written);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    // The written log is the template's header plus two records, one for each row kept.
    EXPECT_EQ(static_cast<std::size_t>(bytes.size()), tmpl.headerLength() + 2 * tmpl.recordLength());
}

TEST_F(DialogsTest, MultiFileCommandRunsUnderTheProgressDialogAndShowsTheReport)
{
    for (const char* name : {"a.dtl", "b.dtl"}) {
        dtlfixture::DtlBuilder log(0x11000);
        log.channel(dtlfixture::UINT16, 1);
        log.record(dtlfixture::storedTime(2024, 1, 2, 3, 4, 5), 0, dtlfixture::u16(1));
        ASSERT_TRUE(log.write(path(QString::fromLatin1(name)).toStdString()));
    }
    ShellState state;
    state.profile = &m_profile;
    state.ui = &m_ui;
    CTabulonDoc doc(&m_profile);
    CTabulonView view(state, doc);
    // Text put in the view beforehand; the check below shows the command's report replaces it.
    view.setPlainText(QStringLiteral("earlier text"));
    QTimer::singleShot(0, [this] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dlg = qobject_cast<CDlgMultiFile*>(w)) {
                // The merge switch is unticked, so each log is converted to a workbook of its own
                // beside it.
                dlg->findChild<QCheckBox*>(QStringLiteral("1018"))->setChecked(false);
                dlg->AddFiles({path(QStringLiteral("b.dtl")), path(QStringLiteral("a.dtl"))});
                dlg->OnOkClicked();
            }
        }
    });
    OnMultiFile(view);
    // The report lists a.dtl before b.dtl, though b.dtl was added first, with one "Success!" line
    // for each file.
    EXPECT_EQ(view.toPlainText(), (path(QStringLiteral("a.dtl")) + QStringLiteral("  Success!\n") + path(QStringLiteral("b.dtl"))
                                   + QStringLiteral("  Success!\n")));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("a.xlsx"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("b.xlsx"))));
    // Save As stays disabled after the report is shown.
    EXPECT_FALSE(view.SaveAsEnabled());
}
