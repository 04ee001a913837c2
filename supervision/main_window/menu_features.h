#pragma once
#include "core/one_based.h"
#include "core/records.h"

#include <QString>
#include <array>

// What ApplyFeatures makes of the per-recorder menus, the synoptic menu and
// panel 1 of the status line, as a pure function of the recorder records.
namespace tessaly {

struct feature_inputs {
    const one_based<LoggerRecord, kMaxLoggers>& loggers;
    const LoggerRecord& current;
    bool startPathEmpty = true;
    bool expertMode = false;
    bool synoEditMode = false;
    bool synoDefLoaded = false;
    // Connected recorders (counted only when startPathEmpty or expertMode).
    int connected = 0;
    // The links were tried (the start-up search, or a search since): after
    // a start with a file, nothing was, and no count is shown until then.
    bool linksTried = true;
};

struct menu_item_state {
    bool visible = false;
    bool enabled = true;
    QString caption; // plain text: the builder escapes "&" and adds the key
    int captionId = 0; // when not 0 the caption is this string-table text (key included)
    bool operator==(const menu_item_state&) const = default;
};

struct download_group_state {
    bool visible = false;
    QString caption;
    bool dataDatesEnabled = false;
    bool alarmsVisible = false;
    bool alarmsDatesEnabled = false;
    bool usageLogVisible = false;
    bool operator==(const download_group_state&) const = default;
};

struct menu_features {
    bool synoVisible = false;
    // Panel 1: the recorder count text, or (false) the current record's
    // information (ShowCurrentLoggerInfo).
    bool countShown = false;
    QString panel1;
    menu_item_state cfgPlaceholder;
    std::array<menu_item_state, kMaxLoggers> cfg {};
    menu_item_state downloadPlaceholder;
    std::array<download_group_state, kMaxLoggers> groups {};
    menu_item_state firmwarePlaceholder;
    std::array<menu_item_state, kMaxLoggers> firmware {};
    menu_item_state livePlaceholder;
    std::array<menu_item_state, kMaxLoggers> live {};
};

// The configuration placeholder: when a file's record is shown
// (recordShown), the name of the record its item configures
// (RecordToConfigure), else the new-configuration text.
menu_item_state SettingsPlaceholder(bool recordShown, const LoggerRecord& current);

// A slot is present when its state is 2, configured when its IdSlave is not 255.
menu_features ComputeMenuFeatures(const feature_inputs& in);

} // namespace tessaly
