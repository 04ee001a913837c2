// The mapping panel and the weekly schedules through the configuration
// window: wireless modules and a controller mapped on the simulated
// radio-capable recorder, programmed with Configure and read back; the
// schedules window's cells; pictures of both windows in English and French.
#include "config_editor/Frm_Planning.h"
#include "config_window_fixture.h"
#include "core/Global_MB_Slaves.h"
#include "program_state/global_data.h"

#include <QHeaderView>
#include <QMenu>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTableWidget>

namespace {

class MappingWindow : public ConfigWindow {
protected:
    // Selects the entry whose text matches exactly. On a miss, ASSERT_GE only leaves this helper:
    // the test goes on with the box's previous choice, and the failure names the text and the
    // box's object name.
    static void choose(QComboBox* box, const QString& text)
    {
        const int at = box->findText(text);
        ASSERT_GE(at, 0) << text.toStdString() << " not in " << box->objectName().toStdString();
        box->setCurrentIndex(at);
    }
    static void chooseSensor(Frm_UpLoad& w, const char* name)
    {
        choose(w.Cmb_NatureCapteur, QLatin1String(name));
    }
    // Every item text in index order, so tests compare the whole list, placeholder entries such as
    // "0" and "-" included.
    static QStringList entries(const QComboBox* box)
    {
        QStringList all;
        for (int i = 0; i < box->count(); ++i)
            all << box->itemText(i);
        return all;
    }
    // mkpath creates missing folders and also succeeds when the folder exists, so each language
    // pass can call this again.
    static QString shot(const QString& name)
    {
        const QString folder = QStringLiteral(TESSALY_BINARY_DIR) + QStringLiteral("/screenshots/config_editor");
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + name;
    }

    // The setup arrays count from 0 while the editor's tables count from 1: module[0] reads back
    // as RfModules(1), and slave[5], at address 40, reads back as MbSlaves(6). Every alarm output
    // starts at 2, so the later change to 3 shows in the read-back.
    peers::PelionSetup radioSetup()
    {
        peers::PelionSetup setup;
        // Firmware 2.3: modules named by their radio address, controllers written.
        setup.firmware = 0x0203;
        setup.wireless = true;
        setup.modbusMaster = true;
        setup.channels = 5; // a count the model can have: a write back keeps it
        setup.moduleCount = 2;
        setup.module[0] = {.battery = 3600, .model = 2, .address = 11, .version = 0x0104, .alarmOutput = 2};
        setup.module[1] = {.battery = 3400, .model = 3, .address = 12, .version = 0x0102, .alarmOutput = 2};
        setup.slave[5] = {.address = 40, .code = 0x0101, .enabled = true, .alarmOutput = 2};
        return setup;
    }
};

} // namespace

TEST_F(MappingWindow, MappingProgrammedWithConfigureReadsBackEqual)
{
    const peers::PelionSetup setup = radioSetup();
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));
    // Attaches the simulated recorder to slot one over RTU-over-TCP and gives the slot the setup's
    // firmware, so the session and the record presented next agree.
    peers::ConnectSlotOne(sim, peers::Link::RtuOverTcp, session).VersionNumber = setup.firmware;
    startSession();

    const LoggerRecord start = presentRecord(ModelType::Pelion, setup.firmware, setup.channels);
    // Drops any queued prompt answers, so the answers pushed below are the ones the next prompts
    // take.
    answers.clear();
    QPointer<Frm_UpLoad> w = openEditor(start);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->model().record().AdressageModules, 1);
    w->Chk_Avances->trigger();

    // Channel 1: the NTC input 2 of module 11.
    answers.push_answer(prompt_answer::Ok);
    chooseSensor(*w, "RF_NTC");
    EXPECT_TRUE(w->Frm_Mapping_Rf_Mb_Dev->isVisibleTo(w));
    EXPECT_EQ(w->Frm_Mapping_Rf_Mb_Dev->title(), ResText(2033));
    EXPECT_EQ(w->Frm_Num_Module_RF->title(), ResText(2034));
    EXPECT_FALSE(w->Frm_Mft->isVisibleTo(w));
    // "0" comes first, then the two radio addresses from the setup. For module 11 the inputs
    // offered are 0 to 2.
    EXPECT_EQ(entries(w->Cmb_Adr_Module_RF_Mb_Dev), QStringList({"0", "11", "12"}));
    choose(w->Cmb_Adr_Module_RF_Mb_Dev, "11");
    EXPECT_EQ(entries(w->Cmb_Num_Voie_RF_Mb_Dev), QStringList({"0", "1", "2"}));
    choose(w->Cmb_Num_Voie_RF_Mb_Dev, "2");

    // Channel 2: value 3 of a DIXELL XR160C at address 21.
    w->TabStrip1->setCurrentIndex(1);
    answers.push_answer(prompt_answer::Ok);
    chooseSensor(*w, "SONDE REGULATEUR");
    EXPECT_EQ(w->Frm_Mapping_Rf_Mb_Dev->title(), ResText(2028));
    EXPECT_TRUE(w->Frm_Mft->isVisibleTo(w));
    // For a controller, the module address combo is hidden and the spin box gives the slave
    // address.
    EXPECT_FALSE(w->Cmb_Adr_Module_RF_Mb_Dev->isVisibleTo(w));
    EXPECT_EQ(entries(w->Cmb_Mft), QStringList({"", "AKO", "DIXELL", "DOTECH", "PEGO", "Velka"}));
    w->CW_Adr_MB_Slave->setValue(21);
    choose(w->Cmb_Mft, "DIXELL");
    // Choosing the maker fills the model list, which starts with the "-" placeholder. Choosing the
    // model renames the input entries after that controller's probes.
    EXPECT_EQ(entries(w->Cmb_Mdl), QStringList({"-", "XR60CX", "XR160C"}));
    choose(w->Cmb_Mdl, "XR160C");
    EXPECT_EQ(entries(w->Cmb_Num_Voie_RF_Mb_Dev), QStringList({"Room", "Evaporator", "Probe 3"}));
    choose(w->Cmb_Num_Voie_RF_Mb_Dev, "Probe 3");

    // Channel 3: the humidity of module 12; "N/A" first, which stores no input.
    w->TabStrip1->setCurrentIndex(2);
    answers.push_answer(prompt_answer::Ok);
    chooseSensor(*w, "RF_ETOR_NO");
    choose(w->Cmb_Adr_Module_RF_Mb_Dev, "12");
    // "N/A" stores input 0, as the next check shows, before the sensor moves on to RF_HR.
    choose(w->Cmb_Num_Voie_RF_Mb_Dev, "N/A");
    EXPECT_EQ(w->model().record().Voies(3).EntreeSource, 0);
    answers.push_answer(prompt_answer::Ok);
    chooseSensor(*w, "RF_HR");
    // Only the input is chosen again: module 12 stays selected across the sensor change, and the
    // read-back expects address 12 with input 2.
    choose(w->Cmb_Num_Voie_RF_Mb_Dev, "2");

    // Every module and controller switches the third output on an alarm.
    w->Cmb_Num_STOR_Alm_Mod_RF->setCurrentIndex(2);

    // Back on channel 2, the panel shows what was chosen.
    w->TabStrip1->setCurrentIndex(1);
    EXPECT_EQ(w->Cmb_Mft->currentText(), "DIXELL");
    EXPECT_EQ(w->Cmb_Mdl->currentText(), "XR160C");
    EXPECT_EQ(w->CW_Adr_MB_Slave->value(), 21);
    EXPECT_EQ(w->Cmb_Num_Voie_RF_Mb_Dev->currentText(), "Probe 3");

    // Copied now, because the window is destroyed once Configure finishes.
    const LoggerRecord edited = w->model().record();
    const editor_tables tables = w->model().tables();
    // The controller chosen on channel 2 is held in slave entry 2, with code 258 for the chosen
    // maker and model.
    EXPECT_EQ(tables.MbSlaves(2).Adresse, 21);
    EXPECT_EQ(tables.MbSlaves(2).CodeEsclave, 258);
    for (int i = 1; i <= 16; ++i) {
        EXPECT_EQ(tables.RfModules(i).SortieAlarme, 3) << i;
        EXPECT_EQ(tables.MbSlaves(i).SortieAlarme, 3) << i;
    }

    // Configure asks whether to erase, and No is queued for it. The QPointer turns null when the
    // window is destroyed, which must happen within 60 s.
    answers.push_answer(prompt_answer::No); // no erase
    w->Mnu_Programmer->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 60000)) << "the window stays open";

    // A fresh read, into fresh tables.
    pelion_tables read;
    // Filled from the simulated recorder, so these checks see what was written rather than the
    // editor's copy.
    const LoggerRecord back = readRecorder(start, &read);
    struct Expect {
        int channel, sensor, address, input;
    } mapped[] = {{1, 5, 11, 2}, {2, 9, 21, 3}, {3, 8, 12, 2}, {4, 0, 0, 0}};
    for (const Expect& e : mapped) {
        SCOPED_TRACE(e.channel);
        EXPECT_EQ(back.Voies(e.channel).NatureCapteur, e.sensor);
        EXPECT_EQ(back.Voies(e.channel).AdrSource, e.address);
        EXPECT_EQ(back.Voies(e.channel).EntreeSource, e.input);
        EXPECT_EQ(back.Voies(e.channel).AdrSource, edited.Voies(e.channel).AdrSource);
        EXPECT_EQ(back.Voies(e.channel).EntreeSource, edited.Voies(e.channel).EntreeSource);
    }
    EXPECT_EQ(read.MbSlaves(2).Adresse, 21);
    EXPECT_EQ(read.MbSlaves(2).CodeEsclave, 258);
    EXPECT_EQ(read.MbSlaves(2).SortieAlarme, 3);
    // The slave from the setup, at address 40, survives the write, and its output also becomes 3.
    EXPECT_EQ(read.MbSlaves(6).Adresse, 40);
    EXPECT_EQ(read.MbSlaves(6).SortieAlarme, 3);
    EXPECT_EQ(read.RfModules(1).SortieAlarme, 3);
    EXPECT_EQ(read.RfModules(2).SortieAlarme, 3);
}

TEST_F(MappingWindow, SchedulesOpenFromTheHiddenItem)
{
    startSession();
    LoggerRecord r = presentRecord(ModelType::Pelion, 0x0700, 4);
    r.Etat = kEtatNotPresent;
    QPointer<Frm_UpLoad> w = openEditor(r);
    ASSERT_TRUE(w);
    // No menu offers the item; the editor's command opens the window.
    EXPECT_FALSE(w->Mnu_Plannnig->isVisible());
    EXPECT_TRUE(w->Mnu_ReglagesAvances->actions().contains(w->Mnu_Plannnig));
    // Shown and made active so that focus and key clicks reach the grid and its cell editor.
    w->show();
    QApplication::setActiveWindow(w);
    w->Mnu_Plannnig->trigger();
    QPointer<Frm_Planning> p = w->findChild<Frm_Planning*>();
    ASSERT_TRUE(p);
    // Window-modal and parented to the editor, which is why findChild finds it and why closing the
    // editor destroys it.
    EXPECT_EQ(p->windowModality(), Qt::WindowModal);
    EXPECT_EQ(p->parentWidget(), w.data());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
    p->activateWindow();
    QApplication::setActiveWindow(p);
    QTableWidget* grid = p->FxG_Plannings;
    // Rows alternate start and end for each slot, and columns are days. Cell (row, column)
    // therefore maps to day column+1 and slot row/2+1: (0,0) is start(1,1) and (3,6) is end(7,2).
    EXPECT_EQ(grid->item(0, 0)->text(), "00:00");
    EXPECT_EQ(grid->horizontalHeaderItem(6)->text(), "Sunday");
    EXPECT_EQ(grid->verticalHeaderItem(3)->text(), "Schedule 02 End");

    // The first key opens the TB_EditCell editor, the remaining keys go into it, and last commits,
    // cancels or moves. Returns false when no such editor took focus, so a test fails there
    // instead of typing elsewhere.
    auto type = [&](int row, int column, const QString& keys, Qt::Key last) {
        grid->setFocus();
        grid->setCurrentCell(row, column);
        QTest::keyClick(grid, keys.at(0).toLatin1());
        auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!box || box->objectName() != QLatin1String("TB_EditCell"))
            return false;
        QTest::keyClicks(box, keys.mid(1));
        QTest::keyClick(box, last);
        // The box hands its text over from the event queue.
        QCoreApplication::sendPostedEvents();
        return true;
    };
    ASSERT_TRUE(type(0, 0, "7:30", Qt::Key_Return));
    // Typed as 7:30, the time is shown zero-padded and stored as schedule 1, day 1, slot 1.
    EXPECT_EQ(grid->item(0, 0)->text(), "07:30");
    EXPECT_EQ(WeeklySchedules()(1).start(1, 1), QTime(7, 30));
    // No such time: the old one stays and shows again.
    ASSERT_TRUE(type(0, 0, "25:00", Qt::Key_Return));
    EXPECT_EQ(grid->item(0, 0)->text(), "07:30");
    // Escape leaves the cell as it was.
    ASSERT_TRUE(type(1, 2, "18:00", Qt::Key_Escape));
    EXPECT_EQ(grid->item(1, 2)->text(), "00:00");
    // Letters cannot be typed; Right from the last day stays on it.
    ASSERT_TRUE(type(3, 6, "2a1:b15", Qt::Key_Right));
    // The a and b are dropped, leaving 21:15, which lands in end(7, 2).
    EXPECT_EQ(grid->item(3, 6)->text(), "21:15");
    EXPECT_EQ(grid->currentColumn(), 6);
    EXPECT_EQ(WeeklySchedules()(1).end(7, 2), QTime(21, 15));

    // The name refuses an accented letter; another schedule has its own.
    p->TB_Planning_Name->setFocus();
    QTest::keyClicks(p->TB_Planning_Name, "Night-1");
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("é"));
    QApplication::sendEvent(p->TB_Planning_Name, &accented);
    EXPECT_EQ(p->TB_Planning_Name->text(), "Night-1");
    EXPECT_EQ(WeeklySchedules()(1).Name, "Night-1");
    // Tab index 2 is another schedule with its own empty name and cells. Back on index 0, the
    // first schedule's values return.
    p->TabStrip_Num_Planning->setCurrentIndex(2);
    EXPECT_EQ(p->TB_Planning_Name->text(), "");
    EXPECT_EQ(grid->item(0, 0)->text(), "00:00");
    p->TabStrip_Num_Planning->setCurrentIndex(0);
    EXPECT_EQ(grid->item(0, 0)->text(), "07:30");

    p->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.isNull(); }, 30000));
    // The schedules outlive their window.
    w->Mnu_Plannnig->trigger();
    p = w->findChild<Frm_Planning*>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->TB_Planning_Name->text(), "Night-1");
    EXPECT_EQ(p->FxG_Plannings->item(3, 6)->text(), "21:15");
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
    // p is a child of w, so destroying w destroys p as well.
    EXPECT_TRUE(p.isNull());
    // Empties the global schedules so later tests start from nothing.
    WeeklySchedules() = weekly_schedules{};
}

TEST_F(MappingWindow, ScreenshotsOfTheMappingAndTheSchedules)
{
    const peers::PelionSetup setup = radioSetup();
    startSession();
    // Both languages run in one session; each pass opens and closes its own editor.
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        const QString suffix = language == text_language::English ? "en" : "fr";
        LoggerRecord r = presentRecord(ModelType::Pelion, setup.firmware, 4);
        r.Etat = kEtatNotPresent;
        r.OptPasserelle = true;
        r.OptModbusMaitre = true;
        r.AdressageModules = 1;
        r.NbModulesRf = 2;
        // Channel 1 maps input 2 of the controller at 21 (sensor 9), and channel 2 maps input 1 of
        // module 11 (sensor 5). These are the same codes the mapping test reads back.
        r.Voies(1).NatureCapteur = 9;
        r.Voies(1).AdrSource = 21;
        r.Voies(1).EntreeSource = 2;
        r.Voies(2).NatureCapteur = 5;
        r.Voies(2).AdrSource = 11;
        r.Voies(2).EntreeSource = 1;
        for (int n = 1; n <= 4; ++n)
            r.Voies(n).Valide = true;
        // These tables give the combos their entries, so they go into the global data before the
        // editor opens.
        editor_tables tables;
        tables.RfModules(1).Adresse = 11;
        tables.RfModules(1).Modele = 2;
        tables.RfModules(2).Adresse = 12;
        tables.RfModules(2).Modele = 3;
        tables.MbSlaves(1).Adresse = 21;
        tables.MbSlaves(1).CodeEsclave = SlaveCode(1, 1);
        gd().SetPelionTables(tables); // the radio tables of the data shown
        QPointer<Frm_UpLoad> w = openEditor(r);
        ASSERT_TRUE(w);
        w->Chk_Avances->trigger();
        w->adjustSize();
        // The slave with SlaveCode(1, 1) shows as DIXELL, and its input 2 shows as ResText(2301).
        EXPECT_EQ(w->Cmb_Mft->currentText(), "DIXELL");
        EXPECT_EQ(w->Cmb_Num_Voie_RF_Mb_Dev->currentText(), ResText(2301));
        EXPECT_TRUE(w->grab().save(shot("catalogue_controller_" + suffix + ".png")));
        w->TabStrip1->setCurrentIndex(1);
        EXPECT_EQ(w->Cmb_Adr_Module_RF_Mb_Dev->currentText(), "11");
        EXPECT_TRUE(w->grab().save(shot("catalogue_wireless_" + suffix + ".png")));

        // Filled before the schedules window opens, so the picture shows a named schedule with one
        // filled slot.
        WeeklySchedules()(1).Name = QStringLiteral("Night");
        WeeklySchedules()(1).start(1, 1) = QTime(7, 30);
        WeeklySchedules()(1).end(1, 1) = QTime(12, 0);
        w->Mnu_Plannnig->trigger();
        auto* p = w->findChild<Frm_Planning*>();
        ASSERT_TRUE(p);
        p->adjustSize();
        EXPECT_TRUE(p->grab().save(shot("schedules_" + suffix + ".png")));
        w->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
    }
    // Empties the global schedules, which both language passes filled.
    WeeklySchedules() = weekly_schedules{};
}
