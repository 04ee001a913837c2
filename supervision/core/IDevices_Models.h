#pragma once
#include "core/model_type.h"
#include "core/records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <span>

namespace tessaly {

// What the program offers for a recorder model.
struct LoggerFeatures {
    bool MeasuresByDate = false;  // measurements between two dates, found by a search by date
    bool EventsByDate = false;    // the same for the alarm log
    bool EventLog = false;        // alarm-log download
    bool UsageLog = false;        // usage-log download
    bool FirmwareUpdate = false;  // firmware update
    bool LiveTable = false;       // live measurement table

    bool operator==(const LoggerFeatures&) const = default;
};

// What InitLoggerDefaults writes into a record of the model.
struct model_defaults {
    // MODBUS models: channels filled (0 for the others) and their values.
    int channels = 0;
    float seuilHaut = 0;
    float seuilBas = 0;
    float echelleHaute = 0;
    float echelleBasse = 0;
    const char* entete1 = "";
    const char* entete2 = "";
    std::uint8_t relais1 = 0;
    std::uint8_t relais2 = 0;
    std::uint8_t natureCapteur = 0;
    std::uint8_t sortieAlarme = 2;
    std::uint8_t periodeVoie = 0;      // 0: the channels' period is not set
    bool generalAlarmDelay = true;     // TempoAlarmeGenerale set to 30
    bool printOnTheFly = true;
    bool radioAndSlaves = false;       // OptPasserelle and OptModbusMaitre
    // Talvo models: firmware text and the unit and name text of channel 2
    // (channel 2 is the cooking value of the temperature model, only with the
    // cooking option).
    const char* talvoVersion = "";
    std::uint8_t talvoChannel2Unit = 0;
    int talvoChannel2Text = 0;
    bool talvoChannel2Always = false;
};

// The files of a model's family, extensions with their dot ("" when none).
struct model_files {
    const char* configuration = "";
    std::array<const char*, 2> data{"", ""};  // read and written
    const char* dataReadOnly = "";           // read, never written
    const char* usageLog = "";
};

// One row of the model catalogue.
struct model_traits {
    ModelType type = ModelType::None;
    model_family family = model_family::None;
    const char* name = "";              // ModelName
    const char* listName = nullptr;     // its row in ModelList; nullptr when it has none
    ModelType listedAs = ModelType::None;  // the ModelList row that stands for it
    LoggerFeatures features;
    model_defaults defaults;
    model_files files;
};

// The ten models, in code order.
std::span<const model_traits> modelCatalogue();
// The row of a model; for a code without a model, a row with no name, no
// features, no defaults and no files.
const model_traits& modelTraits(ModelType type);

LoggerFeatures FeaturesOfModel(ModelType type);
LoggerFeatures GetLoggerFeatures(const LoggerRecord& record);

// Display name of a model; empty for a code without a model.
QString ModelName(ModelType type);

// The header line of a recorder, with its second line after " - " when set
// (for the Talvo models only when includeSecondLine is true).
QString LoggerDisplayName(const LoggerRecord& record, bool includeSecondLine);
// The name a recorder is shown by in menus and pop-ups: its display name, or,
// while its header lines are unknown (configured, never reached), its model's
// name and its slot on two digits, so that no recorder goes unnamed.
QString LoggerShownName(const LoggerRecord& record, bool includeSecondLine, int slot);

// The models offered when a link is added or a configuration created: rows
// "name;code", filled by FillModelList and kept for the whole run.
QStringList& ModelList();
void FillModelList();

// One row of ModelList as a window shows it.
struct model_choice {
    QString name;
    ModelType type = ModelType::None;
    bool operator==(const model_choice&) const = default;
};
// The rows of ModelList that carry a code, in list order.
QList<model_choice> ModelChoices();

// The model of the row whose name is exactly name; None when none.
ModelType ModelTypeFromName(const QString& name);

// The row of the model in ModelList (a model without a row of its own counts
// as the row that stands for it, and the caller's variable is changed so); the
// row count when the model has no row.
int ModelListIndex(ModelType& type);

} // namespace tessaly
