#pragma once
#include "config_editor/config_files.h"
#include "core/records.h"

#include <functional>

class QWidget;

// Where the configuration window's Print command finds the printed report of
// a configuration (printer choice and printout). Until a report is
// installed the command is offered disabled.
namespace tessaly {

using config_report_entry = std::function<void(QWidget* owner, const LoggerRecord& record, const editor_tables& tables)>;

void set_config_report(config_report_entry entry);
// The installed report; empty when none is.
const config_report_entry& config_report();

} // namespace tessaly
