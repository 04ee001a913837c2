#pragma once
// The five conversion workers, one per kind of log. The caller sets the inputs,
// runs DoModal (the conversion runs on the worker thread under the progress dialog)
// and reads the outputs afterwards; a worker serves one conversion.
#include "engine/conversion_context.h"
#include "engine/convert_types.h"
#include "engine/log_reader.h"
#include "engine/sqlite_eventlog.h"
#include "engine/sqlite_kind.h"
#include "engine/sqlite_oplog.h"
#include "shell/CDlgProgress.h"
#include "shell/gui_thread_ui.h"

#include <cstddef>
#include <cstdint>

namespace tabulon {

// What every worker is given and hands back.
class ConversionWorker : public CDlgProgress {
    Q_OBJECT
public:
    explicit ConversionWorker(QWidget* parent = nullptr);

    // Inputs.
    ConversionUi* ui = nullptr;      // questions and messages (reached from the worker thread)
    // Mode, event columns, language, millisecond setting; after the run, as the
    // conversion left them (the millisecond choice of the data-series dialog).
    ConversionOptions options;
    EditView* view = nullptr;        // the edit view, or none

    // Outputs.
    TextChunks chunks;
    std::uint8_t result = 0;         // 1 success, 0 failure or cancelled

    int Run() final;

protected:
    // The conversion with the context made for the worker thread; true on success.
    virtual bool Convert(ConversionContext& ctx) = 0;
};

// ".evt" event log.
class CProgressThreadEVT final : public ConversionWorker {
    Q_OBJECT
public:
    using ConversionWorker::ConversionWorker;
    LogSource source;
    std::uint8_t newLayout = 0;  // in: the view's last value; out: 1 for the newer layout

protected:
    bool Convert(ConversionContext& ctx) override;
};

// ".dtl" data log: the data-series dialog, then every record.
class CProgressThreadDTL final : public ConversionWorker {
    Q_OBJECT
public:
    using ConversionWorker::ConversionWorker;
    LogSource source;
    ChannelSettings channels;  // out: the channels confirmed in the data-series dialog

protected:
    bool Convert(ConversionContext& ctx) override;
};

// SQLite event log: the date range and the language may be asked.
class CProgressThreadEvtDB final : public ConversionWorker {
    Q_OBJECT
public:
    using ConversionWorker::ConversionWorker;
    EventDbConverter* converter = nullptr;  // keeps the rows for a later workbook
    QString path;
    LogDateRange range;
    EventLanguageChoice language;  // in: stored choice and question; out: the choice made

protected:
    bool Convert(ConversionContext& ctx) override;
};

// SQLite data log: the date range and the data-series dialog.
class CProgressThreadDtlDB final : public ConversionWorker {
    Q_OBJECT
public:
    using ConversionWorker::ConversionWorker;
    QString path;
    LogDateRange range;
    ChannelSettings channels;  // out: the confirmed channels

protected:
    bool Convert(ConversionContext& ctx) override;
};

// SQLite operation log: read into the converter's rows, then written as text.
class CProgressThreadOpLogDB final : public ConversionWorker {
    Q_OBJECT
public:
    using ConversionWorker::ConversionWorker;
    OpLogDbConverter* converter = nullptr;
    QString path;
    DbKindResult kind;
    LogDateRange range;

protected:
    bool Convert(ConversionContext& ctx) override;
};

} // namespace tabulon
