/*
 * Builds one fixed LoggerRecord per model, each paired with the base name of its golden text file
 * and with editor_tables that only type1 fills. It also supplies helpers that read those files and
 * take report tables apart by where their "|" characters sit. recordOf and setOptions fill a
 * record from designated-initializer lists, and fixtures() returns the records in a fixed order
 * with type1 first. golden() loads a file, writes the kPrintedAt date in place of {date} and trims
 * trailing blanks. tableAt, linedUp and under work on lines as the report lays them out, so the
 * print tests can compare both text and columns.
 */
#pragma once
// Fixed configurations of each model for the configuration report, and the
// golden files written by hand from the report's layout.
#include "config_editor/config_report.h"
#include "core/Global_Helpers.h"
#include "platform/clock.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace tessaly::testing {


// The one printing time: tests pass it to PrintConfiguration and golden() writes it in place of
// {date}, so the printed date and the expected date always agree.
inline const QDateTime kPrintedAt(QDate(2024, 3, 5), QTime(8, 0, 0));

// One channel as a designated-initializer list. valid and alarms default to true and every number
// defaults to zero. name has no default, so each entry sets it.
struct channel_setup {
    const char* name;
    bool valid = true;
    bool alarms = true;
    int sensor = 0;
    float low = 0, high = 0;
    int delay = 0, recall = 0;
    float offset = 0;
    int unit = 0;
    int inhibitAlarm = 0, inhibitRecord = 0;
    int output = 0;
    float scaleLow = 0, scaleHigh = 0;
    int source = 0, input = 0, period = 0;
};

// Numbers channels from 1 in list order and sets NbVoies to the count of entries. Each int is
// narrowed with static_cast into the record's byte or short field, so a value outside that field's
// range would wrap. The fixtures stay within range; the largest period is 240.
inline LoggerRecord recordOf(ModelType type, const char* version, const char* serial, int period,
                      std::initializer_list<channel_setup> channels)
{
    LoggerRecord r;
    r.Type = type;
    r.VersionText = QLatin1String(version);
    r.NumSerie = QLatin1String(serial);
    r.Periode = static_cast<std::uint8_t>(period);
    int n = 0;
    for (const channel_setup& s : channels) {
        ChannelRecord& c = r.Voies(++n);
        c.Nom = QString::fromUtf8(s.name);
        c.Valide = s.valid;
        c.AlarmeValide = s.alarms;
        c.NatureCapteur = static_cast<std::uint8_t>(s.sensor);
        c.SeuilBas = s.low;
        c.SeuilHaut = s.high;
        c.TempoAlarme = static_cast<std::uint8_t>(s.delay);
        c.TempoRappel = static_cast<std::int16_t>(s.recall);
        c.Offset = s.offset;
        c.CodeUnite = static_cast<std::uint8_t>(s.unit);
        c.EtorNeutAlarme = static_cast<std::uint8_t>(s.inhibitAlarm);
        c.EtorNeutEnreg = static_cast<std::uint8_t>(s.inhibitRecord);
        c.SortieAlarme = static_cast<std::uint8_t>(s.output);
        c.EchelleBasse = s.scaleLow;
        c.EchelleHaute = s.scaleHigh;
        c.AdrSource = static_cast<std::uint8_t>(s.source);
        c.EntreeSource = static_cast<std::uint8_t>(s.input);
        c.PeriodeVoie = static_cast<std::uint8_t>(s.period);
    }
    r.NbVoies = static_cast<std::uint8_t>(n);
    return r;
}

// Fills the two header texts, both relays, the buzzer and the two printer flags in one call, in
// that argument order.
inline void setOptions(LoggerRecord& r, const char* header1, const char* header2, int relay1, int relay2, bool buzzer,
                bool printer, bool printOut)
{
    r.Entete1 = QLatin1String(header1);
    r.Entete2 = QLatin1String(header2);
    r.Relais(1) = static_cast<std::uint8_t>(relay1);
    r.Relais(2) = static_cast<std::uint8_t>(relay2);
    r.Buzzer = buzzer;
    r.PrinterFitted = printer;
    r.PrintOnTheFly = printOut;
}

// file is the golden file's base name and also names the PDF printed from record and tables.
struct fixture {
    const char* file;
    LoggerRecord record;
    editor_tables tables;
};

// Order matters: callers that take front() get type1, the only fixture with radio tables and
// OptPasserelle set.
inline std::vector<fixture> fixtures()
{
    std::vector<fixture> all;

    LoggerRecord p = recordOf(ModelType::Pelion, "V7.0", "SN-123456", 15,
                              {{.name = "Cold room", .low = -20, .high = 8, .delay = 30, .recall = 60, .offset = 0.5f,
                                .inhibitAlarm = 3, .output = 3},
                               {.name = "Probe 4-20", .sensor = 1, .low = 1.5f, .high = 12.5f, .delay = 15, .recall = 120,
                                .unit = 3, .output = 2, .scaleLow = 0, .scaleHigh = 16},
                               {.name = "Door", .sensor = 2, .delay = 5, .recall = 30, .output = 4},
                               {.name = "spare", .valid = false, .alarms = false, .sensor = 5, .source = 12, .input = 2}});
    setOptions(p, "Velka", "North", 0, 3, true, true, false);
    p.OptPasserelle = true;
    p.OptRappelAlarme = true;
    editor_tables radio;
    // Fills gateway entry n and uses n as its address too.
    auto gateway = [&radio](int n, int channel, const char* pan, const char* ext, const char* version) {
        RfGateway& g = radio.RfGateways(n);
        g.Adresse = static_cast<std::uint8_t>(n);
        g.Canal = static_cast<std::uint8_t>(channel);
        g.PanId = QLatin1String(pan);
        g.ExtPanId = QLatin1String(ext);
        g.VersionPasserelle = QLatin1String(version);
    };
    gateway(1, 15, "1A2B", "00124B0001020304", "2.1");
    gateway(2, 0, "FFFF", "", "9.9");
    gateway(3, 20, "BEEF", "0000000000000001", "2.3");
    // Fills module entry n. address is the module's radio address and is unrelated to n.
    auto module = [&radio](int n, float battery, int model, int address, std::int32_t serial, const char* version,
                           int output) {
        RfModule& m = radio.RfModules(n);
        m.Batterie = battery;
        m.Modele = static_cast<std::uint8_t>(model);
        m.Adresse = static_cast<std::uint8_t>(address);
        m.NumSerieRf = serial;
        m.Texte = QLatin1String(version);
        m.SortieAlarme = static_cast<std::uint8_t>(output);
    };
    module(1, 3600, 2, 12, 0, "1.4", 3);
    module(2, 4095, 3, 13, 0x1A2B3C, "9.9", 2);
    module(4, 3000, 1, 14, 0, "1.0", 0); // after an empty entry: not printed
    all.push_back({"type1", p, radio});

    LoggerRecord s9 = recordOf(ModelType::PelionSorvexN, "V6.2", "", 5,
                               {{.name = "Tank level", .sensor = 1, .low = 2, .high = 14.5f, .delay = 10, .offset = -0.5f,
                                 .unit = 3, .inhibitAlarm = 2, .output = 3, .scaleLow = 0, .scaleHigh = 16},
                                {.name = "Pump", .sensor = 3, .delay = 1, .output = 2},
                                {.name = "Cellar", .alarms = false, .unit = 1}});
    setOptions(s9, "Bakery", "", 1, 2, false, false, false);
    // An empty editor_tables: this model's report has no radio tables to print.
    all.push_back({"type9", s9, {}});

    LoggerRecord d10 = recordOf(ModelType::PelionDunmarkN, "V6.5", "D-77", 240,
                                {{.name = "Input", .sensor = 2, .delay = 30, .recall = 45, .output = 3},
                                 {.name = "Incubator", .sensor = 1, .low = 30, .high = 40, .delay = 20, .recall = 90,
                                  .offset = 0.25f, .inhibitAlarm = 1, .output = 4}});
    setOptions(d10, "Lab", "Bench 2", 2, 0, true, true, true);
    d10.OptModbusMaitre = true;
    d10.OptRappelAlarme = true;
    all.push_back({"type10", d10, {}});

    // Channel 4 holds a sensor code the model does not know: its cell stays.
    LoggerRecord s2 = recordOf(ModelType::Sorvex, "V3.1", "S-0042", 10,
                               {{.name = "Milk tank", .low = 2, .high = 6, .delay = 30, .inhibitAlarm = 3, .inhibitRecord = 4,
                                 .output = 3},
                                {.name = "Pressure", .sensor = 1, .low = 0, .high = 100, .delay = 5, .unit = 3, .output = 2,
                                 .scaleLow = -50, .scaleHigh = 150},
                                {.name = "Door", .sensor = 2, .delay = 1, .output = 4},
                                {.name = "Spare", .alarms = false, .sensor = 7}});
    setOptions(s2, "Dairy", "Line B", 1, 3, true, true, true);
    all.push_back({"type2", s2, {}});

    LoggerRecord s4 = recordOf(ModelType::SorvexN, "V4.0", "", 1,
                               {{.name = "Alarm in", .sensor = 3, .delay = 2, .output = 3},
                                {.name = "Chiller", .valid = false, .alarms = false, .offset = 1.5f, .inhibitAlarm = 1,
                                 .inhibitRecord = 2}});
    setOptions(s4, "Store", "", 3, 1, false, false, false);
    all.push_back({"type4", s4, {}});

    LoggerRecord q8 = recordOf(ModelType::Quenby, "V1.2", "Q-9", 0,
                               {{.name = "Freezer compartment1", .low = -25, .high = -15, .delay = 45, .output = 1, .period = 10},
                                {.name = "Humidity", .sensor = 1, .low = 20, .high = 80, .delay = 60, .unit = 1,
                                 .inhibitAlarm = 1, .output = 3, .scaleLow = 0, .scaleHigh = 100, .period = 1}});
    setOptions(q8, "Panel", "Hall", 0, 0, false, true, true);
    all.push_back({"type8", q8, {}});

    LoggerRecord v3 = recordOf(ModelType::QV8, "V2.0", "", 30,
                               {{.name = "Freezer 1", .low = -30, .high = -18, .output = 3},
                                {.name = "Freezer 2", .alarms = false, .offset = -1}});
    // Set after recordOf because channel_setup has no field for it.
    v3.TempoAlarmeGenerale = 45;
    setOptions(v3, "Freezer", "", 0, 1, false, true, true);
    all.push_back({"type3", v3, {}});

    LoggerRecord d5 = recordOf(ModelType::DunmarkN, "V2.4", "DN-5", 60,
                               {{.name = "Fridge", .low = 2, .high = 8, .delay = 15, .output = 2},
                                {.name = "Oven", .alarms = false, .output = 4}});
    setOptions(d5, "Lab", "Room 3", 2, 3, false, false, false);
    all.push_back({"type5", d5, {}});
    return all;
}

// Takes the list by value and strips only trailing spaces, not tabs, from each line. An all-blank
// line becomes empty.
inline QStringList rightTrimmed(QStringList lines)
{
    for (QString& l : lines) {
        qsizetype end = l.size();
        while (end > 0 && l.at(end - 1) == QLatin1Char(' '))
            --end;
        l.truncate(end);
    }
    return lines;
}

// The positions of the "|" of a line.
inline QList<qsizetype> bars(const QString& line)
{
    // Zero-based indexes in QString units; the list is empty when the line has no "|".
    QList<qsizetype> at;
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line.at(i) == QLatin1Char('|'))
            at << i;
    return at;
}

// A table of the report: its header (the first line whose first column is
// titled firstTitle) and the lines after it up to a blank one.
inline QStringList tableAt(const QStringList& lines, const QString& firstTitle)
{
    // The header is the first line that holds a "|" and whose text before the first "|", trimmed,
    // equals firstTitle. If no line matches, header is end() and the table comes back empty.
    const auto header = std::find_if(lines.begin(), lines.end(), [&firstTitle](const QString& l) {
        return l.contains(QLatin1Char('|')) && l.section(QLatin1Char('|'), 0, 0).trimmed() == firstTitle;
    });
    QStringList table;
    // The header is included, and collection stops at the first empty or whitespace-only line or
    // at the end of the list.
    for (auto l = header; l != lines.end() && !l->trimmed().isEmpty(); ++l)
        table << *l;
    return table;
}

// A row lined up with its header: every "|" of the row under one of the
// header's (a blank or "Disabled alarm" cell stands over several columns),
// its last one under the header's last.
inline bool linedUp(const QString& row, const QString& header)
{
    const QList<qsizetype> h = bars(header);
    const QList<qsizetype> b = bars(row);
    // Worked example: with header bars at 3, 10 and 20, a row with bars at 3 and 20 passes (a wide
    // cell). A row with a bar at 12, or one ending at 18, fails. A row without any "|" fails too.
    return !b.isEmpty() && !h.isEmpty() && b.last() == h.last()
        && std::all_of(b.begin(), b.end(), [&h](qsizetype at) { return h.contains(at); });
}

// The text of a row under the header's column titled title, blanks trimmed;
// "<no title>" when the header has no such column.
inline QString under(const QString& header, const QString& row, const QString& title)
{
    const QList<qsizetype> h = bars(header);
    // k runs to h.size() inclusive so the text after the last bar counts as a column. For header
    // "A|Bc|D" (bars 1, 4), k=0 gives [0,1) "A", k=1 gives [2,4) "Bc" and k=2 gives [5,6) "D". The
    // row is cut at the same positions, and the last column takes the rest of the row.
    for (qsizetype k = 0; k <= h.size(); ++k) {
        const qsizetype from = k == 0 ? 0 : h[k - 1] + 1;
        const qsizetype to = k == h.size() ? header.size() : h[k];
        if (header.mid(from, to - from).trimmed() == title)
            return row.mid(from, k == h.size() ? -1 : to - from).trimmed();
    }
    return QStringLiteral("<no title>");
}

// The golden lines, {date} replaced by the printing date as the program writes it.
inline QStringList golden(const QString& name)
{
    // TESSALY_SOURCE_DIR is joined to the literal at compile time; %1 takes the fixture's base
    // name.
    QFile f(QStringLiteral(TESSALY_SOURCE_DIR "/tests/data/config_editor/report/%1.txt").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("missing golden file ") + f.fileName()};
    QString text = QString::fromUtf8(f.readAll());
    // Converted through the OLE date so the text matches the form the report prints.
    text.replace(QStringLiteral("{date}"), DateTimeText(platform::toOleDate(kPrintedAt)));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final newline leaves one empty string after split; dropping it keeps line counts equal to
    // the printed ones.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return rightTrimmed(lines);
}

} // namespace tessaly::testing
