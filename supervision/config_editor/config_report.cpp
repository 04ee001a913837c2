#include "config_editor/config_report.h"

#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/Program_Info.h"
#include "core/screen_dates.h"
#include "platform/clock.h"
#include "platform/shown_number.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <utility>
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

// A cell of a table line: its text, the columns it stands over (a blank or
// "Disabled alarm" cell stands over several), centred or left-aligned.
struct cell {
    QString text;
    int span = 1;
    bool centred = false;
};
using table_line = std::vector<cell>;

// A table: its columns' least widths, its header (one cell per column) and
// its rows.
struct report_table {
    std::vector<int> widths;
    table_line header;
    std::vector<table_line> rows;

    void column(const QString& title, int width)
    {
        header.push_back({title});
        widths.push_back(width);
    }
};

// The columns a line's cells stand over: for each cell, its first and last
// column (a line with more cells than columns ends at the last column).
std::vector<std::pair<std::size_t, std::size_t>> cellColumns(const table_line& line, std::size_t columns)
{
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t at = 0;
    for (const cell& c : line) {
        if (at >= columns)
            break;
        const std::size_t last = std::min(at + static_cast<std::size_t>(std::max(c.span, 1)), columns) - 1;
        spans.emplace_back(at, last);
        at = last + 1;
    }
    return spans;
}

// The width of the columns first to last with the "|" between them.
int spanWidth(const std::vector<int>& widths, std::size_t first, std::size_t last)
{
    int width = static_cast<int>(last - first);
    for (std::size_t k = first; k <= last; ++k)
        width += widths[k];
    return width;
}

// Every column as wide as the longest text standing in it, at least its own
// width: so every value stands under its title in any language. A cell over
// several columns longer than they are together widens the last of them.
std::vector<int> fittedWidths(const report_table& table)
{
    std::vector<int> widths = table.widths;
    const auto fit = [&widths](const table_line& line) {
        const auto spans = cellColumns(line, widths.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const auto [first, last] = spans[i];
            widths[last] += std::max(0, static_cast<int>(line[i].text.size()) - spanWidth(widths, first, last));
        }
    };
    fit(table.header);
    for (const table_line& row : table.rows)
        fit(row);
    return widths;
}

// The cells padded to their columns' widths, "|" between them; the last one
// is padded only when asked (a header pads every column).
QString joinCells(const table_line& cells, const std::vector<int>& widths, bool padLast)
{
    const auto spans = cellColumns(cells, widths.size());
    QString line;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const cell& c = cells[i];
        const bool end = i + 1 == spans.size();
        const int width = spanWidth(widths, spans[i].first, spans[i].second);
        line += end && !padLast ? c.text : PadText(c.text, width, QStringLiteral(" "), c.centred ? 3 : 1);
        if (!end)
            line += QLatin1Char('|');
    }
    return line;
}

// The header and the rows of a table, its columns fitted to their texts.
QStringList tableLines(const report_table& table)
{
    const std::vector<int> widths = fittedWidths(table);
    QStringList lines {joinCells(table.header, widths, true)};
    for (const table_line& row : table.rows)
        lines << joinCells(row, widths, false);
    return lines;
}

// A value as the configuration window shows it and writes it: thresholds and
// scales in its boxes of one decimal (a stored 8.25 is 8.3), the offset as
// its label gives it; in the shortest form, with the decimal mark of the
// user's settings (8,3 in French) and the digits of the report's dates.
QString boxText(float value)
{
    return platform::shown_value_text(value, 1, text_number_locale());
}

QString labelText(float value)
{
    return platform::shown_value_text(value, -1, text_number_locale());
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
    return boxText(c.EchelleBasse) + QLatin1Char('/') + boxText(c.EchelleHaute);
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
void alarmCells(const LoggerRecord& r, const ChannelRecord& c, table_line& cells)
{
    const report_group g = groupOf(r.Type);
    const bool pelion = g == report_group::pelion;
    const bool recall = pelion && r.OptRappelAlarme;
    if (!c.AlarmeValide) {
        cells.push_back({ResText(2549), g == report_group::qv8 ? 2 : 3, true});
        if (recall)
            cells.push_back({QStringLiteral("-")});
        return;
    }
    if (g == report_group::qv8 || g == report_group::dunmark || IsAnalogInput(r, c.NatureCapteur)) {
        cells.push_back({boxText(c.SeuilBas)});
        cells.push_back({boxText(c.SeuilHaut)});
    } else {
        cells.push_back({QString(), 2});
    }
    if (g != report_group::qv8)
        cells.push_back({QString::number(c.TempoAlarme)});
    if (recall)
        cells.push_back({QString::number(c.TempoRappel)});
}

// The channel table's columns for the record's model; none for a model
// without a report layout.
void channelColumns(const LoggerRecord& r, report_table& t)
{
    const report_group g = groupOf(r.Type);
    if (g == report_group::none)
        return;
    t.column(ResText(2529), 7);
    t.column(ResText(2530), 13);
    t.column(ResText(2531), 7);
    t.column(ResText(2532), 7);
    switch (g) {
    case report_group::pelion:
        t.column(ResText(2533), 7);
        if (r.OptRappelAlarme)
            t.column(ResText(2534), 14);
        t.column(ResText(2535), 6);
        t.column(ResText(2536), 20);
        if (hasSource(r)) {
            t.column(ResText(2537), 11);
            t.column(ResText(2538), 14);
        }
        t.column(ResText(2539), 6);
        t.column(ResText(2540), 13);
        t.column(ResText(2541), 22);
        break;
    case report_group::sorvex:
    case report_group::quenby:
        t.column(ResText(2533), 7);
        t.column(ResText(2535), 6);
        t.column(ResText(2536), 15);
        t.column(ResText(2539), 6);
        t.column(ResText(2540), 16);
        t.column(ResText(2542), 16);
        t.column(ResText(2541), 22);
        if (r.Type == ModelType::Quenby)
            t.column(ResText(2568), 15);
        break;
    case report_group::qv8:
        t.column(ResText(2535), 6);
        t.column(ResText(2541), 22);
        break;
    case report_group::dunmark:
        t.column(ResText(2533), 7);
        t.column(ResText(2535), 6);
        t.column(ResText(2541), 29);
        break;
    case report_group::none:
        break;
    }
}

table_line channelCells(const LoggerRecord& r, int channel)
{
    const report_group g = groupOf(r.Type);
    const ChannelRecord& c = r.Voies(channel);
    table_line cells {{QString::number(channel)}, {c.Valide ? c.Nom : ResText(2548)}};
    alarmCells(r, c, cells);
    cells.push_back({labelText(c.Offset)});
    if (g == report_group::qv8 || g == report_group::dunmark) {
        cells.push_back({RelayText(r, c.SortieAlarme)});
        return cells;
    }
    if (g == report_group::pelion) {
        cells.push_back({pelionSensorText(r, channel)});
        if (hasSource(r)) {
            cells.push_back({QString::number(c.AdrSource)});
            cells.push_back({QString::number(c.EntreeSource)});
        }
        cells.push_back({UnitText(r, c.CodeUnite)});
        cells.push_back({inhibitingName(r, c.EtorNeutAlarme)});
        cells.push_back({RelayText(r, c.SortieAlarme)});
        return cells;
    }
    cells.push_back({sorvexSensorText(c)});
    cells.push_back({UnitText(r, c.CodeUnite)});
    for (int input : {int(c.EtorNeutAlarme), int(c.EtorNeutEnreg)}) {
        const QString name = inhibitingName(r, input);
        cells.push_back({name.isEmpty() ? QString() : ResText(2552) + name});
    }
    if (g == report_group::quenby) {
        cells.push_back({RelayText(r, c.SortieAlarme + 1)});
        cells.push_back({QString::number(c.PeriodeVoie) + ResText(175)});
    } else {
        cells.push_back({RelayText(r, c.SortieAlarme)});
    }
    return cells;
}

// The channel table of the record: a row per channel it counts, and the row
// of channel when it is another.
report_table channelTable(const LoggerRecord& r, int channel = 0)
{
    report_table t;
    channelColumns(r, t);
    if (t.header.empty())
        return t;
    for (int n = 1; n <= channelCount(r); ++n)
        t.rows.push_back(channelCells(r, n));
    if (channel > channelCount(r) && r.Voies.valid(channel))
        t.rows.push_back(channelCells(r, channel));
    return t;
}

report_table gatewayTable(const editor_tables& tables)
{
    report_table t;
    t.column(ResText(2555), 6);
    t.column(ResText(2556), 20);
    t.column(ResText(2557), 26);
    t.column(ResText(2546), 8);
    for (const RfGateway& g : tables.RfGateways)
        if (g.Canal != 0)
            t.rows.push_back({{QString::number(g.Canal)}, {g.PanId}, {g.ExtPanId}, {g.VersionPasserelle}});
    return t;
}

table_line moduleCells(const RfModule& m, const LoggerRecord& record)
{
    const QString type = m.NumSerieRf != 0 ? ResText(2554) : RadioModuleTypeName(m.Modele);
    const QString battery = m.Batterie == 4095.0f
        ? ResText(2553)
        : text_number_locale().toString(static_cast<qlonglong>(std::llround(m.Batterie))) + QStringLiteral(" mV");
    const QString version = m.NumSerieRf != 0 ? ToHex(m.NumSerieRf) : m.Texte;
    return {{QString::number(m.Adresse)}, {type}, {battery}, {version}, {RelayText(record, m.SortieAlarme)}};
}

// The module table: every column at least 18 wide; its rows stop before the
// first module without address.
report_table moduleTable(const editor_tables& tables, const LoggerRecord& record)
{
    constexpr int kModuleColumnWidth = 18;
    report_table t;
    for (int text : {2543, 2544, 2545, 2546, 2547})
        t.column(ResText(text), kModuleColumnWidth);
    for (const RfModule& module : tables.RfModules) {
        if (module.Adresse == 0)
            break;
        t.rows.push_back(moduleCells(module, record));
    }
    return t;
}

} // namespace

QString PrintChannelTableHeader(const LoggerRecord& r)
{
    const report_table t = channelTable(r);
    return t.header.empty() ? QString() : joinCells(t.header, fittedWidths(t), true);
}

QString PrintChannelTableRow(const LoggerRecord& r, int channel)
{
    if (groupOf(r.Type) == report_group::none || !r.Voies.valid(channel))
        return QString();
    return joinCells(channelCells(r, channel), fittedWidths(channelTable(r, channel)), false);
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

    lines << QString() << QString() << ResText(2518) << QString();
    if (const report_table channels = channelTable(r); channels.header.empty()) {
        // A model without a report layout: an empty header and empty rows.
        for (int n = 0; n <= channelCount(r); ++n)
            lines << QString();
    } else {
        lines << tableLines(channels);
    }
    lines << QString();

    if (r.OptPasserelle) {
        lines << ResText(2527) << QString() << tableLines(gatewayTable(tables));
        lines << QString() << QString() << ResText(2528) << QString() << tableLines(moduleTable(tables, r));
    }
    lines << QString() << QString();

    const int relays = r.Type == ModelType::Sorvex ? 1 : groupOf(r.Type) == report_group::none ? 0 : 2;
    for (int relay = 1; relay <= relays; ++relay)
        lines << RelayLine(relay, r.Relais(relay));
    lines << BuzzerLine(r) << AlarmPrintLine(r);
    return lines;
}

} // namespace tessaly
