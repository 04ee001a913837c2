#pragma once
// Where a reader writes its CSV text: the header line once, then the rows. A row is
// written as it is converted, in pieces, and ended by EndRow:
//   Raw("\"2024/01/02\",\"03:04:05\",\"1.500000\"")   ASCII already in CSV form
//   Text(name, true)                                    ,"name" with its quotes doubled
//   EndRow()                                            CR LF
// Implementations: CsvFileOutput (engine/csv_writer.h) encodes each row straight
// into the CSV files; CsvChunkOutput below keeps the text as chunks for the view.
#include "engine/convert_types.h"

#include <QString>
#include <QStringView>
#include <string_view>

namespace tabulon {

class CsvOutput {
public:
    virtual ~CsvOutput() = default;

    // The header line, titles already quoted and separated, ended by CR LF.
    virtual void Header(QStringView line) = 0;
    // ASCII text already in CSV form, written as it is.
    virtual void Raw(std::string_view ascii) = 0;
    // A field: a comma first when afterComma, then the text in double quotes, a
    // double quote inside doubled.
    virtual void Text(QStringView text, bool afterComma) = 0;
    // Ends the row (CR LF).
    virtual void EndRow() = 0;
    // The reader's progress passed a new multiple of 5 %: the view's text starts a new
    // chunk there. Nothing for files.
    virtual void Cut() {}
    // True once writing failed (reported already): the reader stops and fails.
    bool Failed() const { return m_failed; }

protected:
    bool m_failed = false;
};

// The text as chunks: chunk 0 the header line, then the rows of every cut.
class CsvChunkOutput final : public CsvOutput {
public:
    void Header(QStringView line) override { m_chunks.push_back(line.toString()); }
    void Raw(std::string_view ascii) override
    {
        m_current.append(QLatin1StringView(ascii.data(), static_cast<qsizetype>(ascii.size())));
    }
    void Text(QStringView text, bool afterComma) override;
    void EndRow() override { m_current.append(QLatin1StringView("\r\n")); }
    void Cut() override;
    // Pushes what is left as the last chunk and hands the chunks over.
    TextChunks Take();

private:
    TextChunks m_chunks;
    QString m_current;
};

} // namespace tabulon
