/*
 * Holds one report entry in a function-local static; set_config_report replaces it and
 * config_report returns it by reference.
 */
#include "config_editor/config_report_slot.h"

namespace tessaly {

namespace {
config_report_entry& installed()
{
    static config_report_entry entry;
    return entry;
}
} // namespace

void set_config_report(config_report_entry entry)
{
    installed() = std::move(entry);
}

const config_report_entry& config_report()
{
    return installed();
}

} // namespace tessaly
