#include "data_files/Export_To_Excel.h"

#include "core/Global_Channel_Table.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/screen_dates.h"
#include "platform/clock.h"
#include "platform/text_codec.h"

#include <QDateTime>
#include <QLocale>

namespace tessaly {

namespace {

bool inCodePage(const QString& text)
{
    return platform::fromWindows1252(platform::toWindows1252(text)) == text;
}

// How the export writes a date: a format and the locale that fills it.
struct date_form {
    QLocale locale;
    QString format;
};

// Every date of the form holds only characters of the file's code page.
bool fits(const date_form& form)
{
    for (int month = 1; month <= 12; ++month)
        if (!inCodePage(form.locale.toString(QDate(2026, month, 28), form.format)))
            return false;
    return true;
}

// The user's short date with a four-digit year, when every date it writes
// holds only characters of the file's code page; else its numeric form (day,
// month and year in the short date's order), in the digits 0-9 when the
// user's language has digits of its own, which the code page lacks.
date_form dateForm()
{
    const QLocale user = screen_locale();
    QString format = user.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    for (const date_form& form : {date_form {user, format}, date_form {user, screen_date_format(user)},
                                  date_form {QLocale::c(), screen_date_format(user)}})
        if (fits(form))
            return form;
    return {QLocale::c(), QStringLiteral("dd/MM/yyyy")};
}

// The date form of the export under way (set when it starts).
thread_local date_form t_dateForm;

// The general date of the export: the date, and the time unless it is midnight.
QString exportDateText(double date)
{
    const QDateTime t = platform::fromOleDate(date);
    if (!t.isValid())
        return QString();
    const QString day = t_dateForm.locale.toString(t.date(), t_dateForm.format);
    if (t.time() == QTime(0, 0))
        return day;
    return day + QLatin1Char(' ') + t.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

void WriteExportSettings(text_writer& out, const LoggerRecord& r)
{
    const ModelType type = model_of(r);
    // The small model keeps its interval in seconds and holds no channel
    // thresholds or delays: its rows name the channels only, and what its
    // record's other fields hold (another recorder's, from the slot it took)
    // is never written.
    const bool small = FamilyOf(type) == model_family::Talvo;
    out.line(ResText(2516) + r.Entete1);
    out.line(ResText(2517) + r.Entete2);
    if (small) {
        if (r.PeriodeTalvo > 0)
            out.line(ResText(2524) + QString::number(r.PeriodeTalvo) + ResText(176));
    } else if (type != ModelType::Quenby) {
        out.line(ResText(2524) + SingleText(r.Periode) + ResText(175));
    }
    if (type == ModelType::QV8)
        out.line(ResText(2011) + SingleText(r.TempoAlarmeGenerale) + ResText(175));
    out.line(ResText(2518));
    QString titles = QStringLiteral("Index;") + ResText(2016) + QLatin1Char(';');
    if (!small)
        titles += ResText(2603) + QLatin1Char(';') + ResText(2604) + QLatin1Char(';');
    if (!small && type != ModelType::QV8)
        titles += ResText(2011) + QLatin1Char(';');
    out.line(titles);
    const int channels = std::min<int>(r.NbVoies, kMaxChannels);
    for (int n = 1; n <= channels; ++n) {
        const ChannelRecord& c = r.Voies(n);
        QString row = QString::number(n) + QLatin1Char(';') + (c.Valide ? c.Nom : ResText(2015)) + QLatin1Char(';');
        if (!small)
            row += SingleText(c.SeuilBas) + QLatin1Char(';') + SingleText(c.SeuilHaut) + QLatin1Char(';');
        if (!small && type != ModelType::QV8)
            row += SingleText(c.TempoAlarme) + QLatin1Char(';');
        out.line(row);
    }
}

file_result Export_To_Excel(const QString& path, const LoggerRecord& r, const data_set& set)
{
    const ModelType type = model_of(r);
    const int channels = std::min<int>(r.NbVoies, kMaxChannels);
    t_dateForm = dateForm();
    text_writer out(path);
    if (out.open()) {
        out.line(ResText(2519) + ModelName(type));
        WriteExportSettings(out, r);
        out.line(r.Commentaire.isEmpty() ? QStringLiteral("...") : r.Commentaire);
        out.line(ResTextPlain(1517));
        out.line(ResText(1310) + QLatin1Char(';') + ResText(1312));
        const std::size_t events = count_of(r.NbAlarmes, kMaxEvents);
        for (std::size_t i = 1; i <= events; ++i)
            out.line(EventSourceText(r, set.EventData(static_cast<long long>(i)), exportDateText));
        if (events == 0)
            out.line(ResText(1308));
        out.line(ResText(1309));
        if (type == ModelType::Quenby) {
            for (int n = 1; n <= channels; ++n) {
                out.line(QStringLiteral("V%1").arg(n, 2, 10, QLatin1Char('0')));
                const auto rows = set.MeasureData.first(count_of(r.Voies(n).NbMesuresVoie, kMaxMeasures));
                for (const MeasureRecord& m : rows)
                    out.line(exportDateText(m.DateVoie(n)) + QLatin1Char(';') + GroupedText(m.Valeurs(n).Valeur, 1)
                             + QLatin1Char(';'));
            }
        } else {
            QString title = ResText(1310) + QLatin1Char(';');
            for (int n = 1; n <= channels; ++n)
                title += r.Voies(n).Nom + QLatin1Char(';');
            out.line(title);
            const auto rows = set.MeasureData.first(count_of(r.NbMesures, kMaxMeasures));
            QString row;
            for (const MeasureRecord& m : rows) {
                row = exportDateText(m.DateVoie(1)) + QLatin1Char(';');
                for (int n = 1; n <= channels; ++n)
                    row += GroupedText(m.Valeurs(n).Valeur, 1) + QLatin1Char(';');
                out.line(row);
            }
        }
    }
    return FinishSave(out, path, "Export_To_Excel");
}

} // namespace tessaly
