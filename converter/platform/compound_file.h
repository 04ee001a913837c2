#pragma once
// The compound file that holds an XLS book's "Workbook" stream (512-byte sectors,
// sector allocation table, extra allocation-table sectors for files over ~7 MB).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tabulon::platform::cfb {

// Layout of a file holding one stream of the given size, which must be at least
// 4096 bytes (smaller streams would belong in the short-sector stream).
struct Layout {
    uint64_t streamSize = 0;
    uint32_t streamSectors = 0;
    uint32_t fatSectors = 0;
    uint32_t difatSectors = 0;
    uint32_t directorySector = 0;
};

Layout planSingleStream(uint64_t streamSize);

// Writes the 512-byte header; the stream's bytes follow it, then writeTail.
bool writeHeader(FILE* out, const Layout& layout);
// Pads the stream to whole sectors and writes the directory (root entry and the
// stream named `name`) and the allocation tables.
bool writeTail(FILE* out, const Layout& layout, const std::u16string& name);

// Reads the named stream (compared without case) out of a compound file held in
// memory. False with a reason when the file is not a sound compound file.
bool readStream(const std::vector<uint8_t>& file, const std::u16string& name,
                std::vector<uint8_t>* stream, std::string* error);

} // namespace tabulon::platform::cfb
