#pragma once
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;
class QPrinter;

// The program's one printing layer, over Qt Print Support and the system's
// CUPS queues (the CUPS_SERVER variable is honoured, as by every CUPS client).
//
//   QStringList names = printer_names();              // the installed printers
//   print_job job(print_target::printer_named(names[0]), "Table");
//   job.set_orientation(page_orientation::landscape);
//   line_printer out(job);                             // text, line by line
//   out.set_font("Liberation Mono", 8);
//   out.line("first line"); out.new_page(); out.line("second page");
//   if (!out.end()) report(out.error());               // nothing is silent
//
// A window prints itself by drawing into job.painter() between job.begin()
// and job.end(), at the size of job.page_rect(). Every document is written as
// PDF by QPrinter; for a printer, that PDF is handed to the printer's queue
// when the document ends, and the queue's answer is checked. A PDF file target
// goes through the same path, which is how the tests print.
namespace tessaly::platform {

// The installed printers, in the system's order, by device name.
QStringList printer_names();
// The system's default printer; "" when there is none.
QString default_printer_name();

// The printer the last printout went to (the next printer choice offers it
// first); the system's default until a printout chose another.
QString current_printer_name();
void set_current_printer_name(const QString& name);

enum class page_orientation { portrait, landscape };

// Where a document goes: a system printer by name, or a PDF file.
struct print_target {
    QString printer;
    QString pdf_path;

    static print_target printer_named(const QString& name) { return {name, QString()}; }
    static print_target pdf_file(const QString& path) { return {QString(), path}; }
    bool is_pdf() const { return !pdf_path.isEmpty(); }
};

// One document on one target. begin() opens it (painter() draws on the page),
// new_page() ends a page and starts the next, end() closes it and delivers
// it; abort() drops it. Every step returns false on failure and error() says
// why; after a failure the later steps do nothing and return false. A job
// destroyed while open is aborted.
class print_job {
public:
    explicit print_job(print_target target, const QString& title = QString());
    ~print_job();
    print_job(const print_job&) = delete;
    print_job& operator=(const print_job&) = delete;

    // Before begin(): the page's orientation, and the resolution (dots per
    // inch) of the painter's coordinates. A window drawn as on screen uses
    // the screen's 96; text pages keep the default 1200.
    void set_orientation(page_orientation orientation);
    void set_resolution(int dpi);
    int resolution() const;

    // The printable area of the page in painter coordinates (origin at its
    // top-left corner), known before begin().
    QRectF page_rect() const;

    // Opens the document on the given painter, or on the job's own one.
    [[nodiscard]] bool begin(QPainter* painter = nullptr);
    bool active() const { return m_state == state::open; }
    QPainter* painter() const;
    [[nodiscard]] bool new_page();
    // Closes the document, checks what was written and, for a printer, sends
    // it to the queue. True only when the whole document was delivered.
    [[nodiscard]] bool end();
    void abort();

    bool failed() const { return m_state == state::failed; }
    const QString& error() const { return m_error; }
    const print_target& target() const { return m_target; }
    // The CUPS job number once a printer accepted the document.
    int queue_job_id() const { return m_queueJob; }

    QPrinter& printer() { return *m_printer; }

private:
    enum class state { ready, open, done, failed };
    bool fail(const QString& why);
    bool check_painter();
    bool verify_pdf(const QString& path);
    [[nodiscard]] bool submit(const QString& path);

    print_target m_target;
    QString m_title;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_ownPainter;
    QPainter* m_painter = nullptr;
    QString m_spoolFile;
    state m_state = state::ready;
    QString m_error;
    int m_queueJob = 0;
};

// Text printed line after line in one font from the top of the page down; a
// line that does not fit on the page starts the next page first. The job is
// opened by the first line. Lines are laid out left to right, each character
// at its column, whatever the language (platform/fixed_pitch.h).
class line_printer {
public:
    explicit line_printer(print_job& job);

    // The font; when fit_lines or fit_columns is given, the size is lowered
    // as far as needed for that many lines to fit the page's height and that
    // many characters its width.
    void set_font(const QString& family, double points, int fit_lines = 0, int fit_columns = 0);
    double font_points() const { return m_points; }

    [[nodiscard]] bool line(const QString& text = QString());
    [[nodiscard]] bool new_page();
    [[nodiscard]] bool end();
    void abort();

    // The page being printed, from 1.
    int page() const { return m_page; }
    // Lines a page holds in the current font.
    int lines_per_page() const;
    const QString& error() const { return m_job.error(); }

private:
    [[nodiscard]] bool open();
    double line_height() const;

    print_job& m_job;
    QString m_family = QStringLiteral("Liberation Mono");
    double m_points = 10;
    double m_y = 0;
    int m_page = 1;
};

} // namespace tessaly::platform
