#include "csv_writer.h"

#include "conversion_helpers.h"
#include "engine_texts.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tabulon {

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

namespace {

constexpr qsizetype kFlushBytes = 1 << 20;

// Encodes text in one of the CSV encodings; false when the text cannot be encoded.
class CsvEncoder {
public:
    explicit CsvEncoder(std::uint8_t encoding) : m_encoding(encoding) {}

    QByteArray Bom() const
    {
        if (m_encoding == kCsvUtf16Le)
            return QByteArray("\xFF\xFE", 2);
        if (m_encoding == kCsvUtf8)
            return QByteArray("\xEF\xBB\xBF", 3);
        return {};
    }

    bool Append(QByteArray& out, QStringView text)
    {
        if (text.isEmpty())
            return true;
        if (m_encoding == kCsvUtf16Le) {
            const qsizetype at = out.size();
            out.resize(at + text.size() * 2);
            qToLittleEndian<char16_t>(text.utf16(), text.size(), out.data() + at);
            return true;
        }
        if (m_encoding == kCsvUtf8) {
            QStringEncoder enc(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
            out += enc.encode(text);
            return !enc.hasError();
        }
        out += EncodeAnsi(text);
        return true;
    }

private:
    std::uint8_t m_encoding;
};

// End of the line that starts at from: just after its LF outside double quotes, or the
// end of the text.
qsizetype LineEnd(const QString& text, qsizetype from)
{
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

class PartWriter {
public:
    PartWriter(const QString& destination, ConvertMode mode) : m_destination(destination), m_mode(mode) {}
    ~PartWriter()
    {
        Close();
        for (const auto& p : m_done)
            ::unlink(p.first.constData());
    }

    // Begins part n under a temporary name beside its final name.
    CsvWriteStatus Begin(int part, const QByteArray& prologue)
    {
        const QString name = CsvPartName(m_destination, part);
        if (!SplitPath(name)) {
            conversionUi().ConsoleMessage(text::kParameterIncorrect);
            return CsvWriteStatus::InvalidPath;
        }
        m_final = QFile::encodeName(name);
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_temp = m_final + ".tmp~" + QByteArray::number(::getpid()) + "-" + QByteArray::number(attempt);
            m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0 || errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            return Fail(errno);
        m_buffer = prologue;
        return CsvWriteStatus::Ok;
    }

    bool Open() const { return m_fd >= 0; }
    QByteArray& Buffer() { return m_buffer; }

    CsvWriteStatus FlushIfLarge()
    {
        return m_buffer.size() >= kFlushBytes ? Flush() : CsvWriteStatus::Ok;
    }

    // Writes what is buffered and closes the part.
    CsvWriteStatus Finish()
    {
        const CsvWriteStatus s = Flush();
        if (s != CsvWriteStatus::Ok)
            return s;
        if (::close(m_fd) != 0) {
            m_fd = -1;
            return Fail(errno);
        }
        m_fd = -1;
        m_done.emplace_back(m_temp, m_final);
        return CsvWriteStatus::Ok;
    }

    // Renames every finished part into place, the first part last: a caller that
    // waits for the destination to appear then finds every continuation part too,
    // and a part that cannot be renamed leaves no new destination behind.
    CsvWriteStatus Commit(QStringList& files)
    {
        QStringList renamed;
        while (!m_done.empty()) {
            const auto [temp, final] = m_done.back();
            if (std::rename(temp.constData(), final.constData()) != 0)
                return Fail(errno);
            m_done.pop_back();
            renamed.prepend(QFile::decodeName(final));
        }
        files = renamed;
        return CsvWriteStatus::Ok;
    }

private:
    CsvWriteStatus Flush()
    {
        const char* p = m_buffer.constData();
        qsizetype left = m_buffer.size();
        while (left > 0) {
            const ssize_t w = ::write(m_fd, p, static_cast<std::size_t>(left));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return Fail(errno);
            }
            p += w;
            left -= w;
        }
        m_buffer.clear();
        return CsvWriteStatus::Ok;
    }

    CsvWriteStatus Fail(int error)
    {
        Close();
        ReportFileError(FileErrorFromErrno(error), m_mode);
        return CsvWriteStatus::FileError;
    }

    void Close()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_temp.constData());
            m_fd = -1;
        }
    }

    QString m_destination;
    ConvertMode m_mode;
    QByteArray m_final;
    QByteArray m_temp;
    int m_fd = -1;
    QByteArray m_buffer;
    std::vector<std::pair<QByteArray, QByteArray>> m_done;
};

} // namespace

CsvWriteResult CdoWriteCSVdecode::WriteCsvFiles(const TextChunks& chunks, const QString& firstLine,
                                                const QString& destination, std::uint8_t encoding,
                                                ConvertMode mode) const
{
    CsvWriteResult result;
    const auto firstText = std::find_if(chunks.begin(), chunks.end(), [](const QString& c) { return !c.isEmpty(); });
    if (firstText == chunks.end()) {
        result.status = CsvWriteStatus::NoText;
        return result;
    }
    CsvEncoder encoder(encoding);
    const auto encodingFailed = [&]() {
        ShowMessage(text::kUnknownError, mode);
        result.status = CsvWriteStatus::EncodingError;
        return result;
    };

    // What every part begins with; continuation parts also repeat the header line.
    QByteArray prologue = encoder.Bom();
    if (!encoder.Append(prologue, firstLine))
        return encodingFailed();
    QByteArray headerBytes;
    const QString header = firstText->left(LineEnd(*firstText, 0));
    if (!encoder.Append(headerBytes, header))
        return encodingFailed();
    const int prologueLines = firstLine.isEmpty() ? 0 : 2;

    PartWriter writer(destination, mode);
    int part = 0;
    int lines = 0;
    for (const QString& chunk : chunks) {
        qsizetype at = 0;
        while (at < chunk.size()) {
            if (!writer.Open()) {
                QByteArray start = prologue;
                lines = prologueLines;
                if (part > 0) {
                    start += headerBytes;
                    ++lines;
                }
                if ((result.status = writer.Begin(part, start)) != CsvWriteStatus::Ok)
                    return result;
            }
            // Take whole lines up to the part's limit in one run.
            qsizetype end = at;
            while (end < chunk.size() && lines < kCsvMaxLinesPerFile) {
                end = LineEnd(chunk, end);
                ++lines;
            }
            if (!encoder.Append(writer.Buffer(), QStringView(chunk).mid(at, end - at)))
                return encodingFailed();
            at = end;
            if (lines >= kCsvMaxLinesPerFile) {
                if ((result.status = writer.Finish()) != CsvWriteStatus::Ok)
                    return result;
                ++part;
            } else if ((result.status = writer.FlushIfLarge()) != CsvWriteStatus::Ok) {
                return result;
            }
        }
    }
    if (writer.Open() && (result.status = writer.Finish()) != CsvWriteStatus::Ok)
        return result;
    result.status = writer.Commit(result.files);
    if (!result.ok())
        result.files.clear();
    return result;
}

bool TextFileRead(TextFile& file, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    if (bytes.startsWith("\xFF\xFE"))
        file.m_encoding = 1;
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        file.m_encoding = 2;
    if (file.m_encoding == 1) {
        const qsizetype units = std::max<qsizetype>(0, (bytes.size() - 2) / 2);
        QString text(units, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(bytes.constData() + 2, units, text.data());
        file.m_text = text;
    } else if (file.m_encoding == 2) {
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
        qToLittleEndian<char16_t>(file.Text().utf16(), file.Text().size(), bytes.data() + at);
    } else if (file.Encoding() == 2) {
        bytes = QByteArray("\xEF\xBB\xBF", 3);
        bytes += QByteArray::fromStdString(WideToUtf8String(file.Text()));
    } else {
        bytes = QByteArray::fromStdString(WideToOemString(file.Text()));
    }
    // Written beside the target and renamed onto it: a failure leaves the target as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace tabulon
