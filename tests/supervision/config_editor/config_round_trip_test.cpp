// Every model the configuration window edits, end to end: its simulated
// recorder read over a real link, a field of every kind the window offers for
// the model changed through the controls, Configure, a fresh read equal to
// the change and nothing else; then Save and Open give back every field.
#include "config_editor/editor_rules.h"
#include "config_editor/recorder_options.h"
#include "config_window_fixture.h"
#include "quenby_map.h"

#include <QCheckBox>
#include <QSpinBox>

namespace {

// A simulated recorder of one model on one kind of link.
struct round_trip_case {
    const char* name;
    ModelType type;
    peers::Link link;
    int channels;
    std::int16_t version;
};

struct running_peer {
    std::shared_ptr<peers::PelionRecorder> pelion;
    std::shared_ptr<peers::HoldingRecorder> holding;
    std::unique_ptr<peers::SimulatedRecorder> sim;
};

running_peer startPeer(const round_trip_case& c, recorder_session& session)
{
    running_peer p;
    switch (FamilyOf(c.type)) {
    case model_family::Pelion: {
        peers::PelionSetup setup;
        setup.firmware = c.version;
        setup.channels = static_cast<std::uint8_t>(c.channels);
        setup.header1 = "Cold room";
        p.pelion = std::make_shared<peers::PelionRecorder>(setup);
        p.sim = std::make_unique<peers::SimulatedRecorder>(peers::PelionRecorderMap(p.pelion));
        break;
    }
    case model_family::Sorvex: {
        peers::SorvexSetup setup;
        setup.type = ModelCode(c.type);
        setup.channels = static_cast<std::uint8_t>(c.channels);
        setup.printer = true;
        setup.header = "Cold room       North";
        p.holding = peers::MakeSorvexRecorder(setup);
        p.sim = std::make_unique<peers::SimulatedRecorder>(peers::HoldingRecorderMap(p.holding));
        break;
    }
    case model_family::QV8: {
        peers::Qv8Setup setup;
        setup.type = ModelCode(c.type);
        setup.header = "Freezer         ";
        p.holding = peers::MakeQv8Recorder(setup);
        p.sim = std::make_unique<peers::SimulatedRecorder>(peers::HoldingRecorderMap(p.holding));
        break;
    }
    default:
        p.sim = std::make_unique<peers::SimulatedRecorder>(peers::QuenbyRecorderMap());
        break;
    }
    peers::ConnectSlotOne(*p.sim, c.link, session).VersionNumber = c.version;
    return p;
}

// The fixed-width files keep texts padded with blanks to their width.
LoggerRecord unpadded(LoggerRecord r)
{
    r.Entete1 = r.Entete1.trimmed();
    r.Entete2 = r.Entete2.trimmed();
    for (ChannelRecord& c : r.Voies)
        c.Nom = c.Nom.trimmed();
    return r;
}

class ConfigRoundTrip : public ConfigWindow, public ::testing::WithParamInterface<round_trip_case> {
protected:
    static bool offered(QWidget* control, QWidget* window) { return control->isVisibleTo(window) && control->isEnabled(); }

    // Changes, through the window's controls, one field of every kind the
    // window offers for the model, and the same in expected.
    void editEverything(Frm_UpLoad& w, LoggerRecord& expected)
    {
        const ModelType type = expected.Type;
        typeName(w.Txt_Entete_Ligne1, QStringLiteral("Round trip"));
        typeName(w.Txt_Entete_Ligne2, QStringLiteral("Line two"));
        expected.Entete1 = QStringLiteral("Round trip");
        expected.Entete2 = QStringLiteral("Line two");
        if (offered(w.CW_Per_Enreg, &w)) {
            w.CW_Per_Enreg->setValue(7);
            expected.Periode = 7;
        }
        if (offered(w.CW_Tempo_Alm_Gal, &w)) {
            w.CW_Tempo_Alm_Gal->setValue(12);
            expected.TempoAlarmeGenerale = 12;
        }
        for (int i = 0; i < 2; ++i) {
            if (!offered(w.Cmb_Relais[i], &w))
                continue;
            const int position = (w.Cmb_Relais[i]->currentIndex() + 1) % 4;
            w.Cmb_Relais[i]->setCurrentIndex(position);
            SetRelayMode(expected, i + 1, position);
        }
        for (auto [box, field] : {std::pair{w.Chk_Buz_Actif, &expected.Buzzer}, {w.Chk_ImpFilDeLeau, &expected.PrintOnTheFly},
                                  {w.Chk_Opt_Rappel_Alm, &expected.OptRappelAlarme}}) {
            if (!offered(box, &w))
                continue;
            box->click();
            *field = box->isChecked();
        }

        // Channel 2: its name, alarms, thresholds, delay, output, period.
        w.TabStrip1->setCurrentIndex(1);
        ChannelRecord& c2 = expected.Voies(2);
        if (!w.Opt_Valide_Voie->isChecked()) {
            w.Opt_Valide_Voie->click();
            SetChannelValid(expected, 2, true);
        }
        typeName(w.Txt_Nom_Voie, QStringLiteral("Tank-2"));
        c2.Nom = QStringLiteral("Tank-2");
        w.Opt_Valide_Alrm->click();
        c2.AlarmeValide = true;
        typeValue(w.CW_SeuilHaut, 42.5);
        typeValue(w.CW_SeuilBas, -12.5);
        c2.SeuilHaut = 42.5f;
        c2.SeuilBas = -12.5f;
        if (offered(w.CW_Tempo, &w)) {
            w.CW_Tempo->setValue(12);
            c2.TempoAlarme = 12;
        }
        if (offered(w.Cmb_Num_STOR, &w)) {
            w.Cmb_Num_STOR->setCurrentIndex(0);
            c2.SortieAlarme = OutputCode(type, 0);
        }
        if (offered(w.CW_Chan_Per_Enreg, &w)) {
            w.CW_Chan_Per_Enreg->setValue(7);
            c2.PeriodeVoie = 7;
        }

        // Channel 3: a 4-20 mA input with its unit and scales, where the
        // model offers a sensor choice.
        w.TabStrip1->setCurrentIndex(2);
        const int mA = static_cast<int>(SensorTypeList(w.model().record()).indexOf(QStringLiteral("4/20mA")));
        if (offered(w.Cmb_NatureCapteur, &w) && mA >= 0) {
            if (SensorChangeQuestion(w.model().record(), 3, mA))
                answers.push_answer(prompt_answer::Ok);
            w.Cmb_NatureCapteur->setCurrentIndex(mA);
            ASSERT_TRUE(offered(w.Cmb_Unite, &w));
            w.Cmb_Unite->setCurrentIndex(3);
            typeValue(w.CW_EchelleBasse, 0);
            typeValue(w.CW_EchelleHaute, 16);
            ApplySensorChoice(expected, 3, mA);
            SetUnit(expected, 3, 3);
            SetLowScale(expected, 3, 0);
            SetHighScale(expected, 3, 16);
            EXPECT_EQ(expected.Voies(3).NatureCapteur, 1);
            EXPECT_EQ(expected.Voies(3).EchelleHaute, 16);
        }
    }
};

} // namespace

TEST_P(ConfigRoundTrip, ChangedThroughTheWindowConfiguredSavedAndOpened)
{
    const round_trip_case& c = GetParam();
    const running_peer peer = startPeer(c, session);
    startSession();
    const LoggerRecord start = presentRecord(c.type, c.version, c.channels);
    const LoggerRecord before = settled(readRecorder(start));

    answers.clear();
    QPointer<Frm_UpLoad> w = openEditor(start);
    ASSERT_TRUE(w);
    ASSERT_TRUE(settled(w->model().record()) == before) << differences(settled(w->model().record()), before);
    w->Chk_Avances->trigger();
    LoggerRecord expected = before;
    editEverything(*w, expected);
    ASSERT_TRUE(settled(w->model().record()) == expected) << differences(settled(w->model().record()), expected);

    answers.push_answer(prompt_answer::No); // the erase of the recorder's data, where asked
    w->Mnu_Programmer->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 60000)) << "the window stays open";
    const LoggerRecord after = settled(readRecorder(start));
    EXPECT_TRUE(after == expected) << differences(after, expected);

    // Saved to a file and opened again: every field as it was.
    answers.clear();
    w = openEditor(start);
    ASSERT_TRUE(w);
    const LoggerRecord shown = w->model().record();
    const editor_tables tables = w->model().tables();
    const QString path = dir.filePath(QStringLiteral("round-trip"));
    answers.push_choice(path);
    w->Mnu_Save->trigger();
    const QString saved = path + ConfigExtension(c.type, config_file_use::save);
    ASSERT_TRUE(QFile::exists(saved)) << saved.toStdString();
    // Another configuration in between, so that the open has to bring every field back.
    w->model().record() = presentRecord(c.type, c.version, c.channels);
    answers.push_choice(saved);
    w->Mnu_Restaure->trigger();
    // (The recorder's clock is no part of a configuration file.)
    const LoggerRecord opened = settled(unpadded(w->model().record()));
    EXPECT_TRUE(opened == settled(unpadded(shown))) << differences(opened, settled(unpadded(shown)));
    EXPECT_TRUE(w->model().tables() == tables);
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
}

// Types 9 and 10 run firmware 6: their configuration files tell them from
// type 1 by it.
INSTANTIATE_TEST_SUITE_P(EveryModel, ConfigRoundTrip,
                         ::testing::Values(round_trip_case{"Pelion", ModelType::Pelion, peers::Link::RtuOverTcp, 5, 0x0700},
                                           round_trip_case{"Sorvex", ModelType::Sorvex, peers::Link::ModbusTcp, 8, 0x010A},
                                           round_trip_case{"QV8", ModelType::QV8, peers::Link::Serial, 5, 0x0300},
                                           round_trip_case{"SorvexN", ModelType::SorvexN, peers::Link::ModbusTcp, 8, 0x010A},
                                           round_trip_case{"DunmarkN", ModelType::DunmarkN, peers::Link::Serial, 5, 0x0300},
                                           round_trip_case{"Quenby", ModelType::Quenby, peers::Link::ModbusTcp, 16, 105},
                                           round_trip_case{"PelionSorvexN", ModelType::PelionSorvexN, peers::Link::RtuOverTcp, 8, 0x0610},
                                           round_trip_case{"PelionDunmarkN", ModelType::PelionDunmarkN, peers::Link::RtuOverTcp, 5, 0x0610}),
                         [](const ::testing::TestParamInfo<round_trip_case>& info) { return std::string(info.param.name); });
