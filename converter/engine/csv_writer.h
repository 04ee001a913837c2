#pragma once
// The CSV files of the conversion program: byte-order mark, header line repeated in
// every part, at most 65536 lines a file, parts named "<base>.csv", "<base>_1.csv", ...
// Each part is written under a temporary name; all parts are renamed into place only
// when the whole text was written, so a failure never leaves a truncated CSV file.
#include "conversion_ui.h"
#include "convert_types.h"
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tabulon {

enum CsvEncoding : std::uint8_t { kCsvAnsi = 0, kCsvUtf16Le = 1, kCsvUtf8 = 2 };

inline constexpr int kCsvMaxLinesPerFile = 65536;

enum class CsvWriteStatus {
    Ok,
    NoText,         // no chunk holds any text: nothing written
    InvalidPath,    // a part name is no absolute file path (61227 on the console)
    FileError,      // a part could not be created, written or renamed (ReportFileError)
    EncodingError,  // a text could not be encoded (lone UTF-16 surrogate in UTF-8)
};

struct CsvWriteResult {
    CsvWriteStatus status = CsvWriteStatus::Ok;
    QStringList files;  // the parts written, in order (empty unless Ok)
    bool ok() const { return status == CsvWriteStatus::Ok; }
};

class CdoWriteCSVdecode {
public:
    virtual ~CdoWriteCSVdecode() = default;
    // firstLine may be empty; otherwise it ends with "\r\r" and counts as two lines.
    // Failures are reported (console in mode 7, message box otherwise) and returned.
    CsvWriteResult WriteCsvFiles(const TextChunks& chunks, const QString& firstLine,
                                 const QString& destination, std::uint8_t encoding,
                                 ConvertMode mode) const;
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
bool TextFileRead(TextFile& file, const QString& path);
// Writes the text with the file's encoding (ANSI: the OEM code page) under a temporary
// name, then renames it into place. False when it cannot be written.
bool TextFileWrite(const TextFile& file, const QString& path);

} // namespace tabulon
