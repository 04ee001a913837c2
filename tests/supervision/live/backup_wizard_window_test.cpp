// The backup wizard's window over the crontab stand-in: its controls drive
// the view-model, Configure writes the job and reads it back, a failing
// crontab shows the failure path; pictures in English and French.
#include "core/Global_Texts.h"
#include "crontab_standin.h"
#include "live/Frm_Backup_Wizard.h"
#include "supervision_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessaly;
using platform::prompt_answer;

namespace {

// Fixture for the window tests: before each test it creates the backup folder the wizard proposes,
// and after each test it resets the text language so a French test does not carry over into the
// next.
class BackupWizardWindow : public tessaly::testing::SupervisionTest {
protected:
    void SetUp() override
    {
        SupervisionTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("Sauvegardes/Donnees")));
    }
    void TearDown() override
    {
        // Resets the language before the base teardown, while the fixture's state is still in
        // place.
        ResetTextLanguage();
        SupervisionTest::TearDown();
    }
    // Collects the box's item texts in order, so a whole list can be compared with one expected
    // QStringList.
    static QStringList items(QComboBox* box)
    {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    }
};

} // namespace

TEST_F(BackupWizardWindow, ControlsConfigureAndDeleteThroughTheCrontab)
{
    SetTextLanguage(text_language::English);
    tessaly::testing::crontab_standin cron;
    QWidget owner;
    Frm_Backup_Wizard w(&owner);
    EXPECT_EQ(w.windowTitle(), ResText(700));
    EXPECT_EQ(w.parentWidget(), &owner);
    EXPECT_FALSE(w.Cmd_Delete_Scheduled_Tasks->isEnabled());
    // Index 1 is the default frequency; index 0 hides the day list, as the next step checks.
    EXPECT_EQ(w.Cmb_Freq_Backup->currentIndex(), 1);
    EXPECT_EQ(w.Cmb_Mod->currentText(), ResText(163));
    EXPECT_EQ(w.Cmb_TimeStamp->currentIndex(), 2);
    EXPECT_EQ(w.Txt_Path_Dir->text(), dir.filePath("Sauvegardes/Donnees") + "/");

    // Monthly from "the previous day": the list shows "-" and the period moves.
    w.Cmb_Freq_Backup->setCurrentIndex(0);
    EXPECT_TRUE(w.Cmb_Mod->isHidden());
    // Period index 1 is chosen before the switch so the test can see it move: the monthly list
    // greys out indexes 1 and 2 as "-", so the selection lands on index 3.
    w.Cmb_TimeStamp->setCurrentIndex(1);
    w.Cmb_Freq_Backup->setCurrentIndex(2);
    EXPECT_EQ(items(w.Cmb_TimeStamp), (QStringList {ResText(710), "-", "-", ResText(713)}));
    EXPECT_EQ(w.Cmb_TimeStamp->currentIndex(), 3);
    EXPECT_EQ(w.Lbl_Mod->text(), ResText(715));
    // Day index 14 is day 15 of the month; it shows up as the third field of the cron line below.
    w.Cmb_Mod->setCurrentIndex(14);
    w.Cmb_Data_Type->setCurrentIndex(0);
    // The arrows move by a quarter of an hour.
    w.CWNE_Start_Time->setTime(QTime(6, 10));
    // The time steps in quarter hours: one step up from 6:10 lands on 6:15, and two steps down
    // from there give 5:45.
    w.CWNE_Start_Time->stepBy(1);
    EXPECT_EQ(w.CWNE_Start_Time->time(), QTime(6, 15));
    w.CWNE_Start_Time->stepBy(-2);
    EXPECT_EQ(w.CWNE_Start_Time->time(), QTime(5, 45));

    QTest::mouseClick(w.Cmd_Create_Scheduled_Task, Qt::LeftButton);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(718));
    ASSERT_EQ(cron.lines().size(), 1);
    // The cron line reads minute 45, hour 5, day 15, which matches the controls set above.
    EXPECT_TRUE(cron.lines()[0].startsWith("45 5 15 * * ")) << cron.lines()[0].toStdString();
    EXPECT_TRUE(w.Cmd_Delete_Scheduled_Tasks->isEnabled());

    // A new window reads the job back.
    {
        // A new window on the same owner loads its controls from the crontab, not from the first
        // window.
        Frm_Backup_Wizard again(&owner);
        EXPECT_EQ(again.Cmb_Freq_Backup->currentIndex(), 2);
        EXPECT_EQ(again.Cmb_Mod->currentIndex(), 14);
        EXPECT_EQ(again.Cmb_Data_Type->currentIndex(), 0);
        EXPECT_EQ(again.Cmb_TimeStamp->currentIndex(), 3);
        EXPECT_EQ(again.CWNE_Start_Time->time(), QTime(5, 45));
    }

    // A crontab that refuses writes: the failure is told, the job stays.
    {
        tessaly::testing::crontab_standin refusing(true, cron.file());
        answers.clear();
        w.CWNE_Start_Time->setTime(QTime(7, 0));
        QTest::mouseClick(w.Cmd_Create_Scheduled_Task, Qt::LeftButton);
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_TRUE(answers.asked()[0].text.startsWith(ResText(719)));
        // After the failed write the window reloads the job, so the time field goes back to the
        // stored 5:45 rather than 7:00.
        EXPECT_EQ(w.CWNE_Start_Time->time(), QTime(5, 45)); // read back: the job as it is
    }
    qputenv("TESSALY_CRONTAB", cron.script().toUtf8());

    answers.clear();
    answers.push_answer(prompt_answer::Yes);
    QTest::mouseClick(w.Cmd_Delete_Scheduled_Tasks, Qt::LeftButton);
    EXPECT_EQ(answers.asked().back().text, ResText(721));
    EXPECT_TRUE(cron.lines().isEmpty());
    EXPECT_FALSE(w.Cmd_Delete_Scheduled_Tasks->isEnabled());
    EXPECT_EQ(w.Cmb_Freq_Backup->currentIndex(), 1); // the defaults again
}

TEST_F(BackupWizardWindow, Screenshots)
{
    tessaly::testing::crontab_standin cron;
    const QString shots = QStringLiteral(TESSALY_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        QWidget owner;
        Frm_Backup_Wizard w(&owner);
        w.show();
        // The test waits for the window to be exposed and then briefly more, so the grab captures
        // a painted window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(50);
        const QString lang = language == text_language::French ? "fr" : "en";
        EXPECT_TRUE(w.grab().save(shots + "/Frm_Backup_Wizard_" + lang + ".png"));
        // Monthly is pictured too, since it shows the day list and the greyed-out periods.
        w.Cmb_Freq_Backup->setCurrentIndex(2);
        QTest::qWait(20);
        EXPECT_TRUE(w.grab().save(shots + "/Frm_Backup_Wizard_monthly_" + lang + ".png"));
    }
}
