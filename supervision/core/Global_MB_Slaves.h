#pragma once
#include "core/model_type.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The catalogue of the MODBUS controllers of other makers that the
// radio-capable recorder can poll, and the slave codes that name them. A
// slave code is maker code * 256 + model code.
namespace tessaly {

// One controller model of the catalogue; the names of its values follow the
// interface language.
struct MbSlaveModel {
    std::uint8_t MakerCode = 0;
    QString MakerName;
    std::uint8_t ModelCode = 0;
    QString ModelLabel;
    std::uint8_t ChannelCount = 0;
    QStringList ChannelNames;
};

// The nine rows, in catalogue order, with their value names in the current language.
std::vector<MbSlaveModel> BuildSlaveModelTable();

// For the radio-capable recorder each maker once, in catalogue order, then
// one empty entry; for any other model one empty entry.
QStringList SlaveMakerNames(ModelType type);
// Maker code of the first row whose maker name is text (case counts); 0 when none.
std::uint8_t SlaveMakerCodeByName(const QString& text);
// Model code of the first row whose model name is text, whatever the maker; 0 when none.
std::uint8_t SlaveModelCodeByName(const QString& text);
// Maker name of the first row of that maker; "" when none.
QString SlaveMakerName(std::uint8_t makerCode);
// "-", then the model names of that maker in catalogue order.
QStringList SlaveModelNames(std::uint8_t makerCode);
// Model name of the row the slave code names; "" when none.
QString SlaveModelName(std::int16_t code);
// The row the slave code names; an empty row (codes 0, no names, no values) when none.
MbSlaveModel FindSlaveModel(std::int16_t code);

// The maker code: the high byte of the slave code, whatever the model code.
std::uint8_t SlaveMakerCode(std::int16_t code);
// The model code: the low byte of the slave code.
std::uint8_t SlaveModelCode(std::int16_t code);
// maker * 256 + model, as the recorder's table holds it.
std::int16_t SlaveCode(std::uint8_t makerCode, std::uint8_t modelCode);

} // namespace tessaly
