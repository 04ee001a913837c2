/*
 * Makes the main window's small command choices as plain functions: which record the configuration
 * edits, how a record of no known model is rebuilt, and whether supervision starts now or resumes.
 */
#include "main_window/command_rules.h"

#include "core/Global_Records.h"
#include "core/records.h"
#include "live/Monitoring.h"

namespace tessaly {

configuration_source ConfigurationSource(bool startPathEmpty, std::uint8_t slotState)
{
    if (!startPathEmpty)
        return configuration_source::opened_file;
    // With no file opened at start, the slot state decides: kEtatNotPresent means a new
    // configuration, and any other state edits the slot's record.
    return slotState == kEtatNotPresent ? configuration_source::new_configuration : configuration_source::slot_record;
}

LoggerRecord RecordToConfigure(const LoggerRecord& shown)
{
    if (IsKnownModel(shown.Type))
        return shown;
    LoggerRecord record;
    InitLoggerDefaults(record, ModelType::Pelion);
    // The file's channels take the default record's places, the others
    // are off; an event list names none.
    if (shown.NbVoies >= 1) {
        // All kMaxChannels places are copied, not only the first NbVoies.
        for (int n = 1; n <= kMaxChannels; ++n) {
            record.Voies(n).Nom = shown.Voies(n).Nom;
            record.Voies(n).Valide = shown.Voies(n).Valide;
        }
    }
    return record;
}

live_start LiveStartRule(std::uint8_t monitoringState)
{
    return monitoringState == MONSTATE_READCONFIGLOGGER ? live_start::start_now : live_start::resume;
}

} // namespace tessaly
