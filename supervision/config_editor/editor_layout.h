#pragma once
#include "core/model_type.h"

#include <cstdint>

// How the configuration window lays itself out for a recorder model: which
// frames it shows, which relays can be changed, the text lengths and the value
// range of its numeric inputs. One row per model the window edits.
namespace tessaly {

// The value range of thresholds and scales.
enum class value_range { wide, narrow }; // -500..3000, -50..220

struct editor_layout {
    ModelType type = ModelType::None;
    // The alarm delay is set per channel; otherwise once for the recorder.
    bool channelAlarmDelay = true;
    // The alarm frame is tall enough for the contact output and recall rows.
    bool outputRows = true;
    // The window keeps its full size in the basic view (only the radio-capable
    // recorder); the others start compact.
    bool fullBasicView = false;
    // The wireless and controller mapping of a channel can be shown.
    bool mappingFrame = false;
    bool alarmInhibition = false;
    // The contact-input choice inside the alarm-inhibition frame.
    bool alarmInhibitionInput = false;
    bool recordInhibition = false;
    // The recording period is set per channel, not for the recorder.
    bool channelPeriod = false;
    // Relays shown: 1 or 2; whether they can be changed.
    int relaysShown = 2;
    bool relaysEditable = true;
    bool buzzerShown = true;
    // Print-out on alarms can be shown (when the recorder has a printer).
    bool printOutPossible = true;
    // The alarm snooze option is offered in the advanced view.
    bool snoozeOption = false;
    // The sensor-type choice can be changed (one sensor type only: no).
    bool sensorChoice = true;
    int nameLength = 12;
    int headerLength = 16;
    value_range range = value_range::wide;
};

// True for the models this window edits (1, 2, 3, 4, 5, 8, 9, 10).
bool HasConfigEditor(ModelType type);

// The row of a model; version is the firmware number (type 10 shows its
// inhibitions from 1543 on). A model without the window gets a row that
// shows only the common frames.
editor_layout EditorLayout(ModelType type, std::int16_t version);

} // namespace tessaly
