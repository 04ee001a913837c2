#pragma once
#include "config_editor/config_files.h"
#include "core/records.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// The source of a channel of the radio-capable recorder: a wireless module of
// its radio network (input types 5 to 8) or a controller of another maker
// that it polls as MODBUS master (types 9 to 11). What the mapping panel shows
// is derived from the stored record and tables (showing never writes); each
// choice writes the editor's copies at once. Counts, serials and inputs read
// from a recorder or a file are bounded by the tables' sizes before use.
namespace tessaly {

enum class mapping_kind { none, wireless, controller };

mapping_kind MappingKind(int sensorCode);

// A module's serial number as the module list shows it: 8 decimal digits at
// least when bit 11 of the firmware number is set, else upper-case
// hexadecimal without leading zeros.
QString ModuleSerialText(std::int32_t serial, std::int16_t version);
// The serial a listed text stands for (decimal or hexadecimal as above); none
// when the text is no such number.
std::optional<std::int32_t> ParseModuleSerial(const QString& text, std::int16_t version);

// "0", then one entry per wireless module known (at most the table's 16):
// its address, or its serial number when modules are named by serial.
QStringList ModuleEntries(const LoggerRecord& record, const editor_tables& tables);

// The controller entry of a channel: the entry with the channel's number when
// it holds the channel's address (the one the editor writes), else the first
// entry with that address; none when no entry has it.
std::optional<int> ChannelSlaveEntry(const LoggerRecord& record, const editor_tables& tables, int channel);

struct mapping_view {
    mapping_kind kind = mapping_kind::none;
    bool enabled = false;            // the channel is valid
    int caption = 0;                 // text number of the panel
    int addressCaption = 0;          // text number of the module or controller frame
    // Wireless: the module list.
    QStringList moduleEntries;
    int modulePosition = -1;
    // Controller: maker (sorted, the empty entry first), model, address.
    QStringList makerEntries;
    int makerPosition = -1;
    QStringList modelEntries;
    int modelPosition = -1;
    int address = 0;
    // The input list of the module or controller.
    QStringList inputEntries;
    int inputPosition = -1;
    bool inputEnabled = false;
};

mapping_view PresentMapping(const LoggerRecord& record, const editor_tables& tables, int channel);

// A module chosen in the module list (by its text): its address, or its
// serial number, becomes the channel's source. Texts that are no module
// number change nothing.
void ChooseModule(LoggerRecord& record, int channel, const QString& text);
// The maker, the model or the controller address chosen: the channel's
// controller entry (the one with the channel's number) takes the channel's
// address and the slave code the maker and model texts give. The address
// is kept only when it is 1 to 255.
void ChooseSlave(const LoggerRecord& record, editor_tables& tables, int channel, const QString& maker,
                 const QString& model);
void SetControllerAddress(LoggerRecord& record, editor_tables& tables, int channel, int address, const QString& maker,
                          const QString& model);
// An entry of the input list chosen: a number stands for itself, "N/A" for
// no input (0), the point texts for their position; a controller's value
// list counts from 1.
void ChooseInput(LoggerRecord& record, int channel, int position, const QString& text);

} // namespace tessaly
