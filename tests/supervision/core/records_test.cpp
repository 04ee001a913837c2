/*
 * Tests InitLoggerDefaults, which resets a LoggerRecord to a model's defaults, and the slave-table
 * helpers FindSlave and RemoveDuplicateSlaves. The Defaults fixture pins the application clock to
 * a fixed morning and sets the text language and the cooking option, so dates and channel names
 * are known in advance. TearDown undoes each of these for the tests that follow. Each defaults
 * test starts from marked(), a record whose fields differ from any default, and checks which
 * fields change and which stay.
 */
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "program_state/global_data.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

using namespace tessaly;
using M = ModelType;

namespace {

class Defaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This passes the address of the fixture's own clock, and TearDown clears it before the
        // fixture is destroyed.
        platform::set_app_clock(&clock);
        SetTextLanguage(text_language::English);
        // With the cooking option off, TalvoT has one channel unless a test turns the option on.
        SetCookingOption(false);
    }
    void TearDown() override
    {
        platform::set_app_clock(nullptr);
        ResetTextLanguage();
        gd().resetSettings();
    }
    // Wednesday 6 March 2024.
    platform::manual_clock clock{QDateTime(QDate(2024, 3, 6), QTime(10, 0, 0))};
};

// A record whose every field differs from any default, to see what changes.
LoggerRecord marked()
{
    // IdSlave, NumSerie, VersionText, Etat and Commentaire are identity fields that ModbusModels
    // expects to survive the reset.
    LoggerRecord r;
    r.IdSlave = 7;
    r.NumSerie = "SN";
    r.VersionText = "V 9.9";
    r.Etat = kEtatPresent;
    r.Commentaire = "keep";
    // All 16 channels are marked, so a model with fewer channels shows that the channels past its
    // count keep their values.
    for (int k = 1; k <= 16; ++k) {
        r.Voies(k).Nom = "old";
        r.Voies(k).SeuilHaut = 1234;
        // CodeUnite 3 is set by no Modbus default, so it shows that this field is left alone.
        r.Voies(k).CodeUnite = 3;
    }
    r.TempoAlarmeGenerale = 99;
    return r;
}

} // namespace

TEST_F(Defaults, ModbusModels)
{
    struct Case {
        ModelType model;
        int channels;
        float haut, bas, echH, echB;
        const char *e1, *e2;
        int r1, r2, nature, sortie;
        bool onTheFly, options;
        int tempoGen;
    };
    // None is reset as Pelion and gets Pelion's values. Only these two keep the 99 that marked()
    // put in TempoAlarmeGenerale and set both option flags; the others set 30. SorvexN and
    // PelionSorvexN take thresholds 300/-50 but scale 250/-100.
    const Case cases[] = {
        {M::None, 16, 250, -100, 250, -100, "Velka", "", 0, 3, 9, 2, true, true, 99},
        {M::Pelion, 16, 250, -100, 250, -100, "Velka", "", 0, 3, 9, 2, true, true, 99},
        {M::Sorvex, 16, 300, -50, 300, -50, "SORVEX", "", 3, 0, 0, 2, true, false, 30},
        {M::QV8, 5, 220, -50, 220, -50, "QV8", "", 0, 3, 0, 2, false, false, 30},
        {M::SorvexN, 16, 300, -50, 250, -100, "SORV N", "", 0, 3, 0, 2, true, false, 30},
        {M::DunmarkN, 5, 220, -50, 220, -50, "QV8 N", "", 0, 3, 0, 2, false, false, 30},
        {M::Quenby, 16, 250, -100, 250, -100, "OSTREL", "Velka", 0, 3, 0, 3, true, false, 30},
        {M::PelionSorvexN, 16, 300, -50, 250, -100, "SORV N", "", 0, 3, 0, 2, true, false, 30},
        {M::PelionDunmarkN, 5, 220, -50, 220, -50, "QV8 N", "", 0, 3, 0, 2, false, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(ModelCode(c.model)));
        LoggerRecord r = marked();
        InitLoggerDefaults(r, c.model);
        EXPECT_EQ(r.Type, c.model == M::None ? M::Pelion : c.model);
        EXPECT_EQ(r.NbVoies, c.channels);
        EXPECT_EQ(r.Periode, 30);
        EXPECT_EQ(r.TempoAlarmeGenerale, c.tempoGen);
        EXPECT_EQ(r.Entete1, QString::fromLatin1(c.e1));
        EXPECT_EQ(r.Entete2, QString::fromLatin1(c.e2));
        EXPECT_EQ(r.Relais(1), c.r1);
        EXPECT_EQ(r.Relais(2), c.r2);
        EXPECT_EQ(r.PrintOnTheFly, c.onTheFly);
        EXPECT_EQ(r.OptPasserelle, c.options);
        EXPECT_EQ(r.OptModbusMaitre, c.options);
        EXPECT_TRUE(r.Buzzer);
        EXPECT_TRUE(r.PrinterFitted);
        EXPECT_EQ(r.AdressageModules, 2);
        EXPECT_EQ(r.JourSemaine, 4);  // Wednesday, Sunday = 1
        // The pinned clock makes DateConfig exact, so a double comparison holds.
        EXPECT_DOUBLE_EQ(r.DateConfig, platform::toOleDate(clock.now()));
        // Identity fields stay.
        EXPECT_EQ(r.IdSlave, 7);
        EXPECT_EQ(r.NumSerie, "SN");
        EXPECT_EQ(r.VersionText, "V 9.9");
        EXPECT_EQ(r.Etat, kEtatPresent);
        EXPECT_EQ(r.Commentaire, "keep");
        for (int k = 1; k <= 16; ++k) {
            const ChannelRecord& ch = r.Voies(k);
            // For QV8, with 5 channels, channels 6 to 16 keep "old" and 1234.
            if (k > c.channels) {
                EXPECT_EQ(ch.Nom, "old") << k;
                EXPECT_EQ(ch.SeuilHaut, 1234) << k;
                continue;
            }
            // The English name has two spaces before the number: "CH  1" up to "CH  16".
            EXPECT_EQ(ch.Nom, QStringLiteral("CH  %1").arg(k));
            EXPECT_TRUE(ch.Valide);
            EXPECT_FALSE(ch.AlarmeValide);
            EXPECT_EQ(ch.SeuilHaut, c.haut);
            EXPECT_EQ(ch.SeuilBas, c.bas);
            EXPECT_EQ(ch.EchelleHaute, c.echH);
            EXPECT_EQ(ch.EchelleBasse, c.echB);
            EXPECT_EQ(ch.NatureCapteur, c.nature);
            EXPECT_EQ(ch.SortieAlarme, c.sortie);
            EXPECT_EQ(ch.TempoAlarme, 30);
            EXPECT_EQ(ch.TempoRappel, 60);
            // Only Quenby sets a channel period of 30; the other models set 0.
            EXPECT_EQ(ch.PeriodeVoie, c.model == M::Quenby ? 30 : 0);
            EXPECT_EQ(ch.CodeUnite, 3);  // not a field the defaults set
        }
    }
}

TEST_F(Defaults, FrenchChannelNames)
{
    // Only the name prefix changes, to "VOIE  ". TearDown sets the language back.
    SetTextLanguage(text_language::French);
    LoggerRecord r;
    InitLoggerDefaults(r, M::Pelion);
    EXPECT_EQ(r.Voies(1).Nom, "VOIE  1");
    EXPECT_EQ(r.Voies(16).Nom, "VOIE  16");
}

TEST_F(Defaults, TalvoModelsAndTheCookingOption)
{
    struct Case { ModelType model; bool cooking; int channels; const char* version; };
    // TalvoT has one channel, or two with the cooking option. TalvoTH has two either way.
    const Case cases[] = {{M::TalvoT, false, 1, "8828"}, {M::TalvoT, true, 2, "8828"}, {M::TalvoTH, false, 2, "8829"},
                          {M::TalvoTH, true, 2, "8829"}};
    for (const Case& c : cases) {
        // The trace is code*10 plus the cooking flag, so each of the four cases reads differently.
        SCOPED_TRACE(ModelCode(c.model) * 10 + c.cooking);
        SetCookingOption(c.cooking);
        LoggerRecord r = marked();
        InitLoggerDefaults(r, c.model);
        EXPECT_EQ(r.Type, c.model);
        EXPECT_EQ(r.NbVoies, c.channels);
        EXPECT_EQ(r.VersionText, QString::fromLatin1(c.version));
        EXPECT_EQ(r.Voies(1).Nom, "TEMPERATURE");
        EXPECT_EQ(r.Voies(1).CodeUnite, 0);
        // Channel 2 is written only when the model has it. Otherwise it keeps "old".
        if (c.model == M::TalvoT && c.cooking) {
            EXPECT_EQ(r.Voies(2).Nom, "Cooking value");
            EXPECT_EQ(r.Voies(2).CodeUnite, 4);
        } else if (c.model == M::TalvoTH) {
            EXPECT_EQ(r.Voies(2).Nom, "HUMIDITY");
            EXPECT_EQ(r.Voies(2).CodeUnite, 1);
        } else {
            EXPECT_EQ(r.Voies(2).Nom, "old");
        }
        EXPECT_EQ(r.Identite, "123456789");
        EXPECT_EQ(r.PeriodeTalvo, 60);
        EXPECT_EQ(r.UniteTexte, QStringLiteral("°C"));
        // Talvo defaults clear Commentaire, while the Modbus models keep it.
        EXPECT_EQ(r.Commentaire, QString());
        EXPECT_EQ(r.ModeDepart, 1);
        EXPECT_TRUE(r.VeilleAuto);
        EXPECT_EQ(r.SeuilHautTalvo, 100);
        EXPECT_EQ(r.SeuilBasTalvo, 0);
        EXPECT_EQ(r.CapaciteTalvo, 1000);
        EXPECT_EQ(r.TempoAlarmeGenerale, 99);  // MODBUS-only fields stay
        EXPECT_EQ(r.Voies(3).Nom, "old");
    }
}

TEST_F(Defaults, OtherCodesChangeOnlyTheType)
{
    // For code 11 and FreeSlot, the whole record is compared with a copy that differs only in
    // Type, so no other field may change.
    for (const ModelType model : {ModelTypeFromCode(11), M::FreeSlot}) {
        LoggerRecord r = marked();
        LoggerRecord expected = r;
        expected.Type = model;
        InitLoggerDefaults(r, model);
        EXPECT_EQ(r, expected) << int(ModelCode(model));
    }
}

TEST(Slaves, FindClearAndRemoveDuplicates)
{
    // The settings are reset at the start and at the end, so the test neither sees nor leaves
    // changed settings.
    gd().resetSettings();
    slave_table s;
    MbSlave first = FindSlave(s, 0);
    // On a fresh table, a search for address 0 gives an entry equal to s(1).
    EXPECT_EQ(first, s(1));

    // Slots 1 to 4 get addresses 5, 7, 5, 5 and codes 101 to 104, so address 5 appears three
    // times.
    const int addresses[] = {5, 7, 5, 5};
    for (int i = 1; i <= 4; ++i) {
        s(i).Adresse = static_cast<std::uint8_t>(addresses[i - 1]);
        s(i).CodeEsclave = static_cast<std::int16_t>(100 + i);
        s(i).SortieAlarme = 9;
    }
    // The first match wins: address 5 gives code 101, from slot 1.
    EXPECT_EQ(FindSlave(s, 5).CodeEsclave, 101);
    // An address that is not found gives a blank entry: address and code 0, and SortieAlarme 2
    // rather than the 9 that the slots hold.
    const MbSlave none = FindSlave(s, 42);
    EXPECT_EQ(none.Adresse, 0);
    EXPECT_EQ(none.CodeEsclave, 0);
    EXPECT_EQ(none.SortieAlarme, 2);

    // The first slot for each address is kept. Slots 3 and 4, later copies of address 5, are
    // cleared to the blank entry.
    RemoveDuplicateSlaves(s);
    EXPECT_EQ(s(1).Adresse, 5);
    EXPECT_EQ(s(1).CodeEsclave, 101);
    EXPECT_EQ(s(2).Adresse, 7);
    for (int i : {3, 4}) {
        EXPECT_EQ(s(i).Adresse, 0);
        EXPECT_EQ(s(i).CodeEsclave, 0);
        EXPECT_EQ(s(i).SortieAlarme, 2);
    }
    gd().resetSettings();
}
