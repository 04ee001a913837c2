/*
 * Renders one document into a spooled PDF through QPrinter and delivers it, either by replacing a
 * target PDF file or by handing the PDF to a CUPS queue. A print_job moves from ready to open in
 * begin(), stays open through new_page(), and reaches done in end(). Any failure goes through
 * fail(), which ends an active painter, deletes the spool file and leaves the job failed, so later
 * steps return false. end() checks the PDF's first and last bytes before delivery. A process-wide
 * printer name, set after each printer job the queue accepts, takes the place of the system
 * default.
 */
#include "platform/printing.h"

#include "platform/safe_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cups/cups.h>

Q_LOGGING_CATEGORY(lcPrinting, "tessaly.printing")

namespace tessaly::platform {

namespace {

// The flag keeps a name set explicitly, even an empty one, apart from never set, which falls back
// to the system default.
QString g_currentPrinter;
bool g_currentPrinterSet = false;

// A PDF file: A4 with margins of 10 mm, as most printers can print.
QPageLayout pdfLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

} // namespace

QStringList printer_names()
{
    return QPrinterInfo::availablePrinterNames();
}

QString default_printer_name()
{
    return QPrinterInfo::defaultPrinterName();
}

QString current_printer_name()
{
    return g_currentPrinterSet ? g_currentPrinter : default_printer_name();
}

void set_current_printer_name(const QString& name)
{
    g_currentPrinter = name;
    g_currentPrinterSet = true;
}

print_job::print_job(print_target target, const QString& title)
    : m_target(std::move(target)), m_title(title), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    QPageLayout layout = pdfLayout();
    // Output is PDF for printers too, so the printer's paper and margins are copied from a probe
    // QPrinter built on its info. An unknown printer keeps the A4 layout here and is rejected in
    // begin().
    if (!m_target.is_pdf()) {
        // The printer's own paper and margins, when the system knows it.
        const QPrinterInfo info = QPrinterInfo::printerInfo(m_target.printer);
        if (!info.isNull()) {
            QPrinter probe(info, QPrinter::HighResolution);
            layout = probe.pageLayout();
        }
    }
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setPageLayout(layout);
    m_printer->setDocName(title);
    m_printer->setCreator(title);
}

print_job::~print_job()
{
    // abort() removes the spool file of an open job and clears its name; the check below covers a
    // job in any other state that still holds one.
    if (m_state == state::open)
        abort();
    if (!m_spoolFile.isEmpty())
        QFile::remove(m_spoolFile);
}

void print_job::set_orientation(page_orientation orientation)
{
    m_printer->setPageOrientation(orientation == page_orientation::landscape ? QPageLayout::Landscape
                                                                              : QPageLayout::Portrait);
}

void print_job::set_resolution(int dpi)
{
    // The resolution is only changed before begin(); zero or negative values are ignored.
    if (m_state == state::ready && dpi > 0)
        m_printer->setResolution(dpi);
}

int print_job::resolution() const
{
    return m_printer->resolution();
}

QRectF print_job::page_rect() const
{
    // Only the size is kept: painter coordinates start at the top-left of the printable area, so
    // the margin offset carried by pageRect is dropped.
    return QRectF(QPointF(0, 0), m_printer->pageRect(QPrinter::DevicePixel).size());
}

bool print_job::fail(const QString& why)
{
    // Only an open job has a started painter to end; failures inside begin() happen while the
    // state is still ready.
    if (m_state == state::open && m_painter && m_painter->isActive())
        m_painter->end();
    m_state = state::failed;
    m_error = why;
    qCWarning(lcPrinting) << "printout failed:" << why;
    if (!m_spoolFile.isEmpty()) {
        QFile::remove(m_spoolFile);
        m_spoolFile.clear();
    }
    return false;
}

bool print_job::begin(QPainter* painter)
{
    // A second begin() on an open job succeeds without reopening; a done or failed job returns
    // false.
    if (m_state != state::ready)
        return m_state == state::open;
    // Checked first, so a missing printer fails before any spool file is created.
    if (!m_target.is_pdf() && (m_target.printer.isEmpty() || QPrinterInfo::printerInfo(m_target.printer).isNull()))
        return fail(QStringLiteral("no printer named \"%1\"").arg(m_target.printer));
    // The document is written to a temporary file: beside a PDF target, which
    // it replaces only once whole, or among the temporary files for a printer.
    const QFileInfo dest(m_target.pdf_path);
    if (m_target.is_pdf()) {
        // Named as every save of the program names its temporaries, so that
        // one a killed process left is removed by the next save there.
        m_spoolFile = temporaryBeside(replacedFile(m_target.pdf_path));
        QFile spool(m_spoolFile);
        // NewOnly refuses a file that already exists, so a leftover of the same name makes begin()
        // fail instead of being overwritten.
        if (!spool.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QString why = spool.errorString();
            // The name is cleared before fail() so that a file this job did not create is not
            // deleted.
            m_spoolFile.clear();
            return fail(QStringLiteral("cannot write in %1: %2").arg(dest.absolutePath(), why));
        }
    } else {
        QTemporaryFile spool(QDir::tempPath() + QStringLiteral("/tessaly-print-XXXXXX.pdf"));
        // The file must outlive this scope: QPrinter writes it by name and submit() reads it
        // later, so it is removed by hand after submission or on failure.
        spool.setAutoRemove(false);
        if (!spool.open())
            return fail(QStringLiteral("cannot write in %1: %2").arg(QDir::tempPath(), spool.errorString()));
        m_spoolFile = spool.fileName();
    }
    m_printer->setOutputFileName(m_spoolFile);
    // Without a caller's painter the job uses its own, owned by m_ownPainter for the job's
    // lifetime.
    if (!painter) {
        m_ownPainter = std::make_unique<QPainter>();
        painter = m_ownPainter.get();
    }
    m_painter = painter;
    if (!m_painter->begin(m_printer.get()) || m_printer->printerState() == QPrinter::Error)
        return fail(QStringLiteral("cannot open %1").arg(m_target.is_pdf() ? m_target.pdf_path : m_target.printer));
    m_state = state::open;
    return true;
}

QPainter* print_job::painter() const
{
    return m_state == state::open ? m_painter : nullptr;
}

bool print_job::check_painter()
{
    if (m_state != state::open)
        return false;
    // Catches a painter ended elsewhere, or a printer that went into error or was aborted since
    // the last step; either makes the job failed.
    if (!m_painter->isActive() || m_printer->printerState() == QPrinter::Error
        || m_printer->printerState() == QPrinter::Aborted)
        return fail(QStringLiteral("the printer stopped the document"));
    return true;
}

bool print_job::new_page()
{
    if (!check_painter())
        return false;
    if (!m_printer->newPage())
        return fail(QStringLiteral("the printer refused a new page"));
    // Checked again, since the printer's state after the new page can still be an error.
    return check_painter();
}

bool print_job::verify_pdf(const QString& path)
{
    // A document cut short (a full disk, a file size limit) has no end of
    // file marker: the writer does not report its failed writes.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read back %1: %2").arg(path, f.errorString()));
    const qint64 size = f.size();
    const QByteArray head = f.read(5);
    // For a 10240-byte file the head is bytes 0 to 4 and the tail starts at 10176; a file under 64
    // bytes is read from 0.
    f.seek(std::max<qint64>(0, size - 64));
    const QByteArray tail = f.read(64);
    if (head != "%PDF-" || !tail.contains("%%EOF"))
        return fail(QStringLiteral("%1 was not written whole").arg(path));
    return true;
}

bool print_job::submit(const QString& path)
{
    const QByteArray name = m_target.printer.toLocal8Bit();
    const QByteArray file = QFile::encodeName(path);
    // Without a job title the queue shows the spool file's name, such as tessaly-print-AbC123.pdf.
    const QByteArray title = (m_title.isEmpty() ? QFileInfo(path).fileName() : m_title).toLocal8Bit();
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), file.constData(), title.constData(), 0, nullptr);
    // cupsPrintFile2 gives the queue's job id, or 0 when the queue refused; no print options are
    // passed.
    if (id <= 0)
        return fail(QStringLiteral("the queue of %1 refused the document: %2")
                        .arg(m_target.printer, QString::fromLocal8Bit(cupsLastErrorString())));
    m_queueJob = id;
    qCInfo(lcPrinting) << "document" << m_title << "sent to" << m_target.printer << "as job" << id;
    return true;
}

bool print_job::end()
{
    if (!check_painter())
        return false;
    // Ending the painter finishes the PDF; only then can the file be checked and delivered.
    if (!m_painter->end() || m_printer->printerState() == QPrinter::Error)
        return fail(QStringLiteral("the document could not be finished"));
    if (!verify_pdf(m_spoolFile))
        return false;
    if (m_target.is_pdf()) {
        QString why;
        if (!replaceWith(m_spoolFile, m_target.pdf_path, &why))
            return fail(QStringLiteral("cannot write %1: %2").arg(m_target.pdf_path, why));
        // Cleared once replaceWith reports success, so neither abort() nor the destructor deletes
        // a file under the spool name.
        m_spoolFile.clear();
    } else {
        if (!submit(m_spoolFile))
            return false;
        // Once the queue has returned a job id the local spool copy is deleted, and this printer
        // becomes the one offered first.
        QFile::remove(m_spoolFile);
        m_spoolFile.clear();
        set_current_printer_name(m_target.printer);
    }
    m_state = state::done;
    return true;
}

void print_job::abort()
{
    // Only an open job is cancelled on the printer; in any other state this only discards a spool
    // file. An earlier error text is kept over the abandonment message.
    if (m_state == state::open) {
        m_printer->abort();
        if (m_painter->isActive())
            m_painter->end();
        m_state = state::failed;
        if (m_error.isEmpty())
            m_error = QStringLiteral("the document was abandoned");
    }
    if (!m_spoolFile.isEmpty()) {
        QFile::remove(m_spoolFile);
        m_spoolFile.clear();
    }
}

} // namespace tessaly::platform
