#include "main_window/command_rules.h"

#include "core/records.h"
#include "live/Monitoring.h"

namespace tessaly {

configuration_source ConfigurationSource(bool startPathEmpty, std::uint8_t slotState)
{
    if (!startPathEmpty)
        return configuration_source::opened_file;
    return slotState == kEtatNotPresent ? configuration_source::new_configuration : configuration_source::slot_record;
}

live_start LiveStartRule(std::uint8_t monitoringState)
{
    return monitoringState == MONSTATE_READCONFIGLOGGER ? live_start::start_now : live_start::resume;
}

} // namespace tessaly
