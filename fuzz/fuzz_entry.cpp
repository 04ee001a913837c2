// The libFuzzer entry of one target: TESSALY_FUZZ_ONE names the target's function.
// A Qt application object exists, as in the programs.
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int TESSALY_FUZZ_ONE(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return TESSALY_FUZZ_ONE(data, size);
}
