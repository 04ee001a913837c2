#include "config_editor/config_report.h"

#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/Program_Info.h"
#include "platform/clock.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <vector>

namespace tessaly {

namespace {

enum class report_group { pelion, sorvex, quenby, qv8, dunmark, none };

report_group groupOf(ModelType t)
{
    switch (t) {
    case ModelType::Pelion:
    case ModelType::PelionSorvexN:
    case ModelType::PelionDunmarkN:
        return report_group::pelion;
    case ModelType::Sorvex:
    case ModelType::SorvexN:
        return report_group::sorvex;
    case ModelType::Quenby:
        return report_group::quenby;
    case ModelType::QV8:
        return report_group::qv8;
    case ModelType::DunmarkN:
        return report_group::dunmark;
    default:
        return report_group::none;
    }
}

struct cell {
    QString text;
    int width = 0;
    bool centred = false;
};

// The cells padded to their widths, "|" between them; the last one is padded
// only when asked (a header pads every column).
QString joinCells(const std::vector<cell>& cells, bool padLast)
{
    QString line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const cell& c = cells[i];
        const bool last = i + 1 == cells.size();
        line += last && !padLast ? c.text : PadText(c.text, c.width, QStringLiteral(" "), c.centred ? 3 : 1);
        if (!last)
            line += QLatin1Char('|');
    }
    return line;
}

// The shortest text of a stored value, with "." as decimal separator.
QString valueText(float value)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer)) : QString();
}

bool hasSource(const LoggerRecord& r)
{
    return r.OptPasserelle || r.OptModbusMaitre;
}

int channelCount(const LoggerRecord& r)
{
    return std::min<int>(r.NbVoies, kMaxChannels);
}

// The name of the channel an inhibiting input names; "" when it names none.
QString inhibitingName(const LoggerRecord& r, int input)
{
    return input >= 1 && input <= channelCount(r) ? r.Voies(input).Nom : QString();
}

QString scaleText(const ChannelRecord& c)
{
    return valueText(c.EchelleBasse) + QLatin1Char('/') + valueText(c.EchelleHaute);
}

// The sensor cell of the models 2, 4 and 8; an unknown code keeps its
// (empty) cell so that the columns after it stay in place.
QString sorvexSensorText(const ChannelRecord& c)
{
    switch (c.NatureCapteur) {
    case 0: return QStringLiteral("PT1000");
    case 1: return QStringLiteral("4/20 ") + scaleText(c);
    case 2: return ResText(2551);
    case 3: return ResText(2550);
    default: return QString();
    }
}

QString pelionSensorText(const LoggerRecord& r, int channel)
{
    const ChannelRecord& c = r.Voies(channel);
    QString name = SensorTypeName(r, channel);
    if (c.NatureCapteur == 1 && (r.Type == ModelType::Pelion || r.Type == ModelType::PelionSorvexN))
        name += QLatin1Char(' ') + scaleText(c);
    return name;
}

// Thresholds and delays of a channel, or "Disabled alarm" over them.
void alarmCells(const LoggerRecord& r, const ChannelRecord& c, std::vector<cell>& cells)
{
    const report_group g = groupOf(r.Type);
    const bool pelion = g == report_group::pelion;
    const bool recall = pelion && r.OptRappelAlarme;
    if (!c.AlarmeValide) {
        cells.push_back({ResText(2549), g == report_group::qv8 ? 15 : 23, true});
        if (recall)
            cells.push_back({QStringLiteral("-"), 14});
        return;
    }
    if (g == report_group::qv8 || g == report_group::dunmark || IsAnalogInput(r, c.NatureCapteur)) {
        cells.push_back({valueText(c.SeuilBas), 7});
        cells.push_back({valueText(c.SeuilHaut), 7});
    } else {
        cells.push_back({QString(), 15});
    }
    if (g != report_group::qv8)
        cells.push_back({QString::number(c.TempoAlarme), 7});
    if (recall)
        cells.push_back({QString::number(c.TempoRappel), 14});
}

} // namespace

QString PrintChannelTableHeader(const LoggerRecord& r)
{
    std::vector<cell> cells{{ResText(2529), 7}, {ResText(2530), 13}, {ResText(2531), 7}, {ResText(2532), 7}};
    switch (groupOf(r.Type)) {
    case report_group::pelion:
        cells.push_back({ResText(2533), 7});
        if (r.OptRappelAlarme)
            cells.push_back({ResText(2534), 14});
        cells.push_back({ResText(2535), 6});
        cells.push_back({ResText(2536), 20});
        if (hasSource(r)) {
            cells.push_back({ResText(2537), 11});
            cells.push_back({ResText(2538), 14});
        }
        cells.push_back({ResText(2539), 6});
        cells.push_back({ResText(2540), 13});
        cells.push_back({ResText(2541), 22});
        break;
    case report_group::sorvex:
    case report_group::quenby:
        cells.push_back({ResText(2533), 7});
        cells.push_back({ResText(2535), 6});
        cells.push_back({ResText(2536), 15});
        cells.push_back({ResText(2539), 6});
        cells.push_back({ResText(2540), 16});
        cells.push_back({ResText(2542), 16});
        cells.push_back({ResText(2541), 22});
        if (r.Type == ModelType::Quenby)
            cells.push_back({ResText(2568), 15});
        break;
    case report_group::qv8:
        cells.push_back({ResText(2535), 6});
        cells.push_back({ResText(2541), 22});
        break;
    case report_group::dunmark:
        cells.push_back({ResText(2533), 7});
        cells.push_back({ResText(2535), 6});
        cells.push_back({ResText(2541), 29});
        break;
    case report_group::none:
        return QString();
    }
    return joinCells(cells, true);
}

QString PrintChannelTableRow(const LoggerRecord& r, int channel)
{
    const report_group g = groupOf(r.Type);
    if (g == report_group::none || !r.Voies.valid(channel))
        return QString();
    const ChannelRecord& c = r.Voies(channel);
    std::vector<cell> cells{{QString::number(channel), 7}, {c.Valide ? c.Nom : ResText(2548), 13}};
    alarmCells(r, c, cells);
    cells.push_back({valueText(c.Offset), 6});
    if (g == report_group::qv8 || g == report_group::dunmark) {
        cells.push_back({RelayText(r, c.SortieAlarme), 0});
        return joinCells(cells, false);
    }
    if (g == report_group::pelion) {
        cells.push_back({pelionSensorText(r, channel), 20});
        if (hasSource(r)) {
            cells.push_back({QString::number(c.AdrSource), 11});
            cells.push_back({QString::number(c.EntreeSource), 14});
        }
        cells.push_back({UnitText(r, c.CodeUnite), 6});
        cells.push_back({inhibitingName(r, c.EtorNeutAlarme), 13});
        cells.push_back({RelayText(r, c.SortieAlarme), 0});
        return joinCells(cells, false);
    }
    cells.push_back({sorvexSensorText(c), 15});
    cells.push_back({UnitText(r, c.CodeUnite), 6});
    for (int input : {int(c.EtorNeutAlarme), int(c.EtorNeutEnreg)}) {
        const QString name = inhibitingName(r, input);
        cells.push_back({name.isEmpty() ? QString() : ResText(2552) + name, 16});
    }
    if (g == report_group::quenby) {
        cells.push_back({RelayText(r, c.SortieAlarme + 1), 22});
        cells.push_back({QString::number(c.PeriodeVoie) + ResText(175), 0});
    } else {
        cells.push_back({RelayText(r, c.SortieAlarme), 0});
    }
    return joinCells(cells, false);
}

QString NetworkTableHeader()
{
    return joinCells({{ResText(2555), 6}, {ResText(2556), 20}, {ResText(2557), 26}, {ResText(2546), 8}}, true);
}

QString NetworkTableRow(const RfGateway& gateway)
{
    return joinCells({{QString::number(gateway.Canal), 6},
                      {gateway.PanId, 20},
                      {gateway.ExtPanId, 26},
                      {gateway.VersionPasserelle, 8}},
                     false);
}

QString ModuleTableHeader(int width)
{
    std::vector<cell> cells;
    for (int text : {2543, 2544, 2545, 2546, 2547})
        cells.push_back({ResText(text), width});
    return joinCells(cells, true);
}

QString ModuleTableRow(const RfModule& m, int width, const LoggerRecord& record)
{
    const QString type = m.NumSerieRf != 0 ? ResText(2554) : RadioModuleTypeName(m.Modele);
    const QString battery = m.Batterie == 4095.0f
        ? ResText(2553)
        : QLocale().toString(static_cast<qlonglong>(std::llround(m.Batterie))) + QStringLiteral(" mV");
    const QString version = m.NumSerieRf != 0 ? ToHex(m.NumSerieRf) : m.Texte;
    return joinCells({{QString::number(m.Adresse), width},
                      {type, width},
                      {battery, width},
                      {version, width},
                      {RelayText(record, m.SortieAlarme), width}},
                     false);
}

QString RelayLine(int relay, int mode)
{
    const int text = mode >= 0 && mode <= 2 ? 2559 + mode : 2562;
    return ResText(2558) + QString::number(relay) + ResText(text);
}

QString BuzzerLine(const LoggerRecord& r)
{
    const bool chosen = groupOf(r.Type) == report_group::pelion || r.Type == ModelType::Sorvex || r.Type == ModelType::SorvexN;
    return ResText(!chosen || r.Buzzer ? 2563 : 2564);
}

QString AlarmPrintLine(const LoggerRecord& r)
{
    const bool offered = groupOf(r.Type) == report_group::pelion || r.Type == ModelType::Sorvex || r.Type == ModelType::SorvexN;
    if (!offered || !r.PrinterFitted)
        return QString();
    return ResText(r.PrintOnTheFly ? 2565 : 2566);
}

QStringList ConfigReportLines(const LoggerRecord& r, const editor_tables& tables, const QDateTime& at)
{
    QStringList lines;
    lines << ProgramTitle() + ResText(1122) + DateTimeText(platform::toOleDate(at)) << QString() << QString();
    lines << ResText(2521) + ModelName(r.Type);
    lines << ResText(2522) + r.VersionText;
    if (!r.NumSerie.isEmpty())
        lines << ResText(2523) + r.NumSerie;
    if (r.Type != ModelType::Quenby)
        lines << ResText(2524) + QString::number(r.Periode) + ResText(175);
    if (r.Type == ModelType::QV8)
        lines << ResText(2129) + QString::number(r.TempoAlarmeGenerale) + ResText(175);
    lines << ResText(2525) + r.Entete1 << ResText(2526) + r.Entete2;

    lines << QString() << QString() << ResText(2518) << QString() << PrintChannelTableHeader(r);
    for (int n = 1; n <= channelCount(r); ++n)
        lines << PrintChannelTableRow(r, n);
    lines << QString();

    if (r.OptPasserelle) {
        lines << ResText(2527) << QString() << NetworkTableHeader();
        for (const RfGateway& gateway : tables.RfGateways)
            if (gateway.Canal != 0)
                lines << NetworkTableRow(gateway);
        lines << QString() << QString() << ResText(2528) << QString() << ModuleTableHeader(kModuleColumnWidth);
        for (const RfModule& module : tables.RfModules) {
            if (module.Adresse == 0)
                break;
            lines << ModuleTableRow(module, kModuleColumnWidth, r);
        }
    }
    lines << QString() << QString();

    const int relays = r.Type == ModelType::Sorvex ? 1 : groupOf(r.Type) == report_group::none ? 0 : 2;
    for (int relay = 1; relay <= relays; ++relay)
        lines << RelayLine(relay, r.Relais(relay));
    lines << BuzzerLine(r) << AlarmPrintLine(r);
    return lines;
}

} // namespace tessaly
