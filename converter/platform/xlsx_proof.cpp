// The proof that a written XLSX file is whole, without inflating its sheets: the
// zip's directory and every entry's local header are read and must tile the file
// exactly; the small parts are inflated and checked (checksum, closing tag); each
// sheet part must hold at least the row bytes that went into it and begin as a
// worksheet. Re-reading the whole book cost as much as a sixth of the writing.
#include "platform/xlsx_book_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulon::platform::xlsx {

namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint32_t kZip64End = 0x06064b50;
constexpr uint32_t kZip64Locator = 0x07064b50;

uint64_t get64(const uint8_t* p)
{
    return static_cast<uint64_t>(detail::get32(p)) | (static_cast<uint64_t>(detail::get32(p + 4)) << 32);
}

bool readAt(int fd, uint64_t offset, void* out, size_t size)
{
    auto* p = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

struct Entry {
    std::string name;
    uint16_t flags = 0;
    uint64_t compressed = 0;
    uint64_t uncompressed = 0;
    uint64_t offset = 0;
};

// The central directory's entries, in their order; false when it is damaged or does
// not end where the end records begin.
bool readDirectory(int fd, uint64_t fileSize, std::vector<Entry>* entries, uint64_t* directoryStart)
{
    // The end record is the last 22 bytes (the library writes no comment).
    if (fileSize < 22)
        return false;
    uint8_t end[22];
    if (!readAt(fd, fileSize - 22, end, sizeof end) || detail::get32(end) != kEndOfDirectory)
        return false;
    uint64_t count = detail::get16(end + 10);
    uint64_t size = detail::get32(end + 12);
    uint64_t start = detail::get32(end + 16);
    uint64_t directoryEnd = fileSize - 22;
    uint8_t locator[20];
    if (fileSize >= 22 + 20 && readAt(fd, fileSize - 22 - 20, locator, sizeof locator)
        && detail::get32(locator) == kZip64Locator) {
        const uint64_t at = get64(locator + 8);
        uint8_t record[56];
        if (at + sizeof record > fileSize - 22 - 20 || !readAt(fd, at, record, sizeof record)
            || detail::get32(record) != kZip64End)
            return false;
        count = get64(record + 32);
        size = get64(record + 40);
        start = get64(record + 48);
        directoryEnd = at;
    }
    if (start > directoryEnd || directoryEnd - start != size || size > (64u << 20))
        return false;
    std::vector<uint8_t> dir(static_cast<size_t>(size));
    if (!readAt(fd, start, dir.data(), dir.size()))
        return false;
    size_t pos = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (pos + 46 > dir.size() || detail::get32(&dir[pos]) != kCentralHeader)
            return false;
        const uint8_t* h = &dir[pos];
        const size_t nameLen = detail::get16(h + 28), extraLen = detail::get16(h + 30), commentLen = detail::get16(h + 32);
        if (pos + 46 + nameLen + extraLen + commentLen > dir.size())
            return false;
        Entry e;
        e.flags = detail::get16(h + 8);
        e.compressed = detail::get32(h + 20);
        e.uncompressed = detail::get32(h + 24);
        e.offset = detail::get32(h + 42);
        e.name.assign(reinterpret_cast<const char*>(h + 46), nameLen);
        // Sizes and offset too large for 32 bits are in the zip64 field, in this order.
        for (size_t x = 46 + nameLen; x + 4 <= 46 + nameLen + extraLen;) {
            const uint16_t id = detail::get16(h + x), len = detail::get16(h + x + 2);
            if (x + 4 + len > 46 + nameLen + extraLen)
                return false;
            if (id == 0x0001) {
                const uint8_t* v = h + x + 4;
                const uint8_t* vEnd = v + len;
                for (uint64_t* field : {&e.uncompressed, &e.compressed, &e.offset}) {
                    if (*field != 0xFFFFFFFFu)
                        continue;
                    if (v + 8 > vEnd)
                        return false;
                    *field = get64(v);
                    v += 8;
                }
            }
            x += 4 + len;
        }
        entries->push_back(std::move(e));
        pos += 46 + nameLen + extraLen + commentLen;
    }
    *directoryStart = start;
    return pos == dir.size();
}

// The entries lie end to end from the start of the file to the directory, each
// behind a local header of the same name.
bool entriesTileTheFile(int fd, const std::vector<Entry>& entries, uint64_t directoryStart)
{
    uint64_t next = 0;
    for (const Entry& e : entries) {
        uint8_t local[30];
        if (e.offset != next || !readAt(fd, e.offset, local, sizeof local) || detail::get32(local) != kLocalHeader)
            return false;
        const size_t nameLen = detail::get16(local + 26), extraLen = detail::get16(local + 28);
        std::string name(nameLen, '\0');
        if (nameLen != e.name.size() || !readAt(fd, e.offset + 30, name.data(), nameLen) || name != e.name)
            return false;
        next = e.offset + 30 + nameLen + extraLen + e.compressed;
        if (e.flags & 0x0008) {
            // A data descriptor follows: CRC and sizes, with or without its signature.
            uint8_t sig[4];
            if (!readAt(fd, next, sig, sizeof sig))
                return false;
            next += (detail::get32(sig) == 0x08074b50 ? 4 : 0) + 4 + (e.compressed >= 0xFFFFFFFFu ? 16 : 8);
        }
        if (next > directoryStart)
            return false;
    }
    return next == directoryStart;
}

bool endsWithClosingTag(std::string tail)
{
    while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.back())))
        tail.pop_back();
    return !tail.empty() && tail.back() == '>';
}

} // namespace

bool verifyWrittenZip(const std::filesystem::path& path, const std::vector<SheetPart>& sheets, std::string* error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    std::vector<Entry> entries;
    uint64_t directoryStart = 0;
    const bool tiled = fd >= 0 && ::fstat(fd, &st) == 0
                       && readDirectory(fd, static_cast<uint64_t>(st.st_size), &entries, &directoryStart)
                       && entriesTileTheFile(fd, entries, directoryStart);
    if (fd >= 0)
        ::close(fd);
    if (!tiled) {
        *error = "the written workbook is not a whole zip file";
        return false;
    }
    for (const SheetPart& sheet : sheets) {
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == sheet.entry; });
        // Its rows, and at least the opening and closing of the sheet's data.
        constexpr std::string_view kFrame = "<worksheet><sheetData></sheetData></worksheet>";
        if (it == entries.end() || it->uncompressed < sheet.rowBytes + kFrame.size()) {
            *error = "the workbook part " + sheet.entry + " was not written whole";
            return false;
        }
    }

    unzFile zip = unzOpen64(path.c_str());
    if (!zip) {
        *error = "the written workbook cannot be read back";
        return false;
    }
    bool good = unzGoToFirstFile(zip) == UNZ_OK;
    std::vector<char> block(1 << 16);
    while (good) {
        char name[512];
        unz_file_info64 info{};
        good = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK
               && unzOpenCurrentFile(zip) == UNZ_OK;
        if (!good)
            break;
        const std::string_view nm(name);
        const bool worksheet = nm.starts_with("xl/worksheets/");
        if (worksheet) {
            // Only its beginning: the rest was sized above.
            const int n = unzReadCurrentFile(zip, block.data(), 512);
            const std::string_view head(block.data(), n > 0 ? static_cast<size_t>(n) : 0);
            good = unzCloseCurrentFile(zip) == UNZ_OK && head.starts_with("<?xml")
                   && head.find("<worksheet") != std::string_view::npos;
        } else {
            std::string tail;
            int n = 0;
            while ((n = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()))) > 0) {
                tail.append(block.data(), static_cast<size_t>(n));
                if (tail.size() > 256)
                    tail.erase(0, tail.size() - 256);
            }
            // Closing the entry read to its end checks its checksum.
            good = n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
            if (good && (nm.ends_with(".xml") || nm.ends_with(".rels")))
                good = endsWithClosingTag(std::move(tail));
        }
        if (!good) {
            *error = "the workbook part " + std::string(nm) + " was not written whole";
            break;
        }
        const int next = unzGoToNextFile(zip);
        if (next == UNZ_END_OF_LIST_OF_FILE)
            break;
        good = next == UNZ_OK;
    }
    if (!good && error->empty())
        *error = "the written workbook cannot be read back";
    unzClose(zip);
    return good;
}

} // namespace tabulon::platform::xlsx
