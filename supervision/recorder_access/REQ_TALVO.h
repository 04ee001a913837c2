#pragma once
#include "core/data_set.h"
#include "core/records.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"

#include <QString>
#include <cstdint>

// The Talvo recorders (model types 6 and 7) and their ASCII protocol: one
// letter commands ended by CR on a serial port at 9600 baud, answered by a
// line of blank-separated fields ended by CR; the download answer carries one
// more line per record. Time stamps from the recorder are hexadecimal seconds
// since the epoch of the last wake-up; times sent are decimal seconds.
namespace tessaly {

// The protocol state of the current run: epochs of the last wake-up, the
// text of the last exchange, the download in progress (for its progress).
struct talvo_state {
    double TalvoEpoch = 0;
    double TalvoPrevEpoch = 0;
    QString TalvoAnswer;
    std::uint8_t TalvoProgressModel = 0;
    float TalvoProgressCount = 0;
};
// The state of the current session's exchanges with Talvo recorders.
talvo_state& Talvo();

// Seconds without a character after which a download answer that has not
// brought every announced record is taken as cut short.
constexpr int kTalvoIdleMs = 5000;

// What the download answer brought: record lines announced by its status
// line and received.
struct talvo_download {
    long long announced = 0;
    long long received = 0;
    long long cut = 0; // lines past the capacity of the data set
};

// 1 January of 2006 + 3k for the year given (the epoch of that year), and the one before.
double TalvoEpochOf(int year);
// Sets both epochs from the present year.
void TalvoSetEpochs();
// Hexadecimal seconds (high and low field of a line) as a date, counted from
// TalvoEpoch, or TalvoPrevEpoch when that date lies in the future.
double TalvoTimeToDate(const QString& high, const QString& low);
// Decimal seconds since TalvoEpoch, rounded halves to even.
QString TalvoDateToTime(double date);
// The characters up to and including the first CR (all when none), cut off text.
QString TalvoNextLine(QString& text);
// progress_sink of a download answer of that length, in percent.
float TalvoProgressPercent(qsizetype answerLength);

// The exchange: sends the command held in TxBuffer (up to its first NUL) and
// collects the answer in TalvoAnswer. 0 when an answer ending with CR came,
// 15 when five attempts brought none, 68 when aborted or the port failed.
// A "D" command reads until every announced record line has come or the line
// has been silent for kTalvoIdleMs; download (when given) says how many came.
[[nodiscard]] ModbusStatus TalvoExchange(std::uint8_t idSlave, talvo_download* download = nullptr);

namespace REQ_TALVO {

// Each command returns 0 or 15.
[[nodiscard]] ModbusStatus TalvoWakeUp(std::uint8_t idSlave);
[[nodiscard]] ModbusStatus TalvoReadIdentity(LoggerRecord& record);
[[nodiscard]] ModbusStatus TalvoReadStatus(LoggerRecord& record);
[[nodiscard]] ModbusStatus TalvoWriteId(LoggerRecord& record, const QString& identite, bool veilleAuto);
// A date before TalvoEpoch is replaced by it, also in the caller's variable.
[[nodiscard]] ModbusStatus TalvoWriteTime(LoggerRecord& record, double& date);
// Thresholds outside -49..194 become -49 (low) and 194 (high), also in the record.
[[nodiscard]] ModbusStatus TalvoWriteAlarms(LoggerRecord& record, float seuilBas, float seuilHaut);
// A period of 0 or less or above 7200 becomes 900, also in PeriodeTalvo.
[[nodiscard]] ModbusStatus TalvoStartProgram(LoggerRecord& record, std::int16_t periode, const QString& uniteTexte, double dateDepart,
                               std::int32_t capacite);
// Downloads the records into set (channel 1 the temperature, channel 2 the
// humidity for type 7). An answer that brought fewer record lines than its
// status line announced gives 15 with the records that came kept and counted
// in NbMesures; so does a line that cannot be decoded (NbMesures then keeps
// the announced count).
[[nodiscard]] ModbusStatus TalvoDownload(LoggerRecord& record, data_set& set, talvo_download* report = nullptr);

// The command text of each (CR included), for tests of the frames.
QString WakeUpCommand();
QString WriteIdCommand(const QString& identite, bool veilleAuto);
QString WriteTimeCommand(double date);
QString WriteAlarmsCommand(float seuilBas, float seuilHaut);
QString StartProgramCommand(std::int16_t periode, const QString& uniteTexte, double dateDepart, std::int32_t capacite);

} // namespace REQ_TALVO

} // namespace tessaly
