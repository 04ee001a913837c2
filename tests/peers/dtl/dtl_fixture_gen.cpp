// Writes a set of ".dtl" logs into a folder: every version, with and without the
// name block, every channel type. Used as a fuzzing corpus and for manual checks.
#include "dtl_fixture.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    return logfixture::folderWriterMain(argc, argv, [](const std::string& folder) {
        int failures = 0;
        for (std::uint32_t v : {0x10000u, 0x11000u, 0x11100u, 0x12000u}) {
            for (bool names : {false, true}) {
                char name[64];
                std::snprintf(name, sizeof name, "/v%05x_%s.dtl", v, names ? "names" : "nonames");
                if (!dtlfixture::everyTypeLog(v, names, 5).write(folder + name))
                    ++failures;
            }
        }
        return failures;
    });
}
