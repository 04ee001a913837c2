#include "conversion_driver.h"

#include "conversion_helpers.h"
#include "conversion_ui.h"
#include "dtl_format.h"
#include "dtl_to_csv.h"
#include "dtl_to_sheet.h"
#include "engine_texts.h"
#include "evt_format.h"
#include "evt_to_csv.h"
#include "evt_to_sheet.h"
#include "path_helpers.h"
#include "platform/book.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>

namespace tabulon {

namespace {

// The source read whole into memory for the time of one conversion. It is read, not
// mapped: a source cut short by another program while it is converted would make a
// mapping raise SIGBUS; a read sees the change and reports it.
class MappedSource {
public:
    explicit MappedSource(const QString& path) : m_file(path)
    {
        errno = 0;
        if (!m_file.open(QIODevice::ReadOnly)) {
            m_error = errno ? errno : ENOENT;
            return;
        }
        const qint64 size = m_file.size();
        if (size <= 0)
            return;
        errno = 0;
        m_bytes.resize(size);
        qint64 done = 0;
        while (done < size) {
            const qint64 n = m_file.read(m_bytes.data() + done, size - done);
            if (n <= 0)
                break;
            done += n;
        }
        if (done != size) {
            // A read error, or a source that shrank under us.
            m_changed = errno == 0;
            m_error = errno ? errno : EIO;
            m_bytes.clear();
        }
    }
    bool ok() const { return !m_bytes.isEmpty(); }
    int error() const { return m_error; }
    // The source changed size while it was read.
    bool changed() const { return m_changed; }
    const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(m_bytes.constData()); }
    std::size_t size() const { return static_cast<std::size_t>(m_bytes.size()); }
    QByteArray firstBytes(qsizetype n) const { return m_bytes.left(n); }

private:
    QFile m_file;
    QByteArray m_bytes;
    int m_error = 0;
    bool m_changed = false;
};

} // namespace

SourceKind SourceKindOf(const QByteArray& first)
{
    if (first.startsWith("SQLite format 3"))
        return SourceKind::SQLiteLog;
    if (first.startsWith("_evt"))
        return SourceKind::EventLog;
    if (first.startsWith("_dtl"))
        return SourceKind::DataLog;
    return SourceKind::NotALog;
}

QString ExportTimeText(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString ExportTimeFirstLine(const QString& source, const RegistrySettings& settings, const QDateTime& now)
{
    if (!settings.bExportTime || UpperExtension(source) != QLatin1String("EVT"))
        return QString();
    return ExportTimeText(now) + QStringLiteral("\r\r");
}

EvtColumnSwitches EventColumnsOf(const RegistrySettings& settings)
{
    EvtColumnSwitches c;
    c.eventNo = settings.bColEventNo != 0;
    c.category = settings.bColCategory != 0;
    c.date = settings.bColDate != 0;
    c.time = settings.bColTime != 0;
    c.occurrence = settings.bColOccurrence != 0;
    c.elapsed = settings.bColElapsed != 0;
    return c;
}

bool ConversionDriver::ConvertFiles(const QString& source, const ChannelSettings* channels, std::uint8_t outputKind,
                                    std::uint8_t encoding, const QString& destination, std::uint8_t milliseconds,
                                    ConvertMode mode)
{
    m_textChunks.clear();
    m_written.clear();
    if (outputKind == kOutputCsv)
        return convertToCsv(source, channels, encoding, destination, milliseconds, mode);
    if (outputKind == kOutputWorkbook)
        return convertToWorkbook(source, channels, destination, milliseconds, mode);
    return false;
}

// Maps the source and checks that it is a log this program reads: a data log or
// an event log whose header holds. False (reported) otherwise.
static bool openLog(MappedSource& mapped, ConvertMode mode, SourceKind& kind)
{
    if (!mapped.ok()) {
        if (mapped.changed())
            ShowMessage(text::kFailedToOpen, mode);
        else if (mapped.error())
            ReportFileError(FileErrorFromErrno(mapped.error()), mode);
        else
            ShowMessage(text::kNotALog, mode); // an empty file
        return false;
    }
    kind = SourceKindOf(mapped.firstBytes(16));
    switch (kind) {
    case SourceKind::NotALog:
        ShowMessage(text::kNotALog, mode);
        return false;
    case SourceKind::SQLiteLog:
        return true;  // the SQLite readers open the file themselves
    case SourceKind::EventLog:
        if (!EvtLog::Parse(mapped.data(), mapped.size())) {
            ShowMessage(text::kNotALog, mode);
            return false;
        }
        return true;
    case SourceKind::DataLog:
        break;
    }
    std::size_t headerLength = 0, recordLength = 0;
    std::optional<std::size_t> namePos;
    if (!DtlCheckHeader(mapped.data(), mapped.size(), headerLength, recordLength, namePos)) {
        ShowMessage(text::kNotALog, mode);
        return false;
    }
    return true;
}

bool ConversionDriver::convertToCsv(const QString& source, const ChannelSettings* channels, std::uint8_t encoding,
                                    const QString& destination, std::uint8_t milliseconds, ConvertMode mode)
{
    {
        MappedSource mapped(source);
        SourceKind kind = SourceKind::NotALog;
        if (!openLog(mapped, mode, kind))
            return false;
        bool converted = false;
        if (kind == SourceKind::SQLiteLog) {
            const DbReadContext ctx{conversionUi(), mode, {}};
            DbChunkOutput out([this](QString&& chunk) {
                m_textChunks.push_back(std::move(chunk));
                return true;
            });
            converted = m_dbConverters.ToCsv(source, dbOptions(channels, milliseconds), ctx, out);
            out.Flush();
        } else if (kind == SourceKind::EventLog) {
            std::uint8_t newLayout = 1;
            converted = EvtDispatch(mapped.data(), mapped.size(), m_textChunks, newLayout, mode, nullptr, nullptr,
                                    EventColumnsOf(m_settings));
        } else {
            converted = DtlToCsvText(mapped.data(), mapped.size(), m_textChunks,
                                     channels ? *channels : ChannelSettings{}, milliseconds);
        }
        if (!converted)
            return false;
    } // the source is closed before anything is written

    QString target = destination;
    if (!resolveDestination(source, target, mode))
        return false;
    const QString firstLine = ExportTimeFirstLine(source, m_settings, QDateTime::currentDateTime());
    const QString outputPath = ReplaceExtension(target.isEmpty() ? source : target, QStringLiteral(".csv"));
    const CsvWriteResult result = m_csvWriter.WriteCsvFiles(m_textChunks, firstLine, outputPath, encoding, mode);
    if (!result.ok())
        return false;
    m_written = result.files;
    return true;
}

bool ConversionDriver::convertToWorkbook(const QString& source, const ChannelSettings* channels,
                                         const QString& destination, std::uint8_t milliseconds, ConvertMode mode)
{
    // Paths stay the bytes the system gives (never converted to wide strings).
    platform::BookPtr book = platform::CreateBookForFile(std::filesystem::path(QFile::encodeName(destination).toStdString()));
    if (!book) {
        ShowMessage(text::kFailedNewWorksheet, mode);
        return false;
    }
    bool converted = false;
    {
        MappedSource mapped(source);
        SourceKind kind = SourceKind::NotALog;
        if (!openLog(mapped, mode, kind))
            return false;
        // A fresh sheet cursor: sheets of their own, named after the title.
        int row = 0;
        std::uint16_t part = 0;
        if (kind == SourceKind::SQLiteLog) {
            const DbReadContext ctx{conversionUi(), mode, {}};
            converted = m_dbConverters.ToBook(source, book.get(), FileTitleFromPath(source),
                                              dbOptions(channels, milliseconds), ctx);
        } else if (kind == SourceKind::EventLog) {
            EvtConverter cursor;
            const QString exportTime = m_settings.bExportTime ? ExportTimeText(QDateTime::currentDateTime()) : QString();
            converted = EvtToSheet(cursor, mapped.data(), mapped.size(), book.get(), row, FileTitleFromPath(source),
                                   part, mode, EventColumnsOf(m_settings), exportTime);
        } else {
            DtlConverter cursor;
            converted = DtlToSheet(cursor, mapped.data(), mapped.size(), book.get(), row, FileTitleFromPath(source),
                                   channels ? *channels : ChannelSettings{}, part, milliseconds, mode);
        }
    }
    if (!converted || book->sheetCount() < 1)
        return false;

    QString target = destination;
    if (!resolveDestination(source, target, mode))
        return false;
    const QString upper = UpperExtension(target);
    const QString extension = upper.isEmpty() ? QStringLiteral(".xlsx") : QLatin1Char('.') + upper.toLower();
    const QString outputPath = ReplaceExtension(target.isEmpty() ? source : target, extension);
    errno = 0;
    if (!book->save(std::filesystem::path(QFile::encodeName(outputPath).toStdString()))) {
        ReportFileError(FileErrorFromErrno(errno), mode);
        return false;
    }
    m_written = QStringList{outputPath};
    return true;
}

DbConversionOptions ConversionDriver::dbOptions(const ChannelSettings* channels, std::uint8_t milliseconds)
{
    m_dbConverters.language.language = m_settings.nLanguage;
    m_dbConverters.language.askDialog = m_settings.nAskDialog;
    DbConversionOptions o;
    o.channels = channels;
    o.millisecond = milliseconds;
    o.columns = EventColumnsOf(m_settings);
    return o;
}

bool ConversionDriver::resolveDestination(const QString& source, QString& destination, ConvertMode mode)
{
    if (destination.isEmpty())
        return true;
    // Paths use "/" here; "\" is read as a separator too.
    destination.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype sep = destination.lastIndexOf(QLatin1Char('/'));
    const QString folder = sep < 0 ? QString() : destination.left(sep + 1);
    if (destination == folder)
        destination += FileTitleFromPath(source);
    // Checked before any folder is made, so a bad destination leaves nothing.
    if (!SplitPath(destination)) {
        ShowMessage(text::kParameterIncorrect, mode);
        return false;
    }
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        int error = 0;
        if (!CreateFolderPath(folder, &error)) {
            ReportFileError(FileErrorFromErrno(error), mode);
            return false;
        }
    }
    return true;
}

} // namespace tabulon
