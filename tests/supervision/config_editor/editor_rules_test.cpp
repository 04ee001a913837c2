// The configuration window's rules without the window: the layout table per
// model, the input limits and their coupling, the key rule of the text boxes,
// the command enabling, and the channel edits with their resets.
#include "config_editor/channel_cascade.h"
#include "config_editor/editor_layout.h"
#include "config_editor/editor_rules.h"
#include "config_editor/model_choice.h"
#include "config_editor/recorder_options.h"
#include "core/Global_Channel_Texts.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Each test runs with English texts and resets the language afterwards. The expected captions
// below ("None", "Relay n°1", "CH 1", "All") depend on that language being set.
class EditorRules : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage(text_language::English); }
    void TearDown() override { ResetTextLanguage(); }

    // Builds a record with the model's defaults and the given firmware version, which is 0 unless
    // stated. Only the PelionDunmarkN rows show that the version changes the layout (1542 against
    // 1543).
    static LoggerRecord recordOf(ModelType type, std::int16_t version = 0)
    {
        LoggerRecord r;
        InitLoggerDefaults(r, type);
        r.Version = version;
        return r;
    }
};

} // namespace

// Each row is the full layout expected for one model and firmware. A failure then points at the
// one flag that differs for that row.
TEST_F(EditorRules, LayoutTablePerModel)
{
    using V = value_range;
    // The row fields follow the order of the initialisers below. The bools are compared one-to-one
    // with the editor_layout fields of similar name, and relays is the count of relays shown.
    struct Row {
        ModelType type;
        std::int16_t version;
        bool channelDelay, outputRows, full, mapping, alarmInhib, alarmInhibInput, recordInhib, channelPeriod;
        int relays;
        bool relaysEditable, buzzer, printOut, snooze, sensorChoice;
        int nameLength, headerLength;
        // Wide or narrow. This is checked against the layout and also against the numeric range
        // ModelRange gives for the model.
        V range;
    } rows[] = {
        {ModelType::Pelion, 0, true, true, true, true, true, true, false, false, 2, true, true, true, true, true, 12, 16, V::wide},
        {ModelType::Sorvex, 0, true, false, false, false, true, true, true, false, 1, true, true, true, false, true, 12, 16, V::wide},
        {ModelType::QV8, 0, false, false, false, false, false, false, false, false, 2, false, false, false, false, false, 12, 16, V::narrow},
        {ModelType::SorvexN, 0, true, true, false, false, true, true, true, false, 2, true, true, true, false, true, 12, 16, V::wide},
        {ModelType::DunmarkN, 0, true, true, false, false, false, false, false, false, 2, true, false, false, false, false, 12, 16, V::narrow},
        {ModelType::Quenby, 0, true, true, false, false, true, true, true, true, 2, true, true, false, false, true, 20, 20, V::wide},
        {ModelType::PelionSorvexN, 0, true, true, false, false, true, true, true, false, 2, true, true, true, false, true, 12, 16, V::wide},
        {ModelType::PelionDunmarkN, 1542, true, true, false, false, false, false, false, false, 2, true, true, true, false, true, 12, 16, V::narrow},
        {ModelType::PelionDunmarkN, 1543, true, true, false, false, true, true, true, false, 2, true, true, true, false, true, 12, 16, V::narrow},
    };
    // The table itself is never edited by the loop; each row only reads its own model and version.
    for (const Row& w : rows) {
        // The trace carries the model code and firmware because the two PelionDunmarkN rows differ
        // by version alone.
        SCOPED_TRACE(testing::Message() << "type " << int(ModelCode(w.type)) << " firmware " << w.version);
        EXPECT_TRUE(HasConfigEditor(w.type));
        const editor_layout l = EditorLayout(w.type, w.version);
        EXPECT_EQ(l.channelAlarmDelay, w.channelDelay);
        EXPECT_EQ(l.outputRows, w.outputRows);
        EXPECT_EQ(l.fullBasicView, w.full);
        EXPECT_EQ(l.mappingFrame, w.mapping);
        EXPECT_EQ(l.alarmInhibition, w.alarmInhib);
        EXPECT_EQ(l.alarmInhibitionInput, w.alarmInhibInput);
        EXPECT_EQ(l.recordInhibition, w.recordInhib);
        EXPECT_EQ(l.channelPeriod, w.channelPeriod);
        EXPECT_EQ(l.relaysShown, w.relays);
        EXPECT_EQ(l.relaysEditable, w.relaysEditable);
        EXPECT_EQ(l.buzzerShown, w.buzzer);
        EXPECT_EQ(l.printOutPossible, w.printOut);
        EXPECT_EQ(l.snoozeOption, w.snooze);
        EXPECT_EQ(l.sensorChoice, w.sensorChoice);
        EXPECT_EQ(l.nameLength, w.nameLength);
        EXPECT_EQ(l.headerLength, w.headerLength);
        EXPECT_EQ(l.range, w.range);
        const value_limits range = ModelRange(w.type);
        // A wide row must give -500..3000 and a narrow row -50..220. For example, QV8 is narrow,
        // so its limits are {-50, 220}.
        EXPECT_EQ(range, (w.range == V::wide ? value_limits{-500, 3000} : value_limits{-50, 220}));
    }
    // Models outside the table, including ModelType::None, have no configuration editor.
    EXPECT_FALSE(HasConfigEditor(ModelType::TalvoT));
    EXPECT_FALSE(HasConfigEditor(ModelType::None));
}

TEST_F(EditorRules, LimitsFollowTheSensorAndCoupleThePairs)
{
    LoggerRecord r = recordOf(ModelType::Sorvex);
    ChannelRecord& c = r.Voies(1);
    c.NatureCapteur = 0;
    c.SeuilBas = 2;
    c.SeuilHaut = 8;
    // With sensor type 0 on a Sorvex, each threshold is bounded by the other. The low threshold
    // runs from -100 up to the high one (8), and the high threshold runs from the low one (2) up
    // to 250.
    channel_limits l = ChannelLimits(r, 1);
    EXPECT_EQ(l.lowThreshold, (value_limits{-100, 8}));
    EXPECT_EQ(l.highThreshold, (value_limits{2, 250}));
    // The high threshold cannot pass below the low one, nor the low above the high.
    SetHighThreshold(r, 1, -40);
    EXPECT_EQ(c.SeuilHaut, 2);
    // 300 is above the high threshold, which is now 2, so the low threshold stays at 2.
    SetLowThreshold(r, 1, 300);
    EXPECT_EQ(c.SeuilBas, 2);
    SetLowThreshold(r, 1, -1000);
    EXPECT_EQ(c.SeuilBas, -100);

    // A 4-20 mA input: the thresholds stay within its scale, which moves them.
    c.NatureCapteur = 1;
    c.EchelleBasse = 0;
    c.EchelleHaute = 100;
    c.SeuilBas = 5;
    c.SeuilHaut = 90;
    // Here the thresholds are bounded by the scales: low in [EchelleBasse 0, SeuilHaut 90], high
    // in [SeuilBas 5, EchelleHaute 100]. The scales are bounded by each other and by the wide
    // range: low scale in [-500, 100], high scale in [0, 3000].
    l = ChannelLimits(r, 1);
    EXPECT_EQ(l.lowThreshold, (value_limits{0, 90}));
    EXPECT_EQ(l.highThreshold, (value_limits{5, 100}));
    EXPECT_EQ(l.lowScale, (value_limits{-500, 100}));
    EXPECT_EQ(l.highScale, (value_limits{0, 3000}));
    // Raising the low scale to 20 drags the low threshold from 5 up to 20, so it stays inside the
    // scale.
    SetLowScale(r, 1, 20);
    EXPECT_EQ(c.EchelleBasse, 20);
    EXPECT_EQ(c.SeuilBas, 20);
    // Lowering the high scale to 50 pulls the high threshold down from 90 to 50.
    SetHighScale(r, 1, 50);
    EXPECT_EQ(c.SeuilHaut, 50);
    // 10 is below the low scale, now 20, so the high scale becomes 20.
    SetHighScale(r, 1, 10); // never below the low scale
    EXPECT_EQ(c.EchelleHaute, 20);

    // The radio-capable recorder's wireless probe and humidity probe; a narrow model.
    LoggerRecord p = recordOf(ModelType::Pelion);
    // Sensor types 5 and 8 on a Pelion have fixed ranges: thresholds -50..100 and a high scale up
    // to 200 for type 5, and a low scale starting at 0 for type 8.
    p.Voies(1).NatureCapteur = 5;
    EXPECT_EQ(ChannelLimits(p, 1).lowThreshold.minimum, -50);
    EXPECT_EQ(ChannelLimits(p, 1).highThreshold.maximum, 100);
    EXPECT_EQ(ChannelLimits(p, 1).highScale.maximum, 200);
    p.Voies(1).NatureCapteur = 8;
    EXPECT_EQ(ChannelLimits(p, 1).lowScale.minimum, 0);
    // QV8 is a narrow model, so its channel limits are the -50..220 range of the layout table.
    LoggerRecord q = recordOf(ModelType::QV8);
    EXPECT_EQ(ChannelLimits(q, 1).lowThreshold.minimum, -50);
    EXPECT_EQ(ChannelLimits(q, 1).highThreshold.maximum, 220);
}

TEST_F(EditorRules, KeyRuleOfTheTextBoxes)
{
    // stored is the box's text before the key and edited is the text after it. signs allows '-'
    // and '+'. kept states whether AcceptTypedText returns a value rather than std::nullopt.
    struct Case {
        const char* stored;
        const char* edited;
        bool signs;
        bool kept;
    } cases[] = {
        {"Cold", "Cold room", false, true},
        {"Cold", "Cold,", false, false},
        {"Cold", "Cold-", false, false}, // no signs in a header line
        {"Cold", "Cold-+", true, true},  // a channel name takes them
        {"Cold", "Cold\xc3\xa9", true, false},
        {"Cold", "Col", false, true},   // deleting is always kept
        {"Caf\xc3\xa9", "Caf\xc3\xa9 1", false, true}, // only what was typed is judged
        {"AB", "AxyB", false, true},    // typed or pasted in the middle
        {"AB", "A;B", false, false},
    };
    // A comma, a semicolon or a typed non-ASCII letter is refused. '-' and '+' are refused without
    // signs. Removals are kept. An 'é' already in the stored text is not judged again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edited);
        // A refusal is std::nullopt; only has_value() is checked, not the returned text.
        const std::optional<QString> kept =
            AcceptTypedText(QString::fromUtf8(c.stored), QString::fromUtf8(c.edited), c.signs);
        EXPECT_EQ(kept.has_value(), c.kept);
    }

    LoggerRecord r = recordOf(ModelType::Sorvex);
    r.Entete1 = QStringLiteral("Room");
    // The comma is refused, so the edit returns the stored "Room" unchanged.
    EXPECT_EQ(EditHeaderLine(r, 1, QStringLiteral("Room,")), QStringLiteral("Room"));
    // While editing, leading spaces are dropped and the trailing one stays. The edit also stores
    // "Room 2 " in the record, which FinishHeaderLine then trims.
    EXPECT_EQ(EditHeaderLine(r, 1, QStringLiteral("  Room 2 ")), QStringLiteral("Room 2 "));
    FinishHeaderLine(r, 1);
    EXPECT_EQ(r.Entete1, QStringLiteral("Room 2"));
    // 26 letters are cut to the header length of the layout table: 16 for a Sorvex, and 20 once
    // the record is a Quenby.
    EXPECT_EQ(EditHeaderLine(r, 2, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")).size(), 16);
    r.Type = ModelType::Quenby;
    EXPECT_EQ(EditHeaderLine(r, 2, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")).size(), 20);
    // A channel name takes signs. A typed 'é' is refused, so the name before the key is returned.
    EXPECT_EQ(EditChannelName(r, 1, QStringLiteral("Probe-1+")), QStringLiteral("Probe-1+"));
    EXPECT_EQ(EditChannelName(r, 1, QString::fromUtf8("Probe-1+\xc3\xa9")), QStringLiteral("Probe-1+"));
}

TEST_F(EditorRules, EmptyFirstHeaderLineClosesEveryFileCommand)
{
    // command_state is compared as a whole, so each case fixes all four of its flags at once.
    struct Case {
        ModelType type;
        std::uint8_t state;
        const char* header;
        command_state expected;
    } cases[] = {
        {ModelType::Pelion, kEtatPresent, "Room", {true, true, true, true}},
        {ModelType::Pelion, kEtatPresent, "", {false, false, false, true}},
        {ModelType::Pelion, kEtatNotPresent, "Room", {true, true, false, false}},
        {ModelType::Quenby, kEtatPresent, "Room", {true, false, true, true}},
        {ModelType::QV8, kEtatNeverFilled, "", {false, false, false, false}},
    };
    for (const Case& c : cases) {
        LoggerRecord r = recordOf(c.type);
        r.Etat = c.state;
        r.Entete1 = QString::fromLatin1(c.header);
        // On failure, the message gives the model code and the header text, because the Pelion
        // rows differ only by state or header.
        EXPECT_EQ(CommandState(r), c.expected) << int(ModelCode(c.type)) << " '" << c.header << "'";
    }
}

TEST_F(EditorRules, SensorChoicesCascade)
{
    // A Sorvex channel: 4-20 mA asks about the jumpers, opens the scales and
    // keeps both threshold frames; a contact input then fixes the scales.
    LoggerRecord s = recordOf(ModelType::Sorvex);
    s.Voies(1).EchelleBasse = 4;
    s.Voies(1).EchelleHaute = 20;
    s.Voies(1).CodeUnite = 2;
    // The returned value is the text number of the question to ask before the change: 2067 for
    // 4-20 mA on this channel.
    EXPECT_EQ(SensorChangeQuestion(s, 1, 1), 2067);
    // Moving to 4-20 mA keeps the scales (4..20) and the unit code (2) already stored.
    ApplySensorChoice(s, 1, 1);
    channel_view v = PresentChannel(s, 1);
    EXPECT_EQ(s.Voies(1).NatureCapteur, 1);
    EXPECT_TRUE(v.scaleControls);
    EXPECT_TRUE(v.thresholdFrames);
    EXPECT_EQ(s.Voies(1).EchelleBasse, 4);
    EXPECT_EQ(s.Voies(1).CodeUnite, 2);
    // A contact input hides the thresholds and scales, resets the scales to -100..250 and sets the
    // unit code to 0.
    ApplySensorChoice(s, 1, 2); // "ETOR NF"
    v = PresentChannel(s, 1);
    EXPECT_FALSE(v.thresholdFrames);
    EXPECT_FALSE(v.scaleControls);
    EXPECT_EQ(s.Voies(1).EchelleBasse, -100);
    EXPECT_EQ(s.Voies(1).EchelleHaute, 250);
    EXPECT_EQ(s.Voies(1).CodeUnite, 0);
    // Choosing the type already stored asks nothing.
    EXPECT_EQ(SensorChangeQuestion(s, 1, 2), std::nullopt); // no change, no question

    // The radio-capable recorder with its radio network: a humidity probe.
    LoggerRecord p = recordOf(ModelType::Pelion);
    p.OptPasserelle = true;
    p.OptModbusMaitre = false;
    // The list depends on the radio options, so the humidity entry is looked up by its text rather
    // than at a fixed index.
    const QStringList entries = SensorTypeList(p);
    const int hr = static_cast<int>(entries.indexOf(QStringLiteral("RF_HR")));
    // A humidity probe asks question 2068. The channel then shows the mapping frame with caption
    // 2033, unit code 1 and fixed scales 0..100.
    EXPECT_EQ(SensorChangeQuestion(p, 1, hr), 2068);
    ApplySensorChoice(p, 1, hr);
    v = PresentChannel(p, 1);
    EXPECT_TRUE(v.mappingShown);
    EXPECT_EQ(v.mappingCaption, 2033);
    EXPECT_EQ(p.Voies(1).CodeUnite, 1);
    EXPECT_EQ(p.Voies(1).EchelleBasse, 0);
    EXPECT_EQ(p.Voies(1).EchelleHaute, 100);
    // Back to the empty entry from a wireless probe: the source is cleared.
    p.Voies(2).NatureCapteur = 5;
    p.Voies(2).AdrSource = 7;
    p.Voies(2).EntreeSource = 2;
    EXPECT_EQ(SensorChangeQuestion(p, 2, 0), 2069);
    ApplySensorChoice(p, 2, 0);
    EXPECT_FALSE(PresentChannel(p, 2).mappingShown);
    EXPECT_EQ(p.Voies(2).AdrSource, 0);
    EXPECT_EQ(p.Voies(2).EntreeSource, 0);

    // Type 10 changes without a question; types 3 and 5 cannot change.
    LoggerRecord d = recordOf(ModelType::PelionDunmarkN, 1600);
    // With firmware 1600, list entry 2 is stored as sensor type 3. A list index and the stored
    // type are not the same number.
    EXPECT_EQ(SensorChangeQuestion(d, 1, 2), std::nullopt);
    ApplySensorChoice(d, 1, 2); // "ETOR NF"
    EXPECT_EQ(d.Voies(1).NatureCapteur, 3);
    // A QV8 channel shows no sensor choice at all.
    LoggerRecord q = recordOf(ModelType::QV8);
    ApplySensorChoice(q, 1, 0);
    EXPECT_FALSE(PresentChannel(q, 1).sensorChoice);
}

TEST_F(EditorRules, ChannelAndAlarmValidityResets)
{
    // low and high are the thresholds expected after the alarms are switched off, and delay is the
    // alarm delay expected afterwards.
    struct Case {
        ModelType type;
        int sensor;
        float low, high;
        int delay;
    } cases[] = {
        {ModelType::QV8, 0, -50, 220, 17},      // delay kept
        {ModelType::Sorvex, 0, -100, 250, 30},
        {ModelType::Pelion, 5, -50, 100, 30},
        {ModelType::Pelion, 1, -500, 3000, 30},
        {ModelType::Pelion, 8, 0, 100, 30},
        {ModelType::Pelion, 2, 3, 9, 30},        // a contact input keeps its thresholds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(ModelCode(c.type)) << "/" << c.sensor);
        LoggerRecord r = recordOf(c.type);
        ChannelRecord& ch = r.Voies(1);
        ch.NatureCapteur = static_cast<std::uint8_t>(c.sensor);
        ch.AlarmeValide = true;
        ch.SeuilBas = 3;
        ch.SeuilHaut = 9;
        ch.TempoAlarme = 17;
        // Switching the alarms off resets the thresholds to the bounds for the model and sensor,
        // and the delay to 30. A QV8 keeps its 17, and a contact input (type 2) keeps its
        // thresholds 3 and 9.
        SetAlarmsValid(r, 1, false);
        EXPECT_FALSE(ch.AlarmeValide);
        EXPECT_EQ(ch.SeuilBas, c.low);
        EXPECT_EQ(ch.SeuilHaut, c.high);
        EXPECT_EQ(ch.TempoAlarme, c.delay);
    }
    // A channel switched off loses its alarms; on again, they stay off.
    LoggerRecord r = recordOf(ModelType::Sorvex);
    r.Voies(2).AlarmeValide = true;
    r.Voies(2).SeuilBas = 1;
    // Switching the channel off also clears its alarms and puts the low threshold back to the
    // Sorvex floor of -100.
    SetChannelValid(r, 2, false);
    EXPECT_FALSE(r.Voies(2).AlarmeValide);
    EXPECT_EQ(r.Voies(2).SeuilBas, -100);
    EXPECT_FALSE(PresentChannel(r, 2).channelControls);
    // Turning the channel back on enables its controls but not its alarm controls, which stay off.
    SetChannelValid(r, 2, true);
    EXPECT_FALSE(r.Voies(2).AlarmeValide);
    EXPECT_TRUE(PresentChannel(r, 2).channelControls);
    EXPECT_FALSE(PresentChannel(r, 2).alarmControls);

    // The scale inputs switched off put the unit back to °C: a 4-20 mA
    // channel keeps its scales; a humidity probe toggled off and on gets its
    // fixed scales and unit 0, as for any other probe.
    LoggerRecord m = recordOf(ModelType::Sorvex);
    m.Voies(1).NatureCapteur = 1;
    m.Voies(1).EchelleBasse = 4;
    m.Voies(1).EchelleHaute = 16;
    m.Voies(1).CodeUnite = 3;
    SetChannelValid(m, 1, false);
    EXPECT_EQ(m.Voies(1).EchelleBasse, 4);
    EXPECT_EQ(m.Voies(1).EchelleHaute, 16);
    EXPECT_EQ(m.Voies(1).CodeUnite, 0);
    LoggerRecord h = recordOf(ModelType::Pelion);
    h.Voies(1).NatureCapteur = 8;
    h.Voies(1).CodeUnite = 1;
    SetChannelValid(h, 1, false);
    EXPECT_EQ(h.Voies(1).CodeUnite, 0);
    h.Voies(1).CodeUnite = 1;
    SetChannelValid(h, 1, true);
    EXPECT_EQ(h.Voies(1).CodeUnite, 0);
    EXPECT_EQ(h.Voies(1).EchelleBasse, 0);
    EXPECT_EQ(h.Voies(1).EchelleHaute, 100);
}

TEST_F(EditorRules, ListsOutputsAndInhibitions)
{
    LoggerRecord q = recordOf(ModelType::Quenby);
    // Each model has its own order for the output list. On a Quenby, position 1 stores 1.
    EXPECT_EQ(OutputTexts(q), (QStringList{"None", "Relay n°1", "Relay n°2", "All"}));
    SetOutputPosition(q, 1, 1);
    EXPECT_EQ(q.Voies(1).SortieAlarme, 1);
    LoggerRecord s = recordOf(ModelType::Sorvex);
    // On a Sorvex the order is different, so position 2 ("Relay n°1") stores 3.
    EXPECT_EQ(OutputTexts(s), (QStringList{"None", "All", "Relay n°1", "Relay n°2"}));
    SetOutputPosition(s, 1, 2);
    EXPECT_EQ(s.Voies(1).SortieAlarme, 3);

    // Inhibiting inputs: contact inputs by name, others "-"; "-" stores None.
    s.Voies(3).NatureCapteur = 2;
    s.Voies(3).Nom = QStringLiteral("Door");
    // Entry n stands for channel n. Only a contact input is listed by its name, and a probe
    // channel shows "-".
    const QStringList alarm = InhibitAlarmEntries(s);
    EXPECT_EQ(alarm.at(0), "None");
    EXPECT_EQ(alarm.at(3), "Door");
    EXPECT_EQ(alarm.at(1), "-");
    // Choosing a "-" entry stores 0, the same as "None". Choosing channel 3 stores 3.
    SetInhibitAlarmPosition(s, 1, 1);
    EXPECT_EQ(s.Voies(1).EtorNeutAlarme, 0);
    SetInhibitAlarmPosition(s, 1, 3);
    EXPECT_EQ(s.Voies(1).EtorNeutAlarme, 3);
    SetInhibitRecordPosition(s, 1, 3);
    EXPECT_EQ(s.Voies(1).EtorNeutEnreg, 3);
    // Once channel 3 is a probe again it is listed as "-".
    ApplySensorChoice(s, 3, 0);
    EXPECT_EQ(InhibitAlarmEntries(s).at(3), "-");
    // A default Pelion offers only "None" and "-" for the record inhibition, and a QV8 offers only
    // "None" for the alarm inhibition.
    EXPECT_EQ(InhibitRecordEntries(recordOf(ModelType::Pelion)), (QStringList{"None", "-"}));
    EXPECT_EQ(InhibitAlarmEntries(recordOf(ModelType::QV8)), (QStringList{"None"}));
    EXPECT_EQ(ChannelTabCaptions(2), (QStringList{"CH 1", "CH 2"}));
    EXPECT_EQ(RelayMode(5), 3);
}

TEST_F(EditorRules, ModelChoiceOffersCountsPerModel)
{
    // The state starts on the "-" entry, with OK and the count choice both disabled.
    model_choice_state m;
    EXPECT_EQ(m.models().first(), "-");
    EXPECT_FALSE(m.ok_enabled());
    EXPECT_FALSE(m.count_enabled());
    // The QV8+ has a fixed count of 5, so OK is enabled and the count box is not.
    m.choose_model(static_cast<int>(m.models().indexOf("QV8+")));
    EXPECT_EQ(m.model(), ModelType::QV8);
    EXPECT_TRUE(m.ok_enabled());
    EXPECT_FALSE(m.count_enabled());
    EXPECT_EQ(m.channel_count(), 5);
    // The Pelion needs a count, so OK stays off until one is chosen. Index 4 of the list is 8, and
    // index 0 ("-") disables OK again.
    m.choose_model(static_cast<int>(m.models().indexOf("Lirra - Pelion")));
    EXPECT_EQ(m.counts(), (QStringList{"-", "1", "2", "5", "8", "16"}));
    EXPECT_FALSE(m.ok_enabled());
    m.choose_count(4);
    EXPECT_TRUE(m.ok_enabled());
    EXPECT_EQ(m.channel_count(), 8);
    m.choose_count(0);
    EXPECT_FALSE(m.ok_enabled());
    m.choose_count(5);
    // Going back to the "-" model drops the count chosen before it to 0 and disables OK.
    m.choose_model(0);
    EXPECT_FALSE(m.ok_enabled());
    EXPECT_EQ(m.channel_count(), 0);
}

// The offset shown beside the channel's boxes: the stored 32-bit value as
// its shortest decimal text, with the decimal mark the boxes show (the
// user's), no digit groups, and the unit.
TEST_F(EditorRules, OffsetIsShownAsTheBoxesShowNumbers)
{
    const struct {
        const char* locale;
        text_language language;
        float offset;
        const char* shown;
    } cases[] = {
        {"fr_FR", text_language::French, -0.3f, "-0,3 °C"},
        {"en_US", text_language::English, -0.3f, "-0.3 °C"},
        {"fr_FR", text_language::French, 0.25f, "0,25 °C"},
        {"fr_FR", text_language::French, 1234.5f, "1234,5 °C"},
        {"en_US", text_language::English, 1234.5f, "1234.5 °C"},
        {"C", text_language::English, 2.0f, "2 °C"},
        {"de_DE", text_language::English, 0.0f, "0 °C"},
    };
    // The default locale is saved here and restored after the loop, so the cases below do not leak
    // their locale into later tests.
    const QLocale saved;
    for (const auto& c : cases) {
        // Both the default locale and the text language are set for each case. The French rows
        // show that the decimal mark follows the locale, and 1234.5 shows that no group separator
        // is inserted.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        SetTextLanguage(c.language);
        LoggerRecord r = recordOf(ModelType::Sorvex);
        r.Voies(1).Offset = c.offset;
        r.Voies(1).CodeUnite = 0;
        // -0.3f must show as "-0.3" and not as the float's longer expansion. 2.0f and 0.0f show
        // with no decimals.
        EXPECT_EQ(PresentChannel(r, 1).offsetText, QString::fromUtf8(c.shown)) << c.locale << " " << c.offset;
    }
    QLocale::setDefault(saved);
}
