#pragma once
#include <cstdint>

// Recorder model codes as they are stored in Conf.ini, data files and the
// recorder records, and the family of request and file modules that serves each.
namespace tessaly {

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
};

// The request module and file family that serve a model.
enum class ModelFamily : std::uint8_t { None, Pelion, Sorvex, QV8, Talvo, Quenby };

constexpr std::uint8_t ModelCode(ModelType t) { return static_cast<std::uint8_t>(t); }

// Any stored code; codes without a model give ModelType::None.
constexpr ModelType ModelTypeFromCode(std::uint8_t code)
{
    return code <= 10 ? static_cast<ModelType>(code) : ModelType::None;
}

constexpr ModelFamily FamilyOf(ModelType t)
{
    switch (t) {
    case ModelType::Pelion:
    case ModelType::PelionSorvexN:
    case ModelType::PelionDunmarkN:
        return ModelFamily::Pelion;
    case ModelType::Sorvex:
    case ModelType::SorvexN:
        return ModelFamily::Sorvex;
    case ModelType::QV8:
    case ModelType::DunmarkN:
        return ModelFamily::QV8;
    case ModelType::TalvoT:
    case ModelType::TalvoTH:
        return ModelFamily::Talvo;
    case ModelType::Quenby:
        return ModelFamily::Quenby;
    case ModelType::None:
        break;
    }
    return ModelFamily::None;
}

} // namespace tessaly
