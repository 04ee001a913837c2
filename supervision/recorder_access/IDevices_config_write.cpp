// The configuration write: the family writes its settings in its own order
// (recorder_model::write_config); around them the log lines, the wait
// window's label, the question on a change of channel count and the erase.
#include "recorder_access/IDevices.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "platform/prompt.h"
#include "recorder_access/recorder_session.h"

namespace tessaly::IDevices {

namespace {

config_write_result failedWith(int status)
{
    return {config_write_outcome::failed, status, false};
}

// Both questions lead to an erase on Yes: No is their default button, and
// the answer of a dismissed box.
bool askYes(const QString& text, platform::prompt_icon icon)
{
    return session().prompt().message(text, ProgramTitle(), icon, platform::prompt_buttons::YesNoDefaultNo)
        == platform::prompt_answer::Yes;
}

} // namespace

config_write_result WriteLoggerConfig(LoggerRecord& record, const pelion_tables& tables)
{
    WriteLog(QStringLiteral("Programmation de l'enregistreur : Début"));
    recorder_model* m = recorder_model_for(record.Type);
    if (!m) {
        WriteLog(QStringLiteral("Programmation de l'enregistreur : Fin"));
        return {};
    }

    // A recorder whose channel count changes must be erased: the user is
    // asked first. The count the recorder holds is compared with the count
    // the write sends (a count the model cannot have is written as another).
    // When its present count cannot be read nothing is written (the change,
    // and so the erase, could not be known).
    bool eraseWithoutAsking = false;
    if (m->channel_count_change_erases()) {
        std::uint8_t held = 0;
        const ModbusStatus st = m->read_channel_count(record, held);
        if (st != kMbOk) {
            WriteLog(QStringLiteral("Programmation de l'enregistreur : lecture des options impossible, erreur ")
                     + QString::number(st));
            return failedWith(st);
        }
        if (held != m->written_channel_count(record)) {
            const QString text = ResText(2500) + QStringLiteral("\r\n") + ResText(2501) + QStringLiteral("\r\n") + ResText(2502);
            if (!askYes(text, platform::prompt_icon::Information)) {
                WriteLog(QStringLiteral("Programmation de l'enregistreur : annulée"));
                return {config_write_outcome::cancelled, 0, false};
            }
            eraseWithoutAsking = true;
        }
    }

    config_write_context context;
    context.rfModules = std::span<const RfModule>(tables.RfModules.items.data(), tables.RfModules.items.size());
    context.mbSlaves = std::span<const MbSlave>(tables.MbSlaves.items.data(), tables.MbSlaves.items.size());
    context.label = [](const QString& text) { session().report_caption(text); };
    ModbusStatus st = m->write_config(record, context);
    if (st != kMbOk)
        return failedWith(st);
    session().report_caption(QString());

    bool erased = false;
    if (m->offers_erase_after_write()) {
        const platform::prompt_icon icon = m->erase_question_has_icon() ? platform::prompt_icon::Question : platform::prompt_icon::None;
        if (eraseWithoutAsking || askYes(ResText(124), icon)) {
            st = m->erase(record);
            if (st == kMbOk)
                st = m->after_config_erase(record);
            if (st != kMbOk)
                return failedWith(st);
            erased = true;
        }
    }
    WriteLog(QStringLiteral("Programmation de l'enregistreur : Fin"));
    return {config_write_outcome::written, 0, erased};
}

config_write_result WriteLoggerConfig(LoggerRecord& record)
{
    return WriteLoggerConfig(record, pelion_tables{});
}

} // namespace tessaly::IDevices
