#pragma once
// What the engine needs of the conversion program's windows and console, as small
// interfaces: the shell fills them with its dialogs and console, tests with scripted
// answers (scripted_ui.h). Converters that run on a worker thread call the dialogs
// from that thread: an implementation that shows windows must hand the call over to
// the user-interface thread and wait for the answer.
#include "engine/convert_types.h"
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tabulon {

// The modal progress dialog that hosts a worker, as the worker reaches it.
class ProgressDialog {
public:
    virtual ~ProgressDialog() = default;
    // Posts the new position of the progress control (the percent + 1).
    virtual void PostProgressPos(int position) = 0;
    // Sets the status text: the percent, "% - " and the stage's text (171, 172, 173).
    virtual void SetStatusText(int percent, int stage) = 0;
    // Disables the Cancel button and repaints the dialog at once.
    virtual void DisableCancel() = 0;
    // True once the user pressed Cancel.
    virtual bool IsCancelled() const = 0;
    // Holds the worker for this many milliseconds so the dialog stays readable.
    virtual void HoldFor(int milliseconds) = 0;
};

// The edit view that shows the converted text.
class EditView {
public:
    virtual ~EditView() = default;
    // Lifts the text limit, sets the whole text, puts the caret at its end and scrolls to it.
    virtual void SetWholeText(const QString& text) = 0;
    // Inserts the text at the caret (no undo) and keeps the caret after it.
    virtual void AppendAtCaret(const QString& text) = 0;
};

// The data-series dialog: a list of channels that the user may edit before OK.
// The list rules live here; an implementation only shows it (DoModal).
class DataSeriesDialog {
public:
    DataSeriesDialog(int channelCount, bool namesGiven);
    virtual ~DataSeriesDialog() = default;

    // Sets entry index (ignored outside the list): the name when names are given and
    // one is passed (non-null), the type and the word size; REAL32 also gets 3 digits.
    void SetChannel(int index, const QString* name, int type, int wordSize);
    // The list, or an empty one when it has no entry.
    ChannelSettings GetChannels() const { return m_channels; }
    bool NamesGiven() const { return m_namesGiven; }

    // Shows the dialog; true when the user pressed OK (the edits are kept in the list).
    virtual bool DoModal() = 0;
    // The "Include millisecond information" switch as the shown dialog left it (the
    // conversion follows it); none when no dialog with that switch was shown.
    std::optional<bool> MillisecondChoice() const { return m_millisecond; }

protected:
    ChannelSettings m_channels;
    bool m_namesGiven;
    std::optional<bool> m_millisecond;
};

// The date-range dialog.
class DateIntervalDialog {
public:
    virtual ~DateIntervalDialog() = default;
    // The dates to offer (copies of a LogDateRange's lists) and the source's file title.
    virtual void SetChoices(const std::vector<std::int32_t>& years,
                            const std::vector<std::int32_t>& months,
                            const std::vector<std::int32_t>& days, const QString& fileTitle) = 0;
    virtual bool DoModal() = 0;          // true on OK
    virtual DateYmd GetStart() const = 0;
    virtual DateYmd GetEnd() const = 0;
    // True when the chosen end is not before the chosen start.
    bool IsRangeValid() const;
};

enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

// The questions and messages of a conversion, as the shell provides them: console
// lines on the command line, dialogs and message boxes in the window. Passed to each
// conversion in its ConversionContext.
class ConversionUi {
public:
    virtual ~ConversionUi() = default;
    // The command-line output: the text of the number, or, when both texts are given,
    // that text used as a format with the two texts as its arguments.
    virtual void ConsoleMessage(int textId, const QString& text1 = {}, const QString& text2 = {}) = 0;
    // A message box with the text of the number.
    virtual MessageAnswer MessageBox(int textId, MessageButtons buttons = MessageButtons::Ok) = 0;
    // A text that is no string-table entry (an error a library reported): a console
    // line when console is true, else a message box.
    virtual void DetailText(const QString& text, bool console) = 0;
    virtual std::unique_ptr<DataSeriesDialog> CreateDataSeriesDialog(int channelCount, bool namesGiven) = 0;
    virtual std::unique_ptr<DateIntervalDialog> CreateDateIntervalDialog() = 0;
};

} // namespace tabulon
