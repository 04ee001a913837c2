// Writes the seed corpus of one fuzzing target into a folder, with the project's own
// writers: fuzz_seed_gen <target> <folder>, target one of dtl, evt, xlsx, xls, cfb,
// lgs, excel_csv, command_line, conf_ini, modbus, ftp_listing, discovery, data_files, sqlite,
// config_files, firmware, settings_files.
#include "seeds.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <target> <folder>\n", argv[0]);
        return 2;
    }
    const auto seeds = tabulon::fuzz::SeedsOf(argv[1]);
    if (seeds.empty()) {
        std::fprintf(stderr, "%s: no seeds for target %s\n", argv[0], argv[1]);
        return 2;
    }
    int n = 0;
    for (const auto& seed : seeds) {
        const std::string path = std::string(argv[2]) + "/seed_" + std::to_string(n++);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
