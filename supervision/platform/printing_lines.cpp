// The line printer of the printing layer (platform/printing.h).
#include "platform/printing.h"

#include "platform/fixed_pitch.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

namespace tessaly::platform {

namespace {

QFont printFont(const QString& family, double points)
{
    // The monospace hint and fixed pitch make font matching pick a fixed-width face when the
    // family is missing.
    QFont f(family);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPointSizeF(points);
    return f;
}

} // namespace

line_printer::line_printer(print_job& job) : m_job(job) {}

void line_printer::set_font(const QString& family, double points, int fit_lines, int fit_columns)
{
    m_family = family;
    m_points = points;
    const QRectF page = m_job.page_rect();
    // Lowered step by step: font sizes do not scale their metrics exactly.
    for (int step = 0; step < 40; ++step) {
        const QFontMetricsF fm(printFont(m_family, m_points), &m_job.printer());
        double factor = 1.0;
        if (fit_lines > 0 && fit_lines * fm.lineSpacing() > page.height())
            factor = std::min(factor, page.height() / (fit_lines * fm.lineSpacing()));
        if (fit_columns > 0) {
            // The width of a run of zeros stands for that many columns.
            const double width = fm.horizontalAdvance(QString(fit_columns, QLatin1Char('0')));
            if (width > page.width())
                factor = std::min(factor, page.width() / width);
        }
        if (factor >= 1.0 || m_points < 2.0)
            break;
        m_points = std::max(2.0, m_points * std::min(factor, 0.995));
    }
    // An open job's painter takes the new font at once; otherwise open() applies it.
    if (m_job.active())
        m_job.painter()->setFont(printFont(m_family, m_points));
}

double line_printer::line_height() const
{
    return QFontMetricsF(printFont(m_family, m_points), &m_job.printer()).lineSpacing();
}

int line_printer::lines_per_page() const
{
    const double h = line_height();
    return h > 0 ? static_cast<int>(m_job.page_rect().height() / h) : 0;
}

bool line_printer::open()
{
    if (m_job.active())
        return true;
    if (!m_job.begin())
        return false;
    m_job.painter()->setFont(printFont(m_family, m_points));
    m_job.painter()->setPen(Qt::black);
    m_y = 0;
    return true;
}

bool line_printer::line(const QString& text)
{
    if (!open())
        return false;
    const QFontMetricsF fm(m_job.painter()->font(), &m_job.printer());
    // Only a page that already holds a line is broken, so an oversized first line is still drawn;
    // half a unit of slack absorbs rounding.
    if (m_y > 0 && m_y + fm.lineSpacing() > m_job.page_rect().height() + 0.5 && !new_page())
        return false;
    if (!text.isEmpty())
        draw_fixed_pitch_line(*m_job.painter(), QPointF(0, m_y + fm.ascent()), fm.horizontalAdvance(QLatin1Char('0')),
                              text);
    m_y += fm.lineSpacing();
    return true;
}

bool line_printer::new_page()
{
    if (!open() || !m_job.new_page())
        return false;
    m_y = 0;
    ++m_page;
    return true;
}

bool line_printer::end()
{
    return open() && m_job.end();
}

void line_printer::abort()
{
    m_job.abort();
}

} // namespace tessaly::platform
