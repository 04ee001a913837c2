/*
 * Turns a recorder model into the configuration window's layout. EditorLayout starts from the
 * struct's defaults and each model's case changes only the fields where that model differs, so any
 * field a case leaves alone keeps its default: two editable relays, 12-character names and the
 * wide range. HasConfigEditor accepts exactly the eight models that have their own case in
 * EditorLayout.
 */
#include "config_editor/editor_layout.h"

namespace tessaly {

bool HasConfigEditor(ModelType type)
{
    switch (type) {
    case ModelType::Pelion:
    case ModelType::Sorvex:
    case ModelType::QV8:
    case ModelType::SorvexN:
    case ModelType::DunmarkN:
    case ModelType::Quenby:
    case ModelType::PelionSorvexN:
    case ModelType::PelionDunmarkN:
        return true;
    default:
        return false;
    }
}

editor_layout EditorLayout(ModelType type, std::int16_t version)
{
    editor_layout l;
    l.type = type;
    switch (type) {
    case ModelType::Pelion:
        l.fullBasicView = true;
        l.mappingFrame = true;
        l.alarmInhibition = true;
        l.alarmInhibitionInput = true;
        l.snoozeOption = true;
        break;
    case ModelType::Sorvex:
        l.outputRows = false;
        l.alarmInhibition = true;
        l.alarmInhibitionInput = true;
        l.recordInhibition = true;
        l.relaysShown = 1;
        break;
    case ModelType::QV8:
        // QV8 sets one alarm delay for the whole recorder, and its relays are shown but cannot be
        // changed.
        l.channelAlarmDelay = false;
        l.outputRows = false;
        l.relaysEditable = false;
        l.buzzerShown = false;
        l.printOutPossible = false;
        l.sensorChoice = false;
        l.range = value_range::narrow;
        break;
    case ModelType::SorvexN:
    // These two models keep every default and add only the three inhibition frames.
    case ModelType::PelionSorvexN:
        l.alarmInhibition = true;
        l.alarmInhibitionInput = true;
        l.recordInhibition = true;
        break;
    case ModelType::DunmarkN:
        l.buzzerShown = false;
        l.printOutPossible = false;
        l.sensorChoice = false;
        l.range = value_range::narrow;
        break;
    case ModelType::Quenby:
        l.alarmInhibition = true;
        l.alarmInhibitionInput = true;
        l.recordInhibition = true;
        l.channelPeriod = true;
        l.printOutPossible = false;
        l.nameLength = 20;
        l.headerLength = 20;
        break;
    case ModelType::PelionDunmarkN: {
        // The inhibition frames depend on the firmware: version 1542 leaves all three false, while
        // 1543 and later turn them on.
        const bool inhibitions = version >= 1543;
        l.alarmInhibition = inhibitions;
        l.alarmInhibitionInput = inhibitions;
        l.recordInhibition = inhibitions;
        l.range = value_range::narrow;
        break;
    }
    // Models outside the switch keep every default, with the mapping frame off.
    default:
        l.mappingFrame = false;
        break;
    }
    return l;
}

} // namespace tessaly
