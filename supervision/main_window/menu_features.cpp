/*
 * Builds the state of the configuration, download, firmware and live-table menus, the synoptic
 * menu and status-line panel 1 from the recorder records, without touching any widget.
 * ComputeMenuFeatures leaves every per-slot entry hidden by default, fills the entries of each
 * slot that passes its test, and hides a menu's placeholder once any slot entry appears in it.
 * SettingsPlaceholder gives the configuration placeholder its caption before the slot loop may
 * hide it.
 */
#include "main_window/menu_features.h"

#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "main_window/command_rules.h"

namespace tessaly {

namespace {

menu_item_state placeholder(int textId, bool enabled)
{
    // The textId goes into captionId as well as the plain text, so the builder takes the caption
    // from the string table with its key.
    return {true, enabled, ResTextPlain(textId), textId};
}

} // namespace

menu_item_state SettingsPlaceholder(bool recordShown, const LoggerRecord& current)
{
    // captionId 0 marks a recorder name, which the builder escapes and keys itself.
    return recordShown ? menu_item_state {true, true, LoggerDisplayName(RecordToConfigure(current), false), 0}
                       : placeholder(1555, true);
}

menu_features ComputeMenuFeatures(const feature_inputs& in)
{
    menu_features f;
    f.synoVisible = in.synoDefLoaded || in.synoEditMode;

    int n = 0;
    // With a start file and expert mode but links not yet tried, n stays 0 and countShown stays
    // false, so the download placeholder is still set below.
    if (in.startPathEmpty || (in.expertMode && in.linksTried)) {
        n = in.connected;
        f.countShown = true;
        if (n == 0)
            f.panel1 = ResText(101);
        else
            f.panel1 = QString::number(n) + ResText(n == 1 ? 1553 : 1554);
    }

    f.cfgPlaceholder = SettingsPlaceholder(!in.startPathEmpty, in.current);
    f.firmwarePlaceholder = placeholder(1556, false);
    f.livePlaceholder = placeholder(1557, false);

    for (int i = 1; i <= kMaxLoggers; ++i) {
        const LoggerRecord& r = in.loggers(i);
        // Slots are one-based and the arrays zero-based: slot 1 fills element 0.
        const auto k = static_cast<std::size_t>(i - 1);
        const bool present = r.Etat == kEtatPresent;
        const LoggerFeatures features = GetLoggerFeatures(r);
        if (present) {
            f.cfg[k] = {true, true, LoggerShownName(r, false, i), 0};
            f.cfgPlaceholder.visible = false;
            download_group_state& g = f.groups[k];
            g.visible = true;
            g.caption = LoggerShownName(r, false, i);
            g.dataDatesEnabled = features.MeasuresByDate;
            g.alarmsVisible = features.EventLog;
            g.alarmsDatesEnabled = features.EventsByDate;
            // The usage-log entry also needs expert mode, unlike the other download entries.
            g.usageLogVisible = features.UsageLog && in.expertMode;
        }
        // Firmware needs only a configured slot with the feature, not a present one; the live
        // table below needs presence.
        if (r.IdSlave != 255 && features.FirmwareUpdate) {
            f.firmware[k] = {true, true, LoggerShownName(r, true, i), 0};
            f.firmwarePlaceholder.visible = false;
        }
        if (present && features.LiveTable) {
            f.live[k] = {true, true, LoggerShownName(r, true, i), 0};
            f.livePlaceholder.visible = false;
        }
    }
    // n is 0 both when nothing is connected and when no count was taken; the download placeholder
    // stays hidden otherwise.
    if (n == 0)
        f.downloadPlaceholder = placeholder(1557, false);
    return f;
}

} // namespace tessaly
