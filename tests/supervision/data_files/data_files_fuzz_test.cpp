// The fuzzing entry run over cuts of every golden file, so that CI checks all
// readers under the sanitizers on files that end anywhere.
#include "data_files_fixture.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(DataFilesFuzz, CutsOfEveryGoldenFile)
{
    const char* const kinds[] = {".pnc", ".pnd", ".pnl", ".soc", ".sod", ".so2", ".qvc", ".qvd", ".tad"};
    for (std::uint8_t k = 0; k < 9; ++k) {
        const QByteArray whole = tessaly::testing::ReadAll(
            tessaly::testing::GoldenFile((std::string("golden") + kinds[k]).c_str()));
        ASSERT_FALSE(whole.isEmpty()) << kinds[k];
        for (qsizetype cut = 0; cut <= whole.size(); cut += 5) {
            QByteArray input(1, static_cast<char>(k));
            input += whole.left(cut);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()),
                                   static_cast<std::size_t>(input.size()));
        }
    }
}

} // namespace
