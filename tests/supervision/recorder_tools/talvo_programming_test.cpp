// The small model's programming dialog end to end against the simulated
// small model on a pseudo-terminal: the recorder read into the dialog, the
// entries changed through the controls, a failed write that leaves the
// dialog open with the entries, and the retry that programs the recorder.
#include "core/Global_Connected_Devices.h"
#include "core/Global_Texts.h"
#include "live/Monitoring.h"
#include "platform/progress.h"
#include "platform/text_codec.h"
#include "recorder_access/recorder_session.h"
#include "recorder_tools/Frm_Upload_Talvo.h"
#include "supervision_fixture.h"
#include "talvo_sim.h"
#include "tool_fixture.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {

class TalvoProgramming : public tessaly::testing::RecorderToolTest {
protected:
    void stopPeer() override
    {
        if (sim)
            sim->stop();
    }
    LoggerRecord start()
    {
        peers::TalvoSetup s;
        s.identity = "FRIDGE01";
        s.period = 600;
        sim = std::make_unique<peers::TalvoSimulator>(s);
        qputenv("TESSALY_SERIAL_PORTS", QByteArray::fromStdString(sim->start()));
        DeviceRecord& d = ConnectedDevices()(1);
        d = DeviceRecord{};
        d.IdSlave = 1;
        d.IfType = kIfSerial;
        d.ComPort = 1;
        // The simulator answers at once: a silence of half a second ends an answer.
        toolClock.graceMs = 500;
        toolClock.peerBusy = [this] { return sim->busy(); };
        session.start();
        LoggerRecord r;
        r.Type = ModelType::TalvoT;
        r.IdSlave = 1;
        r.Etat = kEtatPresent;
        return r;
    }
    static void typeValue(QAbstractSpinBox* box, double value)
    {
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
    }
    bool commandSent(const std::string& command) const
    {
        const std::vector<std::string> sent = sim->commands();
        return std::find(sent.begin(), sent.end(), command) != sent.end();
    }

    std::unique_ptr<peers::TalvoSimulator> sim;
};

} // namespace

TEST_F(TalvoProgramming, ReadChangedFailedThenProgrammed)
{
    const LoggerRecord record = start();
    QPointer<Frm_Upload_Talvo> w = ShowTalvoProgramming(&mainWindow, session, record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->model().busy(); }, 60000));
    EXPECT_EQ(w->parentWidget(), &mainWindow);
    EXPECT_EQ(MonitoringPauseCount(), 1);
    EXPECT_EQ(w->Txt_Saisi_ID->text(), QStringLiteral("FRIDGE01"));
    EXPECT_EQ(w->CW_Per_Enreg->value(), 600);
    EXPECT_EQ(w->Cmb_Units->count(), 2);
    EXPECT_EQ(w->Frame_Alarm_High->title(), QStringLiteral("Alarme haute température"));

    // An empty name is refused with a message; nothing is sent.
    w->Txt_Saisi_ID->clear();
    const std::size_t sent = sim->commands().size();
    w->Cmd_UpLoad->click();
    EXPECT_FALSE(w->model().busy());
    ASSERT_FALSE(answers.asked().empty());
    EXPECT_EQ(answers.asked().back().text, ResText(2065));
    EXPECT_EQ(answers.asked().back().caption, ResText(2066));
    EXPECT_EQ(sim->commands().size(), sent);
    // A key the name refuses leaves it as it was.
    QTest::keyClicks(w->Txt_Saisi_ID, QStringLiteral("BAY.-7"));
    EXPECT_EQ(w->Txt_Saisi_ID->text(), QStringLiteral("BAY-7"));
    typeValue(w->CW_Per_Enreg, 900);
    w->Cmb_Nb_Max_Enreg->setCurrentText(QStringLiteral("16000"));
    EXPECT_EQ(w->Lbl_Mem_Capacity->text(), QStringLiteral("166 j, 16 h et 0 min"));
    typeValue(w->CW_Alarm_High, 30);
    EXPECT_DOUBLE_EQ(w->CW_Alarm_Low->maximum(), 29.9);
    typeValue(w->CW_Alarm_Low, 20);
    EXPECT_DOUBLE_EQ(w->CW_Alarm_High->minimum(), 20.1);
    // Scheduled next week, then Now: the recording starts at once.
    w->Opt_Start_Mode_Shedule->click();
    EXPECT_TRUE(w->Msk_Start_Date->isEnabled());
    w->Msk_Start_Date->setDateTime(toolClock.now().addDays(7));
    w->Opt_Start_Mode_Now->click();
    EXPECT_FALSE(w->Msk_Start_Date->isEnabled());

    // The recorder stops answering the alarms: the dialog stays with the entries.
    sim->plan({.command = 'A', .cut = peers::TalvoCut::Stop, .after = 0, .times = 5});
    w->Cmd_UpLoad->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull() || !w->model().busy(); }, 120000));
    ASSERT_TRUE(w) << "the dialog closed on a failed write";
    ASSERT_FALSE(answers.asked().empty());
    EXPECT_EQ(answers.asked().back().text, ResText(112));
    EXPECT_EQ(w->Txt_Saisi_ID->text(), QStringLiteral("BAY-7"));
    EXPECT_EQ(w->CW_Per_Enreg->value(), 900);
    EXPECT_TRUE(todaysLog().contains(platform::toWindows1252(
        QStringLiteral("Programmation de l'enregistreur : Problème durant l'opération"))));
    EXPECT_EQ(MonitoringPauseCount(), 1);

    // Again, now that it answers: programmed, closed, supervision restarted.
    w->Cmd_UpLoad->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 120000)) << "the dialog stays open";
    EXPECT_TRUE(commandSent("A 300 200"));
    EXPECT_TRUE(commandSent("J BAY-7 0"));
    EXPECT_TRUE(commandSent("S 900 C 20 5"));
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
}

TEST_F(TalvoProgramming, AnAbsentRecorderShowsTheDefaults)
{
    LoggerRecord record = start();
    record.Etat = kEtatNotPresent;
    record.Type = ModelType::TalvoTH;
    QPointer<Frm_Upload_Talvo> w = ShowTalvoProgramming(&mainWindow, session, record);
    EXPECT_FALSE(w->model().busy());
    EXPECT_EQ(session.pending(), 0);
    EXPECT_EQ(w->Txt_Saisi_ID->text(), QStringLiteral("123456789"));
    EXPECT_EQ(w->CW_Per_Enreg->value(), 60);
    EXPECT_EQ(w->Cmb_Nb_Max_Enreg->currentText(), QStringLiteral("1000"));
    EXPECT_EQ(w->Cmb_Units->count(), 4);
    EXPECT_EQ(w->Cmb_Units->currentText(), ResText(107));
    EXPECT_DOUBLE_EQ(w->CW_Alarm_High->value(), 100);
    EXPECT_DOUBLE_EQ(w->CW_Alarm_Low->value(), 0);
    w->Cmb_Units->setCurrentIndex(1);
    EXPECT_EQ(w->Frame_Alarm_Low->title(), QStringLiteral("Alarme basse hygrométrie"));
    // The close box ends it without programming; supervision starts again.
    w->close();
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_TRUE(sim->commands().empty());
}

TEST_F(TalvoProgramming, ClosedDuringAFailingProgrammingItWaitsForTheMessage)
{
    const LoggerRecord record = start();
    QPointer<Frm_Upload_Talvo> w = ShowTalvoProgramming(&mainWindow, session, record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->model().busy(); }, 60000));
    ASSERT_EQ(MonitoringPauseCount(), 1);
    sim->plan({.command = 'A', .cut = peers::TalvoCut::Stop, .after = 0, .times = 5});
    const std::size_t asked = answers.asked().size();
    w->Cmd_UpLoad->click();
    ASSERT_TRUE(w->model().busy());
    // The close box during the job: the dialog stays, with its pause.
    w->close();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(MonitoringPauseCount(), 1);
    // The failure is shown, then the dialog closes and supervision restarts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull() || !w->isVisible(); }, 120000));
    ASSERT_EQ(answers.asked().size(), asked + 1);
    EXPECT_EQ(answers.asked().back().text, ResText(112));
    EXPECT_EQ(MonitoringPauseCount(), 0);
    EXPECT_EQ(GetMonitoringState(), MONSTATE_READCONFIGLOGGER);
}

// The dialog of the small model on COM1 programs that recorder wherever the
// list has put it, and nothing once the list holds it no more.
TEST_F(TalvoProgramming, ProgramsItsRecorderWhereverTheListHasPutIt)
{
    const LoggerRecord record = start();
    const recorder_identity recorder = IdentityOf(ConnectedDevices()(1));
    device_table links;
    links(1) = ConnectedDevices()(1);
    session.set_links(links);
    QPointer<Frm_Upload_Talvo> w = ShowTalvoProgramming(&mainWindow, session, record, std::nullopt, recorder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->model().busy(); }, 60000));
    ASSERT_EQ(w->Txt_Saisi_ID->text(), QStringLiteral("FRIDGE01"));

    // Gone from the list: refused and said, nothing sent.
    session.set_links(device_table {});
    const std::size_t sent = sim->commands().size();
    w->Cmd_UpLoad->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->model().busy(); }, 60000));
    ASSERT_TRUE(w);
    ASSERT_FALSE(answers.asked().empty());
    EXPECT_EQ(answers.asked().back().text, ResText(3102).arg(RecorderText(recorder)));
    EXPECT_EQ(sim->commands().size(), sent);

    // Back in the list under another identifier: programmed there.
    links(1).IdSlave = 5;
    session.set_links(links);
    w->Cmd_UpLoad->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 120000)) << "the dialog stays open";
    EXPECT_TRUE(commandSent("J FRIDGE01 0") || commandSent("J FRIDGE01 1"));
}
