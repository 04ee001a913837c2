#pragma once
#include "core/model_type.h"
#include "views/numeric_table.h"

#include <QDateTime>
#include <QString>
#include <cstddef>

// The printout of the numeric table, as lines and page breaks: a title line,
// the table's lines with a "Page" footer every so many lines, and the last
// page's footer. The window hands it a sink that prints; tests a recording one.
namespace tessaly {

struct table_page_format {
    bool landscape = true;
    // Table lines between two footers.
    int lines_per_page = 65;
    // Printed lines a page may hold: the table's lines, the title or the two
    // blank lines that open a page, and the footer lines.
    int page_capacity() const { return lines_per_page + 5; }
};

// Portrait with 90 lines for the QV8 family and the Talvo models, landscape
// with 65 for the others.
table_page_format TablePageFormat(ModelType type);

// The first line of a printout: the program's title, " at " and the time.
QString TablePrintTitle(const QDateTime& now);

class print_line_sink {
public:
    virtual ~print_line_sink() = default;
    // Each returns false when printing failed; the printout stops there.
    virtual bool line(const QString& text) = 0;
    virtual bool new_page() = 0;
};

// Prints lines 0 to last of the table (a line past the table's end prints
// empty). False as soon as the sink fails.
bool PrintTableLines(const text_lines& lines, std::size_t last, const table_page_format& format,
                     const QString& title, print_line_sink& sink);
bool PrintTableLines(const table_lines& lines, std::size_t last, const table_page_format& format,
                     const QString& title, print_line_sink& sink);

} // namespace tessaly
