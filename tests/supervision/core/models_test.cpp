#include "core/IDevices_Models.h"

#include <gtest/gtest.h>

using namespace tessaly;

TEST(ModelCatalogue, FeaturesPerModel)
{
    struct Row {
        std::uint8_t type;
        LoggerFeatures f;
    };
    const LoggerFeatures none{};
    const Row rows[] = {
        {1, {true, true, true, true, true, true}},
        {2, {false, false, true, false, false, true}},
        {3, {false, false, true, false, false, true}},
        {4, {false, false, true, false, false, true}},
        {5, {false, false, true, false, false, true}},
        {6, none},
        {7, none},
        {8, {true, true, true, true, false, true}},
        {9, {true, true, true, true, false, true}},
        {10, {true, true, true, true, false, true}},
        {0, none},
        {11, none},
        {255, none},
    };
    for (const Row& r : rows) {
        LoggerRecord rec;
        rec.Type = r.type;
        EXPECT_EQ(GetLoggerFeatures(rec), r.f) << int(r.type);
    }
}

TEST(ModelCatalogue, NamesPerModel)
{
    const std::pair<std::uint8_t, const char*> rows[] = {
        {1, "Lirra - Pelion"}, {2, "Sorvex"}, {3, "QV8+"}, {4, "Sorvex N"}, {9, "Sorvex N"},
        {5, "Dunmark N"}, {10, "Dunmark N"}, {6, "Talvo"}, {7, "Talvo"}, {8, "Ostrel"},
        {0, ""}, {255, ""},
    };
    for (const auto& [type, name] : rows)
        EXPECT_EQ(ModelName(type), QString::fromUtf8(name)) << int(type);
}

TEST(ModelCatalogue, ListLookupsAndChoices)
{
    FillModelList();
    ASSERT_EQ(ModelList().size(), 7);
    EXPECT_EQ(ModelList().at(4), QStringLiteral("SorvexN;4"));

    EXPECT_EQ(ModelTypeFromName(QStringLiteral("Ostrel")), 8);
    EXPECT_EQ(ModelTypeFromName(QStringLiteral("Sorvex N")), 0);  // the list spells it SorvexN
    EXPECT_EQ(ModelTypeFromName(QStringLiteral("ostrel")), 0);

    std::uint8_t type = 9;
    EXPECT_EQ(ModelListIndex(type), 4);
    EXPECT_EQ(type, 4);
    type = 10;
    EXPECT_EQ(ModelListIndex(type), 5);
    EXPECT_EQ(type, 5);
    type = 6;
    EXPECT_EQ(ModelListIndex(type), 7);
    type = 8;
    EXPECT_EQ(ModelListIndex(type), 6);

    const QList<ModelChoice> choices = ModelChoices();
    ASSERT_EQ(choices.size(), 7);
    EXPECT_EQ(choices.front(), (ModelChoice{QStringLiteral("-"), 0}));
    EXPECT_EQ(choices.back(), (ModelChoice{QStringLiteral("Ostrel"), 8}));
}

TEST(ModelCatalogue, DisplayName)
{
    LoggerRecord r;
    r.Type = 1;
    r.Entete1 = QStringLiteral("  Cold room ");
    r.Entete2 = QStringLiteral("   ");
    EXPECT_EQ(LoggerDisplayName(r, true), QStringLiteral("Cold room"));
    r.Entete2 = QStringLiteral(" Site B ");
    EXPECT_EQ(LoggerDisplayName(r, false), QStringLiteral("Cold room - Site B"));
    r.Type = 6;
    EXPECT_EQ(LoggerDisplayName(r, false), QStringLiteral("Cold room"));
    EXPECT_EQ(LoggerDisplayName(r, true), QStringLiteral("Cold room - Site B"));
}
