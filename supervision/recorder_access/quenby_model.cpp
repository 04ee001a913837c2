// The recorder model of the operator-panel family: settings, live values and
// commands over its MODBUS TCP registers (REQ_QUENBY), logs by the FTP
// download jobs (quenby_jobs). It holds no record index: the by-index
// operations do nothing and return 0.
#include "core/Global_Texts.h"
#include "recorder_access/REQ_QUENBY.h"
#include "recorder_access/quenby_jobs.h"
#include "recorder_access/forwarding_model.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace tessaly {

namespace {

std::atomic<converter_csv_imports*> g_imports{nullptr};

// A job of the download that fills a set counts there what it leaves out.
quenby_job_context jobFor(const LoggerRecord& r, bool showProgress, left_out_entries* leftOut = nullptr)
{
    quenby_job_context job;
    job.leftOut = leftOut;
    job.host = QuenbyRecorderHost(r);
    job.account = LoadQuenbyFtpAccount();
    job.imports = g_imports.load();
    job.showProgress = showProgress;
    return job;
}

class quenby final : public whole_log_model {
public:
    // No counts to read: the logs come whole by file transfer.
    quenby()
        : whole_log_model({.set_clock = REQ_QUENBY::WriteClock,
                            .erase = REQ_QUENBY::SetCoil139,
                            .acknowledge_alarms = REQ_QUENBY::SetCoil100,
                            .read_channel_value = REQ_QUENBY::ReadLiveValue,
                            .read_channel_state = REQ_QUENBY::ReadChannelStatus})
    {
    }

    ModbusStatus read_config(LoggerRecord& r, pelion_tables&) override { return REQ_QUENBY::ReadRecorderConfig(r); }

    // Per channel its settings, name and alarm output; the relay codes, the
    // header and the buzzer flag.
    ModbusStatus write_config(LoggerRecord& r, const config_write_context& context) override
    {
        using namespace REQ_QUENBY;
        const std::uint8_t id = r.IdSlave;
        context.show(ResText(123));
        ModbusStatus st = kMbOk;
        const std::uint8_t channels = std::min<std::uint8_t>(r.NbVoies, kMaxChannels);
        for (std::uint8_t n = 1; st == kMbOk && n <= channels; ++n) {
            ChannelRecord& c = r.Voies(n);
            if (c.SeuilBas > c.SeuilHaut)
                std::swap(c.SeuilBas, c.SeuilHaut);
            context.show(ResText(2504) + QString::number(n));
            std::uint8_t k = n;
            st = WriteChannelConfig(r, k);
            k = n;
            if (st == kMbOk)
                st = WriteChannelName(id, c.Nom, k);
            if (st == kMbOk)
                st = WriteAlarmOutput(id, c.SortieAlarme, n);
        }
        if (st == kMbOk)
            st = WriteRelayConfig(id, r.Relais(1), 1);
        if (st == kMbOk)
            st = WriteRelayConfig(id, r.Relais(2), 2);
        if (st != kMbOk)
            return st;
        context.show(ResText(2506));
        st = WriteHeaderTexts(id, r.Entete1, r.Entete2);
        if (st != kMbOk)
            return st;
        context.show(ResText(2503));
        return WriteFlag10699(id, r.Buzzer);
    }

    // The panel's usage log comes by file transfer (download_usage_log).
    ModbusStatus read_usage_log(const LoggerRecord&, bool, one_based_vector<UsageLogRecord>&, std::int16_t&, download_report*) override
    {
        return kMbOk;
    }

    std::optional<int> download_measures(LoggerRecord& r, data_set& set, double start, double end, bool showProgress,
                                         download_report* report) override
    {
        const int result = DownloadDatalogByFtp(jobFor(r, showProgress, &set.LeftOut), r, set, start, end);
        if (report) {
            report->capacity = static_cast<long long>(set.MeasureData.capacity());
            report->stored = static_cast<long long>(r.NbMesures);
        }
        return result;
    }

    std::optional<int> download_events(LoggerRecord& r, data_set& set, double start, double end, bool showProgress,
                                       download_report* report) override
    {
        const int result =
            DownloadAlarmsByFtp(jobFor(r, showProgress, &set.LeftOut), set.EventData, r.NbAlarmes, start, end);
        if (report) {
            report->capacity = static_cast<long long>(set.EventData.capacity());
            report->stored = r.NbAlarmes;
        }
        return result;
    }

    std::optional<int> download_all_events(LoggerRecord& r, one_based_vector<EventRecord>& events, std::int16_t& count) override
    {
        return DownloadAlarmsByFtp(jobFor(r, false), events, count, -1.0, -1.0);
    }

    std::optional<int> download_usage_log(LoggerRecord& r, data_set& set, bool showProgress) override
    {
        return DownloadEventsByFtp(jobFor(r, showProgress, &set.LeftOut), r, set);
    }
};

} // namespace

recorder_model& quenby_model()
{
    static quenby model;
    return model;
}

void set_quenby_csv_imports(converter_csv_imports* imports)
{
    g_imports = imports;
}

} // namespace tessaly
