#pragma once
#include <qcustomplot.h>

// The graph's time axis: its ticks and labels for date values (day counts
// since 30 December 1899).
namespace tessaly {

// The step between labels is the least of a ladder (minutes, hours, days,
// weeks, months, years) whose labels, measured in the axis's own font,
// keep a gap between them on the axis's width at the chart's present size
// (a resize, the room left for the tools window, a printout's page). A label
// that would stand cut by the chart's edge or under the room left at its
// right is left out. Labels are the user's date (as the date boxes show it,
// with its four-digit year) and, below a day, the time under it.
class date_value_ticker : public QCPAxisTicker {
public:
    explicit date_value_ticker(QCPAxis* axis);

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override;

protected:
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    QCPAxis* m_axis;
    double m_step = 1;
};

} // namespace tessaly
