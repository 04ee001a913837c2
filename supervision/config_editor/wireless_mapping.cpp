/*
 * Derives the mapping panel of a Pelion channel from the record and editor tables, and writes the
 * user's choices back. PresentMapping chooses wireless or controller presentation from the sensor
 * code and only reads. ChooseModule, ChooseSlave, SetControllerAddress and ChooseInput each write
 * a single choice at once. Modules are named by address when AdressageModules is 1 or by serial
 * when it is 2. Bit 11 of the firmware version decides whether serials appear in decimal or in
 * hexadecimal, and both ModuleSerialText and ParseModuleSerial follow that rule.
 */
#include "config_editor/wireless_mapping.h"

#include "core/Global_MB_Slaves.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace tessaly {

namespace {

constexpr std::uint16_t kDecimalSerialBit = 2048;

bool decimalSerials(std::int16_t version)
{
    // The cast to unsigned tests bit 11 on the two's-complement pattern of a negative version as
    // well.
    return (static_cast<std::uint16_t>(version) & kDecimalSerialBit) != 0;
}

bool byAddress(const LoggerRecord& r)
{
    return r.AdressageModules == 1;
}

bool bySerial(const LoggerRecord& r)
{
    return r.AdressageModules == 2;
}

int moduleCount(const LoggerRecord& r)
{
    // Module counts read from a recorder or file are capped at kMaxRfModules, so a larger stored
    // count never indexes past the table.
    return std::min<int>(r.NbModulesRf, kMaxRfModules);
}

// The first wireless module (radio network on) or controller entry (polling
// on) whose address is the channel's; 0 when none.
int sourceEntry(const LoggerRecord& r, const editor_tables& tables, std::uint8_t address)
{
    // Module and controller entries are checked side by side by index; an index beyond
    // kMaxMbSlaves counts as controller address 0. An address of 0 never matches, so an empty slot
    // is never taken as the source.
    for (int i = 1; i <= kMaxRfModules; ++i) {
        const std::uint8_t module = tables.RfModules(i).Adresse;
        const std::uint8_t slave = i <= kMaxMbSlaves ? tables.MbSlaves(i).Adresse : 0;
        if ((r.OptPasserelle && module != 0 && module == address) || (r.OptModbusMaitre && slave != 0 && slave == address))
            return i;
    }
    return 0;
}

// The inputs a wireless module model offers for an input type; none when the
// model is unknown (the input list is then disabled).
std::optional<QStringList> moduleInputs(int model, int sensorCode)
{
    // Sensor code 5 counts as ntc, 6 and 7 as contact, and 8 as humidity. On a known model, any
    // other code yields the single "N/A" entry; for example, model 10 with code 6 offers inputs 1
    // and 2.
    const QString na = QStringLiteral("N/A");
    const bool ntc = sensorCode == 5;
    const bool contact = sensorCode == 6 || sensorCode == 7;
    const bool humidity = sensorCode == 8;
    switch (model) {
    case 2:
    case 16:
    case 18:
        if (ntc)
            return QStringList{QStringLiteral("1"), QStringLiteral("2")};
        if (contact)
            return QStringList{QStringLiteral("3"), QStringLiteral("4")};
        return QStringList{na};
    case 3:
        return QStringList{ntc ? QStringLiteral("1") : humidity ? QStringLiteral("2") : na};
    case 10:
        if (ntc)
            return QStringList{QStringLiteral("3")};
        if (contact)
            return QStringList{QStringLiteral("1"), QStringLiteral("2")};
        return QStringList{na};
    case 1:
        return QStringList{ntc ? QStringLiteral("1") : humidity ? QStringLiteral("4") : na};
    case 19:
        return ntc ? QStringList{QStringLiteral("1"), QStringLiteral("2")} : QStringList{na};
    default:
        return std::nullopt;
    }
}

QStringList pointTexts()
{
    QStringList texts;
    // Texts 2071 to 2077 give seven entries that are chosen by position, not by number.
    for (int t = 2071; t <= 2077; ++t)
        texts << ResText(t);
    return texts;
}

void presentWireless(const LoggerRecord& r, const editor_tables& tables, const ChannelRecord& c, mapping_view& v)
{
    const int code = c.NatureCapteur;
    v.caption = 2033;
    v.addressCaption = byAddress(r) ? 2034 : 2070;
    v.moduleEntries = ModuleEntries(r, tables);
    // The current source is looked up by the same text the list shows; a source missing from the
    // list gives position -1.
    v.modulePosition = static_cast<int>(
        v.moduleEntries.indexOf(byAddress(r) ? QString::number(c.AdrSource) : ModuleSerialText(c.IdSource, r.Version)));

    // The list always starts with "0"; addressing by address adds the found module's inputs, and
    // addressing by serial adds inputs chosen from the sensor code alone.
    v.inputEntries = QStringList{QStringLiteral("0")};
    v.inputEnabled = true;
    bool positional = false;
    const int entry = sourceEntry(r, tables, c.AdrSource);
    if (entry != 0 && r.OptPasserelle && byAddress(r)) {
        const RfModule& m = tables.RfModules(entry);
        const std::optional<QStringList> inputs = moduleInputs(m.Modele, code);
        // A found entry whose module address is 0, which happens when it matched only through the
        // controller table, or whose model is unknown, disables the input list.
        if (m.Adresse == 0 || !inputs)
            v.inputEnabled = false;
        else
            v.inputEntries << *inputs;
    }
    if (bySerial(r) && r.OptPasserelle) {
        if (code == 6 || code == 7) {
            v.inputEntries << QStringLiteral("1") << QStringLiteral("2");
        } else if (code == 8) {
            v.inputEntries << QStringLiteral("2");
        } else if (code == 5) {
            // Serials below 65536 on firmware without decimal serials use the point texts, so the
            // stored input is a list position; otherwise input 1 is offered, plus 2 when the
            // version is nonzero.
            if (c.IdSource < 65536 && r.Version < kDecimalSerialBit) {
                v.inputEntries << pointTexts();
                positional = true;
            } else {
                v.inputEntries << QStringLiteral("1");
                if (r.Version != 0)
                    v.inputEntries << QStringLiteral("2");
            }
        }
    }
    // The stored input, never a position beyond the list.
    if (positional)
        v.inputPosition = c.EntreeSource < v.inputEntries.size() ? c.EntreeSource : -1;
    else
        v.inputPosition = static_cast<int>(v.inputEntries.indexOf(QString::number(c.EntreeSource)));
}

void presentController(const LoggerRecord& r, const editor_tables& tables, int channel, mapping_view& v)
{
    const ChannelRecord& c = r.Voies(channel);
    v.caption = 2028;
    v.addressCaption = 2031;
    const std::optional<int> entry = ChannelSlaveEntry(r, tables, channel);
    // Without a matching controller entry, the slave code is taken as 0.
    const std::int16_t code = entry ? tables.MbSlaves(*entry).CodeEsclave : 0;

    // The maker list is sorted, as the list control keeps it.
    v.makerEntries = SlaveMakerNames(r.Type);
    std::sort(v.makerEntries.begin(), v.makerEntries.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QString maker = SlaveMakerName(SlaveMakerCode(code));
    // An empty or unlisted maker falls to position 0, and the model list is built for whichever
    // maker sits at that position, so the two lists stay consistent.
    v.makerPosition = maker.isEmpty() ? 0 : std::max<int>(0, static_cast<int>(v.makerEntries.indexOf(maker)));
    v.modelEntries = SlaveModelNames(SlaveMakerCodeByName(v.makerEntries.value(v.makerPosition)));
    const QString model = SlaveModelName(code);
    v.modelPosition = model.isEmpty() ? 0 : std::max<int>(0, static_cast<int>(v.modelEntries.indexOf(model)));
    v.address = c.AdrSource;
    v.inputEntries = FindSlaveModel(code).ChannelNames;
    // Controller inputs are stored from 1, so EntreeSource 1 is position 0; a value of 0, or one
    // past the end of the list, gives -1.
    v.inputPosition = c.EntreeSource >= 1 && c.EntreeSource <= v.inputEntries.size() ? c.EntreeSource - 1 : -1;
    v.inputEnabled = true;
}

} // namespace

mapping_kind MappingKind(int sensorCode)
{
    // Codes 5 to 8 are wireless, 9 to 11 are controller, and every other code is none.
    if (sensorCode >= 5 && sensorCode <= 8)
        return mapping_kind::wireless;
    if (sensorCode >= 9 && sensorCode <= 11)
        return mapping_kind::controller;
    return mapping_kind::none;
}

QString ModuleSerialText(std::int32_t serial, std::int16_t version)
{
    if (!decimalSerials(version))
        return ToHex(serial);
    // The magnitude is padded to eight digits and any sign goes in front: 1234 shows as 00001234
    // and -5 as -00000005. Working in qint64 keeps the magnitude of INT32_MIN representable.
    const QString digits = QString::number(std::abs(static_cast<qint64>(serial))).rightJustified(8, QLatin1Char('0'));
    return serial < 0 ? QLatin1Char('-') + digits : digits;
}

std::optional<std::int32_t> ParseModuleSerial(const QString& text, std::int16_t version)
{
    if (decimalSerials(version)) {
        static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,10}$"));
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        // The pattern allows up to ten digits, so the range check rejects values such as
        // 9999999999 that do not fit in int32.
        if (!decimal.match(text).hasMatch() || !ok || value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    // Hexadecimal text takes one to eight digits with no sign or prefix.
    if (!hex.match(text).hasMatch())
        return std::nullopt;
    return HexToLong(text);
}

QStringList ModuleEntries(const LoggerRecord& record, const editor_tables& tables)
{
    // Position 0, "0", stands for no module.
    QStringList entries{QStringLiteral("0")};
    for (int i = 1; i <= moduleCount(record); ++i) {
        const RfModule& m = tables.RfModules(i);
        entries << (byAddress(record) ? QString::number(m.Adresse) : ModuleSerialText(m.NumSerieRf, record.Version));
    }
    return entries;
}

std::optional<int> ChannelSlaveEntry(const LoggerRecord& record, const editor_tables& tables, int channel)
{
    const std::uint8_t address = record.Voies(channel).AdrSource;
    // valid() keeps channel numbers beyond the controller table out of the direct lookup.
    if (tables.MbSlaves.valid(channel) && tables.MbSlaves(channel).Adresse == address)
        return channel;
    for (int i = 1; i <= kMaxMbSlaves; ++i)
        if (tables.MbSlaves(i).Adresse == address)
            return i;
    return std::nullopt;
}

mapping_view PresentMapping(const LoggerRecord& record, const editor_tables& tables, int channel)
{
    mapping_view v;
    // Only the Pelion model with a valid channel gets a panel; otherwise the default view is
    // returned, of kind none and disabled.
    if (record.Type != ModelType::Pelion || !record.Voies.valid(channel))
        return v;
    const ChannelRecord& c = record.Voies(channel);
    v.kind = MappingKind(c.NatureCapteur);
    v.enabled = c.Valide;
    if (v.kind == mapping_kind::wireless)
        presentWireless(record, tables, c, v);
    else if (v.kind == mapping_kind::controller)
        presentController(record, tables, channel, v);
    return v;
}

void ChooseModule(LoggerRecord& record, int channel, const QString& text)
{
    ChannelRecord& c = record.Voies(channel);
    if (byAddress(record)) {
        bool ok = false;
        const int address = text.toInt(&ok);
        // In address mode only integers from 0 to 255 are stored, so "300" or non-numeric text
        // leaves the source unchanged.
        if (ok && address >= 0 && address <= 255)
            c.AdrSource = static_cast<std::uint8_t>(address);
        return;
    }
    if (const std::optional<std::int32_t> serial = ParseModuleSerial(text, record.Version))
        c.IdSource = *serial;
}

void ChooseSlave(const LoggerRecord& record, editor_tables& tables, int channel, const QString& maker,
                 const QString& model)
{
    // Channels beyond the controller table are ignored.
    if (!tables.MbSlaves.valid(channel))
        return;
    MbSlave& entry = tables.MbSlaves(channel);
    entry.Adresse = record.Voies(channel).AdrSource;
    entry.CodeEsclave = SlaveCode(SlaveMakerCodeByName(maker), SlaveModelCodeByName(model));
}

void SetControllerAddress(LoggerRecord& record, editor_tables& tables, int channel, int address, const QString& maker,
                          const QString& model)
{
    // The range is checked first, so a rejected address changes neither the record nor the table.
    if (address < 1 || address > 255)
        return;
    record.Voies(channel).AdrSource = static_cast<std::uint8_t>(address);
    ChooseSlave(record, tables, channel, maker, model);
}

void ChooseInput(LoggerRecord& record, int channel, int position, const QString& text)
{
    // The limit keeps position + 1 within a byte when it is stored.
    if (position < 0 || position > 254)
        return;
    ChannelRecord& c = record.Voies(channel);
    const bool pelion = record.Type == ModelType::Pelion || record.Type == ModelType::PelionSorvexN;
    const mapping_kind kind = MappingKind(c.NatureCapteur);
    // On Pelion models, a channel with neither a wireless nor a controller source keeps its input.
    if (pelion && kind == mapping_kind::none)
        return;
    if (!pelion || kind == mapping_kind::controller) {
        // Other models and controllers store the position from 1, so position 0 stores 1.
        c.EntreeSource = static_cast<std::uint8_t>(position + 1);
        return;
    }
    // "N/A": the module has no such input; storing its position would name input 1.
    bool number = false;
    const int value = text.toInt(&number);
    // Numeric entries store their own number; point texts fall through to their list position, so
    // the third point text at position 3 stores 3, matching the positional lookup in
    // presentWireless.
    if (number && value >= 0 && value <= 255)
        c.EntreeSource = static_cast<std::uint8_t>(value);
    else if (text == QLatin1String("N/A"))
        c.EntreeSource = 0;
    else
        c.EntreeSource = static_cast<std::uint8_t>(position);
}

} // namespace tessaly
