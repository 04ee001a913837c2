#pragma once
#include "convert_types.h"
#include "csv_writer.h"
#include "evt_format.h"
#include "settings_registry.h"
#include "sqlite_convert.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tabulon {

// Output kinds of a conversion request.
inline constexpr std::uint8_t kOutputWorkbook = 0;
inline constexpr std::uint8_t kOutputCsv = 1;

// What the first bytes of a source say it is.
enum class SourceKind { NotALog, DataLog, EventLog, SQLiteLog };
SourceKind SourceKindOf(const QByteArray& firstBytes);

// The export time as files made from event logs begin with it: "yyyy/MM/dd HH:mm:ss".
QString ExportTimeText(const QDateTime& now);

// First line of a CSV file made from an ".evt" source while "Export Time" is
// on: the time of the conversion and two carriage returns; empty otherwise.
QString ExportTimeFirstLine(const QString& source, const RegistrySettings& settings, const QDateTime& now);

// The event columns switched on in the settings store.
EvtColumnSwitches EventColumnsOf(const RegistrySettings& settings);

// Turns a panel log into CSV files or a workbook. Holds the text of the last
// CSV conversion, as the view does.
class ConversionDriver {
public:
    explicit ConversionDriver(const RegistrySettings& settings) : m_settings(settings) {}

    // Converts the source (channel formats: none = the log's own) into the
    // destination (empty: beside the source; ending in a separator: that
    // folder). True only when the output was written; every failure has been
    // reported (console in command-line mode).
    bool ConvertFiles(const QString& source, const ChannelSettings* channels, std::uint8_t outputKind,
                      std::uint8_t encoding, const QString& destination, std::uint8_t milliseconds,
                      ConvertMode mode);

    // The files the last successful conversion wrote.
    const QStringList& WrittenFiles() const { return m_written; }

    TextChunks m_textChunks;
    CdoWriteCSVdecode m_csvWriter;
    // Readers of SQLite logs, with the rows and date ranges of the last conversion.
    DbConverters m_dbConverters;

private:
    bool convertToCsv(const QString& source, const ChannelSettings* channels, std::uint8_t encoding,
                      const QString& destination, std::uint8_t milliseconds, ConvertMode mode);
    bool convertToWorkbook(const QString& source, const ChannelSettings* channels, const QString& destination,
                           std::uint8_t milliseconds, ConvertMode mode);
    // Makes the destination's folder and appends the source's title to a
    // folder destination. False (reported) when the folder cannot be made.
    DbConversionOptions dbOptions(const ChannelSettings* channels, std::uint8_t milliseconds);
    bool resolveDestination(const QString& source, QString& destination, ConvertMode mode);

    RegistrySettings m_settings;
    QStringList m_written;
};

} // namespace tabulon
