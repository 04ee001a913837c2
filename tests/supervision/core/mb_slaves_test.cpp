/*
 * Checks the slave catalogue. A 16-bit slave code packs a maker into its high byte and a model
 * into its low byte. BuildSlaveModelTable lists nine maker and model rows, whose value names
 * follow the text language. The lookups by code and by name are checked against that table,
 * including codes and names it lacks. The text language is process-wide, so the test sets English
 * first and resets it at the end.
 */
#include "core/Global_MB_Slaves.h"
#include "core/Global_Texts.h"

#include <gtest/gtest.h>

using namespace tessaly;

TEST(SlaveCodes, MakerIsTheHighByteAndModelTheLowByte)
{
    // 0xFE81 is -383 as a signed 16-bit number, yet it splits into 254 and 129, so the bytes are
    // read without sign.
    struct Case {
        std::int16_t code;
        int maker;
        int model;
    } cases[] = {
        {258, 1, 2},
        {0x0180, 1, 128}, // rounding code / 256 would give maker 2
        {0x05FF, 5, 255},
        {0, 0, 0},
        {static_cast<std::int16_t>(0xFE81), 254, 129},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlaveMakerCode(c.code), c.maker) << c.code;
        EXPECT_EQ(SlaveModelCode(c.code), c.model) << c.code;
    }
}

TEST(SlaveCatalogue, NineRowsInOrderWithTheirValueNames)
{
    SetTextLanguage(text_language::English);
    struct Row {
        int maker;
        const char* makerName;
        int model;
        const char* modelName;
        QStringList values;
    };
    const QStringList channels{"Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5"};
    QStringList sixteen;
    for (int n = 1; n <= 16; ++n)
        sixteen << QStringLiteral("Channel %1").arg(n);
    // Rows follow the table order, not the maker codes: Velka, with code 2, comes after AKO.
    const Row rows[] = {
        {1, "DIXELL", 1, "XR60CX", {"Room", "Evaporator", "Digital input", "Probe 3"}},
        {1, "DIXELL", 2, "XR160C", {"Room", "Evaporator", "Probe 3"}},
        {3, "PEGO", 1, "ECP200", {"Room", "Evaporator"}},
        {4, "AKO", 1, "CAM / PRO", {"Room", "Evaporator", "Probe 3"}},
        {4, "AKO", 2, "BASIC", {"Probe 1", "Probe 2"}},
        {2, "Velka", 1, "KR+", sixteen},
        {2, "Velka", 2, "QV8+ / DunmarkN", channels},
        {6, "DOTECH", 1, "FX3SR", {"Room"}},
        {6, "DOTECH", 2, "FX32J", {"Room", "Evaporator"}},
    };
    const std::vector<MbSlaveModel> table = BuildSlaveModelTable();
    ASSERT_EQ(table.size(), std::size(rows));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        const Row& w = rows[i];
        EXPECT_EQ(table[i].MakerCode, w.maker);
        EXPECT_EQ(table[i].MakerName, w.makerName);
        EXPECT_EQ(table[i].ModelCode, w.model);
        EXPECT_EQ(table[i].ModelLabel, w.modelName);
        EXPECT_EQ(table[i].ChannelCount, w.values.size());
        EXPECT_EQ(table[i].ChannelNames, w.values);
        const std::int16_t code = SlaveCode(table[i].MakerCode, table[i].ModelCode);
        EXPECT_EQ(SlaveModelName(code), w.modelName);
        EXPECT_EQ(FindSlaveModel(code).ChannelNames, w.values);
    }
    // Each maker name appears once, in table order, with an empty entry last. PelionSorvexN gets
    // only the empty entry.
    EXPECT_EQ(SlaveMakerNames(ModelType::Pelion), QStringList({"DIXELL", "PEGO", "AKO", "Velka", "DOTECH", ""}));
    EXPECT_EQ(SlaveMakerNames(ModelType::PelionSorvexN), QStringList({""}));
    // A maker's model list starts with "-", which maps back to code 0, and maker 5 has no models.
    EXPECT_EQ(SlaveModelNames(1), QStringList({"-", "XR60CX", "XR160C"}));
    EXPECT_EQ(SlaveModelNames(5), QStringList({"-"}));
    EXPECT_EQ(SlaveMakerCodeByName("AKO"), 4);
    // Name lookups are case-sensitive and give 0 when nothing matches.
    EXPECT_EQ(SlaveMakerCodeByName("ako"), 0);
    EXPECT_EQ(SlaveModelCodeByName("BASIC"), 2);
    EXPECT_EQ(SlaveModelCodeByName("-"), 0);
    EXPECT_EQ(SlaveMakerName(6), "DOTECH");
    EXPECT_EQ(SlaveMakerName(5), "");
    // A model the catalogue does not hold: no name, no values.
    EXPECT_EQ(SlaveModelName(SlaveCode(1, 9)), "");
    EXPECT_EQ(FindSlaveModel(SlaveCode(1, 9)).ChannelCount, 0);
    EXPECT_EQ(FindSlaveModel(SlaveCode(1, 9)).MakerName, "");

    // The value names follow the interface language.
    SetTextLanguage(text_language::French);
    // 258 is maker 1, model 2: the XR160C row.
    EXPECT_EQ(FindSlaveModel(258).ChannelNames, QStringList({"Ambiance", "Evaporateur", "Sonde n°3"}));
    ResetTextLanguage();
}
