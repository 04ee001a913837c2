// The configuration window end to end, offscreen: a simulated recorder of
// each family read into the window, a channel changed through its controls,
// Configure, and a fresh read from the simulator; showing channels never
// writes; the dialogs' close boxes cancel; pictures of every model's window.
#include "config_window_fixture.h"
#include "core/IDevices_Models.h"
#include "core/recorder_notes.h"
#include "platform/text_codec.h"
#include "program_state/user_jobs.h"

#include <QGuiApplication>
#include <QScreen>
#include <tuple>

TEST_F(ConfigWindow, RadioCapableRecorderProgrammedThroughTheWindow)
{
    peers::PelionSetup setup;
    setup.wireless = true;
    setup.channels = 5;
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::RtuOverTcp, session).VersionNumber = setup.firmware;
    startSession();

    programThroughTheWindow(
        presentRecord(ModelType::Pelion, setup.firmware, setup.channels),
        [this](Frm_UpLoad& w) {
            answers.push_answer(prompt_answer::Ok); // the wireless-sensor warning
            w.Cmb_NatureCapteur->setCurrentIndex(static_cast<int>(SensorTypeList(w.model().record()).indexOf("RF_HR")));
            QTest::mouseClick(w.Opt_Valide_Alrm, Qt::LeftButton);
            typeValue(w.CW_SeuilHaut, 85);
            typeValue(w.CW_SeuilBas, 15);
        },
        [](ChannelRecord& c) {
            c.NatureCapteur = 8;
            c.CodeUnite = 1;
            c.EchelleBasse = 0;
            c.EchelleHaute = 100;
            c.AlarmeValide = true;
            c.SeuilHaut = 85;
            c.SeuilBas = 15;
        });
}

TEST_F(ConfigWindow, SorvexRecorderProgrammedThroughTheWindow)
{
    peers::SorvexSetup setup;
    setup.channels = 8;
    setup.header = "Cold room       North";
    auto recorder = peers::MakeSorvexRecorder(setup);
    peers::SimulatedRecorder sim(peers::HoldingRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::ModbusTcp, session);
    startSession();

    programThroughTheWindow(
        presentRecord(ModelType::SorvexN, setup.version, setup.channels),
        [this](Frm_UpLoad& w) {
            answers.push_answer(prompt_answer::Ok); // the jumpers warning
            w.Cmb_NatureCapteur->setCurrentIndex(1); // 4/20mA
            w.Cmb_Unite->setCurrentIndex(3);         // Bar
            typeValue(w.CW_EchelleBasse, 0);
            typeValue(w.CW_EchelleHaute, 16);
            QTest::mouseClick(w.Opt_Valide_Alrm, Qt::LeftButton);
            typeValue(w.CW_SeuilHaut, 12.5);
            typeValue(w.CW_SeuilBas, 1.5);
        },
        [](ChannelRecord& c) {
            c.NatureCapteur = 1;
            c.CodeUnite = 3;
            c.EchelleBasse = 0;
            c.EchelleHaute = 16;
            c.AlarmeValide = true;
            c.SeuilHaut = 12.5f;
            c.SeuilBas = 1.5f;
        });
}

TEST_F(ConfigWindow, Qv8RecorderProgrammedThroughTheWindow)
{
    peers::Qv8Setup setup;
    setup.header = "Freezer         ";
    auto recorder = peers::MakeQv8Recorder(setup);
    peers::SimulatedRecorder sim(peers::HoldingRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::Serial, session);
    startSession();

    // One sensor type and unit on this model: the thresholds and the name change.
    programThroughTheWindow(
        presentRecord(ModelType::DunmarkN, setup.version, 5),
        [](Frm_UpLoad& w) {
            EXPECT_FALSE(w.Cmb_NatureCapteur->isEnabled());
            QTest::mouseClick(w.Opt_Valide_Alrm, Qt::LeftButton);
            typeValue(w.CW_SeuilHaut, 42.5);
            typeValue(w.CW_SeuilBas, -12);
        },
        [](ChannelRecord& c) {
            c.AlarmeValide = true;
            c.SeuilHaut = 42.5f;
            c.SeuilBas = -12;
        });
}

TEST_F(ConfigWindow, ConfigureRefusesAConfigurationOfAnotherModel)
{
    peers::SorvexSetup setup;
    setup.channels = 8;
    setup.header = "Cold room       North";
    auto recorder = peers::MakeSorvexRecorder(setup);
    peers::SimulatedRecorder sim(peers::HoldingRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::ModbusTcp, session);
    startSession();
    const data_set none;
    auto configurationOf = [&](ModelType type, const QString& name) {
        LoggerRecord r;
        InitLoggerDefaults(r, type);
        r.NbVoies = 8;
        r.Entete1 = QStringLiteral("From a file");
        QString path = dir.filePath(name);
        EXPECT_TRUE(SaveFileByExtension(path, r, none, {}, -1.0, -1.0));
        return path;
    };

    QPointer<Frm_UpLoad> w = openEditor(presentRecord(ModelType::SorvexN, setup.version, setup.channels));
    ASSERT_TRUE(w);
    answers.clear();
    // A configuration of the panel recorder opened over the SorvexN's.
    answers.push_choice(configurationOf(ModelType::Quenby, QStringLiteral("panel.quc")));
    w->Mnu_Restaure->trigger();
    EXPECT_EQ(w->model().record().Type, ModelType::Quenby);
    EXPECT_EQ(w->model().recorder_model(), ModelType::SorvexN);
    EXPECT_TRUE(w->Mnu_Programmer->isEnabled());
    answers.push_answer(prompt_answer::Ok);
    w->Mnu_Programmer->trigger();
    ASSERT_FALSE(answers.asked().empty());
    EXPECT_EQ(answers.asked().back().text,
              ResText(2093).arg(ModelName(ModelType::Quenby), ModelName(ModelType::SorvexN)));
    EXPECT_FALSE(w->model().busy());
    EXPECT_FALSE(jobNames().contains("WriteLoggerConfig"));
    EXPECT_TRUE(QDir(ConfigFolder()).entryList({QStringLiteral("LOG-*")}, QDir::Files).isEmpty());

    // The same model served as the radio-capable recorder bears the same
    // name: the refusal tells the two apart.
    answers.push_choice(configurationOf(ModelType::PelionSorvexN, QStringLiteral("served.pnc")));
    w->Mnu_Restaure->trigger();
    ASSERT_EQ(w->model().record().Type, ModelType::PelionSorvexN);
    answers.push_answer(prompt_answer::Ok);
    w->Mnu_Programmer->trigger();
    const QString served = ModelName(ModelType::SorvexN) + " (" + ModelName(ModelType::Pelion) + ")";
    EXPECT_EQ(answers.asked().back().text, ResText(2093).arg(served, ModelName(ModelType::SorvexN)));
    EXPECT_FALSE(jobNames().contains("WriteLoggerConfig"));
    answers.push_choice(dir.filePath(QStringLiteral("panel.quc")));
    w->Mnu_Restaure->trigger();
    ASSERT_EQ(w->model().record().Type, ModelType::Quenby);

    // The recorder's own model is written. A name typed without extension
    // opens the file of the copy's model (".soc" for the panel recorder's).
    configurationOf(ModelType::SorvexN, QStringLiteral("own.soc"));
    answers.push_choice(dir.filePath(QStringLiteral("own")));
    w->Mnu_Restaure->trigger();
    EXPECT_EQ(w->model().record().Type, ModelType::SorvexN);
    answers.push_answer(prompt_answer::No); // the erase of the recorder's data
    w->Mnu_Programmer->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 60000)) << "the window stays open";
    EXPECT_TRUE(jobNames().contains("WriteLoggerConfig"));
    EXPECT_EQ(readRecorder(presentRecord(ModelType::SorvexN, setup.version, setup.channels)).Entete1, "From a file");
}

TEST_F(ConfigWindow, CloseDuringAFailedConfigureWaitsForItsAnswer)
{
    peers::PelionSetup setup;
    setup.channels = 5;
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::RtuOverTcp, session).VersionNumber = setup.firmware;
    startSession();
    const QByteArray closing = platform::toWindows1252(QStringLiteral("Programmation de l'enregistreur : Fermeture de la fenêtre"));

    for (prompt_answer saveIt : {prompt_answer::No, prompt_answer::Yes}) {
        SCOPED_TRACE(saveIt == prompt_answer::Yes ? "Yes" : "No");
        QPointer<Frm_UpLoad> w = openEditor(presentRecord(ModelType::Pelion, setup.firmware, setup.channels));
        ASSERT_TRUE(w);
        answers.clear();
        // The recorder refuses its header lines: the programming fails half way.
        recorder->refuseWrites(354, 4);
        answers.push_answer(saveIt);
        const QString saved = dir.filePath(QStringLiteral("kept.pnc"));
        if (saveIt == prompt_answer::Yes)
            answers.push_choice(saved);
        const qsizetype logBefore = todaysLog().size();
        w->Mnu_Programmer->trigger();
        ASSERT_TRUE(w->model().busy());
        // Closed while the recorder is being written: the window stays.
        EXPECT_FALSE(w->close());
        EXPECT_TRUE(w->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 60000)) << "the window stays open";
        ASSERT_FALSE(answers.asked().empty());
        EXPECT_TRUE(std::any_of(answers.asked().begin(), answers.asked().end(), [](const auto& a) {
            return a.text == ResText(112) + ResText(2059);
        }));
        const QByteArray log = todaysLog().mid(logBefore);
        EXPECT_TRUE(log.contains(platform::toWindows1252(QStringLiteral("Problème durant l'opération"))));
        EXPECT_EQ(log.contains(closing), saveIt == prompt_answer::No);
        EXPECT_EQ(QFile::exists(saved), saveIt == prompt_answer::Yes);
        EXPECT_EQ(MonitoringPauseCount(), 0);
    }
}

TEST_F(ConfigWindow, ShowingChannelsNeverWrites)
{
    startSession();
    // Stored values that the edit rules would reset: alarms off with
    // thresholds of their own, a probe with odd scales, an inhibition naming
    // a channel that is no contact input.
    LoggerRecord r = presentRecord(ModelType::Sorvex, 0x010A, 8);
    r.Etat = kEtatNotPresent;
    r.Voies(1).Valide = false;
    r.Voies(1).AlarmeValide = true;
    r.Voies(1).SeuilBas = 3;
    r.Voies(2).EchelleBasse = 7;
    r.Voies(2).CodeUnite = 2;
    r.Voies(3).EtorNeutAlarme = 2;
    r.Voies(4).NatureCapteur = 2;
    r.Voies(4).AdrSource = 9;
    QPointer<Frm_UpLoad> w = openEditor(r);
    EXPECT_TRUE(jobNames().isEmpty()); // a recorder not present is not read
    EXPECT_FALSE(w->Frame_Date_Time->isVisibleTo(w));
    EXPECT_FALSE(w->Mnu_Programmer->isEnabled());
    // Ctrl+A is "Advanced" whichever box has the keyboard, a number box too
    // (never its "select all"), and back.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QWidget* atOpening = w->focusWidget() ? w->focusWidget() : static_cast<QWidget*>(w->CW_Per_Enreg);
    for (QWidget* box : {atOpening, static_cast<QWidget*>(w->CW_Per_Enreg), static_cast<QWidget*>(w->Txt_Entete_Ligne1)}) {
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 30000));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(w->Chk_Avances->isChecked()) << box->objectName().toStdString();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        EXPECT_FALSE(w->Chk_Avances->isChecked()) << box->objectName().toStdString();
    }
    for (bool advanced : {false, true}) {
        if (advanced)
            w->Chk_Avances->trigger();
        for (int tab = 0; tab < w->TabStrip1->count(); ++tab)
            w->TabStrip1->setCurrentIndex(tab);
        w->TabStrip1->setCurrentIndex(0);
    }
    EXPECT_EQ(w->model().record(), r);
    // What channel 1 shows is what it stores, the alarm inputs off with the channel.
    EXPECT_TRUE(w->Opt_Non_Valide_Voie->isChecked());
    EXPECT_TRUE(w->Opt_Valide_Alrm->isChecked());
    EXPECT_EQ(w->CW_SeuilBas->value(), 3.0);
    EXPECT_FALSE(w->Frame_Seuil_Bas->isEnabled());

    // Clearing the first header line closes Save and the export at once.
    EXPECT_TRUE(w->Mnu_Save->isEnabled());
    answers.clear();
    w->Txt_Entete_Ligne1->selectAll();
    QTest::keyClick(w->Txt_Entete_Ligne1, Qt::Key_Delete);
    EXPECT_FALSE(w->Mnu_Save->isEnabled());
    EXPECT_FALSE(w->Mnu_Send_USBKey->isEnabled());
    QTest::keyClick(w->Txt_Entete_Ligne1, Qt::Key_Return);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, ResText(2065));
    EXPECT_EQ(answers.asked()[0].caption, ResText(2066));
    EXPECT_EQ(w->focusWidget(), w->Txt_Entete_Ligne1); // back to the line to fill
    // Print waits for its report and says why.
    EXPECT_FALSE(w->Mnu_Print->isEnabled());
    EXPECT_EQ(w->Mnu_Print->toolTip(), ResText(2090));

    w->Mnu_Quit->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

// A threshold shows with one decimal; one typed with more is rounded the way
// a stored one is shown, whichever mark is typed.
TEST_F(ConfigWindow, ThresholdTypedWithMoreDecimalsIsTakenAsAStoredOneIsShown)
{
    LoggerRecord r = presentRecord(ModelType::Sorvex, 0x010A, 2);
    r.Etat = kEtatNotPresent;
    r.Voies(1).AlarmeValide = true;
    r.Voies(1).SeuilHaut = 8.25f;
    r.Voies(1).SeuilBas = -8.25f;
    QPointer<Frm_UpLoad> w = openEditor(r);
    ASSERT_TRUE(w);
    const QLocale shown = w->CW_SeuilHaut->locale();
    EXPECT_EQ(w->CW_SeuilHaut->text(), shown.toString(8.3, 'f', 1));
    EXPECT_EQ(w->CW_SeuilBas->text(), shown.toString(-8.3, 'f', 1));

    const struct {
        const char* typed;
        float stored;
    } cases[] = {{"8,25", 8.3f}, {"8.25", 8.3f}, {"8,24", 8.2f},  {"8,2", 8.2f},
                 {"12,349", 12.3f}, {"8,35", 8.4f}, {"0.15", 0.2f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w->CW_SeuilHaut->selectAll();
        QTest::keyClicks(w->CW_SeuilHaut, QString::fromLatin1(c.typed));
        QTest::keyClick(w->CW_SeuilHaut, Qt::Key_Return);
        EXPECT_EQ(w->model().record().Voies(1).SeuilHaut, c.stored);
        EXPECT_EQ(w->CW_SeuilHaut->text(), shown.toString(double(c.stored), 'f', 1));
    }
    w->Mnu_Quit->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
}

// Stored values at the rounding edge of one decimal, positive and negative,
// opened from a file: the recorder gets in tenths what the window shows.
TEST_F(ConfigWindow, ThresholdsAndScalesAreWrittenAsTheWindowShowsThem)
{
    peers::SorvexSetup setup;
    setup.channels = 8;
    setup.header = "Cold room       North";
    auto recorder = peers::MakeSorvexRecorder(setup);
    peers::SimulatedRecorder sim(peers::HoldingRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::ModbusTcp, session);
    startSession();

    // Per channel: low and high scale, low and high threshold, as stored and
    // in tenths as shown.
    const struct {
        float stored[4];
        int tenths[4];
    } cases[] = {
        {{-8.25f, 8.25f, -0.25f, 0.25f}, {-83, 83, -3, 3}},
        {{-12.25f, 12.25f, -8.75f, 8.75f}, {-123, 123, -88, 88}},
        {{-499.95f, 2999.95f, -0.05f, 0.05f}, {-5000, 30000, -1, 1}},
        {{-8.45f, 100.25f, 8.35f, 8.45f}, {-85, 1003, 84, 85}},
    };
    const LoggerRecord start = presentRecord(ModelType::SorvexN, setup.version, setup.channels);
    LoggerRecord file = readRecorder(start);
    for (int n = 1; n <= int(std::size(cases)); ++n) {
        ChannelRecord& c = file.Voies(n);
        const auto& v = cases[n - 1].stored;
        c.Valide = c.AlarmeValide = true;
        c.NatureCapteur = 1; // 4/20mA: the scales are the channel's own
        c.EchelleBasse = v[0];
        c.EchelleHaute = v[1];
        c.SeuilBas = v[2];
        c.SeuilHaut = v[3];
    }
    const QString path = dir.filePath(QStringLiteral("edge.soc"));
    QString saved = path; // the save names the radio-capable twin it writes too
    ASSERT_TRUE(SaveFileByExtension(saved, file, data_set{}, {}, -1.0, -1.0));

    QPointer<Frm_UpLoad> w = openEditor(start);
    ASSERT_TRUE(w);
    answers.clear();
    answers.push_choice(path);
    w->Mnu_Restaure->trigger();
    QLocale shown = w->CW_SeuilHaut->locale();
    shown.setNumberOptions(QLocale::OmitGroupSeparator); // as the boxes show numbers
    QStringList texts[std::size(cases)];
    for (int n = 1; n <= int(std::size(cases)); ++n) {
        w->TabStrip1->setCurrentIndex(n - 1);
        for (const QDoubleSpinBox* box : {w->CW_EchelleBasse, w->CW_EchelleHaute, w->CW_SeuilBas, w->CW_SeuilHaut})
            texts[n - 1] << box->text();
    }
    answers.push_answer(prompt_answer::No); // the erase of the recorder's data
    w->Mnu_Programmer->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 60000)) << "the window stays open";

    const LoggerRecord after = readRecorder(start);
    for (int n = 1; n <= int(std::size(cases)); ++n) {
        const ChannelRecord& c = after.Voies(n);
        const float written[4] = {c.EchelleBasse, c.EchelleHaute, c.SeuilBas, c.SeuilHaut};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(::testing::Message() << "channel " << n << ", value " << k << ": " << cases[n - 1].stored[k]);
            EXPECT_EQ(std::lround(double(written[k]) * 10.0), cases[n - 1].tenths[k]);
            EXPECT_EQ(texts[n - 1].value(k).toStdString(), shown.toString(double(written[k]), 'f', 1).toStdString());
        }
    }
}

// A recorder whose unit register of channel 1 and sensor-type register of
// channel 2 hold 256: read into the window, both channels take the settings
// of a channel never set up; File > Save and the automatic copy made before
// Configure open again without a word, in the window and from the menu.
TEST_F(ConfigWindow, RegistersHolding256AreSavedInFilesThatOpenAgain)
{
    peers::PelionSetup setup;
    setup.channels = 2;
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    recorder->setBlock(225 + 1, {1, 0});
    recorder->setBlock(65 + 2, {1, 0});
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::RtuOverTcp, session).VersionNumber = setup.firmware;
    startSession();

    const LoggerRecord start = presentRecord(ModelType::Pelion, setup.firmware, setup.channels);
    answers.clear();
    QPointer<Frm_UpLoad> w = openEditor(start);
    ASSERT_TRUE(w);
    const LoggerRecord read = w->model().record();
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(read.Voies(n).NatureCapteur, 0);
        EXPECT_EQ(read.Voies(n).CodeUnite, 0);
        EXPECT_FALSE(read.Voies(n).Valide);
        EXPECT_EQ(read.Voies(n).Nom, "CH") << "what is not among the ten settings is read";
    }

    const QString saved = dir.filePath(QStringLiteral("read.pnc"));
    answers.push_choice(saved);
    w->Mnu_Save->trigger();
    ASSERT_TRUE(QFile::exists(saved));
    answers.push_choice(saved);
    w->Mnu_Restaure->trigger();
    EXPECT_TRUE(settled(w->model().record()) == settled(read)) << differences(settled(w->model().record()), settled(read));

    const QString copy = dir.filePath("Sauvegardes/Configurations/LOG-Configuration_5_3_2024_8h0.pnc");
    answers.push_answer(prompt_answer::No); // the erase of the recorder's data
    w->Mnu_Programmer->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 60000)) << "the window stays open";
    for (const QString& file : {saved, copy}) {
        SCOPED_TRACE(file.toStdString());
        LoggerRecord back = start;
        data_set none;
        const file_result opened = OpenFileByExtension(file, back, none);
        ASSERT_TRUE(opened) << opened.error.toStdString();
        EXPECT_TRUE(opened.warnings.isEmpty()) << opened.warnings.join("\n").toStdString();
        for (int n : {1, 2}) {
            EXPECT_EQ(back.Voies(n).NatureCapteur, 0) << n;
            EXPECT_EQ(back.Voies(n).CodeUnite, 0) << n;
            EXPECT_EQ(back.Voies(n).Nom, "CH") << n;
        }
    }
    // No message but the erase question: no file was refused or cut.
    QStringList messages;
    for (const auto& a : answers.asked())
        if (a.kind == QLatin1String("message"))
            messages << a.text;
    EXPECT_EQ(messages, QStringList{ResText(124)});
}

// The same values typed into channel 2 and stored in a file for channel 1
// (its Singles), at the rounding edge where a typed value's binary double lies
// below the half: the recorder gets the same tenths for both.
TEST_F(ConfigWindow, TypedAndStoredValuesAreWrittenAlike)
{
    peers::SorvexSetup setup;
    setup.channels = 8;
    setup.header = "Cold room       North";
    auto recorder = peers::MakeSorvexRecorder(setup);
    peers::SimulatedRecorder sim(peers::HoldingRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::ModbusTcp, session);
    startSession();

    // Low scale, low threshold, high threshold.
    const char* typed[3] = {"-8.25", "0,15", "8.35"};
    const float stored[3] = {-8.25f, 0.15f, 8.35f};
    const int tenths[3] = {-83, 2, 84};
    const LoggerRecord start = presentRecord(ModelType::SorvexN, setup.version, setup.channels);
    LoggerRecord file = readRecorder(start);
    for (int n : {1, 2}) {
        ChannelRecord& c = file.Voies(n);
        c.Valide = c.AlarmeValide = true;
        c.NatureCapteur = 1; // 4/20mA: the scales are the channel's own
        c.EchelleHaute = 100;
    }
    file.Voies(1).EchelleBasse = stored[0];
    file.Voies(1).SeuilBas = stored[1];
    file.Voies(1).SeuilHaut = stored[2];
    const QString path = dir.filePath(QStringLiteral("edge.soc"));
    QString saved = path;
    ASSERT_TRUE(SaveFileByExtension(saved, file, data_set{}, {}, -1.0, -1.0));

    QPointer<Frm_UpLoad> w = openEditor(start);
    ASSERT_TRUE(w);
    answers.clear();
    answers.push_choice(path);
    w->Mnu_Restaure->trigger();
    w->TabStrip1->setCurrentIndex(1);
    QDoubleSpinBox* const boxes[3] = {w->CW_EchelleBasse, w->CW_SeuilBas, w->CW_SeuilHaut};
    for (int k = 0; k < 3; ++k) {
        boxes[k]->selectAll();
        QTest::keyClicks(boxes[k], QString::fromLatin1(typed[k]));
        QTest::keyClick(boxes[k], Qt::Key_Return);
    }
    answers.push_answer(prompt_answer::No); // the erase of the recorder's data
    w->Mnu_Programmer->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 60000)) << "the window stays open";

    const LoggerRecord after = readRecorder(start);
    for (int n : {1, 2}) {
        const ChannelRecord& c = after.Voies(n);
        const float written[3] = {c.EchelleBasse, c.SeuilBas, c.SeuilHaut};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::lround(double(written[k]) * 10.0), tenths[k]) << "channel " << n << ", " << typed[k];
    }
}

// A recorder whose channel-count register holds 3, a count its model cannot
// have: the window shows the 16 channels Configure writes, each read from the
// recorder, and Configure asks about the change of count first (declined:
// nothing is written).
TEST_F(ConfigWindow, ACountTheModelCannotHaveIsShownAsItIsWritten)
{
    peers::PelionSetup setup;
    setup.channels = 3;
    setup.channel[9].name = "Ten";
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::RtuOverTcp, session).VersionNumber = setup.firmware;
    startSession();

    answers.clear();
    QPointer<Frm_UpLoad> w = openEditor(presentRecord(ModelType::Pelion, setup.firmware, setup.channels));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->model().record().NbVoies, 16);
    EXPECT_EQ(w->TabStrip1->count(), 16);
    w->TabStrip1->setCurrentIndex(9);
    EXPECT_EQ(w->Txt_Nom_Voie->text(), "Ten");

    sim.clearRequests();
    answers.push_answer(prompt_answer::No); // the change of channel count
    w->Mnu_Programmer->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 60000));
    ASSERT_FALSE(answers.asked().empty());
    EXPECT_EQ(answers.asked().back().text, ResText(2500) + "\r\n" + ResText(2501) + "\r\n" + ResText(2502));
    for (const auto& [function, reg] : peers::RequestRegisters(sim.requests()))
        EXPECT_EQ(function, 3) << "register " << reg << " written";
}

// A stored channel name longer than the recorder keeps (a file's, another
// model's) shows whole, with a line saying what Configure writes of it, in
// the user's language; editing may shorten it, never lengthen it.
TEST_F(ConfigWindow, ALongStoredChannelNameShowsWholeAndSaysWhatConfigureWrites)
{
    const struct {
        text_language language;
        const char* note;
    } cases[] = {{text_language::English, "Longer than 12 characters: Configure writes \"Chambre froi\""},
                 {text_language::French, "Plus de 12 caractères : Configurer écrit \"Chambre froi\""}};
    for (const auto& c : cases) {
        SetTextLanguage(c.language);
        LoggerRecord r;
        InitLoggerDefaults(r, ModelType::Sorvex);
        r.Voies(1).Nom = QStringLiteral("Chambre froide nord");
        r.Voies(2).Nom = QStringLiteral("Chambre 2");
        QPointer<Frm_UpLoad> w = openEditor(r);
        ASSERT_TRUE(w);
        w->TabStrip1->setCurrentIndex(0);
        EXPECT_EQ(w->Txt_Nom_Voie->text(), QStringLiteral("Chambre froide nord"));
        EXPECT_TRUE(w->Lbl_Nom_Coupe->isVisibleTo(w));
        EXPECT_EQ(w->Lbl_Nom_Coupe->text(), QString::fromUtf8(c.note));
        // Shortened by one character: kept as typed, still said.
        w->Txt_Nom_Voie->setFocus();
        w->Txt_Nom_Voie->end(false);
        QTest::keyClick(w->Txt_Nom_Voie, Qt::Key_Backspace);
        EXPECT_EQ(w->model().record().Voies(1).Nom, QStringLiteral("Chambre froide nor"));
        QTest::keyClicks(w->Txt_Nom_Voie, QStringLiteral("ds"));
        EXPECT_EQ(w->model().record().Voies(1).Nom, QStringLiteral("Chambre froide nord"));
        w->TabStrip1->setCurrentIndex(1);
        EXPECT_EQ(w->Txt_Nom_Voie->text(), QStringLiteral("Chambre 2"));
        EXPECT_FALSE(w->Lbl_Nom_Coupe->isVisibleTo(w));
        w->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
    }
    SetTextLanguage(text_language::English);
}

// A recorder whose clock holds no date: the window reads it without a
// communication error, says in its date frame that the clock is not set and
// that "Set date" sets it, and after Set date shows the date set. In both
// languages; its picture for review.
TEST_F(ConfigWindow, AClockWithoutADateIsSaidWithTheButtonThatSetsIt)
{
    peers::PelionSetup setup;
    setup.channels = 2;
    setup.clock = {0, 0, 0, 0, 0, 0, 0, 0};
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::RtuOverTcp, session).VersionNumber = setup.firmware;
    startSession();
    const QString folder = QStringLiteral(TESSALY_BINARY_DIR) + QStringLiteral("/screenshots/config_editor");
    QDir().mkpath(folder);
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        recorder->setBlock(356, {0, 0, 0, 0, 0, 0, 0, 0}); // as Set date left it before: no date again
        answers.clear();
        QPointer<Frm_UpLoad> w = openEditor(presentRecord(ModelType::Pelion, setup.firmware, setup.channels));
        ASSERT_TRUE(w);
        EXPECT_TRUE(answers.asked().empty()) << answers.asked()[0].text.toStdString();
        EXPECT_TRUE(w->model().record().clock_unset);
        EXPECT_EQ(w->Lbl_Date_Module->text(), ClockUnsetLines().value(0));
        EXPECT_EQ(w->Lbl_Jour->text(), language == text_language::English ? QStringLiteral("\"Set date\" sets it.")
                                                                          : QStringLiteral("\"R\u00e9gler la date\" la r\u00e8gle."));
        EXPECT_TRUE(w->Frame_Date_Time->isVisible());
        const QString name = QStringLiteral("%1/clock_not_set_%2.png")
                                 .arg(folder)
                                 .arg(language == text_language::English ? "en" : "fr");
        EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("Frm_Body"))->grab().save(name)) << name.toStdString();
        if (language == text_language::English) {
            answers.push_answer(prompt_answer::Ok); // updated
            w->Cmd_Date_Time->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.asked().empty(); }, 30000));
            EXPECT_EQ(answers.asked().back().text, ResText(2058));
            EXPECT_NE(w->Lbl_Date_Module->text(), ClockUnsetLines().value(0));
            EXPECT_NE(w->Lbl_Jour->text(), ClockUnsetLines().value(1));
            EXPECT_FALSE(w->model().record().clock_unset);
        }
        w->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
    }
    SetTextLanguage(text_language::English);
}

// The window opened while another user job (a download) holds the turn: its
// read waits, the window busy. Closed meanwhile, it goes at once with its
// pause, and its read is given up: it never runs, nothing keeps the turn.
TEST_F(ConfigWindow, AReadWaitingForItsTurnIsGivenUpWhenTheWindowCloses)
{
    peers::PelionSetup setup;
    setup.channels = 2;
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(recorder));
    peers::ConnectSlotOne(sim, peers::Link::RtuOverTcp, session).VersionNumber = setup.firmware;
    startSession();
    std::optional<user_job_turns::turn> download;
    ASSERT_TRUE(UserJobTurns().take(&mainWindow, [&](user_job_turns::turn t) { download.emplace(std::move(t)); }));

    QPointer<Frm_UpLoad> w
        = ShowConfigEditor(&mainWindow, session, presentRecord(ModelType::Pelion, setup.firmware, setup.channels));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->model().waiting());
    EXPECT_TRUE(w->model().busy());
    EXPECT_EQ(UserJobTurns().waiting(), 1);
    EXPECT_EQ(MonitoringPauseCount(), 1);

    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000)) << "the window waits for a read given up";
    EXPECT_EQ(MonitoringPauseCount(), 0);

    download.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return !UserJobTurns().busy() && UserJobTurns().waiting() == 0; }, 30000));
    EXPECT_FALSE(jobNames().contains("ReadLoggerConfig"));
}

TEST_F(ConfigWindow, RecorderThatDoesNotAnswerKeepsTheWindowOpen)
{
    // A present recorder whose link leads nowhere: the error, then the defaults.
    DeviceRecord& d = session.links()(1);
    d.IdSlave = 1;
    d.IfType = kIfModbusTcp;
    d.IpAddress = QStringLiteral("127.0.0.1");
    session.settings().modbusTcpPort = 1; // nothing listens there
    startSession();
    answers.clear();
    QPointer<Frm_UpLoad> w = openEditor(presentRecord(ModelType::QV8, 0x0300, 5));
    ASSERT_TRUE(w);
    ASSERT_FALSE(answers.asked().empty());
    EXPECT_EQ(answers.asked().back().text, ResText(112));
    EXPECT_EQ(w->model().record().IdSlave, 1);
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
    EXPECT_EQ(MonitoringPauseCount(), 0);
}

TEST_F(ConfigWindow, CloseBoxesOfTheDialogsCancel)
{
    int called = 0;
    ModelType model = ModelType::Pelion;
    ChooseNewConfiguration(&mainWindow, [&](ModelType m, int) {
        ++called;
        model = m;
    });
    auto* choice = mainWindow.findChild<Frm_Nb_Voies*>();
    ASSERT_TRUE(choice);
    EXPECT_FALSE(choice->Cmd_OK->isEnabled());
    choice->Cmb_Model->setCurrentIndex(static_cast<int>(choice->choice().models().indexOf("QV8+")));
    EXPECT_TRUE(choice->Cmd_OK->isEnabled());
    EXPECT_FALSE(choice->Cmb_Nb_Voies->isEnabled());
    EXPECT_EQ(choice->Cmb_Nb_Voies->currentText(), "5");
    choice->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return called == 1; }, 30000));
    EXPECT_EQ(model, ModelType::None);

    // Several drives: a line chosen, then the close box: nothing is exported.
    int exported = 0;
    ChooseRemovableDrive(&mainWindow, {{"/media/a", "A"}, {"/media/b", "B"}}, [&](const removable_drive&) { ++exported; });
    auto* drives = mainWindow.findChild<Frm_Select_Rem_Drive*>();
    ASSERT_TRUE(drives);
    EXPECT_FALSE(drives->Cmd_OK->isEnabled());
    drives->List_Str_Rem_Drives->setCurrentRow(1);
    EXPECT_TRUE(drives->Cmd_OK->isEnabled());
    EXPECT_EQ(drives->List_Str_Rem_Drives->item(1)->text(), "/media/b - B");
    drives->close();
    QTest::qWait(0);
    EXPECT_EQ(exported, 0);
    // With one drive no dialog: it is taken at once.
    ChooseRemovableDrive(&mainWindow, {{"/media/a", "A"}}, [&](const removable_drive& d) { exported += d.root == "/media/a"; });
    EXPECT_EQ(exported, 1);
}

TEST_F(ConfigWindow, OpensInsideTheScreenOverItsOwnerInBothViews)
{
    // The owner near a corner of the screen; the editor of the largest model.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    mainWindow.setWindowTitle(QStringLiteral("Owner"));
    mainWindow.setGeometry(room.right() - 500, room.bottom() - 300, 480, 280);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    startSession();
    const QString folder = QStringLiteral(TESSALY_BINARY_DIR) + QStringLiteral("/screenshots/config_editor");
    QDir().mkpath(folder);
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        LoggerRecord r;
        InitLoggerDefaults(r, ModelType::Pelion);
        r.Etat = kEtatNotPresent;
        r.OptRappelAlarme = true;
        QPointer<Frm_UpLoad> w = openEditor(r);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        for (bool advanced : {false, true}) {
            if (advanced)
                w->Chk_Avances->trigger();
            QTest::qWait(100);
            const QRect placed = w->frameGeometry();
            EXPECT_TRUE(room.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                               << placed.height();
            EXPECT_TRUE(placed.intersects(mainWindow.frameGeometry()));
            // Under a display server: the whole screen, as the user sees it.
            const QString name = QStringLiteral("%1/placed_%2_%3.png")
                                     .arg(folder, advanced ? "advanced" : "basic",
                                          language == text_language::English ? "en" : "fr");
            QGuiApplication::primaryScreen()->grabWindow(0).save(name);
        }
        w->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
    }
}

TEST_F(ConfigWindow, AWindowTheUserMovedKeepsItsPlaceAcrossTheViews)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    mainWindow.setGeometry(room.center().x() - 240, room.center().y() - 140, 480, 280);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    startSession();
    LoggerRecord r;
    InitLoggerDefaults(r, ModelType::Pelion);
    r.Etat = kEtatNotPresent;
    QPointer<Frm_UpLoad> w = openEditor(r);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QPoint aside = room.topLeft();
    w->move(aside);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->pos() == aside; }, 30000));
    for (int i = 0; i < 2; ++i) {
        w->Chk_Avances->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->pos(), aside) << (i == 0 ? "advanced" : "basic again");
        EXPECT_TRUE(room.contains(w->frameGeometry()));
    }
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
}

// The channel's offset beside its boxes shows as they show numbers: the
// user's decimal mark, no digits past the stored value's own.
TEST_F(ConfigWindow, OffsetShowsAsTheBoxesShowNumbers)
{
    const QString folder = QStringLiteral(TESSALY_BINARY_DIR) + QStringLiteral("/screenshots/config_editor");
    QDir().mkpath(folder);
    const QLocale saved;
    for (const auto& [language, locale, tongue] :
        {std::tuple {text_language::French, "fr_FR", "fr"}, std::tuple {text_language::English, "en_US", "en"}}) {
        SCOPED_TRACE(tongue);
        SetTextLanguage(language);
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        LoggerRecord r = presentRecord(ModelType::Sorvex, 0x010A, 2);
        r.Etat = kEtatNotPresent;
        r.Voies(1).AlarmeValide = true;
        r.Voies(1).SeuilHaut = 8.5f;
        r.Voies(1).Offset = -0.3f;
        QPointer<Frm_UpLoad> w = openEditor(r);
        ASSERT_TRUE(w);
        w->Chk_Avances->trigger();
        const QLocale shown = w->CW_SeuilHaut->locale();
        EXPECT_EQ(w->Lbl_Offset->text(), shown.toString(-0.3, 'f', 1) + QStringLiteral(" °C"));
        EXPECT_EQ(w->Lbl_Offset->text(),
            language == text_language::French ? QStringLiteral("-0,3 °C") : QStringLiteral("-0.3 °C"));
        EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("Frm_Body"))
                        ->grab()
                        .save(QStringLiteral("%1/offset_%2.png").arg(folder, QLatin1String(tongue))));
        w->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
    }
    QLocale::setDefault(saved);
}

TEST_F(ConfigWindow, ScreenshotsOfEveryModel)
{
    const QString folder = QStringLiteral(TESSALY_BINARY_DIR) + QStringLiteral("/screenshots/config_editor");
    QDir().mkpath(folder);
    startSession();
    for (text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        for (ModelType type : {ModelType::Pelion, ModelType::Sorvex, ModelType::QV8, ModelType::SorvexN,
                               ModelType::DunmarkN, ModelType::Quenby, ModelType::PelionSorvexN, ModelType::PelionDunmarkN}) {
            LoggerRecord r;
            InitLoggerDefaults(r, type);
            r.Etat = kEtatNotPresent;
            r.Version = 1600;
            r.OptRappelAlarme = type == ModelType::Pelion;
            r.PrinterFitted = true;
            QPointer<Frm_UpLoad> w = openEditor(r);
            for (bool advanced : {false, true}) {
                if (advanced)
                    w->Chk_Avances->trigger();
                const QString name = QStringLiteral("%1/type%2_%3_%4.png")
                                         .arg(folder)
                                         .arg(ModelCode(type))
                                         .arg(advanced ? "advanced" : "basic")
                                         .arg(language == text_language::English ? "en" : "fr");
                // The whole content, whatever the screen lets the window show of it.
                EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("Frm_Body"))->grab().save(name)) << name.toStdString();
            }
            w->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
        }
    }
}
