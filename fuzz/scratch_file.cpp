/*
 * Inputs for readers that take a path are written as files under one folder per process.
 * ScratchFolder makes that folder with mkdtemp at its first call, under /dev/shm when it is
 * writable and else under TMPDIR or /tmp, keeps its name in g_folder and registers its removal at
 * exit. WriteScratchFile writes the whole input there and aborts on any failure.
 */
#include "scratch_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace tabulon::fuzz {

namespace {

std::string g_folder;

void removeFolder()
{
    std::error_code ec;
    // The error code form, so a failed removal at exit throws nothing.
    std::filesystem::remove_all(g_folder, ec);
}

} // namespace

const std::string& ScratchFolder()
{
    if (g_folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
        std::string pattern = base + "/tessaly-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        g_folder = pattern;
        std::atexit(removeFolder);
    }
    return g_folder;
}

std::string WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = ScratchFolder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // An empty input skips fwrite and still leaves an empty file at the path.
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        std::abort();
    return path;
}

} // namespace tabulon::fuzz
