// The file commands of the main window: open, save, export, clear.
#include "main_window/Frm_Principal.h"

#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/Program_Info.h"
#include "program_state/global_data.h"
#include "data_files/Export_To_Excel.h"
#include "data_files/File_Dispatch.h"
#include "data_files/Global_Import_Export.h"
#include "main_window/file_commands.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Num_Data.h"
#include "views/Frm_Outils.h"
#include "views/Graphique.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

namespace tessaly {

namespace {

using platform::prompt_buttons;
using platform::prompt_icon;

// A file that could not be opened is said once, in the user's language: by
// the reader's own box when it showed one, else by "An error occured while
// opening the file", with its cause on a second line when the reader knew
// it. Why, in the reader's words, goes to the log.
void openError(const QString& path, const file_result& r)
{
    if (r.told)
        return;
    WriteLog(QStringLiteral("Ouverture impossible ") + LogOutsideText(path) + QStringLiteral(" : ")
             + LogOutsideText(r.error));
    QString text = ResText(1563);
    if (const QString cause = FileDamageText(r.damage); !cause.isEmpty())
        text += QLatin1Char('\n') + cause;
    platform::prompt().message(text, ProgramTitle(), prompt_icon::Exclamation, prompt_buttons::Ok);
}

// Opens a file into the record and set given, with the radio and slave
// tables it holds (none when it holds no such section); when it was read,
// its path becomes the last file's.
file_result openFile(const QString& path, LoggerRecord& record, data_set& set, pelion_tables& tables)
{
    tables = pelion_tables {};
    const file_result r = OpenFileByExtension(path, record, set, &tables);
    if (r)
        gd().LastFilePath = path;
    return r;
}

// Reads a usage-log or configuration file aside from the data shown: into a
// copy of the record shown, without its data counts and its serial number
// (a file that names its recorder sets it), a data set and tables of its own.
file_result read_aside(const QString& path, LoggerRecord& opened, data_set& read, pelion_tables& tables)
{
    opened = gd().CurrentLogger;
    clear_data_counts(opened);
    opened.NumSerie.clear();
    return openFile(path, opened, read, tables);
}

} // namespace

void Frm_Principal::commit_import(LoggerRecord& imported, data_set& read)
{
    // Another product's measurements name no recorder: they are never the
    // shown recorder's, whose data make way for them (measurements
    // downloaded and not saved are offered for saving first). They stay
    // under the record of no model they were read into, which carries
    // nothing of a recorder (serial number, configuration, headers, comment,
    // alarm and usage logs, radio network): a save writes the import alone.
    (void)m_flows.commit_opened(imported, read, data_parts::measures, {}); // nothing shown stays
}

void Frm_Principal::ShowCurrentLoggerInfo(const LoggerRecord& record)
{
    Lbl_Caption->setText(LoggerDisplayName(record, true));
    StatusPanel1->setText(ResText(1547) + QString::number(static_cast<double>(record.NbMesures)));
    const QSignalBlocker block(Txt_Commentaire);
    Txt_Commentaire->setText(record.Commentaire);
}

void Frm_Principal::show_opened_data()
{
    m_download->setCaptionText(ResText(1562));
    const LoggerRecord& record = gd().CurrentLogger;
    const data_set& set = gd().DataSet;
    m_graph->graph().PlotDataSet(gd().CurrentLogger);
    // A file of events without measurements: the graph shows the events'
    // range, which the table lists.
    if (set.MeasureData.stored() == 0 && record.NbAlarmes > 0)
        showLogRange(set.EventData(1).DateEvt, set.EventData(record.NbAlarmes).DateEvt);
    ShowCurrentLoggerInfo(gd().CurrentLogger);
    m_download->Unload();
    Mnu_Tools_Click();
    m_graph->graph().RebuildLegend();
}

int Frm_Principal::OpenFileRoutine(const QString& given)
{
    if (busy()) {
        // A flow runs: the opening waits for its end.
        after_current([this, given] { OpenFileRoutine(given); });
        return 0;
    }
    gate_pass pass(m_gate);
    const QString path = StripPathQuotes(given);
    LoggerRecord& record = gd().CurrentLogger;
    data_set& set = gd().DataSet;
    // A reading that fails changes nothing, on screen either: the record and
    // set stay as they were (after a Clear, nothing of the cleared record
    // comes back).
    bool opened = false;
    switch (OpenKindOf(path)) {
    case open_kind::DataFile:
    case open_kind::Folder: {
        // Loaded with the readers' caption, "File opening".
        m_download->setCaptionText(ResText(2201));
        m_download->setRemainingTimeVisible(false);
        m_download->Affiche_Progress_Bar(true);
        WriteLog(QStringLiteral("OpenDataFile ") + LogOutsideText(path));
        pelion_tables tables;
        const file_result r = openFile(path, record, set, tables);
        opened = static_cast<bool>(r);
        if (opened) {
            // The file's tables come with its record: none when it holds none.
            gd().SetPelionTables(tables);
            show_opened_data();
        } else {
            m_download->Unload();
            openError(path, r);
        }
        break;
    }
    case open_kind::UsageLog: {
        // Loaded with the readers' caption, "File opening".
        m_download->setCaptionText(ResText(2201));
        m_download->setRemainingTimeVisible(false);
        m_download->Affiche_Progress_Bar(true);
        WriteLog(QStringLiteral("OpenLogFile ") + LogOutsideText(path));
        LoggerRecord log;
        data_set read;
        pelion_tables tables;
        const file_result r = read_aside(path, log, read, tables);
        opened = static_cast<bool>(r);
        m_download->Affiche_Progress_Bar(false);
        m_download->Unload();
        if (!r) {
            openError(path, r);
            break;
        }
        // Another recorder's measurements and events do not stay under it.
        const bool measures_stay = m_flows.commit_opened(log, read, data_parts::usage_log, tables);
        ShowCurrentLoggerInfo(record);
        // Measurements that stay keep the graph's range; the table lists the
        // log over its own. Without measurements the graph shows the log's range.
        std::optional<std::pair<double, double>> range;
        if (record.NbLogs > 0)
            range = std::pair{set.UsageLogData(1).DateLog, set.UsageLogData(record.NbLogs).DateLog};
        if (range && !measures_stay)
            showLogRange(range->first, range->second);
        show_numeric_table(measures_stay ? range : std::nullopt);
        if (!measures_stay)
            refreshOpenTools();
        break;
    }
    case open_kind::UmbrinXls: {
        WriteLog(QStringLiteral("OpenUmbrinXlsFile ") + LogOutsideText(path));
        // Read aside, under a record of no model: nothing shown changes when
        // the workbook is refused.
        LoggerRecord imported;
        data_set read;
        file_result status;
        if (!OpenUmbrinXlsFile(path, imported, read, &status)) {
            opened = true;
            commit_import(imported, read);
            show_opened_data();
        } else {
            m_download->Unload();
            openError(path, status);
        }
        break;
    }
    case open_kind::UmbrinCsv: {
        WriteLog(QStringLiteral("OpenUmbrinCsvFile ") + LogOutsideText(path));
        // Read aside, under a record of no model: nothing shown changes when
        // the file is refused.
        LoggerRecord imported;
        data_set read;
        file_result status;
        const std::int16_t r = OpenUmbrinCsvFile(path, imported, read, &status);
        m_download->Unload();
        opened = r == 1 || r == 2;
        if (r == 1) {
            // Another product's events name no recorder: they are never the
            // shown recorder's, whose data make way for them (measurements
            // downloaded and not saved are offered for saving first), as for
            // another recorder's log. They are shown under a record of no
            // model, which no recorder file is saved from.
            LoggerRecord events;
            events.NbAlarmes = imported.NbAlarmes;
            (void)m_flows.commit_opened(events, read, data_parts::events, {}); // nothing shown stays
            ShowCurrentLoggerInfo(record);
            // The axis (the table's range) runs from the first event read to the last.
            if (record.NbAlarmes >= 1)
                showLogRange(set.EventData(1).DateEvt, set.EventData(record.NbAlarmes).DateEvt);
            // The table is built again from the events just read.
            Mnu_Num_Data_Click();
            refreshOpenTools();
        } else if (r == 2) {
            commit_import(imported, read);
            m_graph->graph().PlotDataSet(record);
            ShowCurrentLoggerInfo(record);
            Mnu_Tools_Click();
            m_graph->graph().RebuildLegend();
        } else {
            openError(path, status);
        }
        break;
    }
    case open_kind::Config: {
        LoggerRecord config;
        data_set none;
        pelion_tables tables;
        const file_result r = read_aside(path, config, none, tables);
        opened = static_cast<bool>(r);
        if (r) {
            // The data shown stay only under their own recorder's
            // configuration; when they went, the window follows.
            const bool had = set.MeasureData.stored() + set.EventData.stored() + set.UsageLogData.stored() > 0;
            const data_set_identity shown = set.identity();
            m_flows.commit_opened(config, none, data_parts {}, tables);
            if (had && set.identity() != shown) {
                ShowCurrentLoggerInfo(record);
                refreshOpenTools();
            }
            Tmr_ShowConfig.start();
        } else {
            openError(path, r);
        }
        if (m_wait)
            m_wait->hide();
        break;
    }
    case open_kind::Nothing:
        return 0;
    }
    // The record opened is what the window now shows: the configuration
    // command follows it.
    if (opened)
        record_shown();
    return 0;
}

void Frm_Principal::Mnu_Ouvrir()
{
    const std::optional<QString> chosen =
        platform::prompt().choose_open_file(ResText(1546), DefaultDataFolder(), DialogFilter(OpenFilter(ExpertMode())));
    if (!chosen || chosen->isEmpty())
        return;
    OpenFileRoutine(*chosen);
    if (!m_cleared)
        ShowCurrentLoggerInfo(gd().CurrentLogger);
}

void Frm_Principal::Mnu_OpenOSTData()
{
    const QString folder = BrowseForFolder(ResText(1570));
    if (folder.isEmpty())
        return;
    OpenFileRoutine(folder);
    if (!m_cleared)
        ShowCurrentLoggerInfo(gd().CurrentLogger);
}

bool Frm_Principal::SaveDataFile(double start, double end)
{
    const LoggerRecord& record = gd().CurrentLogger;
    // Events of another product's file (a record of no model): no recorder
    // file holds them as they are (texts, no channel or code), nor is theirs.
    // After File > Clear none is shown (the set is empty, whatever the count
    // says): nothing to date is said below instead.
    if (!IsKnownModel(record.Type) && record.NbAlarmes > 0 && gd().DataSet.EventData.stored() > 0) {
        WriteLog(QStringLiteral("SaveDataFile : évènements importés, non enregistrés"));
        platform::prompt().message(ResText(1585), ProgramTitle(), prompt_icon::Exclamation, prompt_buttons::Ok);
        return false;
    }
    const save_format format = SaveFormatFor(record.Type);
    // Nothing the format can date (after File > Clear, say): said before a
    // name is asked, as the real cause, and nothing is written.
    if (NoMeasureToDate(format.extension, record, gd().DataSet)) {
        WriteLog(QStringLiteral("SaveDataFile : aucune mesure datable, rien enregistré"));
        platform::prompt().message(ResText(3021), ProgramTitle(), prompt_icon::Exclamation, prompt_buttons::Ok);
        return false;
    }
    const QString suggested = DefaultDataFolder() + DefaultSaveName(platform::app_clock().now()) + format.extension;
    const std::optional<QString> chosen = platform::prompt().choose_save_file(
        ResText(1548), suggested, DialogFilter(SaveFilter(record.Type, ExpertMode())));
    if (!chosen || chosen->isEmpty()) {
        WriteLog(QStringLiteral("Sauvegarde annulée par l'utilisateur"));
        return false;
    }
    QString path = *chosen;
    if (QFileInfo(path).suffix().isEmpty())
        path += format.extension;
    gd().LastFilePath = path;
    WriteLog(QStringLiteral("SaveDataFile ") + LogOutsideText(path));
    // Written beside the path and read back before it replaces anything
    // there; a failure is said once, here.
    const file_result r = SaveFileChecked(path, record, gd().DataSet, gd().PelionTables(), start, end);
    m_download->Unload();
    if (!r) {
        WriteLog(QStringLiteral("SaveDataFile échec : ") + LogOutsideText(r.error));
        platform::prompt().message(SaveFailureText(path, r), ProgramTitle(), prompt_icon::Critical,
                                   prompt_buttons::Ok);
        return false;
    }
    // What the format could not hold is said as an opening says what it left out.
    if (r.leftOut.any())
        platform::prompt().message(LeftOutOnSaveText(r.leftOut), ProgramTitle(), prompt_icon::Exclamation,
                                   prompt_buttons::Ok);
    if (start == -1.0 && end == -1.0)
        m_flows.shown_set_saved();
    return true;
}

void Frm_Principal::Mnu_Save_All()
{
    gate_pass pass(m_gate);
    if (pass)
        SaveDataFile(-1.0, -1.0);
}

void Frm_Principal::Mnu_Save_Select()
{
    gate_pass pass(m_gate);
    if (!pass)
        return;
    graph_canvas& c = m_graph->graph().canvas();
    SaveDataFile(c.axisMin(graph_axis::time), c.axisMax(graph_axis::time));
}

void Frm_Principal::Mnu_Export_Excel()
{
    gate_pass pass(m_gate);
    if (!pass)
        return;
    const QString suggested = DefaultDataFolder() + DefaultExportName(platform::app_clock().now()) + QStringLiteral(".csv");
    const std::optional<QString> chosen = platform::prompt().choose_save_file(
        ResText(1535), suggested, DialogFilter(ResText(1536) + QStringLiteral("(*.csv)|*.csv")));
    if (!chosen || !chosen->toLower().endsWith(QLatin1String(".csv")))
        return;
    gd().LastFilePath = *chosen;
    WriteLog(QStringLiteral("Export_To_Excel ") + *chosen);
    // The writer logs its failure and shows nothing: it is said once, here,
    // as a failed save is.
    file_result r;
    {
        quiet_file_messages quiet;
        r = Export_To_Excel(*chosen, gd().CurrentLogger, gd().DataSet);
    }
    if (!r)
        platform::prompt().message(
            SaveFailureText(*chosen, r), ProgramTitle(), prompt_icon::Critical, prompt_buttons::Ok);
}

void Frm_Principal::Mnu_Clear()
{
    gate_pass pass(m_gate);
    if (!pass)
        return;
    WriteLog(QStringLiteral("Effacement Ecran"));
    gd().CurrentLogger.NbMesures = 1.0f;
    gd().CurrentLogger.NbAlarmes = 1;
    // The curves of most models read the whole data set, not the record
    // count: its entries go, so that no curve is drawn again; so do the
    // radio and slave tables shown with them.
    gd().DataSet.release();
    gd().SetPelionTables({});
    m_graph->graph().PlotDataSet(gd().CurrentLogger);
    m_graph->graph().InitGraph();
    // No curve is left to name: the legend keeps none of the cleared
    // record's channels (the next plot shows the curves again).
    for (int i = 1; i <= kMaxChannels; ++i)
        m_graph->graph().canvas().setCurveVisible(i, false);
    m_graph->graph().RebuildLegend();
    // Nothing of the cleared record stays on screen: its name, count and
    // comment, the tools window and the numeric table.
    Lbl_Caption->clear();
    StatusPanel1->clear();
    {
        const QSignalBlocker block(Txt_Commentaire);
        Txt_Commentaire->clear();
    }
    m_tools->close();
    if (Frm_Num_Data* table = numeric_table_window()) {
        table->close();
        delete table;
    }
    m_cleared = true;
    ++m_shownCount;
    refresh_settings_item();
}

} // namespace tessaly
