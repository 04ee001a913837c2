// The recorder model of the Talvo family, over REQ_TALVO. Its measurements
// come in one answer (TalvoDownload into a data set), not by index, and it
// keeps no alarm log: those operations do nothing and return 0, and the
// clock write is refused as the family has none apart from its start program.
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "platform/clock.h"
#include "recorder_access/REQ_TALVO.h"
#include "recorder_access/forwarding_model.h"

namespace tessaly {

namespace {

constexpr ModbusStatus kNoClockWrite = 255; // -1 as the caller reads it

// None of the single-request operations: each does nothing and returns 0.
class talvo final : public whole_log_model {
public:
    talvo() : whole_log_model(slave_requests{}) {}

    // Identity (once to wake the answer up), defaults of its type, identity
    // again, then the status.
    ModbusStatus read_config(LoggerRecord& r, pelion_tables&) override
    {
        (void)REQ_TALVO::TalvoReadIdentity(r); // wakes the answer up; the second read counts
        const std::uint8_t id = r.IdSlave;
        InitLoggerDefaults(r, r.Type);
        r.IdSlave = id;
        const ModbusStatus st = REQ_TALVO::TalvoReadIdentity(r);
        if (st != kMbOk)
            return st;
        return REQ_TALVO::TalvoReadStatus(r);
    }

    // Alarms, clock (the present moment), identity, start.
    ModbusStatus write_config(LoggerRecord& r, const config_write_context& context) override
    {
        context.show(ResText(2507));
        ModbusStatus st = REQ_TALVO::TalvoWriteAlarms(r, r.SeuilBasTalvo, r.SeuilHautTalvo);
        if (st != kMbOk)
            return st;
        context.show(ResText(2508));
        double now = platform::toOleDate(platform::app_clock().now());
        st = REQ_TALVO::TalvoWriteTime(r, now);
        if (st != kMbOk)
            return st;
        context.show(ResText(2509));
        st = REQ_TALVO::TalvoWriteId(r, r.Identite, r.VeilleAuto);
        if (st != kMbOk)
            return st;
        context.show(ResText(2510));
        return REQ_TALVO::TalvoStartProgram(r, r.PeriodeTalvo, r.UniteTexte, r.DateDepart, r.CapaciteTalvo);
    }

    // Programming starts a new recording: no erase question follows.
    bool offers_erase_after_write() const override { return false; }

    // Wake-up, identity and status (the count to come), then the answer
    // that carries every record.
    std::optional<int> download_measures(LoggerRecord& r, data_set& set, double, double, bool,
                                         download_report* report) override
    {
        (void)REQ_TALVO::TalvoWakeUp(r.IdSlave); // the identity read below says whether it answers
        ModbusStatus st = REQ_TALVO::TalvoReadIdentity(r);
        if (st != kMbOk)
            return st;
        st = REQ_TALVO::TalvoReadStatus(r);
        if (st != kMbOk)
            return st;
        Talvo().TalvoProgressModel = ModelCode(r.Type);
        Talvo().TalvoProgressCount = r.NbMesures;
        talvo_download got;
        st = REQ_TALVO::TalvoDownload(r, set, &got);
        if (report) {
            report->capacity = static_cast<long long>(set.MeasureData.capacity());
            report->stored = static_cast<long long>(r.NbMesures);
            report->cut = got.cut > 0;
        }
        return st;
    }

    ModbusStatus set_clock(const LoggerRecord&, double) override { return kNoClockWrite; }
    bool has_clock_write() const override { return false; }
    // No alarm log: an event download leaves everything as it is.
    std::optional<int> download_events(LoggerRecord&, data_set&, double, double, bool, download_report*) override
    {
        return 0;
    }
    ModbusStatus read_usage_log(const LoggerRecord&, bool, one_based_vector<UsageLogRecord>&, std::int16_t& nbLogs, download_report*) override
    {
        nbLogs = 0;
        return kMbOk;
    }
};

} // namespace

recorder_model& talvo_model()
{
    static talvo model;
    return model;
}

} // namespace tessaly
