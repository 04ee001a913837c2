/*
 * Builds what the live measures window shows and prints from a recorder's records: the channel and
 * module row texts, their colours, the status texts, the refresh schedule and a fixed-pitch
 * printout. The row builders read only the records they are given. live_refresh holds the only
 * state, a cursor that the window advances once per timer tick, and interval() gives the wait
 * before the next tick. The printout reuses LiveModuleRow for a module's alarm text, so screen and
 * paper show the same alarm text.
 */
#include "live/live_table.h"

#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/Program_Info.h"
#include "live/supervision_machine.h"

#include <QLocale>
#include <charconv>

namespace tessaly {

namespace {

// A battery value equal to this shows text 1112 instead of a percentage.
constexpr float kMainPower = 4095;
constexpr int kZoneWidth = 14;
constexpr int kRuleWidth = 109;

// A threshold as the shortest decimal text that reads back as the same float.
QString ShortestText(float v)
{
    char buffer[32];
    // std::to_chars without a format gives the shortest text that reads back as the same float, so
    // 21.5f prints as "21.5" with no extra digits.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(r.ptr - buffer));
}

// A line built from items; zone() moves on to the next print zone.
class print_line {
public:
    print_line& operator<<(const QString& text)
    {
        m_text += text;
        return *this;
    }
    print_line& zone()
    {
        // Each call advances at least one character: a text of 5 characters pads to 14, and one of
        // exactly 14 pads to 28.
        const qsizetype next = (m_text.size() / kZoneWidth + 1) * kZoneWidth;
        m_text += QString(next - m_text.size(), QLatin1Char(' '));
        return *this;
    }
    // Items of a table text: quoted parts, and the word zone.
    print_line& items(const QString& text)
    {
        // Parts are split on "; ". Any part other than zone loses its first and last characters,
        // its quotes.
        for (const QString& part : text.split(QStringLiteral("; "))) {
            if (part == QLatin1String("zone"))
                zone();
            else
                m_text += part.mid(1, part.size() - 2);
        }
        return *this;
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace

live_channel_row LiveChannelRow(const LoggerRecord& record, int channel)
{
    live_channel_row row;
    // A channel outside 1..kMaxChannels gives an all-disabled row with empty texts.
    if (channel < 1 || channel > kMaxChannels)
        return row;
    const ChannelRecord& ch = record.Voies(channel);
    row.nameEnabled = ch.Valide;
    row.thresholdsEnabled = ch.Valide && ch.AlarmeValide;
    row.name = ch.Nom;
    if (IsAnalogInput(record, ch.NatureCapteur)) {
        row.low = ShortestText(ch.SeuilBas);
        row.high = ShortestText(ch.SeuilHaut);
        row.unit = UnitText(record, ch.CodeUnite);
    } else {
        row.unit = ResText(IsNormallyClosedInput(record, ch.NatureCapteur) ? 172 : 173);
    }
    // The QV8 model uses one alarm delay for the whole recorder; the other models use each
    // channel's own.
    const int delay = record.Type == ModelType::QV8 ? record.TempoAlarmeGenerale : ch.TempoAlarme;
    row.delayTip = ResText(174) + QString::number(delay) + ResText(175);
    return row;
}

QString LiveValueText(const LoggerRecord& record, int channel)
{
    if (channel < 1 || channel > kMaxChannels)
        return {};
    const ChannelRecord& ch = record.Voies(channel);
    return FormatChannelValue(record.Type, ch.NatureCapteur, ch.ValeurCourante, 0);
}

QString LiveAlarmText(const LoggerRecord& record, int code)
{
    const QString text = EventCodeText(record, code);
    // The test is on the text itself, so any code whose text is text 135 shows as text 142.
    return text == ResText(135) ? ResText(142) : text;
}

live_module_row LiveModuleRow(const LoggerRecord& record, const RfModule& module, bool expert)
{
    live_module_row row;
    row.name = ResText(1111) + QString::number(module.Adresse);
    row.percent = BatteryPercent(module.Batterie);
    row.colour = BatteryColour(module.Batterie);
    row.gaugeTip = module.Batterie == kMainPower ? ResText(1112) : QString::number(row.percent) + QStringLiteral(" %");
    row.lit = module.EtatComm;
    if (expert)
        row.lampTip = ResText(1113) + ShortestText(module.Signal) + QStringLiteral(" dBm");
    if (module.Alarme1 == 0 && module.Alarme2 == 0) {
        row.alarm = ResText(1114);
    } else {
        if (module.Alarme1 != 0)
            row.alarm += LiveAlarmText(record, module.Alarme1);
        // With both bytes set, the texts are joined by " - ". With only the second byte set, the
        // text begins with " - ".
        if (module.Alarme2 != 0)
            row.alarm += QStringLiteral(" - ") + LiveAlarmText(record, module.Alarme2);
    }
    return row;
}

std::int32_t LiveChannelColour(const LoggerRecord& record, int state, std::int32_t blinkColour)
{
    // The alarm test comes first, so a state that is both an alarm and a fault takes the blink
    // colour.
    if (IsAlarmStateCode(record, state))
        return blinkColour;
    return IsFaultStateCode(record, state) ? kLiveRed : kLiveGreen;
}

QStringList LiveStatusTexts(const LoggerRecord& record)
{
    QString period;
    if (record.Type != ModelType::Quenby)
        period = ResText(1110) + QString::number(record.Periode) + ResText(175);
    return {LoggerDisplayName(record, true), period, ProgramTitle()};
}

void live_refresh::reset()
{
    m_channel = 1;
    m_module = 0;
    m_interval = 1000;
}

// With 3 channels and 2 modules, the ticks show channel 1, then channel 2, then channel 3 alone.
// Then come channel 3 with module 1 and channel 3 with module 2. That fifth tick sets redraw and a
// 10 s wait, and the cycle starts again at channel 1.
live_refresh::tick live_refresh::next(int channels, int modules, bool radio)
{
    tick t;
    if (m_channel <= channels)
        t.channel = m_channel;
    // Module 0 is the cursor's value before the first module, so it is never shown. Without radio
    // the cursor still steps through the modules, but t.module stays 0.
    if (radio && m_module >= 1 && m_module <= modules)
        t.module = m_module;
    if (m_channel < channels) {
        ++m_channel;
        m_interval = 10;
    } else if (m_module < modules) {
        // The last channel is shown again with each module.
        ++m_module;
        m_interval = 10;
    } else {
        m_module = 0;
        m_channel = 1;
        t.redraw = true;
        m_interval = 10000;
    }
    return t;
}

QStringList LiveTableLines(const LoggerRecord& record, const pelion_tables& tables, const QDateTime& at)
{
    const QString rule(kRuleWidth, QLatin1Char('-'));
    QStringList out;
    out << ProgramTitle() + ResText(1115) << QString(91, QLatin1Char('*')) << QString();
    out << record.Entete1 << record.Entete2 << QString();
    if (record.Type != ModelType::Quenby)
        out << ResText(1110) + QString::number(record.Periode) + ResText(175) << QString();
    out << rule << ResText(1116) << rule;
    for (int c = 1; c <= ChannelCount(record); ++c) {
        const ChannelRecord& ch = record.Voies(c);
        // An invalid channel prints text 1124 in place of its name.
        QString name = PadText(ch.Valide ? ch.Nom : ResText(1124), 12, QStringLiteral(" "), 1);
        if (IsAnalogInput(record, ch.NatureCapteur)) {
            if (ch.Valide && ch.AlarmeValide)
                name += QLatin1Char('(') + ShortestText(ch.SeuilBas) + QLatin1Char('/') + ShortestText(ch.SeuilHaut)
                    + QLatin1Char(')');
        } else {
            name += ResText(IsNormallyClosedInput(record, ch.NatureCapteur) ? 1117 : 1118);
        }
        const QString value = ch.Valide ? ChannelValueText(record, c) : QStringLiteral("...");
        const QString alarm = ch.Valide && ch.AlarmeValide ? EventCodeText(record, ch.EtatCourant) : QStringLiteral("...");
        print_line first;
        first << QStringLiteral("| ") + PadText(QString::number(c), 7, QStringLiteral(" "), 1) + QStringLiteral(" | ")
                + name;
        // A name of up to 16 characters moves the value to the next zone edge; a longer one is
        // followed by the value at once and shifts that line's columns.
        if (name.size() <= 16)
            first.zone();
        first << QStringLiteral(" | ") + value << QStringLiteral(" | ") + alarm;
        print_line second;
        second << QStringLiteral("| ") + QString(7, QLatin1Char(' ')) + QStringLiteral(" | ");
        // The prefix is 12 characters, and two zone() calls bring it to column 28, so the
        // separators fall under the first line's zones.
        second.zone().zone() << QStringLiteral(" | ") << QStringLiteral(" | ");
        out << first.text() << second.text();
    }
    out << rule << QString();
    if (record.OptPasserelle) {
        out << rule << print_line().items(ResText(1119)).text() << rule;
        for (int m = 1; m <= ModuleCount(record); ++m) {
            const RfModule& mod = tables.RfModules(m);
            print_line first;
            first << QStringLiteral("| ") + QString::number(mod.Adresse)
                  << QStringLiteral(" | ") + QString::number(BatteryPercent(mod.Batterie)) + QStringLiteral(" %");
            // The printout asks for the row without expert mode and uses only its alarm text.
            first.zone() << QStringLiteral(" | ") + ResText(mod.EtatComm ? 1120 : 1121)
                         << QStringLiteral(" | ") + LiveModuleRow(record, mod, false).alarm;
            print_line second;
            second << QStringLiteral("| ") << QStringLiteral(" | ");
            second.zone() << QStringLiteral(" | ") << QStringLiteral(" | ");
            out << first.text() << second.text();
        }
        out << rule << QString();
    }
    // The date follows the default locale, while the time is always the 24-hour HH:mm:ss form.
    const QLocale locale;
    out << QString()
        << ProgramTitle() + ResText(1122) + locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + at.time().toString(QStringLiteral("HH:mm:ss"));
    return out;
}

} // namespace tessaly
