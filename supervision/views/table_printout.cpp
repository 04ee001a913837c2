#include "views/table_printout.h"

#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "platform/clock.h"

namespace tessaly {

table_page_format TablePageFormat(ModelType type)
{
    switch (type) {
    case ModelType::QV8:
    case ModelType::DunmarkN:
    case ModelType::TalvoT:
    case ModelType::TalvoTH:
        return {false, 90};
    default:
        return {true, 65};
    }
}

QString TablePrintTitle(const QDateTime& now)
{
    return ProgramTitle() + ResText(1122) + DateTimeText(platform::toOleDate(now));
}

namespace {

template <typename Lines>
bool printLines(const Lines& lines, std::size_t last, const table_page_format& format, const QString& title,
                print_line_sink& sink)
{
    // Held to at least 1, so a zero or negative lines_per_page cannot divide by zero in the modulo
    // below.
    const auto perPage = static_cast<std::size_t>(std::max(1, format.lines_per_page));
    const QString page = ResText(2520);
    if (!sink.line(title) || !sink.line(QString()) || !sink.line(lines.at(0)))
        return false;
    std::size_t breaks = 0;
    for (std::size_t i = 1; i <= last; ++i) {
        if (i % perPage == 0) {
            if (!sink.line(QString()) || !sink.line(page + QString::number(i / perPage)) || !sink.new_page()
                || !sink.line(QString()) || !sink.line(QString()))
                return false;
            ++breaks;
        }
        if (!sink.line(lines.at(i)))
            return false;
    }
    return sink.line(QString()) && sink.line(QString()) && sink.line(page + QString::number(breaks + 1));
}

} // namespace

bool PrintTableLines(const text_lines& lines, std::size_t last, const table_page_format& format,
                     const QString& title, print_line_sink& sink)
{
    return printLines(lines, last, format, title, sink);
}

bool PrintTableLines(const table_lines& lines, std::size_t last, const table_page_format& format,
                     const QString& title, print_line_sink& sink)
{
    return printLines(lines, last, format, title, sink);
}

} // namespace tessaly
