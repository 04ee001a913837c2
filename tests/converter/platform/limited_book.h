/*
 * Every call is forwarded to an XLSX book made by the member initializer, so loading, saving,
 * formats and dates behave as in a real book; only addSheet is limited, by a count that the
 * constructor sets and each addSheet call uses up.
 */
#pragma once
// A book that makes only so many sheets, over a real XLSX book: shows how the
// converters behave when a sheet cannot be made.
#include "platform/book.h"

namespace tabulon::test {

class LimitedBook : public platform::Book {
public:
    explicit LimitedBook(int sheets) : m_left(sheets) {}
    bool load(const std::filesystem::path& p) override { return m_book->load(p); }
    bool save(const std::filesystem::path& p) override { return m_book->save(p); }
    platform::Sheet* addSheet(std::wstring_view name) override
    {
        // m_left is decremented on every call, so with sheets = 2 the first two calls reach the
        // wrapped book and the third and later ones get nullptr without touching it; sheets <= 0
        // refuses every sheet.
        return m_left-- > 0 ? m_book->addSheet(name) : nullptr;
    }
    platform::Sheet* getSheet(int i) override { return m_book->getSheet(i); }
    int sheetCount() override { return m_book->sheetCount(); }
    int maxColumns() const override { return m_book->maxColumns(); }
    platform::Format* addFormat() override { return m_book->addFormat(); }
    platform::Font* addFont() override { return m_book->addFont(); }
    double datePack(int y, int mo, int d, int h, int mi, int s, int ms) override
    {
        return m_book->datePack(y, mo, d, h, mi, s, ms);
    }
    bool dateUnpack(double v, int* y, int* mo, int* d, int* h, int* mi, int* s, int* ms) override
    {
        return m_book->dateUnpack(v, y, mo, d, h, mi, s, ms);
    }
    std::string errorMessage() override { return m_book->errorMessage(); }
    void release() override { m_book->release(); }

private:
    platform::BookPtr m_book = platform::createXlsxBook();
    int m_left;
};

} // namespace tabulon::test
