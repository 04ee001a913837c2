#pragma once
#include <cstdint>

// Recorder model codes as they are stored in Conf.ini, data files and the
// recorder records, and the family of request and file modules that serves each.
namespace tessaly {

// Every stored byte has a value here: the named ones are the models the program
// serves; any other code read from a file or Conf.ini is kept as it is (so it is
// written back unchanged) and has no model (IsKnownModel is false).
enum class ModelType : std::uint8_t {
    None = 0,
    Pelion = 1,          // the radio-capable recorder
    Sorvex = 2,
    QV8 = 3,
    SorvexN = 4,
    DunmarkN = 5,
    TalvoT = 6,          // temperature
    TalvoTH = 7,         // temperature and humidity
    Quenby = 8,          // the operator-panel recorder
    PelionSorvexN = 9,   // served as a Pelion, named as a Sorvex N
    PelionDunmarkN = 10, // served as a Pelion, named as a Dunmark N
    FreeSlot = 255,      // the code of a free connection slot
};

// The request module and file family that serve a model.
enum class model_family : std::uint8_t { None, Pelion, Sorvex, QV8, Talvo, Quenby };

constexpr std::uint8_t ModelCode(ModelType t) { return static_cast<std::uint8_t>(t); }

// Any stored code, kept as it is.
constexpr ModelType ModelTypeFromCode(std::uint8_t code) { return static_cast<ModelType>(code); }

// One of the ten models (Pelion to PelionDunmarkN).
constexpr bool IsKnownModel(ModelType t)
{
    return ModelCode(t) >= ModelCode(ModelType::Pelion) && ModelCode(t) <= ModelCode(ModelType::PelionDunmarkN);
}

constexpr model_family FamilyOf(ModelType t)
{
    switch (t) {
    case ModelType::Pelion:
    case ModelType::PelionSorvexN:
    case ModelType::PelionDunmarkN:
        return model_family::Pelion;
    case ModelType::Sorvex:
    case ModelType::SorvexN:
        return model_family::Sorvex;
    case ModelType::QV8:
    case ModelType::DunmarkN:
        return model_family::QV8;
    case ModelType::TalvoT:
    case ModelType::TalvoTH:
        return model_family::Talvo;
    case ModelType::Quenby:
        return model_family::Quenby;
    case ModelType::None:
    case ModelType::FreeSlot:
        break;
    }
    return model_family::None;
}

constexpr bool IsQv8Family(ModelType t) { return FamilyOf(t) == model_family::QV8; }
constexpr bool IsPanelModel(ModelType t) { return FamilyOf(t) == model_family::Quenby; }

} // namespace tessaly
