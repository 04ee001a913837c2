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
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    // What the view's "shown in part" rule counts for this log: the cells of a row and
    // the rows the log gives when the reader knows them before writing (0: counted as
    // they come). Nothing for files.
    virtual void Expect(std::uint64_t cellsPerRow, std::uint64_t rows)
    {
        (void)cellsPerRow;
        (void)rows;
    }
    // True once the output holds everything it will use: a reader may stop there and
    // succeed (the view shows only the first chunk of a long log). Never for files.
    virtual bool Complete() const { return false; }
    // True once writing failed (reported already): the reader stops and fails.
    bool Failed() const { return m_failed; }
    // The rows ended so far.
    std::uint64_t Rows() const { return m_rows; }

protected:
    bool m_failed = false;
    std::uint64_t m_rows = 0;
};

// Above this many cells (columns x rows) the view shows only the header line and the
// first chunk of rows, then text 174.
inline constexpr std::uint64_t kViewCellLimit = 6000000;

// The text as chunks for the view: chunk 0 the header line, then the rows of every
// cut, kept as UTF-8 while the conversion runs. A log shown in part keeps only its
// first chunk of rows: the rows after it are not kept once the cells pass the limit
// (or not written at all when the reader said beforehand that they will).
class CsvChunkOutput final : public CsvOutput {
public:
    // The text is shown in part above cellLimit cells; kWholeText keeps every row.
    explicit CsvChunkOutput(std::uint64_t cellLimit = kViewCellLimit) : m_cellLimit(cellLimit) {}
    static constexpr std::uint64_t kWholeText = ~std::uint64_t{0};

    void Header(QStringView line) override;
    void Raw(std::string_view ascii) override;
    void Text(QStringView text, bool afterComma) override;
    void EndRow() override;
    void Cut() override;
    void Expect(std::uint64_t cellsPerRow, std::uint64_t rows) override;
    bool Complete() const override;
    // More cells than the limit (the rows announced, or those written): the view
    // shows the first chunk of rows only.
    bool Partial() const;
    // Pushes what is left as the last chunk and hands the chunks over (a log shown in
    // part: the header line and its first chunk of rows).
    TextChunks Take();

private:
    bool keeping() const { return !Partial() || m_chunks.size() < 2; }

    std::vector<std::string> m_chunks;
    std::string m_current;
    std::uint64_t m_cellsPerRow = 0;
    std::uint64_t m_expectedRows = 0;
    std::uint64_t m_cellLimit;
};

} // namespace tabulon
