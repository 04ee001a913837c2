#pragma once
// What one conversion is given and gives back: the user-question interface, the
// progress dialog and the view (none on the command line), the options, and the
// messages the conversion raised. Every converter takes it; nothing of a conversion
// lives in process-wide state.
#include "engine/conversion_ui.h"
#include "engine/convert_types.h"
#include "engine/evt_format.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tabulon {

// Millisecond switch of the converters: 0 no column, 1 a column when the log stores
// hundredths, kMillisecondFollowSetting: follow ConversionOptions::millisecondSetting.
inline constexpr std::uint8_t kMillisecondFollowSetting = 0xFF;

struct ConversionOptions {
    ConvertMode mode = kModeCommandLine;
    // Channel formats of a data log (a ".lgs" setting file, the view's last data-series
    // dialog); none: the formats stored in the log.
    std::optional<ChannelSettings> channels;
    // The millisecond column: 0, 1 or kMillisecondFollowSetting.
    std::uint8_t milliseconds = 1;
    // The "Output.Millisecond" setting of the profile (the data-series dialog's box).
    bool millisecondSetting = true;
    // The event columns switched on in the settings store.
    EvtColumnSwitches eventColumns;
    // The export time ("yyyy/MM/dd HH:mm:ss") that event-log sheets begin with; empty
    // when "Export Time" is off.
    QString exportTime;
    // The event-log language of SQLite event logs (1 to 8) and "don't ask again".
    int eventLanguage = 1;
    int eventAskDialog = 0;
    // The date range a SQLite log's text was made with when the view opened it: a
    // conversion of the same log (Save As, Export to Excel) takes it instead of asking
    // or taking the whole range.
    std::optional<DateSpan> dateRange;
    // The view shows rows of this log: a conversion of the same log that would write
    // none fails instead of writing a file of headers alone.
    bool rowsShown = false;
};

// A message a conversion raised, by text number.
struct ConversionMessage {
    int textId = 0;
    // True: always a console line (an invalid output path); false: by mode.
    bool consoleOnly = false;
    friend bool operator==(const ConversionMessage&, const ConversionMessage&) = default;
};

class ConversionContext {
public:
    explicit ConversionContext(ConversionUi& ui, ConversionOptions options = {}, ProgressDialog* progress = nullptr,
                               EditView* view = nullptr)
        : m_ui(ui), m_options(std::move(options)), m_progress(progress), m_view(view)
    {
    }

    ConversionUi& Ui() const { return m_ui; }
    const ConversionOptions& Options() const { return m_options; }
    ConversionOptions& Options() { return m_options; }
    ConvertMode Mode() const { return m_options.mode; }
    ProgressDialog* Progress() const { return m_progress; }
    EditView* View() const { return m_view; }

    // Raises a message: kept in Messages() and shown by the shell's interface, on the
    // console in mode 7, in a message box otherwise (consoleOnly: always the console).
    void Message(int textId, bool consoleOnly = false);
    // Why a file cannot be written or read, from a Windows-style error code (3 path not
    // found, 5 no privileges, 32 file in use, 82 cannot create, 112 disk full, 122
    // permission denied, 223 file too large, other codes "Unknown error"). With a path,
    // the message names the file: "<path>: <reason>" (text 61244); Messages() keeps the
    // reason's number.
    void FileError(int errorCode, const QString& path = {});
    // Raises the message of the number, then a text of its own (the error a library
    // gave, such as a book's save) where the numbered message went.
    void DetailedMessage(int textId, const QString& detail);
    // Raises the message of the number with its "%s" replaced by the text.
    void TextMessage(int textId, const QString& text);

    const std::vector<ConversionMessage>& Messages() const { return m_messages; }

    // Data rows written into sheets (the workbook writers count them).
    void CountRow() { ++m_rowsWritten; }
    std::uint64_t RowsWritten() const { return m_rowsWritten; }

private:
    ConversionUi& m_ui;
    ConversionOptions m_options;
    ProgressDialog* m_progress;
    EditView* m_view;
    std::vector<ConversionMessage> m_messages;
    std::uint64_t m_rowsWritten = 0;
};

// The text number of a Windows-style file error code.
int FileErrorText(int errorCode);
// The Windows-style code for an errno value.
int FileErrorFromErrno(int errnoValue);

} // namespace tabulon
