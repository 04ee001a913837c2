// Fuzzing entry over the firmware file (".BSA") reader: the bytes split into
// fields, and the same bytes as a file. A crash, an overrun, undefined
// behaviour or fields outside the checks the reader promises are a finding.
#include "recorder_tools/firmware_file.h"
#include "scratch_file.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkFields(const tessaly::firmware_fields& got)
{
    using namespace tessaly;
    if (got.ok()) {
        if (got.fields.isEmpty() || got.fields.size() >= kMaxFirmwareFields || got.at != 0)
            __builtin_trap();
        for (const QString& f : got.fields)
            if (f.isEmpty() || f.size() > kMaxFirmwareFieldChars)
                __builtin_trap();
    } else if (got.at < 0 || got.at > kMaxFirmwareFields) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int FirmwareFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaly;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const firmware_fields fromBytes = ReadFirmwareFields(bytes);
    checkFields(fromBytes);
    (void)FirmwareFaultText(fromBytes, QStringLiteral("x.BSA"));
    if (fromBytes.ok())
        (void)FirstOversizedField(fromBytes.fields, 150);
    const std::string path = tabulon::fuzz::WriteScratchFile("input.BSA", data, size);
    const firmware_fields fromFile = ReadFirmwareFile(QString::fromStdString(path));
    checkFields(fromFile);
    // The file holds the same bytes: the same fields, the same verdict.
    if (static_cast<qint64>(size) <= kMaxFirmwareFileBytes
        && (fromFile.fault != fromBytes.fault || fromFile.fields != fromBytes.fields))
        __builtin_trap();
    return 0;
}
