/*
 * Writes and reads the compound-file container. planSingleStream places one stream's sectors first
 * from id 0, then one directory sector, the allocation-table sectors and any extra index sectors;
 * writeHeader and writeTail write the bytes around the stream from that same Layout. readStream
 * looks up a named stream in a file held in memory. Every chain walk in the reader is capped by
 * the sector count, so a looping or out-of-range chain ends in an error instead of running on.
 */
#include "platform/compound_file.h"
#include "platform/book_internal.h"

#include <algorithm>
#include <cstring>

namespace tabulon::platform::cfb {

namespace {

using detail::get16;
using detail::get32;

// Table values from kDifSect up are markers, never sector ids; the reader's `< kDifSect` loop
// tests depend on that.
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
// A 512-byte sector holds 128 four-byte ids. The header lists the first 109 table sectors itself,
// and streams under 4096 bytes belong in short sectors.
constexpr uint32_t kSector = 512;
constexpr uint32_t kIdsPerSector = kSector / 4;
constexpr uint32_t kHeaderDifat = 109;
constexpr uint32_t kMiniCutoff = 4096;

void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Each index sector holds 127 ids and a link, so this is the ceiling of (fat - 109) / 127: 110
// gives 1, 236 gives 1, 237 gives 2.
uint32_t difatFor(uint32_t fat)
{
    return fat > kHeaderDifat ? (fat - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
}

// Table sectors follow the directory sector; with i = fatSectors the same sum gives the first
// index sector.
uint32_t fatSectorId(const Layout& l, uint32_t i)
{
    return l.directorySector + 1 + i;
}

} // namespace

Layout planSingleStream(uint64_t streamSize)
{
    Layout l;
    l.streamSize = streamSize;
    l.streamSectors = static_cast<uint32_t>((streamSize + kSector - 1) / kSector);
    l.directorySector = l.streamSectors;
    // The table must also count its own sectors and its index, so it grows one sector at a time
    // until it covers them all. For a 4096-byte stream: 8 stream sectors, 1 directory sector and 1
    // table sector make 10, which one sector of 128 ids covers.
    uint32_t fat = (l.streamSectors + 1 + kIdsPerSector - 1) / kIdsPerSector;
    for (;;) {
        const uint32_t difat = difatFor(fat);
        const uint64_t total = uint64_t{l.streamSectors} + 1 + fat + difat;
        if (uint64_t{fat} * kIdsPerSector >= total) {
            l.fatSectors = fat;
            l.difatSectors = difat;
            return l;
        }
        ++fat;
    }
}

bool writeHeader(FILE* out, const Layout& l)
{
    uint8_t h[kSector];
    std::memset(h, 0, sizeof h);
    static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(h, kSignature, 8);
    put16(h + 24, 0x003E);          // minor version
    put16(h + 26, 0x0003);          // major version: 512-byte sectors
    put16(h + 28, 0xFFFE);          // little-endian
    put16(h + 30, 9);               // sector shift
    put16(h + 32, 6);               // short-sector shift
    put32(h + 44, l.fatSectors);    // number of allocation-table sectors
    put32(h + 48, l.directorySector);
    put32(h + 56, kMiniCutoff);
    put32(h + 60, kEndOfChain);     // no short-sector table
    put32(h + 64, 0);
    // Index sectors follow the last table sector; with none, the chain is empty.
    put32(h + 68, l.difatSectors ? fatSectorId(l, l.fatSectors) : kEndOfChain);
    put32(h + 72, l.difatSectors);
    for (uint32_t i = 0; i < kHeaderDifat; ++i)
        put32(h + 76 + 4 * i, i < l.fatSectors ? fatSectorId(l, i) : kFreeSect);
    return std::fwrite(h, 1, sizeof h, out) == sizeof h;
}

bool writeTail(FILE* out, const Layout& l, const std::u16string& name)
{
    uint8_t s[kSector];
    // Pad the stream's last sector.
    const uint32_t used = static_cast<uint32_t>(l.streamSize % kSector);
    // Zeros fill the stream's last sector to 512 bytes, so the directory lands on its planned
    // sector.
    if (used) {
        std::memset(s, 0, sizeof s);
        if (std::fwrite(s, 1, kSector - used, out) != kSector - used)
            return false;
    }
    // Directory: root entry, the stream, two unused entries.
    std::memset(s, 0, sizeof s);
    // Fills one 128-byte entry. The name is cut to 31 UTF-16 units, and its length in bytes counts
    // the terminating zero ("Workbook" gives 18).
    auto entry = [&](int index, const std::u16string& n, uint8_t type, uint32_t child,
                     uint32_t start, uint32_t size) {
        uint8_t* e = s + 128 * index;
        for (size_t i = 0; i < n.size() && i < 31; ++i)
            put16(e + 2 * i, n[i]);
        put16(e + 64, n.empty() ? 0 : static_cast<uint16_t>(2 * (std::min<size_t>(n.size(), 31) + 1)));
        e[66] = type;
        e[67] = 1; // black
        put32(e + 68, kNoStream);
        put32(e + 72, kNoStream);
        put32(e + 76, child);
        put32(e + 116, start);
        put32(e + 120, size);
    };
    // The root has no short-sector stream, so its start is end of chain and its size 0. Its child
    // is entry 1, the single stream, which starts at sector 0 when it has sectors.
    entry(0, u"Root Entry", 5, 1, kEndOfChain, 0);
    entry(1, name, 2, kNoStream, l.streamSectors ? 0 : kEndOfChain,
          static_cast<uint32_t>(l.streamSize));
    entry(2, u"", 0, kNoStream, 0, 0);
    entry(3, u"", 0, kNoStream, 0, 0);
    for (int i = 2; i < 4; ++i) {
        put32(s + 128 * i + 68, kNoStream);
        put32(s + 128 * i + 72, kNoStream);
        put32(s + 128 * i + 76, kNoStream);
    }
    if (std::fwrite(s, 1, kSector, out) != kSector)
        return false;

    // Allocation table, computed entry by entry.
    const uint32_t firstDifat = fatSectorId(l, l.fatSectors);
    uint32_t sector = 0;
    for (uint32_t f = 0; f < l.fatSectors; ++f) {
        for (uint32_t i = 0; i < kIdsPerSector; ++i, ++sector) {
            uint32_t v = kFreeSect;
            // Each stream sector links to the next and the last ends the chain. The directory is a
            // one-sector chain, then come the table's and the index's own sectors; all other ids
            // stay free.
            if (sector < l.streamSectors)
                v = sector + 1 < l.streamSectors ? sector + 1 : kEndOfChain;
            else if (sector == l.directorySector)
                v = kEndOfChain;
            else if (sector > l.directorySector && sector < firstDifat)
                v = kFatSect;
            else if (sector >= firstDifat && sector < firstDifat + l.difatSectors)
                v = kDifSect;
            put32(s + 4 * i, v);
        }
        if (std::fwrite(s, 1, kSector, out) != kSector)
            return false;
    }
    // Extra allocation-table index sectors: 127 ids each, then the next one's id.
    uint32_t next = kHeaderDifat;
    for (uint32_t d = 0; d < l.difatSectors; ++d) {
        for (uint32_t i = 0; i < kIdsPerSector - 1; ++i, ++next)
            put32(s + 4 * i, next < l.fatSectors ? fatSectorId(l, next) : kFreeSect);
        put32(s + kSector - 4, d + 1 < l.difatSectors ? firstDifat + d + 1 : kEndOfChain);
        if (std::fwrite(s, 1, kSector, out) != kSector)
            return false;
    }
    return true;
}

bool readStream(const std::vector<uint8_t>& file, const std::u16string& name,
                std::vector<uint8_t>* stream, std::string* error)
{
    static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (file.size() < 512 || std::memcmp(file.data(), kSignature, 8) != 0) {
        *error = "not a compound file";
        return false;
    }
    const uint8_t* h = file.data();
    const uint16_t shift = get16(h + 30);
    const uint16_t miniShift = get16(h + 32);
    if ((shift != 9 && shift != 12) || miniShift != 6) {
        *error = "unsupported sector size";
        return false;
    }
    const uint32_t sec = 1u << shift;
    // Sectors after the header slot, counting a partial last one: with 4096-byte sectors and 12388
    // bytes, (12388 - 4096) / 4096 = 2, plus 1 for the 100-byte remainder, gives 3.
    const uint64_t sectorCount = (file.size() - std::min<uint64_t>(file.size(), sec)) / sec
                                 + ((file.size() % sec) ? 1 : 0);
    // Sector n starts at (n + 1) * sec, past the header slot. avail is the number of its bytes the
    // file really holds, which is less than sec only at a truncated end.
    auto sectorPtr = [&](uint32_t id, uint32_t* avail) -> const uint8_t* {
        const uint64_t off = uint64_t{id + 1} * sec;
        if (id >= sectorCount || off >= file.size())
            return nullptr;
        *avail = static_cast<uint32_t>(std::min<uint64_t>(sec, file.size() - off));
        return file.data() + off;
    };
    const uint32_t ids = sec / 4;

    // Allocation-table sector ids: 109 in the header, more in a chain of sectors.
    std::vector<uint32_t> fatIds;
    const uint32_t nFat = get32(h + 44);
    if (nFat > sectorCount) {
        *error = "damaged compound file header";
        return false;
    }
    for (uint32_t i = 0; i < kHeaderDifat && fatIds.size() < nFat; ++i)
        fatIds.push_back(get32(h + 76 + 4 * i));
    uint32_t difat = get32(h + 68);
    uint64_t guard = 0;
    // Index sectors are followed until enough ids are gathered or a marker ends the chain. Each
    // must be whole, its last 4 bytes link on, and guard stops a loop.
    while (fatIds.size() < nFat && difat < kDifSect) {
        uint32_t avail = 0;
        const uint8_t* p = sectorPtr(difat, &avail);
        if (!p || avail < sec || ++guard > sectorCount) {
            *error = "damaged compound file allocation index";
            return false;
        }
        for (uint32_t i = 0; i + 1 < ids && fatIds.size() < nFat; ++i)
            fatIds.push_back(get32(p + 4 * i));
        difat = get32(p + sec - 4);
    }
    std::vector<uint32_t> fat;
    fat.reserve(size_t{fatIds.size()} * ids);
    for (uint32_t id : fatIds) {
        uint32_t avail = 0;
        const uint8_t* p = sectorPtr(id, &avail);
        if (!p) {
            *error = "damaged compound file allocation table";
            return false;
        }
        // A truncated table sector adds free entries for the ids it lacks.
        for (uint32_t i = 0; i < ids; ++i)
            fat.push_back(i * 4 + 4 <= avail ? get32(p + 4 * i) : kFreeSect);
    }

    // Reads exactly size bytes along a chain. steps stops cycles, and a short sector is accepted
    // only as the final piece.
    auto readChain = [&](uint32_t start, uint64_t size, std::vector<uint8_t>* out) {
        out->clear();
        if (size > file.size())
            return false;
        out->reserve(static_cast<size_t>(size));
        uint32_t id = start;
        uint64_t steps = 0;
        while (out->size() < size) {
            if (id >= fat.size() || ++steps > sectorCount)
                return false;
            uint32_t avail = 0;
            const uint8_t* p = sectorPtr(id, &avail);
            if (!p)
                return false;
            const size_t take = static_cast<size_t>(std::min<uint64_t>(avail, size - out->size()));
            out->insert(out->end(), p, p + take);
            if (take < sec && out->size() < size)
                return false;
            id = fat[id];
        }
        return true;
    };
    // Reads whole sectors until a marker ends the chain, so the result can carry trailing padding;
    // the directory and the short-sector table are read this way.
    auto readWholeChain = [&](uint32_t start, std::vector<uint8_t>* out) {
        out->clear();
        uint32_t id = start;
        uint64_t steps = 0;
        while (id < kDifSect) {
            if (id >= fat.size() || ++steps > sectorCount)
                return false;
            uint32_t avail = 0;
            const uint8_t* p = sectorPtr(id, &avail);
            if (!p)
                return false;
            out->insert(out->end(), p, p + avail);
            id = fat[id];
        }
        return true;
    };

    std::vector<uint8_t> dir;
    if (!readWholeChain(get32(h + 48), &dir) || dir.size() < 128) {
        *error = "damaged compound file directory";
        return false;
    }
    // Only A to Z are folded, so only ASCII letters compare without case.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    const uint8_t* root = dir.data();
    const uint8_t* found = nullptr;
    for (size_t off = 0; off + 128 <= dir.size(); off += 128) {
        const uint8_t* e = dir.data() + off;
        // Only stream entries (type 2) count, with a name length of 2 to 64 bytes that includes
        // the terminating zero. The first entry that matches wins.
        if (e[66] != 2)
            continue;
        const uint16_t bytes = get16(e + 64);
        if (bytes < 2 || bytes > 64)
            continue;
        std::u16string n;
        for (uint16_t i = 0; i + 2 < bytes; i += 2)
            n.push_back(static_cast<char16_t>(get16(e + i)));
        if (n.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < n.size(); ++i)
            same = same && lower(n[i]) == lower(name[i]);
        if (same) {
            found = e;
            break;
        }
    }
    if (!found) {
        *error = "no workbook stream in the compound file";
        return false;
    }
    const uint32_t start = get32(found + 116);
    // With 512-byte sectors only the low 32 bits of the size are read; with 4096-byte sectors all
    // 64 are used.
    const uint64_t size = shift == 9 ? get32(found + 120)
                                     : (get32(found + 120) | (uint64_t{get32(found + 124)} << 32));
    if (size >= get32(h + 56)) {
        if (!readChain(start, size, stream)) {
            *error = "damaged workbook stream";
            return false;
        }
        return true;
    }
    // A small stream lives in 64-byte short sectors inside the root entry's stream.
    std::vector<uint8_t> container, miniFat;
    // The root entry's start and size locate the container of all short sectors.
    const uint64_t rootSize = get32(root + 120);
    if (!readChain(get32(root + 116), rootSize, &container)
        || !readWholeChain(get32(h + 60), &miniFat)) {
        *error = "damaged short-sector stream";
        return false;
    }
    stream->clear();
    uint32_t id = start;
    uint64_t steps = 0;
    const uint64_t miniCount = miniFat.size() / 4;
    // Short sector n is the 64 bytes at n * 64 in the container. The id bound keeps the lookup
    // inside miniFat, and steps stops cycles.
    while (stream->size() < size) {
        const uint64_t off = uint64_t{id} * 64;
        if (id >= miniCount || off + 64 > container.size() || ++steps > miniCount) {
            *error = "damaged short-sector stream";
            return false;
        }
        const size_t take = static_cast<size_t>(std::min<uint64_t>(64, size - stream->size()));
        stream->insert(stream->end(), container.begin() + off, container.begin() + off + take);
        id = get32(miniFat.data() + 4 * id);
    }
    return true;
}

} // namespace tabulon::platform::cfb
