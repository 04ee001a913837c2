// The supervision state machine over a recorder model of the test's own and
// the test's clock; the pop-up list; the latest events.
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "live/Alarm_Popups.h"
#include "live/supervision_machine.h"
#include "program_state/program_devices.h"
#include "platform/clock.h"
#include "fake_recorders.h"
#include "supervision_fixture.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>

using namespace tessaly;
using tessaly::testing::fake_recorders;

namespace {

class SupervisionMachine : public tessaly::testing::SupervisionTest {
public:
    using SupervisionTest::clock;
    SupervisionMachine()
        : SupervisionTest(QDateTime(QDate(2024, 3, 5), QTime(8, 0, 0, 400)))
    {
    }
    void SetUp() override
    {
        SupervisionTest::SetUp();
        // Links 1 to 20 exist unless taken away.
        renew();
    }
    void renew()
    {
        machine.emplace(loggers, popups);
        machine->set_link_check([this](std::uint8_t id) { return id >= 1 && id <= kMaxLoggers && !unlinked.count(id); });
        machine->init();
    }
    // A present recorder in slot k (link k) with alarms on every channel.
    void present(int k, int channels = 2, int modules = 0)
    {
        LoggerRecord& r = loggers(k);
        r.Type = ModelType::Pelion;
        r.IdSlave = static_cast<std::uint8_t>(k);
        r.Etat = kEtatPresent;
        r.NbVoies = static_cast<std::uint8_t>(channels);
        for (int c = 1; c <= 16; ++c) {
            r.Voies(c).Valide = true;
            r.Voies(c).AlarmeValide = true;
            r.Voies(c).Nom = QStringLiteral("CH %1").arg(c);
        }
        fake.slot[k].channels = static_cast<std::uint8_t>(channels);
        fake.slot[k].modules = static_cast<std::uint8_t>(modules);
    }
    void step()
    {
        const step_plan p = machine->plan();
        machine->apply(p, ReadStep(p, fake));
    }
    // Steps, moving the clock to each due step, until the state is reached.
    void run_until(std::uint8_t state, int most = 500)
    {
        for (int i = 0; i < most && machine->state() != state; ++i) {
            if (auto due = machine->next_due(); due && *due > clock.now())
                clock.set_now(*due);
            step();
        }
        ASSERT_EQ(machine->state(), state);
    }
    // One polling pass with its events pass, then the 25 s wait.
    void pass()
    {
        run_until(MONSTATE_READEVENTS);
        step();
    }
    QString log() const { return QStringDecoder("windows-1252")(todaysLog()); }
    std::set<std::string> slotsAsked(const char* what) const
    {
        std::set<std::string> s;
        for (const auto& a : fake.asked)
            if (a.find(what) != std::string::npos)
                s.insert(a.substr(0, a.find(':')));
        return s;
    }

    one_based<LoggerRecord, kMaxLoggers> loggers;
    alarm_popup_list popups;
    // A machine of its own per test (and per row of a table): the states it
    // keeps last for a whole run.
    std::optional<supervision_machine> machine{std::in_place, loggers, popups};
    fake_recorders fake;
    std::set<int> unlinked;
};

} // namespace

// The edge cases of the machine, one row each.
TEST_F(SupervisionMachine, EdgeCases)
{
    struct row {
        const char* name;
        std::function<void(SupervisionMachine&)> run;
    };
    const row rows[] = {
        {"start reads each present configuration, then polls", [](SupervisionMachine& t) {
             t.present(3);
             t.present(20);
             t.machine->start();
             t.run_until(MONSTATE_READMEASURES);
             EXPECT_EQ(t.fake.asked, (std::vector<std::string>{"3:config:0", "20:config:0"}));
             EXPECT_TRUE(t.log().contains("Tick_Monitoring - MONSTATE_READCONFIGLOGGER, IndexCurrentLogger = 20"));
         }},
        {"every recorder with a link is polled and asked for events, present or not", [](SupervisionMachine& t) {
             t.present(1);
             t.present(2);
             t.present(4);
             t.present(5);
             t.loggers(2).Etat = kEtatNotPresent;
             t.loggers(5).Type = ModelType::TalvoT;
             t.unlinked.insert(4);
             t.machine->start();
             t.pass();
             // The absent one: its configuration in its polling turn, then its channels.
             EXPECT_EQ(t.slotsAsked("config").count("2"), 1u);
             EXPECT_EQ(t.slotsAsked("value"), (std::set<std::string>{"1", "2"}));
             EXPECT_EQ(t.slotsAsked("events"), (std::set<std::string>{"1", "2"}));
             EXPECT_EQ(t.loggers(2).Etat, kEtatPresent);
             EXPECT_EQ(t.popups.open_count(), 0);
         }},
        {"an events pass with no recorder to ask is no exchange, and the wait follows", [](SupervisionMachine& t) {
             t.present(4);
             t.unlinked.insert(4); // read for its configuration only
             t.machine->start();
             t.run_until(MONSTATE_READEVENTS);
             const step_plan p = t.machine->plan();
             EXPECT_EQ(p.what, step_plan::kind::none);
             EXPECT_TRUE(p.eventSlots.empty());
             t.machine->apply(p, ReadStep(p, t.fake));
             EXPECT_EQ(t.slotsAsked("events"), std::set<std::string>{});
             EXPECT_EQ(t.machine->state(), MONSTATE_WAIT);
             EXPECT_EQ(*t.machine->next_due(), t.clock.now().addSecs(25).addMSecs(-t.clock.now().time().msec()));
         }},
        {"a recorder off at start-up is lost at once, then read and back once it answers", [](SupervisionMachine& t) {
             t.present(1);
             t.present(2, 3);
             t.loggers(2).Etat = kEtatNotPresent;
             t.fake.slot[2].silent = true;
             t.fake.slot[2].value[3] = 4.5f;
             t.machine->start();
             t.pass();
             EXPECT_FALSE(t.machine->comm_ok(2));
             // Never read, it has no name of its own yet: the menus' name.
             ASSERT_EQ(t.popups.open_count(), 1);
             EXPECT_EQ(t.popups.entries()[0].content.logger, ModelName(ModelType::Pelion) + " 02");
             t.pass(); // still off: no second lost pop-up
             EXPECT_EQ(t.slotsAsked("value"), std::set<std::string>{"1"});
             t.fake.slot[2].silent = false;
             t.pass();
             EXPECT_TRUE(t.machine->comm_ok(2));
             EXPECT_EQ(t.loggers(2).Etat, kEtatPresent);
             EXPECT_EQ(t.loggers(2).NbVoies, 3);
             EXPECT_FLOAT_EQ(t.loggers(2).Voies(3).ValeurCourante, 4.5f);
             const QString log = t.log();
             EXPECT_EQ(log.count(ResText(157)), 1);
             EXPECT_EQ(log.count(ResText(158)), 1);
         }},
        {"without a link of its IdSlave in the program's list a recorder is not polled", [](SupervisionMachine& t) {
             // The program's own check, over the program's list of links.
             supervision_machine own{t.loggers, t.popups};
             own.set_clock(&t.clock);
             t.present(1);
             t.present(3);
             ClearAllDevices(ConnectedDevices());
             ConnectedDevices()(1).IdSlave = 1;
             own.init();
             own.start();
             for (int i = 0; i < 200 && own.state() != MONSTATE_READEVENTS; ++i) {
                 if (auto due = own.next_due(); due && *due > t.clock.now())
                     t.clock.set_now(*due);
                 const step_plan p = own.plan();
                 own.apply(p, ReadStep(p, t.fake));
             }
             ClearAllDevices(ConnectedDevices());
             EXPECT_EQ(t.slotsAsked("value"), std::set<std::string>{"1"});
         }},
        {"channels wait for the next whole second, modules and recorders follow at once", [](SupervisionMachine& t) {
             t.present(1, 2, 1);
             t.machine->start();
             t.run_until(MONSTATE_READMEASURES);
             t.step(); // channel 1
             EXPECT_EQ(t.machine->state(), MONSTATE_WAIT);
             EXPECT_EQ(*t.machine->next_due(), QDateTime(QDate(2024, 3, 5), QTime(8, 0, 1)));
             t.clock.set_now(QDateTime(QDate(2024, 3, 5), QTime(8, 0, 1)));
             t.step(); // the wait ends
             t.step(); // channel 2, the last
             EXPECT_EQ(t.machine->state(), MONSTATE_READMEASURES);
             EXPECT_EQ(t.machine->status().IndexCurrentModule, 1);
             t.step(); // module 1, with the last channel again
             EXPECT_EQ(t.fake.asked.back(), "1:module:1");
             EXPECT_EQ(t.fake.asked[t.fake.asked.size() - 2], "1:state:2");
             EXPECT_EQ(t.machine->status().IndexCurrentLogger, 2);
             EXPECT_EQ(*t.machine->next_due(), t.clock.now());
         }},
        {"module counts above 16 stop at 16", [](SupervisionMachine& t) {
             t.present(1, 1, 40);
             t.machine->start();
             t.pass();
             EXPECT_EQ(t.loggers(1).NbModulesRf, 16);
             EXPECT_EQ(t.fake.asked.back(), "1:events:0");
             EXPECT_EQ(t.fake.asked[t.fake.asked.size() - 2], "1:module:16");
         }},
        {"the first state seen raises nothing; a change to an alarm does, once per channel", [](SupervisionMachine& t) {
             t.present(1);
             t.fake.slot[1].value[1] = 21.5f;
             t.machine->start();
             t.pass();
             EXPECT_EQ(t.popups.open_count(), 0);
             EXPECT_EQ(t.machine->prev_alarm_state(1, 1), 0);
             t.fake.slot[1].state[1] = 1; // high alarm
             t.pass();
             t.fake.slot[1].state[1] = 2; // low alarm: a pop-up of its own
             t.pass();
             ASSERT_EQ(t.popups.open_count(), 2);
             EXPECT_EQ(t.popups.entries()[0].channel, 1);
             EXPECT_EQ(t.popups.entries()[1].channel, 1);
             EXPECT_EQ(t.popups.entries()[1].content.value, "21.5 °C");
             t.fake.slot[1].state[1] = 0; // back to normal: remembered, no pop-up
             t.pass();
             EXPECT_EQ(t.machine->prev_alarm_state(1, 1), 0);
             EXPECT_EQ(t.log().count("Affichage Pop-up : Voie : CH 1"), 2);
         }},
        {"lost after ten failures in a row, back once, per recorder", [](SupervisionMachine& t) {
             t.present(1);
             t.present(2);
             t.machine->start();
             t.pass();
             t.fake.slot[2].silent = true; // four failures a pass
             t.pass();
             t.pass();
             EXPECT_TRUE(t.machine->comm_ok(2));
             EXPECT_EQ(t.machine->failures(2), 8);
             t.pass();
             EXPECT_FALSE(t.machine->comm_ok(2));
             EXPECT_TRUE(t.machine->comm_ok(1));
             EXPECT_FALSE(t.machine->all_comm_ok());
             t.pass(); // still silent: no second lost pop-up
             t.fake.slot[2].silent = false;
             t.pass();
             t.pass();
             EXPECT_TRUE(t.machine->comm_ok(2));
             const QString log = t.log();
             EXPECT_EQ(log.count(ResText(157)), 1);
             EXPECT_EQ(log.count(ResText(158)), 1);
             // Lost and back: a pop-up each.
             ASSERT_EQ(t.popups.open_count(), 2);
             EXPECT_EQ(t.popups.entries()[0].kind, popup_kind::communication);
             EXPECT_EQ(t.popups.entries()[0].content.value, ResText(157));
             EXPECT_EQ(t.popups.entries()[1].content.value, ResText(158));
         }},
        {"a failed configuration read raises the lost pop-up at once, and the back one when it answers",
         [](SupervisionMachine& t) {
             t.present(1);
             t.fake.slot[1].silent = true;
             t.machine->start();
             t.run_until(MONSTATE_READMEASURES);
             ASSERT_EQ(t.popups.open_count(), 1);
             EXPECT_EQ(t.popups.entries()[0].content.value, ResText(157));
             EXPECT_FALSE(t.machine->comm_ok(1));
             // Still silent through three passes: no second lost pop-up.
             t.pass();
             t.pass();
             t.pass();
             EXPECT_EQ(t.popups.open_count(), 1);
             t.fake.slot[1].silent = false;
             t.pass();
             EXPECT_TRUE(t.machine->comm_ok(1));
             ASSERT_EQ(t.popups.open_count(), 2);
             EXPECT_EQ(t.popups.entries()[1].content.value, ResText(158));
         }},
        {"pause holds at the next step; resume(3) restarts at slot 1 three seconds later", [](SupervisionMachine& t) {
             t.present(1, 4);
             t.machine->start();
             t.run_until(MONSTATE_READMEASURES);
             t.step();
             t.machine->pause();
             EXPECT_EQ(t.machine->state(), MONSTATE_WAIT);
             t.step();
             EXPECT_EQ(t.machine->state(), MONSTATE_PAUSED);
             EXPECT_FALSE(t.machine->next_due());
             t.machine->resume(3);
             EXPECT_EQ(t.machine->status().IndexCurrentChannel, 1);
             EXPECT_EQ(*t.machine->next_due(), QDateTime(QDate(2024, 3, 5), QTime(8, 0, 3)));
             EXPECT_TRUE(t.log().contains("Reprise de la supervision dans 3 secondes"));
         }},
        {"resume(-1) waits 25 s; resume(0) polls at the next step", [](SupervisionMachine& t) {
             t.present(1);
             t.machine->start();
             t.run_until(MONSTATE_READMEASURES);
             t.machine->pause();
             t.machine->resume(-1);
             EXPECT_EQ(*t.machine->next_due(), QDateTime(QDate(2024, 3, 5), QTime(8, 0, 25)));
             t.machine->pause();
             t.machine->resume(0);
             EXPECT_EQ(*t.machine->next_due(), t.clock.now());
         }},
        {"pauses are counted: only the last resume lets polling go on", [](SupervisionMachine& t) {
             t.machine->start();
             t.machine->pause();
             t.machine->pause();
             t.machine->resume(3);
             EXPECT_EQ(t.machine->pause_count(), 1);
             EXPECT_EQ(t.machine->status().PauseRequest, MONSTATE_PAUSED);
             t.machine->resume(3);
             EXPECT_EQ(t.machine->status().PauseRequest, MONSTATE_IDLE);
             // A pause held across an init stays: only its owner ends it.
             t.machine->pause();
             t.machine->init();
             EXPECT_EQ(t.machine->pause_count(), 1);
             EXPECT_EQ(t.machine->state(), MONSTATE_IDLE);
             EXPECT_EQ(t.machine->status().PauseRequest, MONSTATE_PAUSED);
             t.machine->start();
             t.step();
             EXPECT_EQ(t.machine->state(), MONSTATE_PAUSED);
             EXPECT_FALSE(t.machine->next_due());
             t.machine->resume(2);
             EXPECT_EQ(t.machine->pause_count(), 0);
             EXPECT_EQ(t.machine->status().PauseRequest, MONSTATE_IDLE);
         }},
        {"an alarm that begins during a pause or an init raises its pop-up at the first read after",
         [](SupervisionMachine& t) {
             t.present(1);
             t.machine->start();
             t.pass();
             EXPECT_EQ(t.machine->prev_alarm_state(1, 1), 0);
             // Values read: channels 1 and 2; channel 3 is not polled.
             EXPECT_TRUE(t.machine->value_read(1, 2));
             EXPECT_FALSE(t.machine->value_read(1, 3));
             // Paused: the alarm begins meanwhile.
             t.machine->pause();
             t.step();
             t.fake.slot[1].state[1] = 1;
             t.machine->resume(2);
             t.pass();
             ASSERT_EQ(t.popups.open_count(), 1);
             EXPECT_EQ(t.popups.entries()[0].channel, 1);
             // Re-initialised (the live table opening), then resumed: the
             // next change is seen at the first read, the same state is not
             // raised twice.
             t.machine->init();
             t.fake.slot[1].state[2] = 2;
             t.machine->resume(2);
             t.pass();
             ASSERT_EQ(t.popups.open_count(), 2);
             EXPECT_EQ(t.popups.entries()[1].channel, 2);
             // Init and start (a configuration window closed): the same.
             t.machine->init();
             t.fake.slot[1].state[2] = 1;
             t.machine->start();
             t.pass();
             ASSERT_EQ(t.popups.open_count(), 3);
             EXPECT_EQ(t.popups.entries()[2].channel, 2);
         }},
        {"a start after a resume's wait reads the configurations once the wait is over", [](SupervisionMachine& t) {
             t.present(1);
             t.machine->start();
             t.pass();
             t.machine->pause(); // a download flow
             t.step();
             ASSERT_EQ(t.machine->state(), MONSTATE_PAUSED);
             t.fake.asked.clear();
             const QDateTime ended = t.clock.now();
             t.machine->resume(25);
             t.machine->start_after_wait();
             EXPECT_EQ(t.machine->state(), MONSTATE_WAIT);
             EXPECT_EQ(*t.machine->next_due(), ended.addSecs(25).addMSecs(-ended.time().msec()));
             t.clock.set_now(ended.addSecs(20));
             t.step();
             EXPECT_EQ(t.fake.asked, std::vector<std::string>{});
             t.run_until(MONSTATE_READMEASURES);
             EXPECT_GE(t.clock.now(), ended.addSecs(24));
             EXPECT_EQ(t.fake.asked, std::vector<std::string>{"1:config:0"});
             const QString log = t.log();
             EXPECT_LT(log.lastIndexOf("Reprise de la supervision dans 25 secondes"), log.lastIndexOf("Start_Monitoring"));
             // With no wait under way it starts at once.
             t.machine->init();
             t.machine->start_after_wait();
             EXPECT_EQ(t.machine->state(), MONSTATE_READCONFIGLOGGER);
         }},
        {"resume during the configuration pass restarts it at slot 1", [](SupervisionMachine& t) {
             t.present(1);
             t.present(2);
             t.machine->start();
             t.step();
             t.machine->resume(5);
             EXPECT_EQ(t.machine->state(), MONSTATE_READCONFIGLOGGER);
             EXPECT_EQ(t.machine->status().IndexCurrentLogger, 1);
         }},
        {"once the program closes, resume and start do nothing until init", [](SupervisionMachine& t) {
             t.present(1);
             t.machine->start();
             t.machine->pause();
             t.machine->end();
             t.machine->resume(-1);
             t.machine->start();
             t.step();
             EXPECT_EQ(t.machine->state(), MONSTATE_PAUSED);
             EXPECT_FALSE(t.log().contains("Resume_Monitoring"));
             EXPECT_FALSE(t.log().contains("Reprise de la supervision"));
             t.machine->init();
             t.machine->start();
             EXPECT_EQ(t.machine->state(), MONSTATE_READCONFIGLOGGER);
         }},
        {"start after a pause without init stays paused", [](SupervisionMachine& t) {
             t.machine->pause();
             t.machine->start();
             t.step();
             EXPECT_EQ(t.machine->state(), MONSTATE_PAUSED);
         }},
        {"a restart asked during another pause runs the configuration pass when the last pause ends",
         [](SupervisionMachine& t) {
             t.present(1);
             t.machine->start();
             t.pass();
             t.machine->pause(); // the communication window
             t.machine->pause(); // a configuration window, then closed
             t.machine->restart();
             t.machine->resume(0);
             t.step();
             EXPECT_EQ(t.machine->state(), MONSTATE_PAUSED);
             EXPECT_TRUE(t.machine->restart_due());
             t.fake.asked.clear();
             t.machine->resume(0); // the communication window's Close, its own restart
             EXPECT_FALSE(t.machine->restart_due());
             EXPECT_EQ(t.machine->state(), MONSTATE_READCONFIGLOGGER);
             EXPECT_EQ(*t.machine->next_due(), t.clock.now());
             t.run_until(MONSTATE_READMEASURES);
             EXPECT_EQ(t.slotsAsked("config"), (std::set<std::string>{"1"}));
             // With no pause held it runs at once.
             t.machine->restart();
             EXPECT_EQ(t.machine->state(), MONSTATE_READCONFIGLOGGER);
         }},
        {"a restart waits for a wait asked by its count: 25 s after a download, from its end",
         [](SupervisionMachine& t) {
             t.present(1);
             t.machine->start();
             t.pass();
             // A configuration window closed during a download: the download ends last.
             t.machine->pause(); // the download
             t.machine->pause(); // the configuration window
             t.machine->restart();
             t.machine->resume(0);
             const QDateTime downloaded = t.clock.now();
             t.machine->resume(25);
             EXPECT_FALSE(t.machine->restart_due());
             EXPECT_EQ(t.machine->state(), MONSTATE_WAIT);
             EXPECT_EQ(*t.machine->next_due(), downloaded.addSecs(25));
             EXPECT_TRUE(t.log().endsWith("Reprise de la supervision dans 25 secondes\r\n")) << t.log().toStdString();
             t.fake.asked.clear();
             t.clock.set_now(downloaded.addSecs(24));
             t.step();
             EXPECT_TRUE(t.fake.asked.empty());
             t.run_until(MONSTATE_READMEASURES);
             EXPECT_EQ(t.slotsAsked("config"), (std::set<std::string>{"1"}));
             // The other order: the download ends first; the window's
             // restart 10 s later comes when the download's 25 s are over.
             t.machine->pause(); // the configuration window
             t.machine->pause(); // the download
             const QDateTime ended = t.clock.now();
             t.machine->resume(25);
             t.clock.set_now(ended.addSecs(10));
             t.machine->restart();
             t.machine->resume(0);
             EXPECT_EQ(*t.machine->next_due(), ended.addSecs(25));
             EXPECT_TRUE(t.log().endsWith("Reprise de la supervision dans 15 secondes\r\n")) << t.log().toStdString();
             t.run_until(MONSTATE_READCONFIGLOGGER);
             EXPECT_GE(t.clock.now(), ended.addSecs(25));
         }},
        {"a control operation during a step waits for its end", [](SupervisionMachine& t) {
             t.present(1, 2);
             t.present(2, 2);
             t.fake.slot[1].value[2] = 7;
             t.machine->start();
             t.run_until(MONSTATE_READMEASURES);
             t.step();
             t.clock.set_now(*t.machine->next_due());
             t.step();
             const step_plan p = t.machine->plan(); // slot 1, channel 2
             t.machine->resume(0);                    // arrives while the job runs
             EXPECT_EQ(t.machine->status().IndexCurrentChannel, 2);
             t.machine->apply(p, ReadStep(p, t.fake));
             EXPECT_EQ(t.loggers(1).Voies(2).ValeurCourante, 7);
             EXPECT_EQ(t.machine->status().IndexCurrentLogger, 1);
             EXPECT_EQ(t.machine->status().IndexCurrentChannel, 1);
             EXPECT_EQ(t.machine->state(), MONSTATE_WAIT);
         }},
        {"events pass: batches appended, newest first, read twice once, ten kept", [](SupervisionMachine& t) {
             t.present(1);
             t.present(2);
             for (int i = 1; i <= 8; ++i)
                 t.fake.slot[1].events.push_back(EventRecord{45000.0 + i, 1, 1, {}});
             for (int i = 1; i <= 4; ++i)
                 t.fake.slot[2].events.push_back(EventRecord{45000.5 + i, 2, 1, {}});
             t.machine->start();
             t.pass();
             const auto& e = t.machine->events().entries();
             ASSERT_EQ(e.size(), 10u);
             std::vector<std::pair<int, double>> got;
             for (const auto& x : e)
                 got.emplace_back(x.Idx_Logger, x.Event.DateEvt);
             EXPECT_EQ(got, (std::vector<std::pair<int, double>>{{1, 45008}, {1, 45007}, {1, 45006}, {1, 45005},
                                                                  {2, 45004.5}, {1, 45004}, {2, 45003.5}, {1, 45003},
                                                                  {2, 45002.5}, {1, 45002}}));
             // Nothing new: the list stays as it was.
             const auto before = e;
             t.pass();
             EXPECT_EQ(t.machine->events().entries(), before);
             EXPECT_EQ(t.fake.asked.back(), "2:events:0");
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        SupervisionMachine* t = this;
        t->fake = fake_recorders{};
        t->unlinked.clear();
        t->loggers = one_based<LoggerRecord, kMaxLoggers>{};
        t->popups.close_all();
        t->renew();
        t->clock.set_now(QDateTime(QDate(2024, 3, 5), QTime(8, 0, 0, 400)));
        QFile::remove(LogFilePath(clock.now().date()));
        r.run(*t);
    }
}

// The Communication window deletes recorder 1 and compacts the list: what
// supervision keeps across the restart stays with the recorder it came from.
TEST_F(SupervisionMachine, KeptReadingsFollowTheirRecorderWhenTheListChanges)
{
    struct row {
        const char* name;
        int withEvents; // the slot of the recorder with alarm events, 1 or 2
    };
    for (const row r : {row {"the deleted recorder's events go with it", 1},
             row {"the recorder moved up keeps its events and alarm states", 2}}) {
        SCOPED_TRACE(r.name);
        fake = fake_recorders {};
        renew();
        device_table links;
        const QString names[]
            = {r.withEvents == 1 ? "Cold room 3" : "Boiler room", r.withEvents == 1 ? "Boiler room" : "Cold room 3"};
        for (int k : {1, 2}) {
            present(k);
            DeviceRecord& d = links(k);
            d.IdSlave = static_cast<std::uint8_t>(k);
            d.Model = ModelCode(ModelType::Pelion);
            d.HeaderLine1 = names[k - 1];
            d.Connected = true;
        }
        CopyConnectionsToLoggers(links, loggers);
        for (int i = 0; i < 6; ++i)
            fake.slot[r.withEvents].events.push_back(EventRecord {45356.0 + i / 24.0, 1, 1, {}});
        fake.slot[r.withEvents].state[1] = 1;
        machine->start();
        pass();
        ASSERT_EQ(machine->events().count(), 6);
        ASSERT_EQ(machine->events().entries()[0].Idx_Logger, r.withEvents);
        ASSERT_EQ(popups.open_count(), 0);

        // Deleted in the Communication window, the list compacted; closing
        // it restarts supervision.
        RemoveDevice(links, 1);
        CompactDevices(links);
        CopyConnectionsToLoggers(links, loggers);
        machine->init();
        machine->start();
        pass();
        ASSERT_EQ(loggers(1).Entete1, names[1]);
        if (r.withEvents == 1) {
            EXPECT_EQ(machine->events().count(), 0);
            EXPECT_EQ(machine->prev_alarm_state(1, 1), 0);
        } else {
            ASSERT_EQ(machine->events().count(), 6);
            for (const LatestEvent& e : machine->events().entries())
                EXPECT_EQ(e.Idx_Logger, 1);
            EXPECT_EQ(machine->prev_alarm_state(1, 1), 1);
        }
        // No alarm change seen where there was none.
        EXPECT_EQ(popups.open_count(), 0);
        popups.close_all();
    }
}

// Twenty recorders of five channels (ten reads a visit), in the test's
// time: a read answered costs 300 ms, an unanswered attempt 3 s (its wait and
// the pause after it). One recorder goes silent: it costs the others one
// read that fails all its attempts and the single attempts that make it lost
// (ten failed reads, as before), then one single attempt a visit; it is lost
// after the same ten reads and back at the first visit it answers.
TEST_F(SupervisionMachine, ASilentRecorderHoldsUpTheOthersForOneFailedRead)
{
    constexpr qint64 kAnswered = 300;
    constexpr qint64 kAttempt = 3000;
    constexpr int kSilent = 5;
    for (int k = 1; k <= kMaxLoggers; ++k)
        present(k, 5);
    // When each recorder's channel 3 was read, and the silent one's reads.
    std::map<int, std::vector<QDateTime>> reads;
    fake.onRead = [&](bool silent, bool once) {
        const std::string& a = fake.asked.back();
        const int k = std::stoi(a.substr(0, a.find(':')));
        clock.set_now(clock.now().addMSecs(silent ? (once ? 1 : 5) * kAttempt : kAnswered));
        if (a.find(":state:3") != std::string::npos)
            reads[k].push_back(clock.now());
    };
    machine->start();
    pass();
    pass();
    // A healthy pass: between two reads of one channel.
    const qint64 healthy = reads[8][0].msecsTo(reads[8][1]);

    // Silent from its next visit on; another recorder's alarm begins just
    // after its channel was read.
    fake.slot[kSilent].silent = true;
    const std::size_t silentFrom = fake.asked.size();
    run_until(MONSTATE_READMEASURES);
    for (int i = 0; i < 5000 && reads[20].size() < 3; ++i) {
        if (auto due = machine->next_due(); due && *due > clock.now())
            clock.set_now(*due);
        step();
    }
    fake.slot[20].state[3] = 1;
    const QDateTime alarmFrom = clock.now();
    std::optional<QDateTime> lostAt, alarmShownAt;
    std::optional<std::size_t> lostAfterReads;
    for (int i = 0; i < 5000 && !(lostAt && alarmShownAt); ++i) {
        if (auto due = machine->next_due(); due && *due > clock.now())
            clock.set_now(*due);
        step();
        const QString log = this->log();
        if (!lostAt && log.contains(ResText(157))) {
            lostAt = clock.now();
            lostAfterReads = 0;
            for (std::size_t a = silentFrom; a < fake.asked.size(); ++a)
                lostAfterReads = *lostAfterReads + (fake.asked[a].rfind("5:", 0) == 0 ? 1 : 0);
        }
        if (!alarmShownAt && log.contains(QStringLiteral("Affichage Pop-up : Voie : CH 3")))
            alarmShownAt = clock.now();
    }
    ASSERT_TRUE(lostAt && alarmShownAt);
    // Lost after ten failed reads in a row, the first with all its attempts.
    EXPECT_EQ(*lostAfterReads, static_cast<std::size_t>(kLostAfterFailures));
    std::vector<bool> once;
    for (std::size_t a = silentFrom; a < fake.asked.size(); ++a)
        if (fake.asked[a].rfind("5:", 0) == 0)
            once.push_back(fake.askedOnce[a]);
    ASSERT_GE(once.size(), 2u);
    EXPECT_FALSE(once[0]);
    EXPECT_TRUE(std::all_of(once.begin() + 1, once.end(), [](bool b) { return b; }));
    const qint64 firstPassBound = healthy + 5 * kAttempt + kLostAfterFailures * kAttempt;
    EXPECT_LE(alarmFrom.msecsTo(*alarmShownAt), firstPassBound);
    for (int k = 1; k <= kMaxLoggers; ++k) {
        if (k == kSilent)
            continue;
        const auto& t = reads[k];
        for (std::size_t i = 1; i < t.size(); ++i)
            EXPECT_LE(t[i - 1].msecsTo(t[i]), firstPassBound) << "recorder " << k;
    }

    // Lost: one single attempt a visit and one for its events.
    pass();
    const std::size_t lostFrom = fake.asked.size();
    const std::size_t seen = reads[8].size();
    pass();
    pass();
    ASSERT_GE(reads[8].size(), seen + 2);
    EXPECT_LE(reads[8][seen].msecsTo(reads[8][seen + 1]), healthy + 2 * kAttempt);
    std::vector<std::string> silentReads;
    for (std::size_t a = lostFrom; a < fake.asked.size(); ++a)
        if (fake.asked[a].rfind("5:", 0) == 0) {
            silentReads.push_back(fake.asked[a]);
            EXPECT_TRUE(fake.askedOnce[a]) << fake.asked[a];
        }
    EXPECT_EQ(silentReads, (std::vector<std::string>{"5:value:1", "5:events:0", "5:value:1", "5:events:0"}));
    EXPECT_EQ(log().count(ResText(157)), 1);

    // It answers again: its first read is tried once, the rest as usual; back
    // at the end of that visit.
    fake.slot[kSilent].silent = false;
    const std::size_t backFrom = fake.asked.size();
    pass();
    once.clear();
    for (std::size_t a = backFrom; a < fake.asked.size(); ++a)
        if (fake.asked[a].rfind("5:", 0) == 0)
            once.push_back(fake.askedOnce[a]);
    ASSERT_EQ(once.size(), 11u);
    EXPECT_TRUE(once[0]);
    EXPECT_EQ(std::count(once.begin(), once.end(), true), 1);
    EXPECT_TRUE(machine->comm_ok(kSilent));
    EXPECT_EQ(log().count(ResText(158)), 1);
    // Every request after the steps is sent with all its attempts.
    EXPECT_FALSE(fake.once);
}

// Twenty recorders, two to a port, their lines stepped side by side: each
// step takes what its reads cost (300 ms answered, 3 s an unanswered
// attempt), and a line's next step starts when its own is done. One, two or
// four recorders on other ports fall silent at once (or a whole port's two):
// the healthy ports' recorders are visited on their own cadence and an alarm
// on one of them is shown within its port's pass; each silent recorder is
// lost after its ten failed reads, no later than when every recorder was
// polled in turn on one line.
TEST_F(SupervisionMachine, EachPortKeepsItsCadenceWhileRecordersOfOtherPortsFallSilent)
{
    constexpr qint64 kAnswered = 300;
    constexpr qint64 kAttempt = 3000;
    constexpr int kWatched = 20; // port 10
    struct shown_view final : alarm_popup_view {
        platform::manual_clock* clock = nullptr;
        // Per slot, when its communication pop-ups (lost, back) were shown.
        std::map<int, std::vector<std::pair<QDateTime, QString>>> comm;
        std::vector<std::pair<QDateTime, int>> alarms;
        void open(int, const popup_content& c) override
        {
            if (c.channelName.isEmpty())
                comm[c.slot].emplace_back(clock->now(), c.value);
            else
                alarms.emplace_back(clock->now(), c.slot);
        }
        void close(int) override { }
    };
    struct outcome {
        std::map<int, qint64> lostAfter; // per silent slot, ms from the silence's start
        std::map<int, int> failedReads;  // its reads from the silence's start to its lost pop-up
        std::map<int, qint64> widestGap; // per healthy slot, between two reads of channel 3 after the silence
        qint64 healthyGap = 0;           // before it
        std::optional<qint64> alarmShownAfter;
    };
    const auto run = [&](bool perPort, const std::vector<int>& silent) {
        fake = fake_recorders{};
        loggers = one_based<LoggerRecord, kMaxLoggers>{};
        popups.close_all();
        renew();
        shown_view view;
        view.clock = &clock;
        popups.set_view(&view);
        machine->set_line_of([perPort](std::uint8_t id) {
            return perPort ? QStringLiteral("COM%1").arg((id + 1) / 2) : QString();
        });
        for (int k = 1; k <= kMaxLoggers; ++k)
            present(k, 5);
        // The lines' steps under way: the plan, what it read, when it ends.
        struct busy {
            step_plan plan;
            std::unique_ptr<step_reading> reading;
            QDateTime done;
        };
        std::map<QString, busy> running;
        QDateTime stepStart;
        qint64 cost = 0;
        std::map<int, std::vector<QDateTime>> reads; // channel 3's state, per slot
        std::map<int, int> silentReads;
        fake.onRead = [&](bool isSilent, bool once) {
            const std::string& a = fake.asked.back();
            const int k = std::stoi(a.substr(0, a.find(':')));
            cost += isSilent ? (once ? 1 : 5) * kAttempt : kAnswered;
            if (isSilent)
                ++silentReads[k];
            if (a.find(":state:3") != std::string::npos && !isSilent)
                reads[k].push_back(stepStart.addMSecs(cost));
        };
        // One event: the step that ends first is applied, or the line due
        // first takes its next step.
        const auto advance = [&] {
            std::optional<QDateTime> end;
            QString ending;
            for (const auto& [line, b] : running) {
                if (!end || b.done < *end) {
                    end = b.done;
                    ending = line;
                }
            }
            const std::optional<QString> next = machine->next_line();
            const std::optional<QDateTime> due = next ? machine->next_due(*next) : std::nullopt;
            if (end && (!due || *end <= *due)) {
                clock.set_now(std::max(clock.now(), *end));
                const busy b = std::move(running[ending]);
                running.erase(ending);
                machine->apply(b.plan, *b.reading);
                return;
            }
            ASSERT_TRUE(due);
            clock.set_now(std::max(clock.now(), *due));
            stepStart = clock.now();
            cost = 0;
            step_plan p = machine->plan(*next);
            auto r = std::make_unique<step_reading>(ReadStep(p, fake));
            if (p.what == step_plan::kind::none)
                machine->apply(p, *r);
            else
                running.emplace(*next, busy{std::move(p), std::move(r), stepStart.addMSecs(cost)});
        };
        machine->start();
        const QDateTime began = clock.now();
        while (clock.now() < began.addSecs(300))
            advance();
        outcome o;
        const auto& w = reads[kWatched];
        if (w.size() < 2) {
            ADD_FAILURE() << "fewer than two reads before the silence";
            return outcome {};
        }
        o.healthyGap = w[w.size() - 2].msecsTo(w.back());

        // The silence begins at each recorder's next read; the watched
        // recorder's alarm begins just after its channel 3 was read.
        const QDateTime silenceFrom = clock.now();
        for (int k : silent)
            fake.slot[k].silent = true;
        silentReads.clear();
        const std::size_t readBefore = w.size();
        while (reads[kWatched].size() == readBefore)
            advance();
        fake.slot[kWatched].state[3] = 1;
        const QDateTime alarmFrom = reads[kWatched].back();
        std::map<int, std::size_t> seen;
        for (int k = 1; k <= kMaxLoggers; ++k)
            seen[k] = reads[k].size();
        while (clock.now() < silenceFrom.addSecs(420))
            advance();
        for (const auto& [at, slot] : view.alarms) {
            if (slot == kWatched && !o.alarmShownAfter)
                o.alarmShownAfter = alarmFrom.msecsTo(at);
        }
        for (int k : silent) {
            const auto& c = view.comm[k];
            if (!c.empty() && c.front().second == ResText(157))
                o.lostAfter[k] = silenceFrom.msecsTo(c.front().first);
            EXPECT_EQ(c.size(), 1u) << "recorder " << k;
        }
        for (int k = 1; k <= kMaxLoggers; ++k) {
            const auto& t = reads[k];
            for (std::size_t i = seen[k] + 1; i < t.size(); ++i)
                o.widestGap[k] = std::max(o.widestGap[k], t[i - 1].msecsTo(t[i]));
        }
        // Its reads until lost: those of each visit of the silent line, up
        // to its tenth failure, and no more once lost but one a visit and
        // one for its events.
        o.failedReads = silentReads;
        popups.set_view(nullptr);
        return o;
    };

    struct row {
        const char* name;
        std::vector<int> silent;
    };
    for (const row& r : {row {"one recorder", {5}}, row {"two recorders on two ports", {5, 9}},
             row {"four recorders on four ports", {5, 9, 13, 17}}, row {"a whole port", {5, 6}}}) {
        SCOPED_TRACE(r.name);
        const outcome today = run(false, r.silent);
        const outcome ported = run(true, r.silent);
        // A port of two recorders: its pass is 10 reads and 4 whole-second
        // waits a recorder, then the events pass and the 25 s wait.
        EXPECT_LT(ported.healthyGap, 40000);
        EXPECT_GT(today.healthyGap, 2 * ported.healthyGap);
        for (int k = 1; k <= kMaxLoggers; ++k) {
            const bool sharesAPort = std::any_of(r.silent.begin(), r.silent.end(),
                                                 [k](int s) { return (s + 1) / 2 == (k + 1) / 2; });
            if (sharesAPort)
                continue;
            // Its own cadence, whatever the other ports do.
            EXPECT_LE(ported.widestGap.at(k), ported.healthyGap + 1000) << "recorder " << k;
        }
        ASSERT_TRUE(ported.alarmShownAfter);
        EXPECT_LE(*ported.alarmShownAfter, ported.healthyGap + 1000);
        for (int k : r.silent) {
            ASSERT_TRUE(ported.lostAfter.count(k)) << "recorder " << k;
            ASSERT_TRUE(today.lostAfter.count(k)) << "recorder " << k;
            EXPECT_LE(ported.lostAfter.at(k), today.lostAfter.at(k)) << "recorder " << k;
        }
    }
}

TEST_F(SupervisionMachine, LatestEventsKeepEveryBatchWhole)
{
    latest_events list;
    list.add_batch(1, std::vector<EventRecord>{{10, 1, 1, {}}, {12, 1, 2, {}}});
    list.settle();
    list.add_batch(2, std::vector<EventRecord>{{11, 3, 1, {}}});
    list.add_batch(3, std::vector<EventRecord>{{12, 1, 2, {}}, {9, 4, 1, {}}});
    // The same event read twice, not side by side after the sort.
    list.add_batch(1, std::vector<EventRecord>{{12, 1, 2, {}}});
    list.settle();
    std::vector<std::pair<int, double>> got;
    for (const auto& e : list.entries())
        got.emplace_back(e.Idx_Logger, e.Event.DateEvt);
    EXPECT_EQ(got, (std::vector<std::pair<int, double>>{{1, 12}, {3, 12}, {2, 11}, {1, 10}, {3, 9}}));
}

TEST_F(SupervisionMachine, PopupsAreOnePerEventAndBounded)
{
    struct view final : alarm_popup_view {
        std::vector<std::string> calls;
        void open(int id, const popup_content& c) override { calls.push_back("open " + std::to_string(id) + " " + c.value.toStdString()); }
        void close(int id) override { calls.push_back("close " + std::to_string(id)); }
    } shown;
    popups.set_view(&shown);
    present(1);
    const auto ev = [](int slot, int channel, int code) {
        return LatestEvent{static_cast<std::uint8_t>(slot), EventRecord{45000, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(code), {}}};
    };
    popups.show(ev(1, 0, 0), QString(), loggers); // an empty text shows nothing
    popups.show(ev(1, 2, 1), "30.0", loggers);
    popups.show(ev(1, 2, 2), "-5.0", loggers);   // the same channel again: a window of its own
    popups.show(ev(1, 0, 0), ResText(157), loggers);
    popups.show(ev(0, 0, 0), ResText(158), loggers); // slot 0 is recorder 1
    popups.show(ev(1, 17, 1), "x", loggers);      // a channel above 16 fills no line
    EXPECT_EQ(shown.calls, (std::vector<std::string>{"open 1 30.0", "open 2 -5.0", "open 3 " + ResText(157).toStdString(),
                                                      "open 4 " + ResText(158).toStdString(), "open 5 "}));
    EXPECT_EQ(popups.find(4)->slot, 1);
    const popup_content comm = popups.find(3)->content;
    EXPECT_TRUE(comm.channelName.isEmpty());
    EXPECT_TRUE(comm.state.isEmpty());
    EXPECT_EQ(comm.dateLabel, ResText(602));

    // Past the bound, the oldest closes first.
    shown.calls.clear();
    for (int i = 0; i < kMaxAlarmPopups - 5; ++i)
        popups.show(ev(2, 1, 1), "1.0", loggers);
    EXPECT_EQ(popups.open_count(), kMaxAlarmPopups);
    EXPECT_NE(popups.find(1), nullptr);
    popups.show(ev(2, 1, 1), "2.0", loggers);
    EXPECT_EQ(popups.open_count(), kMaxAlarmPopups);
    EXPECT_EQ(popups.find(1), nullptr);
    EXPECT_EQ(shown.calls[shown.calls.size() - 2], "close 1");
    EXPECT_EQ(shown.calls.back(), "open " + std::to_string(kMaxAlarmPopups + 1) + " 2.0");

    // A pop-up the user closed goes; closing all logs one line per pop-up left.
    const int firstId = popups.entries()[0].id;
    popups.closed(firstId);
    shown.calls.clear();
    popups.close_all();
    EXPECT_EQ(popups.open_count(), 0);
    EXPECT_EQ(static_cast<int>(shown.calls.size()), kMaxAlarmPopups - 1);
    const QString text = log();
    EXPECT_EQ(text.count("Fermeture Pop-up : "), kMaxAlarmPopups + 1); // each pop-up opened, closed once
    EXPECT_TRUE(text.contains(" , Fermeture de tous les pop-up\r\n"));
    popups.set_view(nullptr);
}

// The log's lines of a lost and a back pop-up name their recorder after the
// line's usual text (the name the pop-up shows); an alarm's line names its
// channel as before. A name holding line ends stays on its line.
TEST_F(SupervisionMachine, CommunicationPopupLinesNameTheirRecorder)
{
    present(1);
    present(2);
    loggers(1).Entete1 = QStringLiteral("Chambre froide");
    loggers(1).Entete2 = QStringLiteral("Bat. B");
    loggers(2).Entete1 = QStringLiteral("Quai\r\n01/01/2024 00:00:00 , Affichage Pop-up");
    const auto ev = [](int slot, int channel, int code) {
        return LatestEvent{static_cast<std::uint8_t>(slot),
                           EventRecord{45356.5, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(code), {}}};
    };
    popups.show(ev(1, 0, 0), ResText(157), loggers);
    popups.show(ev(2, 0, 0), ResText(158), loggers);
    popups.show(ev(1, 1, 1), QStringLiteral("30.0"), loggers);
    popups.close_all();
    const QStringList lines = log().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const auto line = [&](const QString& head, const QString& value) {
        for (const QString& l : lines)
            if (l.contains(head) && l.contains(QStringLiteral(" - Valeur : ") + value + QStringLiteral(" - ")))
                return l.mid(l.indexOf(head));
        return QString();
    };
    const QString lost = line(QStringLiteral("Affichage Pop-up : "), ResText(157));
    EXPECT_TRUE(lost.startsWith(QStringLiteral("Affichage Pop-up : Voie :  - Date : "))) << lost.toStdString();
    EXPECT_TRUE(lost.endsWith(QStringLiteral(" - Valeur : ") + ResText(157)
                              + QStringLiteral(" - Etat de l'alarme :  - Enregistreur : Chambre froide - Bat. B")))
        << lost.toStdString();
    const QString back = line(QStringLiteral("Fermeture Pop-up : "), ResText(158));
    EXPECT_TRUE(back.endsWith(QStringLiteral(" - Etat de l'alarme :  - Enregistreur : Quai\\x0D\\x0A01/01/2024 00:00:00 , "
                                             "Affichage Pop-up")))
        << back.toStdString();
    const QString alarm = line(QStringLiteral("Affichage Pop-up : "), QStringLiteral("30.0"));
    EXPECT_TRUE(alarm.startsWith(QStringLiteral("Affichage Pop-up : Voie : CH 1 - Date : "))) << alarm.toStdString();
    EXPECT_FALSE(alarm.contains(QStringLiteral("Enregistreur")));
    // Every line of the log is one of the program's.
    for (const QString& l : lines)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d , ")).match(l).hasMatch())
            << l.toStdString();
}

TEST(PopupPlaceTest, EveryOpenPopupKeepsItsTitleBarInSightWhateverTheSizes)
{
    const QRect area(0, 30, 1024, 738);
    const int step = 24;
    // The widths of the alarm, link-lost and link-back pop-ups; each opens
    // centred where its base would be.
    const QSize sizes[] = {{420, 180}, {425, 180}, {442, 180}};
    const auto titleSeen = [&](const QRect& over, const QRect& under) {
        const QRect title(under.topLeft(), QSize(under.width(), step));
        return !over.intersects(title) || over.left() - title.left() >= 2 * step
            || title.right() - over.right() >= 2 * step;
    };
    QList<QRect> taken;
    for (int i = 0; i < kMaxAlarmPopups; ++i) {
        const QSize size = sizes[i % 3];
        const QPoint base(512 - size.width() / 2, 400 - size.height() / 2);
        const QRect at(PopupPlace(area, size, base, taken, step), size);
        if (i == 0)
            EXPECT_EQ(at.topLeft(), base);
        EXPECT_TRUE(area.contains(at)) << i << " " << at.x() << "," << at.y();
        // Every open one keeps its title bar in sight under the new one.
        for (const QRect& t : taken)
            EXPECT_TRUE(titleSeen(at, t)) << i << " " << at.x() << "," << at.y() << " over " << t.x() << "," << t.y();
        taken << at;
    }
    // Wide and narrow ones near the right edge, the owner moved before the
    // seventh: they stay one stack, every title bar in sight over a strip
    // of two steps at mid-height of the bar.
    {
        const QRect screen(0, 0, 1024, 736);
        QList<QRect> stack;
        for (int i = 0; i < 8; ++i) {
            const QSize size = i % 3 == 2 ? QSize(560, 206) : QSize(424, 206);
            const QPoint base = i < 6 ? QPoint(428, 0) : QPoint(488, -60);
            stack << QRect(PopupPlace(screen, size, base, stack, step), size);
            // One step down and right, or against the right edge.
            if (i > 0)
                EXPECT_EQ(stack[i].topLeft(),
                    QPoint(std::min(stack[i - 1].left() + step, screen.right() + 1 - size.width()),
                        stack[i - 1].top() + step))
                    << "pop-up " << i + 1;
            EXPECT_TRUE(screen.contains(stack[i])) << "pop-up " << i + 1;
        }
        for (int j = 0; j < stack.size(); ++j) {
            int run = 0;
            int longest = 0;
            for (int x = stack[j].left(); x <= stack[j].right(); ++x) {
                const QPoint p(x, stack[j].top() + step / 2);
                const bool hidden
                    = std::any_of(stack.begin() + j + 1, stack.end(), [&](const QRect& o) { return o.contains(p); });
                run = hidden ? 0 : run + 1;
                longest = std::max(longest, run);
            }
            EXPECT_GE(longest, 2 * step) << "title bar of pop-up " << j + 1;
        }
    }
    // Pop-ups of one size cascade one step down and right.
    const QSize one(420, 180);
    const QPoint base(300, 300);
    const QPoint first = PopupPlace(area, one, base, {}, step);
    EXPECT_EQ(first, base);
    EXPECT_EQ(PopupPlace(area, one, base, {QRect(first, one)}, step), base + QPoint(step, step));
    // A base outside the area is brought in; a screen smaller than the
    // window still gives distinct corners.
    const QSize size(420, 180);
    EXPECT_TRUE(area.contains(QRect(PopupPlace(area, size, QPoint(-500, 5000), {}), size)));
    const QRect tiny(0, 0, 100, 100);
    const QPoint corner = PopupPlace(tiny, size, QPoint(0, 0), {});
    EXPECT_NE(PopupPlace(tiny, size, QPoint(0, 0), {QRect(corner, size)}), corner);
}
