// Writes a set of ".evt" logs into a folder: both layouts, empty and with events,
// and a truncated last record. Used as a fuzzing corpus and for manual checks.
#include "evt_fixture.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    return logfixture::folderWriterMain(argc, argv, [](const std::string& folder) {
        int failures = 0;
        for (std::uint32_t v : {evtfixture::kLayoutA, evtfixture::kLayoutB}) {
            const char* layout = v == evtfixture::kLayoutA ? "a" : "b";
            for (int events : {1, 20}) {
                const std::string name = folder + "/layout_" + layout + "_" + std::to_string(events) + ".evt";
                if (!evtfixture::sampleLog(v, events).write(name))
                    ++failures;
            }
            evtfixture::EvtBuilder cut = evtfixture::sampleLog(v, 5);
            cut.trailer({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09});
            if (!cut.write(folder + "/layout_" + layout + "_cut.evt"))
                ++failures;
        }
        return failures;
    });
}
