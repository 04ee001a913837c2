#pragma once
#include "core/records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// The radio network of the recorder in position 1: what the analysis reads
// (gateways, their repeaters, the wireless modules), the text it lists and
// the file it saves. The analysis runs inside a job of the recorder session
// on a copy of the record and tables, and returns them; the window's thread
// puts them back.
namespace tessaly {

struct radio_network {
    LoggerRecord recorder;
    one_based<RfGateway, kMaxRfGateways> gateways;
    one_based<RfModule, kMaxRfModules> modules;
};

enum class analysis_end {
    listed,  // read (or the recorder was absent: nothing read) and listed
    failed,  // a read failed: the list stays empty, text 112 and the error are shown
    stopped, // a module identifier read ended the analysis: said as a failure
};

struct radio_analysis {
    radio_network network;
    analysis_end end = analysis_end::listed;
    int status = 0;
    // Counts from the recorder that were cut to the tables' size, for the log.
    QStringList clamped;
    // Repeater reads that failed (passed over), and the last one's status.
    int repeaterFailures = 0;
    int repeaterStatus = 0;
};

// Reads the network of network.recorder (present, state 2; otherwise
// nothing is read) into the copy, after the firmware of its link. The copy
// starts from what was last read from that recorder, never from a file's
// tables. caption receives the wait texts. Call it inside a job of the
// recorder session.
radio_analysis AnalyseRadioNetwork(radio_network network, const std::function<void(const QString&)>& caption);

// The analysis list: the gateways with their repeaters, then the wireless modules.
QStringList NetworkAnalysisLines(const radio_network& network);

// The proposed file name (without extension): text 1745 and the day, month,
// year, hour, minute and second without leading zeros.
QString NetworkAnalysisName(const QDateTime& at);

// Writes the lines, each followed by CR LF, in Windows-1252, through a
// temporary file beside the target. False with error filled on failure.
bool SaveNetworkSurvey(const QString& path, const QStringList& lines, QString* error = nullptr);

// Puts what an analysis read back into the program's record of position 1
// (radio option and counts, module addressing, channel sources).
void ApplyAnalysedRecord(const LoggerRecord& analysed, LoggerRecord& record);

} // namespace tessaly
