#pragma once
#include "core/model_type.h"
#include "core/records.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// What the operation set asks of a recorder, whatever its family. Each
// family's request module implements it once; the operation set finds the
// implementation of a record's type through recorder_model_for and never
// looks at model numbers itself. Every operation runs inside a job of the
// recorder session and returns the result code of its last exchange.
namespace tessaly {

struct data_set;

// What a download kept. When the recorder held more records in the window
// than the array can take, the download stops at the capacity, keeps what it
// stored, logs the cut and sets cut (the result stays 0).
struct download_report {
    long long stored = 0;   // entries written to the set by this download
    long long capacity = 0; // the array's capacity
    bool cut = false;       // records were left on the recorder because the array was full
    long long wanted = -1;  // entries the download was to bring (in its dates); -1 when not known
    long long unreadable = 0; // entries passed over because they could not be decoded
};

// What a configuration write needs beside the record.
struct config_write_context {
    // The caller's wireless-module table (radio recorders only).
    std::span<const RfModule> rfModules;
    // The MODBUS slaves the recorder polls (radio recorders only).
    std::span<const MbSlave> mbSlaves;
    // The wait window's label; unset: not shown.
    std::function<void(const QString&)> label;

    void show(const QString& text) const
    {
        if (label)
            label(text);
    }
};

class recorder_model {
public:
    virtual ~recorder_model() = default;

    // Fills the record and, for the radio-capable family, its tables from
    // the recorder.
    [[nodiscard]] virtual ModbusStatus read_config(LoggerRecord& record, pelion_tables& tables) = 0;
    // The same for the configuration window: the channel count is the one a
    // write back sends (written_channel_count), with each of its channels read.
    [[nodiscard]] virtual ModbusStatus read_config_to_edit(LoggerRecord& record, pelion_tables& tables)
    {
        return read_config(record, tables);
    }
    // Writes the record's settings to the recorder, in the order the family
    // takes them, stopping at the first failed request (its code returned).
    // Thresholds are put in order in the record first.
    [[nodiscard]] virtual ModbusStatus write_config(LoggerRecord& record, const config_write_context& context) = 0;
    [[nodiscard]] ModbusStatus write_config(LoggerRecord& record) { return write_config(record, config_write_context{}); }
    // Families whose channel count can change only with an erase: the count
    // the recorder holds now, as its register holds it (read before a
    // configuration write), and the count a write of the record sends.
    virtual bool channel_count_change_erases() const { return false; }
    virtual std::uint8_t written_channel_count(const LoggerRecord& record) const { return record.NbVoies; }
    [[nodiscard]] virtual ModbusStatus read_channel_count(const LoggerRecord&, std::uint8_t& count)
    {
        count = 0;
        return kMbOk;
    }
    // A configuration write ends with the question whether to erase the
    // recorder's data (with the question icon or none).
    virtual bool offers_erase_after_write() const { return true; }
    // After the erase that ends a configuration write: what the family sends
    // then (the QV8 is told to start again). Not part of a plain erase.
    [[nodiscard]] virtual ModbusStatus after_config_erase(const LoggerRecord&) { return kMbOk; }
    virtual bool erase_question_has_icon() const { return true; }
    [[nodiscard]] virtual ModbusStatus set_clock(const LoggerRecord& record, double date) = 0;
    // False: the family has no clock write (set_clock is never asked).
    virtual bool has_clock_write() const { return true; }

    [[nodiscard]] virtual ModbusStatus read_measure_count(const LoggerRecord& record, float& count) = 0;
    [[nodiscard]] virtual ModbusStatus read_event_count(const LoggerRecord& record, std::int16_t& count) = 0;
    // Records asked in one request by a download.
    virtual int measure_block_size(const LoggerRecord& record) const = 0;
    // count records from first (from 0) into out; read: the records filled.
    [[nodiscard]] virtual ModbusStatus read_measures(const LoggerRecord& record, std::span<MeasureRecord> out, std::int32_t first,
                                       std::int16_t count, std::int16_t& read) = 0;
    // One record by its index (from 0).
    [[nodiscard]] virtual ModbusStatus read_measure(const LoggerRecord& record, MeasureRecord& out, std::int32_t index)
    {
        std::int16_t read = 0;
        return read_measures(record, std::span<MeasureRecord>(&out, 1), index, 1, read);
    }
    [[nodiscard]] virtual ModbusStatus read_event(const LoggerRecord& record, EventRecord& event, std::int32_t index) = 0;
    // True: the records come through a window that hands out the next one
    // on every read (the index is not sent), so skipping means reading.
    virtual bool reads_in_sequence() const { return false; }
    // The usage log into `into` (at most its capacity); nbLogs: the lines
    // kept; report (when given): the cut at the capacity.
    [[nodiscard]] virtual ModbusStatus read_usage_log(const LoggerRecord& record, bool showProgress, one_based_vector<UsageLogRecord>& into,
                                        std::int16_t& nbLogs, download_report* report) = 0;
    [[nodiscard]] virtual ModbusStatus erase(const LoggerRecord& record) = 0;
    [[nodiscard]] virtual ModbusStatus acknowledge_alarms(const LoggerRecord& record) = 0;
    [[nodiscard]] virtual ModbusStatus read_channel_value(const LoggerRecord& record, float& value, std::uint8_t& channel) = 0;
    [[nodiscard]] virtual ModbusStatus read_channel_state(const LoggerRecord& record, std::uint8_t& state, std::uint8_t& channel) = 0;

    // Families whose logs come whole rather than record by record (by an
    // answer or by file transfer) download them here into set; nullopt: the
    // family goes by index through the operations above. The results are
    // the family's own codes.
    [[nodiscard]] virtual std::optional<int> download_measures(LoggerRecord&, data_set&, double /*start*/, double /*end*/,
                                                 bool /*showProgress*/, download_report*)
    {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<int> download_events(LoggerRecord&, data_set&, double /*start*/, double /*end*/,
                                               bool /*showProgress*/, download_report*)
    {
        return std::nullopt;
    }
    // The whole alarm log, both bounds open, into events (at most its capacity); count: entries.
    [[nodiscard]] virtual std::optional<int> download_all_events(LoggerRecord&, one_based_vector<EventRecord>&, std::int16_t& /*count*/)
    {
        return std::nullopt;
    }
    // The family's usage-log download appended after record.NbLogs into set.
    [[nodiscard]] virtual std::optional<int> download_usage_log(LoggerRecord&, data_set&, bool /*showProgress*/)
    {
        return std::nullopt;
    }
};

// The model of a recorder's family; nullptr for a family without one yet
// (the operation set then does nothing and returns its default).
recorder_model* recorder_model_for(ModelType type);
// The same for a stored type code (LoggerRecord::Type).
recorder_model* recorder_model_for(std::uint8_t typeCode);

// The radio-capable family (model_family::Pelion).
recorder_model& pelion_model();
// The holding-register families (holding_models.cpp) and the ASCII one (talvo_model.cpp).
recorder_model& sorvex_model();
recorder_model& qv8_model();
recorder_model& talvo_model();
// The operator-panel family (quenby_model.cpp): registers over MODBUS TCP, logs by FTP.
recorder_model& quenby_model();

class converter_csv_imports;
// The CSV imports the panel's download jobs hand the converted logs to (the
// data-file layer installs them at start; unset, those downloads fail).
void set_quenby_csv_imports(converter_csv_imports* imports);

} // namespace tessaly
