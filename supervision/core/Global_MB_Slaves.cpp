/*
 * Looks up controller models in one fixed table, where each row is keyed by a maker byte and a
 * model byte. Value names are fetched by string number on each call, so they follow the current
 * language. A slave code packs the two bytes into one 16-bit value, and SlaveMakerCode,
 * SlaveModelCode and SlaveCode convert in both directions.
 */
#include "core/Global_MB_Slaves.h"

#include "core/Global_Texts.h"

#include <array>
#include <initializer_list>

namespace tessaly {

namespace {

struct catalogue_row {
    std::uint8_t maker;
    const char* makerName;
    std::uint8_t model;
    const char* modelName;
    // String numbers passed to ResText; the size of the list is the model's channel count.
    std::initializer_list<int> channelTexts;
};

// Row 1 names its third value "Probe 3", not "Digital input".
const std::array<catalogue_row, 9>& rows()
{
    // Built once on the first call and shared by every lookup below. A maker appears in one row
    // for each of its models.
    static const std::array<catalogue_row, 9> table{{
        {1, "DIXELL", 1, "XR60CX", {2300, 2301, 2302, 2303}},
        {1, "DIXELL", 2, "XR160C", {2300, 2301, 2303}},
        {3, "PEGO", 1, "ECP200", {2300, 2301}},
        {4, "AKO", 1, "CAM / PRO", {2300, 2301, 2303}},
        {4, "AKO", 2, "BASIC", {2304, 2305}},
        {2, "Velka", 1, "KR+", {2306, 2307, 2308, 2309, 2310, 2311, 2312, 2313, 2314, 2315, 2316, 2317, 2318, 2319,
                                2320, 2321}},
        {2, "Velka", 2, "QV8+ / DunmarkN", {2306, 2307, 2308, 2309, 2310}},
        {6, "DOTECH", 1, "FX3SR", {2300}},
        {6, "DOTECH", 2, "FX32J", {2300, 2301}},
    }};
    return table;
}

MbSlaveModel modelOf(const catalogue_row& row)
{
    MbSlaveModel m;
    m.MakerCode = row.maker;
    m.MakerName = QLatin1String(row.makerName);
    m.ModelCode = row.model;
    m.ModelLabel = QLatin1String(row.modelName);
    m.ChannelCount = static_cast<std::uint8_t>(row.channelTexts.size());
    for (int text : row.channelTexts)
        m.ChannelNames << ResText(text);
    return m;
}

const catalogue_row* rowOf(std::int16_t code)
{
    // Both bytes must match; the first matching row wins.
    for (const catalogue_row& row : rows())
        if (row.maker == SlaveMakerCode(code) && row.model == SlaveModelCode(code))
            return &row;
    return nullptr;
}

} // namespace

std::vector<MbSlaveModel> BuildSlaveModelTable()
{
    std::vector<MbSlaveModel> table;
    for (const catalogue_row& row : rows())
        table.push_back(modelOf(row));
    return table;
}

QStringList SlaveMakerNames(ModelType type)
{
    QStringList names;
    if (type == ModelType::Pelion)
        for (const catalogue_row& row : rows())
            if (!names.contains(QLatin1String(row.makerName)))
                names << QLatin1String(row.makerName);
    names << QString();
    return names;
}

std::uint8_t SlaveMakerCodeByName(const QString& text)
{
    for (const catalogue_row& row : rows())
        if (text == QLatin1String(row.makerName))
            return row.maker;
    return 0;
}

std::uint8_t SlaveModelCodeByName(const QString& text)
{
    // Only the model name is compared and only the low byte is returned, so models of different
    // makers can give the same code.
    for (const catalogue_row& row : rows())
        if (text == QLatin1String(row.modelName))
            return row.model;
    return 0;
}

QString SlaveMakerName(std::uint8_t makerCode)
{
    for (const catalogue_row& row : rows())
        if (row.maker == makerCode)
            return QLatin1String(row.makerName);
    return QString();
}

QStringList SlaveModelNames(std::uint8_t makerCode)
{
    // The "-" entry always comes first, even for an unknown maker.
    QStringList names{QStringLiteral("-")};
    for (const catalogue_row& row : rows())
        if (row.maker == makerCode)
            names << QLatin1String(row.modelName);
    return names;
}

QString SlaveModelName(std::int16_t code)
{
    const catalogue_row* row = rowOf(code);
    return row ? QLatin1String(row->modelName) : QString();
}

MbSlaveModel FindSlaveModel(std::int16_t code)
{
    const catalogue_row* row = rowOf(code);
    // With no matching row, the result is a default model with zero codes and empty names.
    return row ? modelOf(*row) : MbSlaveModel{};
}

// Dividing by 256 and rounding would give the next maker for model codes of
// 128 and more; the maker is the high byte.
std::uint8_t SlaveMakerCode(std::int16_t code)
{
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(code) >> 8);
}

std::uint8_t SlaveModelCode(std::int16_t code)
{
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(code) & 0xFF);
}

std::int16_t SlaveCode(std::uint8_t makerCode, std::uint8_t modelCode)
{
    // The value is built through 16 bits. Maker 6 and model 2 give 1538. Maker 128 and model 1
    // give 0x8001, stored as -32767, and SlaveMakerCode still reads 128 because it also goes
    // through unsigned 16 bits.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(makerCode << 8 | modelCode));
}

} // namespace tessaly
