/*
 * Builds the fixed-width and ";"-separated texts that describe a recorder's channels and alarm-log
 * events. Most public functions first sort the model type into a family through the Is...Family
 * and IsPanelModel predicates, and return an empty text for a model outside those groups. Columns
 * are padded with PadText through centred and left, so the widths of the header, the rows and the
 * no-alarm texts must be kept in step by hand. Questions about input types that need a
 * LoggerRecord are asked through a record built from the model type alone, and no state is kept
 * between calls.
 */
#include "core/Global_Channel_Table.h"

#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"
#include "core/screen_dates.h"
#include "core/Global_Texts.h"
#include "platform/clock.h"

#include <QLocale>

namespace tessaly {

namespace {

QString centred(const QString& t, int w)
{
    return PadText(t, w, QStringLiteral(" "), 3);
}

QString left(const QString& t, int w)
{
    return PadText(t, w, QStringLiteral(" "), 1);
}

QString fmt(double x, int decimals)
{
    QString s = QString::number(x, 'f', decimals);
    // QString::number can give "-0.0" for a small negative value such as -0.04 with one decimal;
    // the sign is dropped when the text reads back as zero, so the tables show "0.0".
    if (s.startsWith(QLatin1Char('-')) && s.toDouble() == 0)
        s.remove(0, 1);
    return s;
}

QString fmt1(double x) { return fmt(x, 1); }
QString fmt0(double x) { return fmt(x, 0); }

QString cleanName(const QString& nom)
{
    QString n = nom;
    // A name may be padded with NUL characters; they become spaces so that trimmed() strips them
    // along with the other blanks.
    n.replace(QChar(0), QLatin1Char(' '));
    return n.trimmed();
}

QString delay(const ChannelRecord& ch)
{
    // The alarm delay with no decimals, followed by ResText(175): 30.4 gives "30" and that suffix.
    return fmt0(ch.TempoAlarme) + ResText(175);
}

// The general date text: the short date, and the time unless it is midnight.
QString generalDateText(double date)
{
    const QDateTime t = platform::fromOleDate(date);
    if (t.time() == QTime(0, 0))
        return text_date(t.date());
    return DateTimeText(date);
}

// A record with only its Type set, so that the input-type predicates, which take a LoggerRecord,
// can be asked about a bare model type.
LoggerRecord modelRecord(ModelType type)
{
    LoggerRecord r;
    r.Type = type;
    return r;
}

enum class input_kind { Analog, NormallyOpen, NormallyClosed, Other };

input_kind inputKind(ModelType type, std::uint8_t code)
{
    const LoggerRecord r = modelRecord(type);
    // Analog is tested first. Normally open and normally closed can never both hold, because
    // IsNormallyOpenInput excludes the normally closed codes.
    if (IsAnalogInput(r, code))
        return input_kind::Analog;
    if (IsNormallyOpenInput(r, code))
        return input_kind::NormallyOpen;
    if (IsNormallyClosedInput(r, code))
        return input_kind::NormallyClosed;
    return input_kind::Other;
}

// Name of channel n of the record, or "" for a number outside 1..16.
QString channelNom(const LoggerRecord& record, long long n)
{
    return record.Voies.valid(n) ? record.Voies(n).Nom : QString();
}

} // namespace

QString ChannelTableHeader(ModelType type)
{
    // The widths are 7, 14, 12 and 12, with "|" between them. The 7-wide first column heads the
    // number column that ChannelTableRow leaves out.
    QString s = centred(ResText(2120), 7) + QLatin1Char('|') + centred(ResText(2121), 14) + QLatin1Char('|')
        + centred(ResText(2111), 12) + QLatin1Char('|') + centred(ResText(2110), 12);
    // QV8 has no 20-wide delay column, and only panel models get the extra 20-wide column that
    // matches the period ChannelTableRow appends.
    if (type != ModelType::QV8)
        s += QLatin1Char('|') + centred(ResText(2122), 20);
    if (IsPanelModel(type))
        s += QLatin1Char('|') + centred(ResText(2146), 20);
    return s;
}

QString ChannelTableRow(ModelType type, const ChannelRecord& ch)
{
    const bool listed = IsPelionFamily(type) || IsSorvexFamily(type) || IsPanelModel(type) || IsQv8Family(type);
    if (!listed)
        return QString();
    // An invalid channel is a single 14-wide text with no separators.
    if (!ch.Valide)
        return centred(ResText(2126), 14);
    QString s = centred(cleanName(ch.Nom), 14) + QLatin1Char('|');
    const QString thresholds = centred(fmt1(ch.SeuilBas), 12) + QLatin1Char('|') + centred(fmt1(ch.SeuilHaut), 12);
    // QV8 and DunmarkN are handled before the input-type split, so their rows always show
    // thresholds whatever the input code. For QV8 the no-alarm text fills the same 25 characters
    // as the thresholds (12 + 1 + 12).
    if (type == ModelType::QV8)
        return s + (ch.AlarmeValide ? thresholds : centred(ResText(2125), 25));
    if (type == ModelType::DunmarkN)
        return s + (ch.AlarmeValide ? thresholds + QLatin1Char('|') + centred(fmt1(ch.TempoAlarme), 12)
                                    : centred(ResText(2125), 37));
    QString body;
    if (!ch.AlarmeValide) {
        // 46 is 25 for the thresholds plus 21 for "|" and the 20-wide delay.
        body = centred(ResText(2125), 46);
    } else {
        const QString d = QLatin1Char('|') + centred(delay(ch), 20);
        switch (inputKind(type, ch.NatureCapteur)) {
        case input_kind::Analog:
            body = thresholds + d;
            break;
        case input_kind::NormallyOpen:
            // Pelion contact rows centre the contact text in 25 so that the delay column lines up.
            // Other families append 19 blanks after the unpadded text, so their width follows the
            // text's length.
            body = IsPelionFamily(type) ? centred(ResText(2123), 25) + d : ResText(2123) + QString(19, QLatin1Char(' ')) + d;
            break;
        case input_kind::NormallyClosed:
            body = IsPelionFamily(type) ? centred(ResText(2124), 25) + d : ResText(2124) + QString(19, QLatin1Char(' ')) + d;
            break;
        // A kind that is neither analog nor contact leaves body empty: the row is just the name
        // and, for panels, the period.
        case input_kind::Other:
            break;
        }
    }
    s += body;
    if (IsPanelModel(type))
        s += QLatin1Char('|') + centred(fmt0(ch.PeriodeVoie) + ResText(175), 20);
    return s;
}

QString ChannelTableLegend(ModelType type)
{
    // The 126 and 127 texts between the legend's own texts are the same ones FormatChannelValue
    // shows for the two contact states.
    const QString contacts = QStringLiteral("#") + ResText(2133) + ResText(126) + ResText(2134) + ResText(127) + ResText(2135);
    if (IsPelionFamily(type) || IsPanelModel(type))
        return contacts;
    if (IsSorvexFamily(type))
        return contacts + ResText(129) + ResText(2136);
    if (IsQv8Family(type))
        return QStringLiteral("#") + ResText(2137) + ResText(2138);
    return QString();
}

QString ChannelAlarmSummary(const LoggerRecord& record, const ChannelRecord& ch)
{
    const ModelType type = record.Type;
    const bool contactModel = IsPelionFamily(type) || IsSorvexFamily(type) || IsPanelModel(type);
    if (!contactModel && !IsQv8Family(type))
        return QString();
    if (!ch.Valide)
        return ResText(2132);
    const QString t = cleanName(ch.Nom);
    const QString sep = QStringLiteral(" - ");
    if (!ch.AlarmeValide)
        return t + sep + ResText(2125);
    // QV8 never goes through inputKind: kind stays Analog, so its summary always shows thresholds.
    input_kind kind = input_kind::Analog;
    if (contactModel)
        kind = inputKind(type, ch.NatureCapteur);
    if (kind == input_kind::NormallyOpen || kind == input_kind::NormallyClosed)
        return t + sep + ResText(kind == input_kind::NormallyOpen ? 2130 : 2131) + sep + ResText(2129)
            + fmt0(ch.TempoAlarme) + ResText(175);
    if (kind == input_kind::Other)
        return t;
    const QString unit = UnitText(record, ch.CodeUnite);
    // QV8 uses the recorder-wide TempoAlarmeGenerale instead of the channel's own delay.
    const double d = type == ModelType::QV8 ? record.TempoAlarmeGenerale : ch.TempoAlarme;
    return t + sep + ResText(2127) + fmt1(ch.SeuilBas) + QLatin1Char(' ') + unit + sep + ResText(2128)
        + fmt1(ch.SeuilHaut) + QLatin1Char(' ') + unit + sep + ResText(2129) + fmt0(d) + ResText(175);
}

QString AlarmLogLineText(const LoggerRecord& record, const EventRecord& ev)
{
    const ModelType type = record.Type;
    const QString date = left(DateTimeText(ev.DateEvt), 22);
    if (!ev.Texte.isEmpty())
        return date + QLatin1Char(' ') + ev.Texte;
    const QString code = left(EventCodeText(record, ev.Code), 7);
    const QString blanks(13, QLatin1Char(' '));
    // Radio modules are numbered from event channel 16: Voie 18 gives ResText(2144) followed by
    // "2".
    const QString module = left(ResText(2144) + QString::number(int(ev.Voie) - 16), 13);
    if (IsPelionFamily(type)) {
        QString source;
        switch (ev.Code) {
        case 5: case 9: case 10: case 11:
            source = blanks;
            break;
        case 7: case 8:
            source = module;
            break;
        default:
            // Pelion event channels count from 0, hence Voie + 1: Voie 3 shows channel 4's name,
            // and Voie 16 and above name a module.
            source = ev.Voie <= 15 ? left(cleanName(channelNom(record, ev.Voie + 1)), 13) : module;
        }
        return date + source + code;
    }
    if (IsSorvexFamily(type))
        return date + (ev.Code == 5 ? blanks : left(cleanName(channelNom(record, ev.Voie)), 13)) + code;
    if (IsQv8Family(type) || IsPanelModel(type)) {
        // Panel code 10 has no source column at all, so its line is 13 characters shorter.
        if (IsPanelModel(type) && ev.Code == 10)
            return date + code;
        return date + left(cleanName(channelNom(record, ev.Voie)), 13) + code;
    }
    return QString();
}

QString EventSourceText(const LoggerRecord& record, const EventRecord& ev, QString (*dateText)(double))
{
    const ModelType type = record.Type;
    const QString semi = QStringLiteral(";");
    const QString codeText = EventCodeText(record, ev.Code);
    const QString on = ResText(2118);
    // A null dateText falls back to generalDateText, which omits the time at midnight.
    QString s = (dateText ? dateText : generalDateText)(ev.DateEvt) + semi;
    // An event with a text of its own (another product's) is that text.
    if (!ev.Texte.isEmpty())
        return s + ev.Texte + semi;
    if (IsPelionFamily(type)) {
        switch (ev.Code) {
        case 5: case 7: case 8: case 9: case 10: case 11: {
            // Only code 8 names a module, using ResText(2145) and Voie - 16. The other
            // recorder-wide codes get 13 blanks.
            const QString column = ev.Code == 8 ? left(ResText(2145) + QString::number(int(ev.Voie) - 16), 13)
                                                : QString(13, QLatin1Char(' '));
            return s + column + codeText + semi;
        }
        default:
            // A Voie above 15 is a radio module, named through ResText(2119) and its number;
            // otherwise Voie + 1 is the 1-based channel.
            if (ev.Voie > 15)
                return s + codeText + ResText(2119) + QString::number(int(ev.Voie) - 16) + semi;
            return s + codeText + on + channelNom(record, ev.Voie + 1) + semi;
        }
    }
    if (IsSorvexFamily(type)) {
        if (ev.Code >= 1 && ev.Code <= 4)
            return ev.Voie <= 15 ? s + codeText + on + channelNom(record, ev.Voie) + semi : s;
        return s + codeText + semi;
    }
    if (IsQv8Family(type))
        return s + codeText + on + channelNom(record, ev.Voie) + semi;
    if (IsPanelModel(type)) {
        if (ev.Code == 10)
            return s + codeText;
        return s + codeText + on + channelNom(record, ev.Voie) + semi;
    }
    return QString();
}

} // namespace tessaly
