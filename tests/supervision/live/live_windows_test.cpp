// The live table and the alarm pop-ups on screen (offscreen): the machine's
// steps run as jobs of a real session over the tests' recorder model; the
// windows show what they applied. PNGs of both windows, in English and
// French, land in build/.../screenshots/.
#include "core/Global_Channel_Texts.h"
#include "core/Global_Texts.h"
#include "fake_recorders.h"
#include "pdf_text.h"
#include "live/Alarm_Popups.h"
#include "live/Frm_Alarm_Popup.h"
#include "live/Frm_Mesures.h"
#include "live/supervision_driver.h"
#include "recorder_access/recorder_session.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QPushButton>
#include <QStringDecoder>
#include <QTest>
#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::testing::fake_recorders;

namespace {

class LiveWindows : public tessaly::testing::EnglishSupervisionTest {
protected:
    LiveWindows()
        : EnglishSupervisionTest(QDateTime(QDate(2024, 3, 5), QTime(8, 0, 0)))
    {
    }
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        // Slot 1: three channels (an analog pair and a contact) and two
        // radio modules; slot 2: present, not polled by the tests.
        LoggerRecord& r = gd().LoggerList(1);
        r.Type = ModelType::Pelion;
        r.IdSlave = 1;
        r.Etat = kEtatPresent;
        r.Periode = 10;
        r.Entete1 = QStringLiteral("Chambre froide");
        for (int c = 1; c <= 3; ++c) {
            ChannelRecord& ch = r.Voies(c);
            ch.Valide = true;
            ch.AlarmeValide = true;
            ch.Nom = QStringLiteral("Sonde %1").arg(c);
            ch.SeuilBas = -2;
            ch.SeuilHaut = 6;
            ch.TempoAlarme = 15;
        }
        r.Voies(3).NatureCapteur = 3;
        fake.slot[1].channels = 3;
        fake.slot[1].modules = 2;
        fake.slot[1].value = {0, 4.5f, 7.25f, 1};
        machine.set_link_check([](std::uint8_t id) { return id == 1; });
        driver.set_reader(std::shared_ptr<live_recorder>(&fake, [](live_recorder*) {}));
        session.start();
        machine.init();
        owner.setCentralWidget(new QWidget(&owner));
        owner.show();
    }
    void TearDown() override
    {
        session.stop();
        popups.close_all();
        EnglishSupervisionTest::TearDown();
    }
    void step()
    {
        if (auto due = machine.next_due(); due && *due > clock.now())
            clock.set_now(*due);
        const quint64 before = driver.steps_done();
        ASSERT_TRUE(driver.step());
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.steps_done() > before; }, 30000));
    }
    void pass()
    {
        for (int i = 0; i < 200 && machine.state() != MONSTATE_READEVENTS; ++i)
            step();
        step();
    }
    // Supervision started, then channel c of slot 1 in alarm, read by a pass.
    void alarm_on(int c)
    {
        machine.start();
        pass();
        fake.slot[1].state[c] = 1;
        pass();
    }
    live_table_hooks hooks()
    {
        live_table_hooks h;
        h.set_owner_enabled = [this](bool on) { owner.centralWidget()->setEnabled(on); };
        return h;
    }
    QString log() const { return QStringDecoder("windows-1252")(todaysLog()); }
    void save(QWidget& w, const QString& name)
    {
        QDir().mkpath(TESSALY_BINARY_DIR "/screenshots");
        EXPECT_TRUE(w.grab().save(TESSALY_BINARY_DIR "/screenshots/" + name + ".png"));
    }

    QMainWindow owner;
    fake_recorders fake;
    recorder_session session;
    alarm_popup_list popups;
    supervision_machine machine{gd().LoggerList, popups};
    supervision_driver driver{session, machine};
};

} // namespace

TEST_F(LiveWindows, TableShowsRowsRefreshesInOrderAndBlinks)
{
    alarm_on(2); // high alarm
    // The wait box shows while the rows are laid out, and closes after.
    QStringList waits;
    live_table_hooks h = hooks();
    Frm_Mesures* table = nullptr;
    h.wait_box = [&](bool shown) {
        waits << (shown ? "shown" : "closed");
        if (!shown && table)
            waits << table->Rows[0].Lbl_NomVoie->text();
    };
    Frm_Mesures w(&owner, driver, h);
    table = &w;
    EXPECT_EQ(waits, (QStringList{"shown", "closed"}));
    EXPECT_FALSE(owner.centralWidget()->isEnabled());
    w.ChangeCurrentLogger(1);
    EXPECT_EQ(waits, (QStringList{"shown", "closed", "shown", "closed", "Sonde 1"}));
    w.show();
    EXPECT_EQ(w.windowTitle(), ResText(1123));
    EXPECT_EQ(w.Tmr_Mesures.interval(), 1000);
    for (int c = 1; c <= 16; ++c)
        EXPECT_EQ(w.Rows[c - 1].Lbl_NomVoie->isVisible(), c <= 3) << c;
    ASSERT_TRUE(w.Frame_Module_RF->isVisible());
    EXPECT_TRUE(w.ModuleRows[1].Lbl_Module_RF->isVisible());
    EXPECT_FALSE(w.ModuleRows[2].Lbl_Module_RF->isVisible());
    EXPECT_EQ(w.Rows[0].Lbl_SeuilHaut->text(), "6");
    EXPECT_EQ(w.Rows[0].Lbl_SeuilHaut->toolTip(), ResText(174) + "15" + ResText(175));
    EXPECT_EQ(w.Rows[2].Lbl_Unit->text(), ResText(172));
    EXPECT_EQ(w.StatusBar_Mesures[1]->text(), ResText(1110) + "10" + ResText(175));

    // One row per tick, channels first, then the modules with the last channel.
    EXPECT_TRUE(w.Rows[0].Lbl_Mesure->text().isEmpty());
    w.Tmr_Mesures_Timer();
    EXPECT_EQ(w.Rows[0].Lbl_Mesure->text(), LiveValueText(gd().LoggerList(1), 1));
    EXPECT_TRUE(w.Rows[1].Lbl_Mesure->text().isEmpty());
    EXPECT_EQ(w.Tmr_Mesures.interval(), 10);
    w.Tmr_Mesures_Timer();
    w.Tmr_Mesures_Timer();
    EXPECT_EQ(w.Rows[1].Lbl_TextAlarm->text(), EventCodeText(gd().LoggerList(1), 1));
    EXPECT_TRUE(w.ModuleRows[0].Lbl_Etat_Alarme_Mod_RF->text().isEmpty());
    w.Tmr_Mesures_Timer();
    EXPECT_EQ(w.ModuleRows[0].Lbl_Etat_Alarme_Mod_RF->text(), ResText(1114));
    EXPECT_EQ(w.ModuleRows[0].CW_Perc_V_Batt->value(), 0);
    w.Tmr_Mesures_Timer();
    EXPECT_EQ(w.Tmr_Mesures.interval(), 10000);

    // The alarm blinks; the others stay green.
    const auto colour = [&w](int c) { return w.Rows[c - 1].Lbl_Mesure->palette().color(QPalette::WindowText); };
    w.Tmr_Blink_Timer();
    EXPECT_EQ(colour(2), LiveColour(kLiveGreen));
    w.Tmr_Blink_Timer();
    EXPECT_EQ(colour(2), LiveColour(kLiveRed));
    EXPECT_EQ(colour(1), LiveColour(kLiveGreen));
    EXPECT_EQ(w.Rows[1].Lbl_TextAlarm->palette().color(QPalette::WindowText), LiveColour(kLiveRed));
    save(w, "Frm_Mesures");

    // Slots outside 1..20 change nothing.
    w.ChangeCurrentLogger(21);
    EXPECT_EQ(w.CurLogger(), 1);
    w.close();
    EXPECT_TRUE(owner.centralWidget()->isEnabled());
    const QString text = log();
    EXPECT_TRUE(text.contains("Affichage Mesures Temps-réel"));
    EXPECT_TRUE(text.contains("Tableau Temps-réel : Fermeture de la fenêtre"));
}

TEST_F(LiveWindows, AcknowledgeIsAJobThenPopupsCloseAndPollingRestarts)
{
    alarm_popup_windows shown(&owner, popups);
    alarm_on(1);
    ASSERT_EQ(popups.open_count(), 1);
    Frm_Mesures* w = new Frm_Mesures(&owner, driver, hooks());
    w->ChangeCurrentLogger(1);

    // No: nothing is sent, but the pop-ups close and polling restarts at
    // slot 1 three seconds later all the same.
    answers.push_answer(platform::prompt_answer::No);
    w->Mnu_Acq_Click();
    EXPECT_EQ(fake.acknowledged, 0);
    EXPECT_EQ(popups.open_count(), 0);
    EXPECT_EQ(machine.state(), MONSTATE_WAIT);
    EXPECT_EQ(*machine.next_due(), clock.now().addSecs(3));
    fake.slot[1].state[1] = 2;
    pass();
    ASSERT_EQ(popups.open_count(), 1);

    // Yes: the request is a job of the session; the pop-ups close and polling
    // restarts at slot 1 three seconds later.
    answers.push_answer(platform::prompt_answer::Yes);
    w->Mnu_Acq_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popups.open_count() == 0; }, 30000));
    EXPECT_EQ(fake.acknowledged, 1);
    EXPECT_EQ(machine.state(), MONSTATE_WAIT);
    EXPECT_EQ(*machine.next_due(), clock.now().addSecs(3));
    EXPECT_TRUE(log().contains("Tableau Temps-Réel : Acquittement des alarmes"));

    // A failed request: the message, and the window closes; pop-ups stay.
    fake.slot[1].state[1] = 1;
    pass();
    ASSERT_EQ(popups.open_count(), 1);
    QPointer<Frm_Mesures> guard(w);
    fake.acknowledgeStatus = 15;
    answers.push_answer(platform::prompt_answer::Yes);
    answers.push_answer(platform::prompt_answer::Ok);
    w->Mnu_Acq_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 30000));
    EXPECT_EQ(answers.asked().back().text, ResText(112));
    EXPECT_EQ(popups.open_count(), 1);
}

// Every text of a pop-up shows whole in both languages (the French "back"
// pop-up's long state included); a name too long for any window ends with an
// ellipsis and shows whole in its tooltip.
TEST_F(LiveWindows, PopupTextsFitOrEndWithAnEllipsis)
{
    alarm_popup_hooks h;
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        SCOPED_TRACE(language == text_language::French ? "fr" : "en");
        Frm_Alarm_Popup back(&owner, h);
        back.SetMessageInfos(PopupContent(LatestEvent{1, EventRecord{45356.35, 0, 0, {}}}, ResText(158), gd().LoggerList));
        for (QLabel* l : back.findChildren<QLabel*>()) {
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
            EXPECT_TRUE(l->toolTip().isEmpty()) << l->text().toStdString();
            EXPECT_LE(l->geometry().right(), back.width());
        }
        EXPECT_EQ(back.Lbl_Meas_Value->text(), ResText(158).trimmed());
        for (QPushButton* b : {back.Cmd_Back_Syno, back.Cmd_OK})
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        save(back, language == text_language::French ? "Frm_Alarm_Popup_back_fr" : "Frm_Alarm_Popup_back");

        popup_content longName = PopupContent(LatestEvent{1, EventRecord{45356.35, 2, 1, {}}}, "12.5", gd().LoggerList);
        longName.channelName = QString(300, QLatin1Char('W'));
        Frm_Alarm_Popup cut(&owner, h);
        cut.SetMessageInfos(longName);
        EXPECT_TRUE(cut.Lbl_Ch_Name_Value->text().endsWith(QChar(0x2026)));
        EXPECT_EQ(cut.Lbl_Ch_Name_Value->toolTip(), longName.channelName);
        EXPECT_GE(cut.Lbl_Ch_Name_Value->width(), cut.Lbl_Ch_Name_Value->fontMetrics().horizontalAdvance(cut.Lbl_Ch_Name_Value->text()));
    }
    SetTextLanguage(text_language::English);
}

TEST_F(LiveWindows, PopupWindowsFollowTheList)
{
    int liveTableAsked = 0;
    int synopticAsked = 0;
    bool synopticShown = false;
    alarm_popup_hooks h;
    h.show_live_table = [&](int slot) { liveTableAsked = slot; };
    h.synoptic_shown = [&] { return synopticShown; };
    h.restore_synoptic = [&] { ++synopticAsked; };
    alarm_popup_windows shown(&owner, popups, h);
    alarm_on(2);
    ASSERT_EQ(popups.open_count(), 1);
    Frm_Alarm_Popup* p = shown.window(popups.entries()[0].id);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->windowTitle(), ResText(600));
    EXPECT_EQ(p->Lbl_Ch_Name_Value->text(), "Sonde 2");
    EXPECT_EQ(p->Lbl_Alm_State_Value->text(), EventCodeText(gd().LoggerList(1), 1).trimmed());
    EXPECT_EQ(p->Cmd_Back_Syno->text(), ResText(607));
    EXPECT_EQ(p->Cmd_Back_Syno->toolTip(), ResText(609));
    save(*p, "Frm_Alarm_Popup");
    SetTextLanguage(text_language::French);
    {
        Frm_Alarm_Popup fr(&owner, shown.hooks());
        fr.SetMessageInfos(PopupContent(LatestEvent{1, EventRecord{45356.35, 2, 1, {}}},
                                        ChannelValueText(gd().LoggerList(1), 2), gd().LoggerList));
        save(fr, "Frm_Alarm_Popup_fr");
        Frm_Mesures m(&owner, driver, hooks());
        m.ChangeCurrentLogger(1);
        for (int i = 0; i < 6; ++i)
            m.Tmr_Mesures_Timer();
        m.show();
        save(m, "Frm_Mesures_fr");
    }
    SetTextLanguage(text_language::English);

    // Back: the live table of the pop-up's recorder while it is present.
    p->Cmd_Back_Syno_Click();
    EXPECT_EQ(liveTableAsked, 1);
    liveTableAsked = 0;
    gd().LoggerList(1).Etat = kEtatNotPresent;
    p->Cmd_Back_Syno_Click();
    EXPECT_EQ(liveTableAsked, 0);
    gd().LoggerList(1).Etat = kEtatPresent;

    // Each new event opens a window of its own, none exactly on another and
    // all on the owner's screen; while the synoptic is offered, "back" goes
    // there, whatever the recorder.
    synopticShown = true;
    fake.slot[1].state[2] = 2;
    pass();
    popups.show(LatestEvent{1, EventRecord{45356.4, 0, 0, {}}}, ResText(157), gd().LoggerList);
    ASSERT_EQ(popups.open_count(), 3);
    QList<QPoint> corners;
    const QRect screen = owner.screen()->availableGeometry();
    for (const auto& e : popups.entries()) {
        Frm_Alarm_Popup* window = shown.window(e.id);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(corners.contains(window->pos())) << e.id;
        EXPECT_TRUE(screen.contains(window->geometry())) << e.id;
        corners << window->pos();
    }
    Frm_Alarm_Popup* last = shown.window(popups.entries().back().id);
    EXPECT_EQ(last->Cmd_Back_Syno->text(), ResText(605));
    EXPECT_EQ(last->Cmd_Back_Syno->toolTip(), ResText(608));
    save(*last, "Frm_Alarm_Popup_syno");
    SetTextLanguage(text_language::French);
    {
        Frm_Alarm_Popup fr(&owner, shown.hooks());
        fr.SetMessageInfos(last->slot() == 1 ? PopupContent(LatestEvent{1, EventRecord{45356.4, 0, 0, {}}},
                                                            ResText(157), gd().LoggerList)
                                             : popup_content{});
        EXPECT_EQ(fr.Cmd_Back_Syno->text(), ResText(605));
        EXPECT_GE(fr.Cmd_Back_Syno->width(), fr.Cmd_Back_Syno->sizeHint().width()); // the French text fits
        save(fr, "Frm_Alarm_Popup_syno_fr");
    }
    SetTextLanguage(text_language::English);
    gd().LoggerList(1).Etat = kEtatNotPresent;
    last->Cmd_Back_Syno_Click();
    EXPECT_EQ(synopticAsked, 1);
    EXPECT_EQ(liveTableAsked, 0);
    gd().LoggerList(1).Etat = kEtatPresent;

    // The user's close takes one off the list; closing all closes the others.
    p->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popups.open_count() == 2; }, 30000));
    popups.close_all();
    EXPECT_EQ(popups.open_count(), 0);
    EXPECT_EQ(log().count("Fermeture Pop-up : "), 3);
}

TEST_F(LiveWindows, PrintoutThroughThePrintingLayer)
{
    machine.start();
    pass();
    const QString pdf = dir.filePath("live.pdf");
    live_table_hooks h = hooks();
    h.choose_printer = [&](QWidget*) -> std::optional<platform::print_target> { return platform::print_target::pdf_file(pdf); };
    Frm_Mesures w(&owner, driver, h);
    w.ChangeCurrentLogger(1);
    w.MnuPrint_Click();
    const QStringList pages = tessaly::testing::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QString text = pages[0];
    EXPECT_TRUE(text.contains("Tessaly" + ResText(1115))) << text.toStdString();
    EXPECT_TRUE(text.contains("Chambre froide"));
    // pdftotext lays the columns out again: blanks are compared loosely.
    EXPECT_TRUE(text.contains(QRegularExpression(R"(\|\s+1\s+\|\s+Sonde 1\s+\(-2/6\)\s+\|\s+4\.5)")));
    EXPECT_TRUE(text.contains(QRegularExpression(R"(\|\s+Modul Nr\s+\|\s+Battery Level)")));
    EXPECT_TRUE(text.contains(QString(109, '-'))) << text.toStdString();
    EXPECT_TRUE(log().contains("Tableau Temps-réel : Impression des mesures temps-réel"));

    // A document that cannot be written: the reason is shown.
    h.choose_printer = [&](QWidget*) -> std::optional<platform::print_target> {
        return platform::print_target::pdf_file(dir.filePath("missing/live.pdf"));
    };
    Frm_Mesures failing(&owner, driver, h);
    failing.ChangeCurrentLogger(1);
    answers.push_answer(platform::prompt_answer::Ok);
    failing.MnuPrint_Click();
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(answers.asked()[0].text.startsWith(ResText(503)));
    // Cancelled: nothing printed.
    h.choose_printer = [](QWidget*) { return std::optional<platform::print_target>(); };
    Frm_Mesures cancelled(&owner, driver, h);
    cancelled.MnuPrint_Click();
    EXPECT_EQ(log().count("Impression des mesures temps-réel"), 2);
}

// Raises of the pop-ups that are still due when another window is activated
// (the main window was clicked just before) leave that window in front.
TEST_F(LiveWindows, RaisesDueFromBeforeLeaveAWindowActivatedSince)
{
    alarm_popup_windows shown(&owner, popups);
    alarm_on(1);
    ASSERT_EQ(popups.open_count(), 1);
    Frm_Alarm_Popup* p = shown.window(popups.entries()[0].id);
    ASSERT_NE(p, nullptr);
    struct raise_counter final : QObject {
        int raised = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            raised += e->type() == QEvent::ZOrderChange;
            return false;
        }
    } counter;
    p->installEventFilter(&counter);

    // The main window activated with the live table over it: the table takes
    // the keyboard and the pop-ups are raised again a moment later.
    auto* table = new Frm_Mesures(&owner, driver, hooks());
    table->show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == table; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.raised >= 2; }, 30000));

    // Another window activated: the raises still due do not come over it.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 30000));
    counter.raised = 0;
    QTest::qWait(3500);
    EXPECT_EQ(counter.raised, 0);
    table->close();
}
