// Fuzzing entry over the FTP listing parsers (MLSD facts, Unix LIST lines): the
// first byte picks the parser, the rest is the listing a server sent. A name is
// never empty, never a folder (a trailing slash) and never spans two lines.
#include "recorder_access/ftp_client.h"

#include <cstddef>
#include <cstdint>

extern "C" int FtpListingFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaly;
    if (size == 0)
        return 0;
    const QByteArray listing(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QStringList names = data[0] % 2 ? ParseUnixListing(listing) : ParseMlsdListing(listing);
    if (names.size() > listing.count('\n') + 1)
        __builtin_trap();
    for (const QString& name : names) {
        if (name.isEmpty() || name.endsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\n')))
            __builtin_trap();
    }
    return 0;
}
