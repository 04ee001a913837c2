#pragma once
// The conversion driver: opens a panel log, asks the engine for the reader of its kind
// and streams the log into CSV files or writes it into a workbook.
#include "engine/conversion_context.h"
#include "engine/convert_types.h"
#include "engine/csv_writer.h"
#include "engine/evt_format.h"
#include "shell/data_series_rules.h"
#include "shell/settings_registry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace tabulon {

// Output kinds of a conversion request.
inline constexpr std::uint8_t kOutputWorkbook = 0;
inline constexpr std::uint8_t kOutputCsv = 1;

// The export time as files made from event logs begin with it: "yyyy/MM/dd HH:mm:ss".
QString ExportTimeText(const QDateTime& now);

// First line of a CSV file made from an ".evt" source while "Export Time" is
// on: the time of the conversion and two carriage returns; empty otherwise.
QString ExportTimeFirstLine(const QString& source, const RegistrySettings& settings, const QDateTime& now);

// False, after text kNoRowsSaved, when the view shows rows of the log
// (options.rowsShown) and an output of it would hold none.
bool HoldsRowsShown(ConversionContext& ctx, std::uint64_t rowsWritten);

// The event columns switched on in the settings store.
EvtColumnSwitches EventColumnsOf(const RegistrySettings& settings);

// Turns a panel log into CSV files or a workbook. Its questions and messages go
// through the interface it is given.
class ConversionDriver {
public:
    // The millisecond setting starts as the program's switch (read from the profile at
    // start-up).
    ConversionDriver(ConversionUi& ui, const RegistrySettings& settings)
        : m_ui(ui), m_settings(settings), m_millisecondSetting(OutputMillisecond())
    {
    }

    // Converts the source (channel formats: none = the log's own) into the
    // destination (empty: beside the source; ending in a separator: that
    // folder). True only when the output was written; every failure has been
    // reported (console in command-line mode).
    bool ConvertFiles(const QString& source, const ChannelSettings* channels, std::uint8_t outputKind,
                      std::uint8_t encoding, const QString& destination, std::uint8_t milliseconds,
                      ConvertMode mode);

    // The same with the options given whole (the view's Save As and Export: the
    // options its text was made with). The export time is added when the settings
    // ask for it. With options.rowsShown, an output that would hold no row is not
    // written and fails (text kNoRowsSaved).
    bool ConvertWith(const QString& source, ConversionOptions options, std::uint8_t outputKind,
                     std::uint8_t encoding, const QString& destination);

    // The files the last successful conversion wrote.
    const QStringList& WrittenFiles() const { return m_written; }
    // The messages the last conversion raised, in order.
    const std::vector<ConversionMessage>& Messages() const { return m_messages; }
    ConversionUi& Ui() const { return m_ui; }
    // The "Output.Millisecond" setting that a millisecond switch of 255 follows.
    void SetMillisecondSetting(bool on) { m_millisecondSetting = on; }

private:
    bool convertToCsv(ConversionContext& ctx, const QString& source, std::uint8_t encoding,
                      const QString& destination);
    bool convertToWorkbook(ConversionContext& ctx, const QString& source, const QString& destination);
    // The output path of the destination (empty: beside the source; a folder: the
    // source's title in it). False (61227) when it is no well-formed path.
    bool resolveDestination(ConversionContext& ctx, const QString& source, QString& destination);
    // Makes the destination's folder when it is missing; false (reported) when it
    // cannot be made.
    bool makeFolder(ConversionContext& ctx, const QString& destination);

    ConversionUi& m_ui;
    RegistrySettings m_settings;
    bool m_millisecondSetting;
    QStringList m_written;
    std::vector<ConversionMessage> m_messages;
};

} // namespace tabulon
