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
        // Type 1 offers its sensor types with its radio network: one module
        // known by its identifier.
        setup.wireless = c.type == ModelType::Pelion;
        if (setup.wireless) {
            setup.moduleCount = 1;
            setup.module[0].address = 3;
            setup.module[0].model = 1;
            setup.module[0].identifier = 0x01020304;
        }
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

// The configuration columns of the radio and controller tables (a file
// keeps no battery, signal or link state), as readable lines: the modules
// and controllers with an address (a file holds no other's settings).
QStringList configurationColumns(const editor_tables& t)
{
    QStringList out;
    for (int g = 1; g <= kMaxRfGateways; ++g) {
        const RfGateway& x = t.RfGateways(g);
        out << QStringLiteral("gateway %1: %2 %3 %4").arg(g).arg(x.Canal).arg(x.PanId, x.ExtPanId);
    }
    for (int m = 1; m <= kMaxRfModules; ++m) {
        const RfModule& x = t.RfModules(m);
        if (x.Adresse != 0)
            out << QStringLiteral("module %1: %2 %3 %4 %5").arg(m).arg(x.Adresse).arg(x.Modele).arg(x.SortieAlarme).arg(x.NumSerieRf);
    }
    for (int n = 1; n <= kMaxMbSlaves; ++n) {
        const MbSlave& x = t.MbSlaves(n);
        if (x.Adresse != 0)
            out << QStringLiteral("slave %1: %2 %3 %4 %5").arg(n).arg(x.Adresse).arg(x.CodeEsclave).arg(x.SortieAlarme).arg(x.Actif);
    }
    return out;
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
            kinds << QStringLiteral("relay");
        }
        for (auto [box, field] : {std::pair{w.Chk_Buz_Actif, &expected.Buzzer}, {w.Chk_ImpFilDeLeau, &expected.PrintOnTheFly},
                                  {w.Chk_Opt_Rappel_Alm, &expected.OptRappelAlarme}}) {
            if (!offered(box, &w))
                continue;
            box->click();
            *field = box->isChecked();
            kinds << box->objectName();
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

        // Channel 3: another sensor type, where the model offers a choice:
        // a 4-20 mA input with its unit and scales, else the last entry
        // (a humidity probe on type 1, a contact input on type 10).
        w.TabStrip1->setCurrentIndex(2);
        const QStringList sensors = SensorTypeList(w.model().record());
        const bool scaled = sensors.contains(QStringLiteral("4/20mA"));
        const int pick = static_cast<int>(scaled ? sensors.indexOf(QStringLiteral("4/20mA")) : sensors.size() - 1);
        if (offered(w.Cmb_NatureCapteur, &w) && pick != w.Cmb_NatureCapteur->currentIndex()) {
            if (SensorChangeQuestion(w.model().record(), 3, pick))
                answers.push_answer(prompt_answer::Ok);
            w.Cmb_NatureCapteur->setCurrentIndex(pick);
            ApplySensorChoice(expected, 3, pick);
            kinds << QStringLiteral("sensor");
            if (scaled) {
                ASSERT_TRUE(offered(w.Cmb_Unite, &w));
                w.Cmb_Unite->setCurrentIndex(3);
                typeValue(w.CW_EchelleBasse, 0);
                typeValue(w.CW_EchelleHaute, 16);
                SetUnit(expected, 3, 3);
                SetLowScale(expected, 3, 0);
                SetHighScale(expected, 3, 16);
                EXPECT_EQ(expected.Voies(3).NatureCapteur, 1);
                EXPECT_EQ(expected.Voies(3).EchelleHaute, 16);
            }
        }
    }

    // The kinds of field changed, to check that the table missed none.
    QStringList kinds;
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
    const editor_layout layout = EditorLayout(c.type, c.version);
    EXPECT_EQ(kinds.contains(QStringLiteral("sensor")), layout.sensorChoice) << kinds.join(' ').toStdString();
    EXPECT_EQ(kinds.contains(QStringLiteral("relay")), layout.relaysEditable) << kinds.join(' ').toStdString();
    EXPECT_EQ(kinds.contains(QStringLiteral("Chk_Buz_Actif")), layout.buzzerShown) << kinds.join(' ').toStdString();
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
    EXPECT_EQ(configurationColumns(w->model().tables()).join('\n').toStdString(),
              configurationColumns(tables).join('\n').toStdString());
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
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

// Seen by hand: a new radio-capable configuration saved with "Print-out on
// alarms" ticked came back without it (its option byte said no printer).
TEST_F(ConfigWindow, PrintOutChoiceOfANewConfigurationSurvivesSaveAndOpen)
{
    startSession();
    LoggerRecord r;
    InitLoggerDefaults(r, ModelType::Pelion);
    r.Etat = kEtatNotPresent;
    r.PrintOnTheFly = false;
    answers.clear();
    QPointer<Frm_UpLoad> w = openEditor(r);
    ASSERT_TRUE(w);
    w->Chk_Avances->trigger();
    ASSERT_TRUE(w->Chk_ImpFilDeLeau->isVisibleTo(w));
    w->Chk_ImpFilDeLeau->click();
    ASSERT_TRUE(w->model().record().PrintOnTheFly);
    const QString path = dir.filePath(QStringLiteral("new.pnc"));
    answers.push_choice(path);
    w->Mnu_Save->trigger();
    ASSERT_TRUE(QFile::exists(path));
    w->model().record().PrintOnTheFly = false;
    answers.push_choice(path);
    w->Mnu_Restaure->trigger();
    EXPECT_TRUE(w->model().record().PrintOnTheFly);
    EXPECT_TRUE(w->Chk_ImpFilDeLeau->isChecked());
    w->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
}
