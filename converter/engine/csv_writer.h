#pragma once
// The CSV files of the conversion program: byte-order mark, header line repeated in
// every part, at most 65536 lines a file, parts named "<base>.csv", "<base>_1.csv", ...
// Rows are encoded as they come into one reused buffer, in the output encoding, and
// written in large blocks. Each part is written under a hidden temporary name beside
// it; all parts are renamed into place only when the whole text was written, so a
// failure never leaves a truncated CSV file, and continuation parts of an older, longer
// output of the same name are removed then.
#include "engine/conversion_context.h"
#include "engine/convert_types.h"
#include "engine/csv_output.h"
#include "platform/file_beside.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tabulon {

enum CsvEncoding : std::uint8_t { kCsvAnsi = 0, kCsvUtf16Le = 1, kCsvUtf8 = 2 };

inline constexpr int kCsvMaxLinesPerFile = 65536;

enum class CsvWriteStatus {
    Ok,
    NoText,         // no chunk holds any text: nothing written
    InvalidPath,    // a part name is no absolute file path (61227 on the console)
    FileError,      // a part could not be created, written or renamed (its cause is raised)
    EncodingError,  // a text could not be encoded (lone UTF-16 surrogate in UTF-8)
};

struct CsvWriteResult {
    CsvWriteStatus status = CsvWriteStatus::Ok;
    QStringList files;  // the parts written, in order (empty unless Ok)
    bool ok() const { return status == CsvWriteStatus::Ok; }
};

// The CSV files of one conversion, written as a reader hands over its rows. firstLine
// may be empty; otherwise it ends with "\r\r" and counts as two lines. Failures are
// raised in the context (console in mode 7, message box otherwise; an invalid part
// name always on the console) and end the writing: Failed() turns true.
class CsvFileOutput final : public CsvOutput {
public:
    CsvFileOutput(ConversionContext& ctx, const QString& destination, std::uint8_t encoding,
                  const QString& firstLine);
    ~CsvFileOutput() override;  // parts not renamed into place are removed

    void Header(QStringView line) override;
    void Raw(std::string_view ascii) override;
    void Text(QStringView text, bool afterComma) override;
    void EndRow() override;
    // Text in CSV form that counts as one line, written as it is (the lines of chunks).
    void Line(QStringView text);
    // Run before the first part is created (the driver makes the folder there); false
    // ends the writing as a file error that the hook has reported.
    void SetBeforeFirstPart(std::function<bool()> hook) { m_beforeFirstPart = std::move(hook); }

    // Writes what is left and renames every part into place, the first part last;
    // then removes continuation parts of the same name beyond the new ones. NoText
    // when no header was given.
    CsvWriteResult Finish();

private:
    [[nodiscard]] bool BeginPart();
    [[nodiscard]] bool EndPart();
    [[nodiscard]] bool Flush();
    // Ends the writing; the message (naming the file of a file error) is raised unless
    // reported is set.
    void Fail(CsvWriteStatus status, int errnoValue = 0, bool reported = false, const QString& file = {});
    void AppendAscii(const char* p, std::size_t n);
    [[nodiscard]] bool AppendText(QStringView text, bool quoted);

    ConversionContext& m_ctx;
    QString m_destination;
    std::uint8_t m_encoding;
    CsvWriteStatus m_status = CsvWriteStatus::Ok;
    std::string m_prologue;   // byte-order mark and first line, encoded
    std::string m_header;     // header line, encoded
    int m_prologueLines = 0;
    bool m_headerGiven = false;
    std::string m_buffer;
    platform::FileBeside m_part;
    bool m_partOpen = false;
    int m_partNumber = -1;
    int m_lines = 0;
    std::vector<platform::FileBeside> m_done;
    std::function<bool()> m_beforeFirstPart;
};

class CdoWriteCSVdecode {
public:
    virtual ~CdoWriteCSVdecode() = default;
    // Writes the text chunks (chunk 0 begins with the header line) as CSV files, as
    // CsvFileOutput does.
    CsvWriteResult WriteCsvFiles(ConversionContext& ctx, const TextChunks& chunks, const QString& firstLine,
                                 const QString& destination, std::uint8_t encoding) const;
};

// Name of part n (0: "<base>.csv", n: "<base>_n.csv"), the base being the destination
// without the extension of its file name.
QString CsvPartName(const QString& destination, int part);

// A text file with a byte-order mark (0 ANSI, 1 UTF-16LE, 2 UTF-8).
class TextFile {
public:
    int Encoding() const { return m_encoding; }
    void SetEncoding(int encoding) { m_encoding = encoding; }
    QString& Text() { return m_text; }
    const QString& Text() const { return m_text; }

private:
    friend bool TextFileRead(TextFile&, const QString&);
    int m_encoding = 0;
    QString m_text;
};

// Reads the file: FF FE UTF-16LE, EF BB BF UTF-8, else ANSI; CR and LF kept. A file of
// fewer than three bytes is read by the same rules. False when it cannot be read.
[[nodiscard]] bool TextFileRead(TextFile& file, const QString& path);
// Writes the text with the file's encoding (ANSI: the OEM code page) under a hidden
// temporary name beside it, then renames it into place. False when it cannot be written.
[[nodiscard]] bool TextFileWrite(const TextFile& file, const QString& path);

} // namespace tabulon
