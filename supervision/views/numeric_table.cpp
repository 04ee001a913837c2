#include "views/numeric_table.h"

#include "core/Global_Channel_Table.h"
#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "platform/clock.h"

#include <cmath>

namespace tessaly {

namespace {

constexpr double kSecondsPerDay = 86400.0;

QString left(const QString& text, int width)
{
    return PadText(text, width, QStringLiteral(" "), 1);
}

QString centred(const QString& text, int width)
{
    return PadText(text, width, QStringLiteral(" "), 3);
}

bool isTalvo(ModelType type)
{
    return FamilyOf(type) == model_family::Talvo;
}

bool inRange(double d, double xMin, double xMax)
{
    return xMin <= d && d <= xMax;
}

int channelCount(const LoggerRecord& record)
{
    return std::clamp<int>(record.NbVoies, 0, kMaxChannels);
}

// Rounds a byte or 16-bit count for the interval lines ("15", not "15.0").
QString whole(double v)
{
    return QString::number(static_cast<long long>(std::llround(v)));
}

void appendHeader(text_lines& out, const LoggerRecord& r)
{
    const QString rule = TableRule(channelCount(r));
    out.append(rule);
    out.append(r.Entete1);
    out.append(r.Entete2);
    out.append(rule);
    if (isTalvo(r.Type))
        out.append(ResText(1110) + whole(r.PeriodeTalvo) + ResText(176));
    else if (r.Type != ModelType::Quenby)
        out.append(ResText(1110) + whole(r.Periode) + ResText(177));
    if (r.Type == ModelType::QV8)
        out.append(ResText(1305) + whole(r.TempoAlarmeGenerale) + ResText(177));
    out.append_empty();
}

void appendChannelsAndEvents(text_lines& out, const LoggerRecord& r, const data_set& set, double xMin, double xMax)
{
    out.append(ChannelTableHeader(r.Type));
    for (int k = 1; k <= channelCount(r); ++k)
        out.append(left(ResText(1306) + QString::number(k), 7) + QLatin1Char('|') + ChannelTableRow(r.Type, r.Voies(k)));
    out.append_empty();
    out.append(TableRule(channelCount(r)));
    out.append(ResText(1307));
    if (r.NbAlarmes < 1) {
        out.append_empty();
        out.append(ResText(1308));
    } else {
        const std::size_t n = countInArray(r.NbAlarmes, set.EventData.capacity());
        for (const EventRecord& ev : set.EventData.first(n))
            if (inRange(ev.DateEvt, xMin, xMax))
                out.append(AlarmLogLineText(r, ev));
    }
    out.append_empty();
}

void appendMeasures(text_lines& out, const LoggerRecord& r, const data_set& set, double xMin, double xMax)
{
    const int n = channelCount(r);
    out.append(TableRule(n));
    out.append(ResText(1309));
    out.append(ChannelTableLegend(r.Type));
    out.append_empty();
    if (r.Type == ModelType::Quenby) {
        for (int k = 1; k <= n; ++k)
            if (r.Voies(k).Valide)
                AppendChannelGrid(out, r, set, k, xMin, xMax);
        return;
    }
    const bool talvo = isTalvo(r.Type);
    QString head = left(ResText(1310), 22);
    for (int k = 1; k <= n; ++k)
        head += talvo ? centred(r.Voies(k).Nom, 12) : centred(ResText(1306) + QString::number(k), 7);
    out.append(head);
    const std::size_t count = countInArray(r.NbMesures, set.MeasureData.capacity());
    const auto rows = set.MeasureData.first(count);
    // Lines are 22 + 7 per channel characters, a few longer (a marker text).
    out.reserve(rows.size(), static_cast<std::size_t>(22 + 7 * n + 2) * rows.size());
    QString line;
    for (const MeasureRecord& m : rows) {
        const double date = m.DateVoie.items[0];
        if (!inRange(date, xMin, xMax))
            continue;
        line = left(DateTimeText(date), 22);
        const MeasureValue& first = m.Valeurs.items[0];
        if (talvo) {
            for (int k = 1; k <= n; ++k)
                line += centred(FormatChannelValue(r.Type, r.Voies(k).NatureCapteur, m.Valeurs(k).Valeur, 0), 12);
        } else if (IsSensorFault(r.Type, first.Valeur)) {
            line += centred(FormatChannelValue(r.Type, r.Voies(1).NatureCapteur, first.Valeur, 0), 7);
        } else {
            for (int k = 1; k <= n; ++k) {
                const MeasureValue& v = m.Valeurs(k);
                line += centred(FormatChannelValue(r.Type, r.Voies(k).NatureCapteur, v.Valeur, v.Alarme ? 1 : 0), 7);
            }
        }
        out.append(line);
    }
}

void appendUsageLog(text_lines& out, const LoggerRecord& r, const data_set& set, double xMin, double xMax)
{
    out.append_empty();
    out.append(ResText(1311));
    out.append_empty();
    out.append(left(ResText(1310), 22) + left(ResText(1312), 40));
    const std::size_t n = countInArray(r.NbLogs, set.UsageLogData.capacity());
    for (const UsageLogRecord& u : set.UsageLogData.first(n))
        if (inRange(u.DateLog, xMin, xMax))
            out.append(left(DateTimeText(u.DateLog), 22) + left(u.Texte, 40));
}

} // namespace

void text_lines::append(const QString& line)
{
    m_text += line.toUtf8();
    m_ends.push_back(static_cast<std::size_t>(m_text.size()));
    m_maxLength = std::max(m_maxLength, static_cast<int>(line.size()));
}

QString text_lines::at(std::size_t i) const
{
    if (i >= m_ends.size())
        return QString();
    const std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
    return QString::fromUtf8(m_text.constData() + begin, static_cast<qsizetype>(m_ends[i] - begin));
}

void text_lines::reserve(std::size_t lines, std::size_t textBytes)
{
    m_ends.reserve(m_ends.size() + lines);
    m_text.reserve(m_text.size() + static_cast<qsizetype>(textBytes));
}

void text_lines::squeeze()
{
    m_text.squeeze();
    m_ends.shrink_to_fit();
}

QString TableRule(int channels)
{
    return QString(channels * 7 + 22, QLatin1Char('-'));
}

numeric_table BuildNumericTable(const LoggerRecord& record, const data_set& set, double xMin, double xMax,
                                bool expertMode)
{
    numeric_table t;
    appendHeader(t.lines, record);
    if (!isTalvo(record.Type)) {
        appendChannelsAndEvents(t.lines, record, set, xMin, xMax);
        t.events_end = t.lines.size();
    }
    if (record.NbMesures > 1)
        appendMeasures(t.lines, record, set, xMin, xMax);
    if (expertMode && record.NbLogs > 0)
        appendUsageLog(t.lines, record, set, xMin, xMax);
    t.lines.squeeze();
    return t;
}

void AppendChannelGrid(text_lines& out, const LoggerRecord& record, const data_set& set, int channel, double xMin,
                       double xMax)
{
    if (!record.Voies.valid(channel))
        return;
    const ChannelRecord& ch = record.Voies(channel);
    out.append_empty();
    out.append_empty();
    out.append(QStringLiteral("V%1 : ").arg(channel, 2, 10, QLatin1Char('0')) + ch.Nom);

    const double period = ch.PeriodeVoie * 60.0; // seconds
    bool haveDay = false;
    double day = 0;
    QString row;
    int c = 0; // cells filled in the row being built
    double rowStart = 0;
    auto emitRow = [&] {
        if (c != 0)
            out.append(row);
        c = 0;
    };
    for (const channel_point p : columnOf(set, record, channel).points()) {
        const double d = p.date;
        if (!inRange(d, xMin, xMax))
            continue;
        if (!haveDay || DateChanged(d, day)) {
            emitRow();
            haveDay = true;
            day = d;
            out.append_empty();
            out.append(ResText(1313) + platform::fromOleDate(d).toString(QStringLiteral("dd/MM/yyyy")));
            QString head = left(ResText(1314), 10) + centred(QString(), 7);
            for (int k = 1; k <= 9; ++k)
                head += centred(QStringLiteral("+%1").arg(k), 7);
            out.append(head);
        }
        const QString cell = centred(FormatChannelValue(record.Type, ch.NatureCapteur, p.value, p.alarm ? 1 : 0), 7);
        if (c != 0) {
            // The first cell left in the row whose time (within 30 s) is the sample's.
            int slot = 0;
            if (period > 0) {
                const double offset = (d - rowStart) * kSecondsPerDay;
                const int nearest = static_cast<int>(std::lround(offset / period));
                if (nearest >= c && nearest <= 9 && std::fabs(offset - nearest * period) <= 30.0 + 1e-6)
                    slot = nearest;
            }
            if (slot == 0) {
                emitRow();
            } else {
                for (; c < slot; ++c)
                    row += QString(7, QLatin1Char(' '));
                row += cell;
                if (++c == 10)
                    emitRow();
                continue;
            }
        }
        row = left(platform::fromOleDate(d).toString(QStringLiteral("HH:mm:ss")), 10) + cell;
        rowStart = d;
        c = 1;
    }
    emitRow();
}

} // namespace tessaly
