/*
 * Checks the model catalogue from the outside: for each ModelType, the catalogue functions must
 * give back the right feature flags, names, file extensions, list rows and display name. Each test
 * builds a table of expected rows and walks it, streaming the model's numeric code so that a
 * failure names its row. One test sweeps every code from 0 to 255 to show that a code survives
 * ModelTypeFromCode and ModelCode unchanged, and that only codes 1 to 10 count as known.
 * ListLookupsAndChoices calls FillModelList first and then reads the list back through the lookup
 * functions.
 */
#include "core/IDevices_Models.h"

#include <gtest/gtest.h>

using namespace tessaly;
using M = ModelType;

TEST(ModelCatalogue, FeaturesPerModel)
{
    struct Row {
        ModelType type;
        LoggerFeatures f;
    };
    // Default-constructed features are the expected result for the rows that get no feature at
    // all: TalvoT, TalvoTH, None, code 11 and FreeSlot.
    const LoggerFeatures none{};
    // Code 11 is built from its number through ModelTypeFromCode, so a code outside the named rows
    // is covered too.
    const Row rows[] = {
        {M::Pelion, {true, true, true, true, true, true}},
        {M::Sorvex, {false, false, true, false, false, true}},
        {M::QV8, {false, false, true, false, false, true}},
        {M::SorvexN, {false, false, true, false, false, true}},
        {M::DunmarkN, {false, false, true, false, false, true}},
        {M::TalvoT, none},
        {M::TalvoTH, none},
        {M::Quenby, {true, true, true, true, false, true}},
        {M::PelionSorvexN, {true, true, true, true, false, true}},
        {M::PelionDunmarkN, {true, true, true, true, false, true}},
        {M::None, none},
        {ModelTypeFromCode(11), none},
        {M::FreeSlot, none},
    };
    for (const Row& r : rows) {
        LoggerRecord rec;
        rec.Type = r.type;
        // EXPECT_EQ compares the whole LoggerFeatures through its operator==, and the streamed
        // code names the failing row.
        EXPECT_EQ(GetLoggerFeatures(rec), r.f) << int(ModelCode(r.type));
    }
}

TEST(ModelCatalogue, NamesPerModel)
{
    // Models share names in pairs: PelionSorvexN shows as "Sorvex N" like SorvexN, PelionDunmarkN
    // as "Dunmark N", and both Talvo models as "Talvo". None and FreeSlot give an empty name.
    const std::pair<ModelType, const char*> rows[] = {
        {M::Pelion, "Lirra - Pelion"}, {M::Sorvex, "Sorvex"}, {M::QV8, "QV8+"}, {M::SorvexN, "Sorvex N"},
        {M::PelionSorvexN, "Sorvex N"}, {M::DunmarkN, "Dunmark N"}, {M::PelionDunmarkN, "Dunmark N"},
        {M::TalvoT, "Talvo"}, {M::TalvoTH, "Talvo"}, {M::Quenby, "Ostrel"}, {M::None, ""}, {M::FreeSlot, ""},
    };
    for (const auto& [type, name] : rows)
        EXPECT_EQ(ModelName(type), QString::fromUtf8(name)) << int(ModelCode(type));
}

TEST(ModelCatalogue, EveryStoredCodeIsKeptAndOnlyTheTenModelsAreKnown)
{
    // The counter is an int because a uint8_t counter would wrap from 255 back to 0, and the loop
    // would never end.
    for (int code = 0; code <= 255; ++code) {
        const ModelType t = ModelTypeFromCode(static_cast<std::uint8_t>(code));
        EXPECT_EQ(ModelCode(t), code);
        EXPECT_EQ(IsKnownModel(t), code >= 1 && code <= 10) << code;
        EXPECT_EQ(FamilyOf(t) != model_family::None, IsKnownModel(t)) << code;
        // The traits row of a model is its own; any other code gets the empty row.
        const model_traits& traits = modelTraits(t);
        // A known code gets its own row, for example Quenby's row has type Quenby. Code 200 gets
        // the shared empty row, whose type is None and whose family equals FamilyOf, which is
        // model_family::None.
        EXPECT_EQ(traits.type, IsKnownModel(t) ? t : M::None) << code;
        EXPECT_EQ(traits.family, FamilyOf(t)) << code;
    }
    // One catalogue row for each known code, 1 to 10.
    ASSERT_EQ(modelCatalogue().size(), 10u);
}

TEST(ModelCatalogue, FileKindsFollowTheFamily)
{
    struct Row {
        ModelType type;
        const char* configuration;
        const char* data;
        const char* secondData;
        const char* readOnly;
        const char* usageLog;
    };
    const Row rows[] = {
        {M::Pelion, ".pnc", ".pnd", "", "", ".pnl"},
        {M::PelionSorvexN, ".pnc", ".pnd", "", "", ".pnl"},
        {M::PelionDunmarkN, ".pnc", ".pnd", "", "", ".pnl"},
        {M::Sorvex, ".soc", ".sod", "", ".so2", ""},
        {M::SorvexN, ".soc", ".sod", "", ".so2", ""},
        {M::QV8, ".qvc", ".qvd", "", "", ""},
        {M::DunmarkN, ".qvc", ".qvd", "", "", ""},
        {M::Quenby, ".quc", ".qud", "", "", ""},
        {M::TalvoT, "", ".tad", ".txt", "", ""},
        {M::TalvoTH, "", ".tad", ".txt", "", ""},
        {M::None, "", "", "", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(ModelCode(r.type)));
        // EXPECT_STREQ tells a null pointer apart from "", so a model without a file kind must
        // hold an empty string. In these rows, only the Talvo models have a second data extension,
        // only Sorvex and SorvexN have a read-only kind, and only the Pelion family has a usage
        // log.
        const model_files& f = modelTraits(r.type).files;
        EXPECT_STREQ(f.configuration, r.configuration);
        EXPECT_STREQ(f.data[0], r.data);
        EXPECT_STREQ(f.data[1], r.secondData);
        EXPECT_STREQ(f.dataReadOnly, r.readOnly);
        EXPECT_STREQ(f.usageLog, r.usageLog);
    }
}

TEST(ModelCatalogue, ListLookupsAndChoices)
{
    FillModelList();
    // Seven entries: "-" first, then one entry for each list model. The Talvo models and the
    // Pelion combination models have no entry of their own. Here the name is spelled "SorvexN",
    // while ModelName gives "Sorvex N".
    EXPECT_EQ(ModelList(), (QStringList{"-;0", "Lirra - Pelion;1", "Sorvex;2", "QV8+;3", "SorvexN;4", "DunmarkN;5",
                                        "Ostrel;8"}));

    EXPECT_EQ(ModelTypeFromName(QStringLiteral("Ostrel")), M::Quenby);
    EXPECT_EQ(ModelTypeFromName(QStringLiteral("Sorvex N")), M::None);  // the list spells it SorvexN
    // Name lookup is case-sensitive: "ostrel" finds nothing.
    EXPECT_EQ(ModelTypeFromName(QStringLiteral("ostrel")), M::None);

    // ModelListIndex takes the type by reference and may rewrite it. PelionSorvexN becomes SorvexN
    // at row 4. TalvoT and FreeSlot have no entry, so they get 7, one past the last index 6, and
    // stay unchanged.
    const struct {
        ModelType in;
        int row;
        ModelType out;
    } rows[] = {
        {M::PelionSorvexN, 4, M::SorvexN},
        {M::PelionDunmarkN, 5, M::DunmarkN},
        {M::TalvoT, 7, M::TalvoT},
        {M::Quenby, 6, M::Quenby},
        {M::None, 0, M::None},
        {M::FreeSlot, 7, M::FreeSlot},
    };
    for (const auto& r : rows) {
        // A copy is used because the call may rewrite it, and r.in is kept for the failure
        // message.
        ModelType type = r.in;
        EXPECT_EQ(ModelListIndex(type), r.row) << int(ModelCode(r.in));
        EXPECT_EQ(type, r.out) << int(ModelCode(r.in));
    }

    const QList<model_choice> choices = ModelChoices();
    // One choice for each list entry: "-" with None first and Ostrel with Quenby last.
    ASSERT_EQ(choices.size(), 7);
    EXPECT_EQ(choices.front(), (model_choice{QStringLiteral("-"), M::None}));
    EXPECT_EQ(choices.back(), (model_choice{QStringLiteral("Ostrel"), M::Quenby}));
}

TEST(ModelCatalogue, DisplayName)
{
    LoggerRecord r;
    r.Type = M::Pelion;
    // Both Entete fields are trimmed. A blank Entete2 is left out together with its " - ".
    r.Entete1 = QStringLiteral("  Cold room ");
    r.Entete2 = QStringLiteral("   ");
    EXPECT_EQ(LoggerDisplayName(r, true), QStringLiteral("Cold room"));
    r.Entete2 = QStringLiteral(" Site B ");
    EXPECT_EQ(LoggerDisplayName(r, false), QStringLiteral("Cold room - Site B"));
    // For Pelion, false joins both fields. TalvoT needs true to join them and gives Entete1 alone
    // with false.
    r.Type = M::TalvoT;
    EXPECT_EQ(LoggerDisplayName(r, false), QStringLiteral("Cold room"));
    EXPECT_EQ(LoggerDisplayName(r, true), QStringLiteral("Cold room - Site B"));
}
