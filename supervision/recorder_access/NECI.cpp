/*
 * Keeps the program-wide state of the converter search in function-local statics: the
 * converter_search in use, and the table of converters found with its count. ConverterSearch gives
 * the installed search when one is set, else a converter_scan built on its first call and kept for
 * the program's life. NeciSearchCallback, passed to dsc_EnumSearch, logs each record through
 * NeciRecordText and appends the ones with a device to FoundConverters, advancing
 * FoundConvertersCount. The table and count keep their values from one search to the next unless
 * something resets them.
 */
#include "recorder_access/NECI.h"

#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "recorder_access/converter_scan.h"

namespace tessaly {

namespace {

converter_search* g_installed = nullptr;

} // namespace

converter_search& ConverterSearch()
{
    static converter_scan network;
    return g_installed ? *g_installed : network;
}

void SetConverterSearch(converter_search* search)
{
    g_installed = search;
}

std::array<NeciSearchRecord, kMaxFoundConverters>& FoundConverters()
{
    static std::array<NeciSearchRecord, kMaxFoundConverters> found{};
    return found;
}

std::uint8_t& FoundConvertersCount()
{
    static std::uint8_t count = 0;
    return count;
}

int NeciSearchCallback(const NeciSearchRecord* record)
{
    // Checked before the null test, so once 16 are stored even the end-of-round nullptr stops the
    // search.
    if (FoundConvertersCount() >= kMaxFoundConverters)
        return 0;
    if (!record)
        return 1;
    WriteLog(NeciRecordText(*record));
    if (record->apid != 0) {
        FoundConverters()[FoundConvertersCount()] = *record;
        ++FoundConvertersCount();
    }
    return 1;
}

QString NeciRecordText(const NeciSearchRecord& r)
{
    const QString crlf = QStringLiteral("\r\n");
    const auto byte = [](std::uint32_t v, int shift) { return ByteToHex2(static_cast<std::uint8_t>((v >> shift) & 0xFF)); };
    QString mac;
    for (std::size_t i = 0; i < r.mac.size(); ++i) {
        if (i)
            mac += QLatin1Char(':');
        mac += ByteToHex2(r.mac[i]);
    }
    return crlf + QStringLiteral("apid = 0x ") + byte(r.apid, 24) + QLatin1Char('-') + byte(r.apid, 16) + QLatin1Char('-')
           + byte(r.apid, 8) + QLatin1Char('-') + byte(r.apid, 0)
           + crlf + QStringLiteral("hwid = 0x ") + byte(r.hwid, 8) + QLatin1Char('-') + byte(r.hwid, 0)
           + crlf + QStringLiteral("flag = 0x ") + byte(r.flag, 0) + QLatin1Char('-') + byte(r.flag, 8)
           + crlf + QStringLiteral("real_ip_addr = ") + IpToText(r.real_ip_addr)
           + crlf + QStringLiteral("pseudo_ip_addr = ") + IpToText(r.pseudo_ip_addr)
           + crlf + QStringLiteral("host_ip_addr = ") + IpToText(r.host_ip_addr)
           + crlf + QStringLiteral("mac = ") + mac;
}

} // namespace tessaly
