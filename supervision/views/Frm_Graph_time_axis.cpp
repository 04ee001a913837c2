#include "views/Frm_Graph_time_axis.h"

#include "core/screen_dates.h"
#include "platform/clock.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace tessaly {

namespace {

// Steps in days: minutes, hours, days, weeks, months, years.
constexpr double kSteps[] = {
    1.0 / 1440, 5.0 / 1440, 10.0 / 1440, 15.0 / 1440, 30.0 / 1440,
    1.0 / 24, 2.0 / 24, 3.0 / 24, 6.0 / 24, 12.0 / 24,
    1, 2, 7, 14, 28, 56, 91, 182, 364, 728, 1820, 3640};

// Where the axis stands on the chart at its present size, in pixels: the
// chart's viewport less the axis rectangle's margins (the last layout's:
// the graph lays the chart out before each draw, and a printout keeps them).
struct axis_place {
    double left = 0;  // the range's lower end
    double width = 0; // from lower to upper end
    double seenLeft = 0;
    double seenRight = 0; // the chart's edge, less the room kept at its right
};

axis_place placeOf(const QCPAxis& axis)
{
    const QCPAxisRect* rect = axis.axisRect();
    const QRect viewport = axis.parentPlot()->viewport();
    const QMargins margins = rect->margins();
    axis_place p;
    p.left = viewport.left() + margins.left();
    p.width = std::max(1, viewport.width() - margins.left() - margins.right());
    p.seenLeft = viewport.left();
    p.seenRight = viewport.right() + 1 - rect->minimumMargins().right();
    return p;
}

// The ticks of one step inside the range: its multiples from the date origin.
QVector<double> ticksOf(const QCPRange& range, double step)
{
    QVector<double> ticks;
    const double first = std::ceil(range.lower / step - 1e-9);
    const double last = std::floor(range.upper / step + 1e-9);
    for (double k = first; k <= last; ++k)
        ticks.push_back(k * step);
    return ticks;
}

} // namespace

date_value_ticker::date_value_ticker(QCPAxis* axis) : m_axis(axis)
{
    setTickCount(5);
}

void date_value_ticker::generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                                 QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels)
{
    const axis_place place = placeOf(*m_axis);
    const QFontMetrics fm(m_axis->tickLabelFont());
    // A label's width as the axis draws it (each line centred on its tick).
    const auto widthOf = [&fm](const QString& label) {
        return fm.boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignHCenter, label).width();
    };
    const double gap = 3 * fm.averageCharWidth();
    const double span = std::max(range.size(), 1e-9);
    const auto pixelOf = [&](double tick) { return place.left + (tick - range.lower) / span * place.width; };

    QVector<double> chosen;
    QVector<QString> labels;
    for (const double step : kSteps) {
        m_step = step;
        // Steps so small that their ticks could not be a few pixels apart are not tried.
        if (span / step > place.width / 4)
            continue;
        chosen = ticksOf(range, step);
        labels.clear();
        // The width a label may take at this step, its gap kept.
        const double room = step / span * place.width - gap;
        int widest = 0;
        for (const double tick : chosen) {
            labels.push_back(getTickLabel(tick, locale, formatChar, precision));
            widest = std::max(widest, widthOf(labels.back()));
            // One label too wide settles it: the next step is tried (the
            // last step's labels are all kept, whatever their widths).
            if (widest > room && step != kSteps[std::size(kSteps) - 1])
                break;
        }
        if (widest <= room)
            break;
    }
    // Only labels standing whole on the part of the chart that can be seen.
    ticks.clear();
    QVector<QString> kept;
    for (qsizetype k = 0; k < chosen.size(); ++k) {
        const double half = widthOf(labels[k]) / 2.0;
        const double x = pixelOf(chosen[k]);
        if (x - half >= place.seenLeft && x + half <= place.seenRight) {
            ticks.push_back(chosen[k]);
            kept.push_back(labels[k]);
        }
    }
    // The scrollbar's small step reads the divisions of the range.
    setTickCount(std::max(1, static_cast<int>(std::lround(span / m_step))));
    if (subTicks) {
        // Sub-ticks between all the step's ticks, also those whose label was left out.
        QVector<double> all = ticksOf(QCPRange(range.lower - m_step, range.upper + m_step), m_step);
        *subTicks = all.size() > 1 ? createSubTickVector(getSubTickCount(m_step), all) : QVector<double>();
        subTicks->erase(std::remove_if(subTicks->begin(), subTicks->end(),
                                       [&range](double t) { return t < range.lower || t > range.upper; }),
                        subTicks->end());
    }
    if (tickLabels)
        *tickLabels = kept;
}

int date_value_ticker::getSubTickCount(double tickStep)
{
    return tickStep >= 1 ? static_cast<int>(std::min(7.0, tickStep)) - 1 : 3;
}

QString date_value_ticker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    // The user's date as the date boxes show it (and the time within a day).
    const QDateTime t = platform::fromOleDate(tick);
    const QLocale user = screen_locale();
    if (m_step >= 1)
        return screen_short_date(t.date(), user);
    return screen_short_date(t.date(), user) + QLatin1Char('\n') + user.toString(t.time(), QLocale::ShortFormat);
}

} // namespace tessaly
