/*
 * Keeps the model catalogue, built once on first use, with one row per model in code order: its
 * family, names, features, defaults and file extensions. modelTraits finds a row by the code's
 * offset from Pelion's, and an unknown code gets an empty row. The model list is a separate string
 * list, kept for the whole run, of "name;code" rows filled from the catalogue rows that have a
 * list name. ModelChoices, ModelTypeFromName and ModelListIndex parse those rows back, so they
 * find nothing before FillModelList has run.
 */
#include "core/IDevices_Models.h"

namespace tessaly {

namespace {

constexpr LoggerFeatures kNoFeatures{};
// Field order: by-date measures, by-date events, event log, usage log, firmware update, live
// table. So Pelion has all six.
constexpr LoggerFeatures kPelionFeatures{true, true, true, true, true, true};
// Everything except firmware update.
constexpr LoggerFeatures kPelionServedFeatures{true, true, true, true, false, true};
// Only the event log and the live table.
constexpr LoggerFeatures kEventsAndLive{false, false, true, false, false, true};

// Order: configuration, read-write data pair, read-only data, usage log.
constexpr model_files kPelionFiles{".pnc", {".pnd", ""}, "", ".pnl"};
constexpr model_files kSorvexFiles{".soc", {".sod", ""}, ".so2", ""};
constexpr model_files kQv8Files{".qvc", {".qvd", ""}, "", ""};
constexpr model_files kQuenbyFiles{".quc", {".qud", ""}, "", ""};
constexpr model_files kTalvoFiles{"", {".tad", ".txt"}, "", ""};

// Sets only the fields shared by the MODBUS models. The others keep their defaults: alarm output
// 2, general alarm delay on, print on the fly on.
model_defaults modbus(int channels, float haut, float bas, float echH, float echB, const char* e1, const char* e2,
                     std::uint8_t relais1, std::uint8_t relais2)
{
    model_defaults d;
    d.channels = channels;
    d.seuilHaut = haut;
    d.seuilBas = bas;
    d.echelleHaute = echH;
    d.echelleBasse = echB;
    d.entete1 = e1;
    d.entete2 = e2;
    d.relais1 = relais1;
    d.relais2 = relais2;
    return d;
}

model_defaults pelionDefaults()
{
    // Pelion: 16 channels, thresholds 250 and -100, relays 0 and 3, sensor type 9, no general
    // alarm delay, radio and slaves on.
    model_defaults d = modbus(16, 250, -100, 250, -100, "Velka", "", 0, 3);
    d.natureCapteur = 9;
    d.generalAlarmDelay = false;
    d.radioAndSlaves = true;
    return d;
}

model_defaults printerless(model_defaults d)
{
    d.printOnTheFly = false;
    return d;
}

model_defaults quenbyDefaults()
{
    // Differs from modbus() by alarm output 3 instead of 2 and a channel period of 30.
    model_defaults d = modbus(16, 250, -100, 250, -100, "OSTREL", "Velka", 0, 3);
    d.sortieAlarme = 3;
    d.periodeVoie = 30;
    return d;
}

// Only the Talvo fields are set; channels stays 0, so no MODBUS channel values are written.
model_defaults talvo(const char* version, std::uint8_t unit2, int text2, bool always2)
{
    model_defaults d;
    d.talvoVersion = version;
    d.talvoChannel2Unit = unit2;
    d.talvoChannel2Text = text2;
    d.talvoChannel2Always = always2;
    return d;
}

const std::array<model_traits, 10>& catalogue()
{
    using T = ModelType;
    using F = model_family;
    // Shared by the Sorvex N row and the Pelion-served Sorvex N row, so both get the same defaults
    // (qv8N does the same for Dunmark N). Its scale, 250 and -100, differs from plain Sorvex's 300
    // and -50.
    static const model_defaults sorvexN = modbus(16, 300, -50, 250, -100, "SORV N", "", 0, 3);
    static const model_defaults qv8N = printerless(modbus(5, 220, -50, 220, -50, "QV8 N", "", 0, 3));
    // The rows must follow the model codes in order, because modelTraits indexes by code offset.
    // Rows with a null list name (the two Talvo rows and the two Pelion-served rows) get no
    // ModelList entry, and listedAs names the row that stands for them.
    static const std::array<model_traits, 10> rows{{
        {T::Pelion, F::Pelion, "Lirra - Pelion", "Lirra - Pelion", T::Pelion, kPelionFeatures, pelionDefaults(),
         kPelionFiles},
        {T::Sorvex, F::Sorvex, "Sorvex", "Sorvex", T::Sorvex, kEventsAndLive,
         modbus(16, 300, -50, 300, -50, "SORVEX", "", 3, 0), kSorvexFiles},
        {T::QV8, F::QV8, "QV8+", "QV8+", T::QV8, kEventsAndLive,
         printerless(modbus(5, 220, -50, 220, -50, "QV8", "", 0, 3)), kQv8Files},
        {T::SorvexN, F::Sorvex, "Sorvex N", "SorvexN", T::SorvexN, kEventsAndLive, sorvexN, kSorvexFiles},
        {T::DunmarkN, F::QV8, "Dunmark N", "DunmarkN", T::DunmarkN, kEventsAndLive, qv8N, kQv8Files},
        {T::TalvoT, F::Talvo, "Talvo", nullptr, T::TalvoT, kNoFeatures, talvo("8828", 4, 2140, false), kTalvoFiles},
        {T::TalvoTH, F::Talvo, "Talvo", nullptr, T::TalvoTH, kNoFeatures, talvo("8829", 1, 2141, true), kTalvoFiles},
        {T::Quenby, F::Quenby, "Ostrel", "Ostrel", T::Quenby, kPelionServedFeatures, quenbyDefaults(), kQuenbyFiles},
        {T::PelionSorvexN, F::Pelion, "Sorvex N", nullptr, T::SorvexN, kPelionServedFeatures, sorvexN, kPelionFiles},
        {T::PelionDunmarkN, F::Pelion, "Dunmark N", nullptr, T::DunmarkN, kPelionServedFeatures, qv8N,
         kPelionFiles},
    }};
    return rows;
}

} // namespace

std::span<const model_traits> modelCatalogue()
{
    return catalogue();
}

const model_traits& modelTraits(ModelType type)
{
    static const model_traits none{};
    if (!IsKnownModel(type))
        return none;
    // Relies on IsKnownModel accepting only codes whose offset from Pelion's falls within the ten
    // rows.
    return catalogue()[static_cast<std::size_t>(ModelCode(type) - ModelCode(ModelType::Pelion))];
}

LoggerFeatures FeaturesOfModel(ModelType type)
{
    return modelTraits(type).features;
}

LoggerFeatures GetLoggerFeatures(const LoggerRecord& record)
{
    return FeaturesOfModel(record.Type);
}

QString ModelName(ModelType type)
{
    return QString::fromUtf8(modelTraits(type).name);
}

QString LoggerDisplayName(const LoggerRecord& record, bool includeSecondLine)
{
    const QString first = record.Entete1.trimmed();
    const QString second = record.Entete2.trimmed();
    const bool talvo = FamilyOf(record.Type) == model_family::Talvo;
    // The second line is left out when it is empty, and for a Talvo model unless includeSecondLine
    // is set.
    if (second.isEmpty() || (talvo && !includeSecondLine))
        return first;
    return first + QStringLiteral(" - ") + second;
}

QString LoggerShownName(const LoggerRecord& record, bool includeSecondLine, int slot)
{
    const QString name = LoggerDisplayName(record, includeSecondLine);
    if (!name.isEmpty())
        return name;
    // Example: an unnamed Sorvex in slot 3 gives "Sorvex 03". For a code without a model the name
    // is empty, and trimming leaves "03".
    return (ModelName(record.Type) + QStringLiteral(" %1").arg(slot, 2, 10, QLatin1Char('0'))).trimmed();
}

QStringList& ModelList()
{
    static QStringList list;
    return list;
}

void FillModelList()
{
    // The first row, "-", stands for no model and carries None's code.
    QStringList rows{QStringLiteral("-;") + QString::number(ModelCode(ModelType::None))};
    for (const model_traits& t : modelCatalogue()) {
        if (t.listName)
            rows << QString::fromUtf8(t.listName) + QLatin1Char(';') + QString::number(ModelCode(t.type));
    }
    // Replaces the whole list, so calling this again doesn't repeat rows.
    ModelList() = rows;
}

namespace {
// The code field of a row, when the row has one and it is a byte.
bool rowCode(const QString& row, QString* name, ModelType* type)
{
    // The name is the text before the first ';' and the code the text after it; any further fields
    // are ignored.
    const QStringList parts = row.split(QLatin1Char(';'));
    if (parts.size() < 2)
        return false;
    bool ok = false;
    const int value = parts.at(1).trimmed().toInt(&ok);
    // A row whose code is not a number in 0..255 is skipped by all three readers below.
    if (!ok || value < 0 || value > 255)
        return false;
    *name = parts.at(0);
    *type = ModelTypeFromCode(static_cast<std::uint8_t>(value));
    return true;
}
} // namespace

QList<model_choice> ModelChoices()
{
    QList<model_choice> out;
    for (const QString& row : ModelList()) {
        model_choice c;
        // Rows without a valid code are dropped, so positions here can differ from positions in
        // ModelList.
        if (rowCode(row, &c.name, &c.type))
            out.append(c);
    }
    return out;
}

ModelType ModelTypeFromName(const QString& name)
{
    for (const QString& row : ModelList()) {
        QString rowName;
        ModelType type = ModelType::None;
        // The first row with exactly this name wins, compared without trimming.
        if (rowCode(row, &rowName, &type) && rowName == name)
            return type;
    }
    return ModelType::None;
}

int ModelListIndex(ModelType& type)
{
    // Example: PelionSorvexN becomes SorvexN before the search, and the caller's variable keeps
    // SorvexN. Unknown codes are left unchanged.
    if (IsKnownModel(type))
        type = modelTraits(type).listedAs;
    const QStringList& rows = ModelList();
    for (int i = 0; i < rows.size(); ++i) {
        QString name;
        ModelType rowType = ModelType::None;
        if (rowCode(rows.at(i), &name, &rowType) && rowType == type)
            return i;
    }
    // The row count, one past the last row, means no row was found.
    return static_cast<int>(rows.size());
}

} // namespace tessaly
