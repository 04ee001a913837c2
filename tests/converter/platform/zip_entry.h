#pragma once
// One entry of a zip file (a part of an XLSX book) as its bytes, read with minizip.
#include <filesystem>
#include <string>

#include <unzip.h>

namespace tabulon::test {

// The entry's bytes; empty when the file or the entry cannot be read.
inline std::string zip_entry(const std::filesystem::path& file, const char* entry)
{
    std::string out;
    unzFile zip = unzOpen64(file.c_str());
    if (!zip)
        return out;
    if (unzLocateFile(zip, entry, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buf[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<std::size_t>(n));
        if (unzCloseCurrentFile(zip) != UNZ_OK || n < 0)
            out.clear();
    }
    unzClose(zip);
    return out;
}

} // namespace tabulon::test
