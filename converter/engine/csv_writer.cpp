/*
 * Writes conversion text in two ways. CsvChunkOutput gathers a reader's rows as UTF-8 chunks for
 * the view and drops the rows after the first chunk once the cell limit is passed. CsvFileOutput
 * encodes rows into one buffer, streams it into hidden part files and has Finish rename them into
 * place. A CsvFileOutput is used in this order: constructor (prologue encoded), Header (opens part
 * 0), any mix of Raw, Text, EndRow or Line, then Finish; each write call does nothing after the
 * first failure. WriteCsvFiles replays finished chunks through the same object by cutting them at
 * unquoted line feeds, and TextFileRead and TextFileWrite load and save a whole text file by its
 * byte-order mark.
 */
#include "engine/csv_writer.h"

#include "engine/conversion_helpers.h"
#include "engine/engine_texts.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tabulon {

// Only a dot after the last slash or backslash starts an extension. For "C:\out\log.txt", part 0
// is "C:\out\log.csv" and part 2 is "C:\out\log_2.csv". For "data.csv.bak", the base "data.csv"
// already ends in ".csv" and is part 0 as it stands. "out.d/log" has no extension and gets ".csv"
// appended.
QString CsvPartName(const QString& destination, int part)
{
    const qsizetype slash = std::max(destination.lastIndexOf(QLatin1Char('/')),
                                     destination.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = destination.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > slash ? destination.left(dot) : destination;
    if (part > 0)
        return base + QStringLiteral("_%1.csv").arg(part);
    if (base.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return base;
    return base + QLatin1String(".csv");
}

void CsvChunkOutput::Header(QStringView line)
{
    // Pushed as chunk 0 whatever the limit, so it leads the chunks Take returns.
    m_chunks.push_back(line.toUtf8().toStdString());
}

void CsvChunkOutput::Raw(std::string_view ascii)
{
    // Rows gather in m_current until Cut pushes them; once keeping() is false they are dropped.
    if (keeping())
        m_current.append(ascii);
}

void CsvChunkOutput::Text(QStringView text, bool afterComma)
{
    if (!keeping())
        return;
    if (afterComma)
        m_current += ',';
    m_current += '"';
    // Doubling byte by byte is enough because no UTF-8 multibyte sequence contains the byte 0x22,
    // so only real double quotes are doubled.
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        if (c == '"')
            m_current += '"';
        m_current += c;
    }
    m_current += '"';
}

void CsvChunkOutput::EndRow()
{
    // keeping() is asked before the row is counted: the row that carries the count past the limit
    // is still ended, then discarded below with the rest of m_current.
    const bool kept = keeping();
    ++m_rows;
    if (!kept)
        return;
    m_current.append("\r\n");
    // The rows just passed the limit: what follows the first chunk of rows goes.
    if (!keeping()) {
        // Example: a limit of 6,000,000 and 10 cells a row give 600,000 rows. With no rows
        // announced, ending row 600,001 makes Partial() true, and this keeps only chunk 0 and
        // chunk 1.
        m_chunks.resize(2);
        m_current.clear();
    }
}

void CsvChunkOutput::Cut()
{
    // With no first chunk of rows yet, keeping() stays true even past the limit, so the first Cut
    // still pushes its rows and later Cuts only discard; clear gives the moved-from string a
    // defined empty state.
    if (keeping())
        m_chunks.push_back(std::move(m_current));
    m_current.clear();
}

void CsvChunkOutput::Expect(std::uint64_t cellsPerRow, std::uint64_t rows)
{
    // Announced rows let Partial() turn true before any row is written, so rows after the first
    // cut are never kept and Complete() can stop the reader early.
    m_cellsPerRow = cellsPerRow;
    m_expectedRows = rows;
}

bool CsvChunkOutput::Partial() const
{
    // Dividing the limit instead of multiplying rows by cells avoids overflow. With kWholeText the
    // quotient is never exceeded, and 0 cells a row means no limit. Example: 6,000,000 / 7 =
    // 857,142, so row 857,143 makes the text partial.
    return m_cellsPerRow > 0 && std::max(m_expectedRows, m_rows) > m_cellLimit / m_cellsPerRow;
}

bool CsvChunkOutput::Complete() const
{
    // True only once the first chunk of rows exists beside the header.
    return Partial() && m_chunks.size() >= 2;
}

TextChunks CsvChunkOutput::Take()
{
    if (keeping())
        m_chunks.push_back(std::move(m_current));
    m_current.clear();
    TextChunks text;
    text.reserve(m_chunks.size());
    for (std::string& chunk : m_chunks) {
        text.push_back(QString::fromUtf8(chunk.data(), static_cast<qsizetype>(chunk.size())));
        // Each UTF-8 string is released right after its conversion, so the UTF-8 copy shrinks
        // while the QString copy grows.
        std::string().swap(chunk);
    }
    m_chunks.clear();
    return text;
}

namespace {

// A path of the system as text.
QString PathText(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// Encoded bytes gathered before they are written.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// End of the line that starts at from: just after its LF outside double quotes, or the
// end of the text.
qsizetype LineEnd(const QString& text, qsizetype from)
{
    // Every double quote flips the state, so a doubled quote inside a field flips it twice. For
    // "a""b",1 followed by CR LF, the state is outside again at the LF, while an LF inside quotes
    // does not end the line.
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    bool quoted = false;
    for (qsizetype i = from; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'\n' && !quoted)
            return i + 1;
    }
    return n;
}

} // namespace

CsvFileOutput::CsvFileOutput(ConversionContext& ctx, const QString& destination, std::uint8_t encoding,
                             const QString& firstLine)
    : m_ctx(ctx), m_destination(destination), m_encoding(encoding)
{
    // Leaves 64 KiB above the flush threshold, which is checked only after a whole row or line has
    // been appended.
    m_buffer.reserve(kFlushBytes + (std::size_t{64} << 10));
    if (m_encoding == kCsvUtf16Le)
        m_buffer.assign("\xFF\xFE", 2);
    else if (m_encoding == kCsvUtf8)
        m_buffer.assign("\xEF\xBB\xBF", 3);
    // The first line is encoded once, unquoted, and kept with the mark in m_prologue, which
    // BeginPart puts at the top of every part.
    if (!AppendText(firstLine, false)) {
        Fail(CsvWriteStatus::EncodingError);
        return;
    }
    m_prologue = m_buffer;
    m_buffer.clear();
    // A non-empty first line counts two toward each part's line limit.
    m_prologueLines = firstLine.isEmpty() ? 0 : 2;
}

CsvFileOutput::~CsvFileOutput() = default;

void CsvFileOutput::Fail(CsvWriteStatus status, int errnoValue, bool reported, const QString& file)
{
    // Only the first failure is kept and reported.
    if (m_failed)
        return;
    m_failed = true;
    m_status = status;
    // A fresh FileBeside replaces the open part and m_done is emptied, so Finish renames no part
    // written so far.
    m_part = platform::FileBeside();
    m_partOpen = false;
    m_done.clear();
    if (reported)
        return;
    switch (status) {
    case CsvWriteStatus::InvalidPath:
        m_ctx.Message(text::kParameterIncorrect, true);
        break;
    case CsvWriteStatus::FileError:
        m_ctx.FileError(FileErrorFromErrno(errnoValue), file);
        break;
    case CsvWriteStatus::EncodingError:
        m_ctx.Message(text::kUnknownError);
        break;
    default:
        break;
    }
}

void CsvFileOutput::AppendAscii(const char* p, std::size_t n)
{
    if (m_encoding != kCsvUtf16Le) {
        m_buffer.append(p, n);
        return;
    }
    // UTF-16LE widens each byte into a unit with a zero high byte, which is right for ASCII input:
    // "\r\n" becomes 0D 00 0A 00.
    const std::size_t at = m_buffer.size();
    m_buffer.resize(at + 2 * n);
    char* o = m_buffer.data() + at;
    for (std::size_t i = 0; i < n; ++i) {
        o[2 * i] = p[i];
        o[2 * i + 1] = 0;
    }
}

bool CsvFileOutput::AppendText(QStringView text, bool quoted)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    if (quoted)
        AppendAscii("\"", 1);
    if (m_encoding == kCsvUtf16Le) {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i];
            // Each unit is written low byte first; a quoted '"' (22 00) also takes the last two
            // bytes of unit, a second 22 00 that doubles it.
            const char unit[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8), '"', 0};
            m_buffer.append(unit, quoted && c == u'"' ? 4 : 2);
        }
    } else if (m_encoding == kCsvUtf8) {
        for (qsizetype i = 0; i < n; ++i) {
            char32_t c = s[i];
            if (c < 0x80) {
                m_buffer += static_cast<char>(c);
                if (quoted && c == U'"')
                    m_buffer += '"';
                continue;
            }
            if (QChar::isSurrogate(c)) {
                // A lone surrogate has no UTF-8 form.
                if (!QChar::isHighSurrogate(c) || i + 1 >= n || !QChar::isLowSurrogate(s[i + 1]))
                    return false;
                // A valid pair becomes one code point, encoded below as four bytes.
                c = QChar::surrogateToUcs4(static_cast<char16_t>(c), s[++i]);
            }
            char out[4];
            int k = 0;
            // Example: U+00E9 gives C3 A9, that is 0xC0 | (0xE9 >> 6) and then 0x80 | (0xE9 &
            // 0x3F).
            if (c < 0x800) {
                out[k++] = static_cast<char>(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                out[k++] = static_cast<char>(0xE0 | (c >> 12));
                out[k++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            } else {
                out[k++] = static_cast<char>(0xF0 | (c >> 18));
                out[k++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out[k++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            }
            out[k++] = static_cast<char>(0x80 | (c & 0x3F));
            m_buffer.append(out, static_cast<std::size_t>(k));
        }
    } else if (std::all_of(s, s + n, [](char16_t c) { return c < 0x80; })) {
        // ASCII is its own Windows-1252 form.
        for (qsizetype i = 0; i < n; ++i) {
            m_buffer += static_cast<char>(s[i]);
            if (quoted && s[i] == u'"')
                m_buffer += '"';
        }
    } else {
        // Windows-1252: only '"' encodes as a double quote.
        const QByteArray ansi = EncodeAnsi(text);
        // Quotes are doubled after encoding, on the encoded bytes.
        for (const char c : ansi) {
            m_buffer += c;
            if (quoted && c == '"')
                m_buffer += '"';
        }
    }
    if (quoted)
        AppendAscii("\"", 1);
    // Only the UTF-8 branch can return false.
    return true;
}

bool CsvFileOutput::BeginPart()
{
    if (m_failed)
        return false;
    // m_partNumber starts at -1, so the first call opens part 0.
    ++m_partNumber;
    const QString name = CsvPartName(m_destination, m_partNumber);
    if (!SplitPath(name)) {
        Fail(CsvWriteStatus::InvalidPath);
        return false;
    }
    if (m_partNumber == 0) {
        // The hook runs once, before part 0 only; it has reported its own failure, hence reported
        // is true.
        if (m_beforeFirstPart && !m_beforeFirstPart()) {
            Fail(CsvWriteStatus::FileError, 0, true);
            return false;
        }
    }
    if (!m_part.open(QFile::encodeName(name).toStdString())) {
        Fail(CsvWriteStatus::FileError, errno, false, name);
        return false;
    }
    m_partOpen = true;
    // Every part starts with the mark and the first line. Continuation parts also repeat the
    // encoded header and count it, while part 0 gets its header from Header(), which opened it.
    m_buffer.append(m_prologue);
    m_lines = m_prologueLines;
    if (m_partNumber > 0) {
        m_buffer.append(m_header);
        ++m_lines;
    }
    return true;
}

bool CsvFileOutput::Flush()
{
    if (!m_part.write(m_buffer.data(), m_buffer.size())) {
        Fail(CsvWriteStatus::FileError, errno, false, PathText(m_part.target()));
        return false;
    }
    m_buffer.clear();
    return true;
}

bool CsvFileOutput::EndPart()
{
    // Cleared first, so after a part reaches the line limit the next Raw, Text, EndRow or Line
    // opens the following part through BeginPart.
    m_partOpen = false;
    if (!Flush())
        return false;
    if (!m_part.close()) {
        Fail(CsvWriteStatus::FileError, errno, false, PathText(m_part.target()));
        return false;
    }
    // Closed parts wait in m_done, in part order, for Finish to rename them.
    m_done.push_back(std::move(m_part));
    return true;
}

void CsvFileOutput::Header(QStringView line)
{
    // Only the first header counts.
    if (m_failed || m_headerGiven)
        return;
    m_headerGiven = true;
    // AppendText writes only into m_buffer, so the buffer is swapped out to encode the header
    // alone into m_header, then restored.
    std::string saved;
    saved.swap(m_buffer);
    if (!AppendText(line, false)) {
        m_buffer.swap(saved);
        Fail(CsvWriteStatus::EncodingError);
        return;
    }
    m_header.swap(m_buffer);
    m_buffer.swap(saved);
    if (!BeginPart())
        return;
    // Part 0 gets the header right after its prologue.
    m_buffer.append(m_header);
    ++m_lines;
}

void CsvFileOutput::Raw(std::string_view ascii)
{
    if (m_failed || (!m_partOpen && !BeginPart()))
        return;
    AppendAscii(ascii.data(), ascii.size());
}

void CsvFileOutput::Text(QStringView text, bool afterComma)
{
    if (m_failed || (!m_partOpen && !BeginPart()))
        return;
    if (afterComma)
        AppendAscii(",", 1);
    if (!AppendText(text, true))
        Fail(CsvWriteStatus::EncodingError);
}

void CsvFileOutput::EndRow()
{
    if (m_failed || (!m_partOpen && !BeginPart()))
        return;
    // m_rows counts the rows of the whole output; m_lines counts the lines of the current part,
    // prologue and header included.
    ++m_rows;
    // With no first line, each part holds the header and 65,535 rows. A first line leaves 65,533
    // rows a part.
    AppendAscii("\r\n", 2);
    // A failure is kept (Fail) and reported by Finish.
    if (++m_lines >= kCsvMaxLinesPerFile)
        (void)EndPart();
    else if (m_buffer.size() >= kFlushBytes)
        (void)Flush();
}

void CsvFileOutput::Line(QStringView text)
{
    if (m_failed || (!m_partOpen && !BeginPart()))
        return;
    // The text is written unquoted with whatever line end it carries; Rows() does not advance.
    if (!AppendText(text, false)) {
        Fail(CsvWriteStatus::EncodingError);
        return;
    }
    // A failure is kept (Fail) and reported by Finish.
    if (++m_lines >= kCsvMaxLinesPerFile)
        (void)EndPart();
    else if (m_buffer.size() >= kFlushBytes)
        (void)Flush();
}

CsvWriteResult CsvFileOutput::Finish()
{
    CsvWriteResult result;
    if (!m_failed && !m_headerGiven)
        m_status = CsvWriteStatus::NoText;
    // The last part is ended before renaming.
    if (!m_failed && m_partOpen)
        (void)EndPart(); // a failure sets m_failed, read below
    // The first part last: a caller that waits for the destination to appear then
    // finds every continuation part too, and a part that cannot be renamed leaves no
    // new destination behind.
    QStringList renamed;
    while (!m_failed && !m_done.empty()) {
        // Renames from the last part back; prepend keeps renamed in part order.
        if (!m_done.back().rename()) {
            Fail(CsvWriteStatus::FileError, errno, false, PathText(m_done.back().target()));
            break;
        }
        renamed.prepend(QFile::decodeName(QByteArray::fromStdString(m_done.back().target().native())));
        m_done.pop_back();
    }
    result.status = m_status;
    // On any failure files stays empty.
    if (!result.ok())
        return result;
    result.files = renamed;
    // An older output of this name with more parts: its parts beyond the new ones go,
    // so that nobody takes them for a part of this one.
    for (int part = static_cast<int>(renamed.size()); part > 0; ++part) {
        const QByteArray stale = QFile::encodeName(CsvPartName(m_destination, part));
        struct stat st {};
        // lstat does not follow links, so only a regular file is removed. The first name that is
        // missing, is not a regular file or cannot be unlinked ends the search.
        if (::lstat(stale.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::unlink(stale.constData()) != 0)
            break;
    }
    return result;
}

CsvWriteResult CdoWriteCSVdecode::WriteCsvFiles(ConversionContext& ctx, const TextChunks& chunks,
                                                const QString& firstLine, const QString& destination,
                                                std::uint8_t encoding) const
{
    const auto firstText = std::find_if(chunks.begin(), chunks.end(), [](const QString& c) { return !c.isEmpty(); });
    // Leading empty chunks are skipped; when all are empty no file is created.
    if (firstText == chunks.end()) {
        CsvWriteResult none;
        none.status = CsvWriteStatus::NoText;
        return none;
    }
    CsvFileOutput out(ctx, destination, encoding, firstLine);
    // The header is the first line of the first non-empty chunk, up to and including its unquoted
    // LF.
    const qsizetype headerEnd = LineEnd(*firstText, 0);
    out.Header(QStringView(*firstText).left(headerEnd));
    for (auto chunk = firstText; chunk != chunks.end() && !out.Failed(); ++chunk) {
        qsizetype at = chunk == firstText ? headerEnd : 0;
        while (at < chunk->size() && !out.Failed()) {
            const qsizetype end = LineEnd(*chunk, at);
            // Handing lines one by one applies the line limit and flushing; no hook is set here.
            out.Line(QStringView(*chunk).mid(at, end - at));
            at = end;
        }
    }
    return out.Finish();
}

bool TextFileRead(TextFile& file, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    // Without either mark the text is read as ANSI (encoding 0), unless m_encoding was set before.
    if (bytes.startsWith("\xFF\xFE"))
        file.m_encoding = 1;
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        file.m_encoding = 2;
    if (file.m_encoding == 1) {
        // Example: a 7-byte UTF-16LE file gives (7 - 2) / 2 = 2 units, and the odd last byte is
        // dropped.
        const qsizetype units = std::max<qsizetype>(0, (bytes.size() - 2) / 2);
        QString text(units, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(bytes.constData() + 2, units, text.data());
        file.m_text = text;
    } else if (file.m_encoding == 2) {
        // The three-byte mark is skipped before decoding.
        const QByteArray body = bytes.mid(3);
        file.m_text = Utf8ToWideString(body.constData());
    } else {
        file.m_text = AnsiToWideString(bytes.constData());
    }
    return true;
}

bool TextFileWrite(const TextFile& file, const QString& path)
{
    QByteArray bytes;
    if (file.Encoding() == 1) {
        bytes = QByteArray("\xFF\xFE", 2);
        const qsizetype at = bytes.size();
        bytes.resize(at + file.Text().size() * 2);
        // Units follow the mark, low byte first.
        qToLittleEndian<char16_t>(file.Text().utf16(), file.Text().size(), bytes.data() + at);
    } else if (file.Encoding() == 2) {
        bytes = QByteArray("\xEF\xBB\xBF", 3);
        bytes += QByteArray::fromStdString(WideToUtf8String(file.Text()));
    } else {
        bytes = QByteArray::fromStdString(WideToOemString(file.Text()));
    }
    // Written beside the target and renamed onto it: a failure leaves the target as it was.
    platform::FileBeside f;
    // Each step runs only when the one before succeeded.
    return f.open(QFile::encodeName(path).toStdString())
           && f.write(bytes.constData(), static_cast<std::size_t>(bytes.size())) && f.close() && f.rename();
}

} // namespace tabulon
