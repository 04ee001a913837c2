// One alarm event, one channel name: the radio-capable recorder (simulated on
// a pseudo-terminal, read through a real recorder session) keeps alarm events
// on channels 1, 3, 5 and 7 and raises those alarms live. The synoptic's event
// lines (read by supervision's events pass, shown in the window), the pop-ups
// (raised by the live alarm states) and the numeric table (built from the
// alarm-log download of the same recorder) name the same channels.
#include "core/Global_Channel_Texts.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "live/Alarm_Popups.h"
#include "live/Frm_Alarm_Popup.h"
#include "live/Frm_Syno.h"
#include "live/supervision_driver.h"
#include "pelion_map.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/recorder_session.h"
#include "sim_link.h"
#include "supervision_fixture.h"
#include "views/numeric_table.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace tessaly;

namespace {

const char* const kNames[8] = {"Hall 1", "Cellar 2", "Bay 3", "Fridge 4", "Room 5", "Dock 6", "Lab 7", "Yard 8"};

class LiveEventNames : public tessaly::testing::EnglishSupervisionTest {
protected:
    LiveEventNames()
        : EnglishSupervisionTest(QDateTime(QDate(2025, 3, 3), QTime(10, 0, 0, 250)))
    {
    }
    void SetUp() override
    {
        EnglishSupervisionTest::SetUp();
        peers::PelionSetup setup;
        setup.channels = 8;
        setup.header1 = "Cold store";
        for (int c = 0; c < 8; ++c) {
            setup.channel[static_cast<std::size_t>(c)].name = kNames[c];
            setup.channel[static_cast<std::size_t>(c)].alarms = true;
        }
        recorder = std::make_shared<peers::PelionRecorder>(setup);
        // The recorder's own alarm log: high alarms (code 1) on channels 1,
        // 3, 5 and 7, which the recorder numbers from 0, one minute apart.
        for (int c : {1, 3, 5, 7})
            recorder->addEvent(peers::PelionEventRecord(2025, 3, 3, 9, 50 + c, static_cast<std::uint8_t>(c - 1), 1));
        sim = std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(recorder));
        peers::ConnectSlotOne(*sim, peers::Link::Serial, session).VersionNumber = setup.firmware;
        session.start();

        LoggerRecord& r = gd().LoggerList(1);
        r.Type = ModelType::Pelion;
        r.IdSlave = 1;
        r.Etat = kEtatPresent;
        machine.set_link_check([](std::uint8_t id) { return id == 1; });
        machine.init();
        owner.show();
        live.set_events_source([this] {
            QList<syno_event> events;
            for (const LatestEvent& e : machine.events().entries())
                events.push_back({e.Idx_Logger, e.Event});
            return events;
        });
    }
    void TearDown() override
    {
        syno.reset();
        windows.reset();
        session.stop();
        sim->stop();
        qunsetenv("TESSALY_SERIAL_PORTS");
        EnglishSupervisionTest::TearDown();
    }
    void step()
    {
        if (auto due = machine.next_due(); due && *due > clock.now())
            clock.set_now(*due);
        const quint64 before = driver.steps_done();
        ASSERT_TRUE(driver.step());
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.steps_done() > before; }, 60000));
    }
    // One polling pass and its events pass.
    void pass()
    {
        for (int i = 0; i < 200 && machine.state() != MONSTATE_READEVENTS; ++i)
            step();
        ASSERT_EQ(machine.state(), MONSTATE_READEVENTS);
        step();
    }
    // The synoptic's event lines, every scroll position seen: position p
    // shows the events from the p-th on.
    QStringList synopticLines()
    {
        QStringList lines;
        for (int p = syno->VScroll->minimum(); p <= syno->VScroll->maximum(); ++p) {
            syno->VScroll->setValue(p);
            syno->refresh_events();
            for (int k = 0; k < 3; ++k) {
                const QString text = syno->Text_Events[static_cast<std::size_t>(k)]->text();
                if (p - 1 + k == lines.size() && !text.isEmpty())
                    lines << text;
            }
        }
        return lines;
    }
    int event_count() const { return machine.events().count(); }

    std::shared_ptr<peers::PelionRecorder> recorder;
    std::unique_ptr<peers::SimulatedRecorder> sim;
    recorder_session session;
    alarm_popup_list popups;
    supervision_machine machine{gd().LoggerList, popups};
    supervision_driver driver{session, machine};
    QWidget owner;
    std::unique_ptr<alarm_popup_windows> windows = std::make_unique<alarm_popup_windows>(&owner, popups);
    program_live_source live;
    syno_table pages;
    std::unique_ptr<Frm_Syno> syno;
};

} // namespace

TEST_F(LiveEventNames, SynopticPopupAndTableNameTheSameChannel)
{
    SetTextLanguage(text_language::French);
    machine.start();
    pass();
    ASSERT_EQ(gd().LoggerList(1).Voies(5).Nom, "Room 5");
    ASSERT_EQ(event_count(), 4) << "the events pass read the recorder's alarm log";

    // The four alarms begin live: a pop-up each.
    for (int c : {1, 3, 5, 7})
        recorder->setBlock(static_cast<std::uint16_t>(16 + c), peers::Bytes{0, 1});
    pass();
    std::map<int, QString> popupNames;
    for (const auto& e : popups.entries())
        popupNames[e.channel] = windows->window(e.id)->Lbl_Ch_Name_Value->text();
    ASSERT_EQ(popupNames, (std::map<int, QString>{{1, "Hall 1"}, {3, "Bay 3"}, {5, "Room 5"}, {7, "Lab 7"}}));

    // The alarm-log download of the same recorder, and its numeric table.
    struct download {
        int status = -1;
        data_set set;
        LoggerRecord record;
    };
    auto done = std::make_shared<download>();
    session.submit(
        QStringLiteral("download events"),
        [record = gd().LoggerList(1)]() mutable {
            download d;
            d.record = record;
            d.status = IDevices::ReadEvents(d.record, d.set, -1.0, -1.0, false);
            return d;
        },
        &owner, [done](download d) { *done = std::move(d); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done->status != -1; }, 60000));
    ASSERT_EQ(done->status, 0);
    ASSERT_EQ(done->record.NbAlarmes, 4);
    const numeric_table table = BuildNumericTable(done->record, done->set, -1e9, 1e9, false);
    // The events follow their title, oldest first.
    QStringList tableLines;
    std::size_t title = 0;
    while (title < table.lines.size() && table.lines.at(title) != ResText(1307))
        ++title;
    for (std::size_t i = title + 1; i < table.lines.size() && !table.lines.at(i).isEmpty(); ++i)
        tableLines.prepend(table.lines.at(i));

    // The synoptic: newest first, each line the table's line and the recorder.
    syno = std::make_unique<Frm_Syno>(&owner, pages, dir.filePath(QStringLiteral("syno/syno.def")), live, session,
                                      false);
    syno->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(syno.get()));
    const QStringList lines = synopticLines();
    ASSERT_EQ(lines.size(), 4);
    ASSERT_EQ(tableLines.size(), 4);
    const int channels[] = {7, 5, 3, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        EXPECT_EQ(lines[i], tableLines[i] + QStringLiteral(" - Cold store"));
        EXPECT_EQ(lines[i].mid(22, 13).trimmed(), popupNames[channels[i]]);
    }
}
