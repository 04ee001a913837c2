/*
 * Reads and writes Sorvex configuration and data files. The configuration block is a series of
 * headers from kHeaders, each followed by one value line or by one line per channel up to NbVoies.
 * The writer emits the sections in a fixed order. The reader accepts them in any order, also under
 * their alternative forms, and tells the Sorvex and SorvexN models apart by what follows the first
 * relay code. Data files put rows after the block, read by text_data_body as text rows or
 * fixed-width hex rows; the .so2 extension chooses hex.
 */
#include "data_files/Import_Export_SORVEX.h"

#include "core/Global_Data_Routines.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "data_files/hex_lines.h"
#include "data_files/text_data_body.h"
#include "platform/progress.h"

namespace tessaly {

namespace {

// One id per header kind, so the reader and the writer share the texts of kHeaders.
enum class sec {
    Version, Channels, Period, Valid, Names, Nature, Unit, ScaleHigh, ScaleLow, PlanRec, EtorRec, AlarmValid,
    Low, High, Tempo, PlanAlm, EtorAlm, Buzzer, Print, Offsets, Ticket, Relays, Outputs
};

struct header {
    // written is the form saved; accepted is another form also recognised on read, or null.
    const char* written;
    const char* accepted;
    sec id;
};

// Each sec value has one entry here, and h() and findHeader() search it linearly.
const header kHeaders[] = {
    {"[Version du Module]", nullptr, sec::Version},
    {"[Nombre de voie]", nullptr, sec::Channels},
    {"[Période d'enregistrement]", "[Periode d'enregistrement]", sec::Period},
    {"[Voies valides]", nullptr, sec::Valid},
    {"[Noms des voies]", nullptr, sec::Names},
    {"[Code de la nature du capteur]", "[Code nature capteur]", sec::Nature},
    {"[Code de l'unité de mesure]", nullptr, sec::Unit},
    {"[Echelle haute du capteur]", nullptr, sec::ScaleHigh},
    {"[Echelle basse du capteur]", nullptr, sec::ScaleLow},
    {"[Numéro du planning de neutralisation des enregistrements]", "[Num planning de neutral enr]", sec::PlanRec},
    {"[Numéro du contact ETOR de neutralisation des enregistrements]", "[Num ETOR de neutral enr]", sec::EtorRec},
    {"[Alarmes Valides valides]", nullptr, sec::AlarmValid},
    {"[Seuils bas d'alarme]", nullptr, sec::Low},
    {"[Seuils haut d'alarme]", nullptr, sec::High},
    {"[Temporisation d'alarme]", nullptr, sec::Tempo},
    {"[Numéro du planning de neutralisation des alarmes]", "[Num planning de neutral alm]", sec::PlanAlm},
    {"[Numéro du contact ETOR de neutralisation des alarmes]", "[Num ETOR neutral alm]", sec::EtorAlm},
    {"[Activation du Buzzer]", nullptr, sec::Buzzer},
    {"[Activation de l'impression au fil de l'eau]", "[Activation imp fil de l'eau]", sec::Print},
    {"[Offsets]", nullptr, sec::Offsets},
    {"[Entete ticket]", nullptr, sec::Ticket},
    {"[Code config relais alm]", "[Code de configuration du relais d'alarme]", sec::Relays},
    {"[Num STOR alm]", nullptr, sec::Outputs},
};

// Returns the written form of a header, or "" if an id has no entry.
QString h(sec id)
{
    for (const header& x : kHeaders)
        if (x.id == id)
            return QString::fromUtf8(x.written);
    return QString();
}

// Matches the exact text in either form: "[Code nature capteur]" finds sec::Nature. Any other line
// gives null.
const header* findHeader(const QString& line)
{
    for (const header& x : kHeaders)
        if (line == QString::fromUtf8(x.written) || (x.accepted && line == QString::fromUtf8(x.accepted)))
            return &x;
    return nullptr;
}


// Decides the data row format: a path ending in ".SO2", in any case, gives hex rows.
bool FileKeyIsSo2(const QString& path)
{
    return path.right(4).toLower() == QLatin1String(".so2");
}

// Used for look-ahead. A peeked line is compared with one leading 'E' removed, as the main loop
// does.
bool isHeaderLine(const QString& line, sec id)
{
    const QString t = line.startsWith(QLatin1Char('E')) ? line.mid(1) : line;
    return t == h(id);
}

} // namespace

void WriteSorvexConfigSections(text_writer& out, const LoggerRecord& r)
{
    // Checked before anything is written, so the per-channel sections never go past the channel
    // limit.
    if (r.NbVoies > kMaxChannels) {
        out.fail(QStringLiteral("channel count %1 above 16").arg(r.NbVoies));
        return;
    }
    const int n = r.NbVoies;
    const auto perChannel = [&](sec id, auto value) {
        out.line(h(id));
        for (int k = 1; k <= n; ++k)
            out.line(value(r.Voies(k)));
    };
    out.line(h(sec::Version));
    out.line(r.VersionText);
    out.line(h(sec::Channels));
    out.line(IntText(r.NbVoies));
    out.line(h(sec::Period));
    out.line(IntText(r.Periode));
    perChannel(sec::Valid, [](const ChannelRecord& c) { return BoolToText(c.Valide); });
    // NUL characters in a name become spaces, then both ends are trimmed.
    perChannel(sec::Names, [](const ChannelRecord& c) { return QString(c.Nom).replace(QChar(0), QLatin1Char(' ')).trimmed(); });
    perChannel(sec::Nature, [](const ChannelRecord& c) { return IntText(c.NatureCapteur); });
    perChannel(sec::Unit, [](const ChannelRecord& c) { return IntText(c.CodeUnite); });
    perChannel(sec::ScaleHigh, [](const ChannelRecord& c) { return SingleText(c.EchelleHaute); });
    perChannel(sec::ScaleLow, [](const ChannelRecord& c) { return SingleText(c.EchelleBasse); });
    // The planning numbers are written as 0 for every channel; the reader reads and drops them.
    perChannel(sec::PlanRec, [](const ChannelRecord&) { return QStringLiteral("0"); });
    perChannel(sec::EtorRec, [](const ChannelRecord& c) { return IntText(c.EtorNeutEnreg); });
    perChannel(sec::AlarmValid, [](const ChannelRecord& c) { return BoolToText(c.AlarmeValide); });
    perChannel(sec::Low, [](const ChannelRecord& c) { return SingleText(c.SeuilBas); });
    perChannel(sec::High, [](const ChannelRecord& c) { return SingleText(c.SeuilHaut); });
    perChannel(sec::Tempo, [](const ChannelRecord& c) { return IntText(c.TempoAlarme); });
    perChannel(sec::PlanAlm, [](const ChannelRecord&) { return QStringLiteral("0"); });
    perChannel(sec::EtorAlm, [](const ChannelRecord& c) { return IntText(c.EtorNeutAlarme); });
    out.line(h(sec::Buzzer));
    out.line(BoolToText(r.Buzzer));
    out.line(h(sec::Print));
    out.line(BoolToText(r.PrintOnTheFly));
    perChannel(sec::Offsets, [](const ChannelRecord& c) { return SingleText(c.Offset); });
    out.line(h(sec::Ticket));
    out.line(r.Entete1);
    out.line(r.Entete2);
    // Relais(1) is always written. The N model adds Relais(2) and the outputs section, and that is
    // how the reader recognises it.
    const bool typeN = model_of(r) == ModelType::SorvexN;
    out.line(h(sec::Relays));
    out.line(IntText(r.Relais(1)));
    if (typeN) {
        out.line(IntText(r.Relais(2)));
        perChannel(sec::Outputs, [](const ChannelRecord& c) { return IntText(c.SortieAlarme); });
    }
}

file_result ReadSorvexConfigSections(line_reader& in, LoggerRecord& r)
{
    // Options absent from these files are reset so that none carry over from the record passed in.
    r.OptPasserelle = false;
    r.OptRappelAlarme = false;
    r.OptModbusMaitre = false;
    r.NbModulesRf = 0;
    r.NbPasserelles = 0;
    r.NbEsclavesMb = 0;
    bool firstPass = true;
    // A section header of the block was read: the file is of this kind.
    bool sawSection = false;
    bool complete = false;
    bool badValue = false;
    QString line;
    // Reads the next line into v; false means the input ended.
    const auto value = [&](QString& v) { return in.next(v); };
    const auto truncated = [] { return file_result::failure(QStringLiteral("the file ends inside a section"), file_damage::ends_early); };
    while (true) {
        if (!in.next(line)) {
            if (complete)
                return {};
            if (firstPass)
                return file_result::failure(QStringLiteral("empty file"), file_damage::other_kind);
            // Not one section header: a file of another kind, not one cut short.
            if (!sawSection)
                return file_result::failure(QStringLiteral("no section of the configuration block: it is no file of "
                                                           "this kind"),
                    file_damage::other_kind);
            return file_result::failure(QStringLiteral("the configuration block has no end"), file_damage::ends_early);
        }
        if (line.startsWith(QLatin1Char('E')))
            line.remove(0, 1);
        // This header ends the configuration block with success, even before the relay section.
        if (line == QLatin1String("[Nombre d'alarme]"))
            return {};
        const header* hd = findHeader(line);
        // Lines that are not a known header are skipped.
        if (!hd) {
            firstPass = false;
            continue;
        }
        sawSection = true;
        // Per-channel sections use NbVoies as it stands when they are read. The channel-count
        // section must therefore come before them for the file's count to apply, and the writer
        // puts it second.
        const int n = r.NbVoies;
        QString v;
        // Reads a value line per channel and stores it with set (false: did not convert).
        const auto channels = [&](auto set) {
            for (int k = 1; k <= n; ++k) {
                if (!value(v))
                    return false;
                if (!set(r.Voies(k), v))
                    badValue = true;
            }
            return true;
        };
        const auto byteField = [](std::uint8_t ChannelRecord::*f) {
            return [f](ChannelRecord& c, const QString& t) { return ParseByte(t, c.*f); };
        };
        const auto singleField = [](float ChannelRecord::*f) {
            return [f](ChannelRecord& c, const QString& t) { return ParseSingle(t, c.*f); };
        };
        const auto flagField = [](bool ChannelRecord::*f) {
            return [f](ChannelRecord& c, const QString& t) {
                // ParseBoolText always yields a value, so flag sections never mark badValue.
                c.*f = ParseBoolText(t);
                return true;
            };
        };
        bool ok = true;
        switch (hd->id) {
        case sec::Version:
            ok = value(v);
            r.VersionText = v;
            break;
        case sec::Channels: {
            std::uint8_t count = 0;
            if (!(ok = value(v)))
                break;
            // An unreadable channel count fails at once, unlike other values, because every later
            // per-channel section depends on it.
            if (!ParseByte(v, count))
                return file_result::failure(QStringLiteral("unreadable channel count \"%1\"").arg(v.left(40)));
            if (count > kMaxChannels)
                return file_result::failure(QStringLiteral("channel count %1 above 16").arg(count));
            r.NbVoies = count;
            break;
        }
        case sec::Period:
            if ((ok = value(v)) && !ParseByte(v, r.Periode))
                badValue = true;
            break;
        case sec::Valid: ok = channels(flagField(&ChannelRecord::Valide)); break;
        case sec::Names:
            ok = channels([](ChannelRecord& c, const QString& t) {
                c.Nom = t;
                return true;
            });
            break;
        case sec::Nature: ok = channels(byteField(&ChannelRecord::NatureCapteur)); break;
        case sec::Unit: ok = channels(byteField(&ChannelRecord::CodeUnite)); break;
        case sec::ScaleHigh: ok = channels(singleField(&ChannelRecord::EchelleHaute)); break;
        case sec::ScaleLow: ok = channels(singleField(&ChannelRecord::EchelleBasse)); break;
        case sec::PlanRec:
        // Planning values are read and dropped so the reader stays aligned on the channel lines.
        case sec::PlanAlm: ok = channels([](ChannelRecord&, const QString&) { return true; }); break;
        case sec::EtorRec: ok = channels(byteField(&ChannelRecord::EtorNeutEnreg)); break;
        case sec::AlarmValid: ok = channels(flagField(&ChannelRecord::AlarmeValide)); break;
        case sec::Low: ok = channels(singleField(&ChannelRecord::SeuilBas)); break;
        case sec::High: ok = channels(singleField(&ChannelRecord::SeuilHaut)); break;
        case sec::Tempo:
            ok = channels(byteField(&ChannelRecord::TempoAlarme));
            break;
        case sec::EtorAlm: ok = channels(byteField(&ChannelRecord::EtorNeutAlarme)); break;
        case sec::Buzzer:
            if ((ok = value(v)))
                r.Buzzer = ParseBoolText(v);
            break;
        case sec::Print:
            if ((ok = value(v)))
                r.PrintOnTheFly = ParseBoolText(v);
            break;
        case sec::Offsets: ok = channels(singleField(&ChannelRecord::Offset)); break;
        case sec::Ticket:
            if ((ok = value(v)))
                r.Entete1 = PadText(v, 16, QStringLiteral(" "), 1);
            if (ok && (ok = value(v)))
                r.Entete2 = PadText(v, 16, QStringLiteral(" "), 1);
            break;
        // Relay code "1", then "2", then "[Num STOR alm]" gives SorvexN with Relais(2)=2. "1" then
        // "Site A" gives Sorvex with the comment "Site A". "1" then "2" at end of file fails as
        // cut.
        case sec::Relays: {
            if (!(ok = value(v)))
                break;
            if (!ParseByte(v, r.Relais(1)))
                badValue = true;
            QString next;
            in.next(next);
            // A second relay line belongs to the N model only when its output
            // section follows; otherwise the line is the comment.
            QString after;
            std::uint8_t second = 0;
            const bool number = ParseByte(next, second);
            // peek leaves the line in the reader, so the main loop still reads the outputs header
            // next.
            const bool more = in.peek(after);
            if (number && more && isHeaderLine(after, sec::Outputs)) {
                set_model(r, ModelType::SorvexN);
                r.Relais(2) = second;
            } else if (number && !more) {
                // A configuration file has no comment: a second relay code
                // with nothing behind is an N model's file cut before its outputs.
                return file_result::failure(QStringLiteral("the file ends after the second relay code: it was cut"),
                                            file_damage::ends_early);
            } else {
                // A number followed by more lines but no outputs header is also taken as the
                // comment.
                set_model(r, ModelType::Sorvex);
                r.Commentaire = next;
                complete = true;
            }
            break;
        }
        // The outputs section closes an N block. The line after its channel values is the comment,
        // or empty if there is none.
        case sec::Outputs: {
            set_model(r, ModelType::SorvexN);
            ok = channels(byteField(&ChannelRecord::SortieAlarme));
            QString comment;
            if (ok) {
                in.next(comment);
                r.Commentaire = comment;
                complete = true;
            }
            break;
        }
        }
        if (!ok)
            return truncated();
        // A value that does not convert or lies outside its field's range is
        // damage in whichever section it stands.
        if (badValue)
            return file_result::failure(QStringLiteral("unreadable or out-of-range value in %1").arg(line));
        firstPass = false;
    }
}

bool IsSorvexEventRow(const QString& line)
{
    return text_data_body::IsEventRow(line);
}

bool ParseSorvexTextRow(const QString& text, int channels, MeasureRecord& out, file_date_reader* fileDates)
{
    // A channel count outside 1..kMaxChannels rejects the row before any field is read.
    if (channels < 1 || channels > kMaxChannels)
        return false;
    file_date_reader rowDates;
    file_date_reader& dates = fileDates ? *fileDates : rowDates;
    QString row = text.startsWith(QLatin1Char('E')) ? text.mid(1) : text;
    const qsizetype sep = row.indexOf(QLatin1Char(';'));
    const QString head = sep < 0 ? row : row.left(sep);
    // The first field is read as a date. If the same text appears again later in the row, the row
    // is taken from that repeat, so "D;D;1.5;0", with D a date, is read as "D;1.5;0".
    if (!head.isEmpty()) {
        double d = 0;
        if (!dates.read(head, d))
            return false;
        const qsizetype again = row.indexOf(head, 1, Qt::CaseInsensitive);
        if (again > 0)
            row = row.mid(again);
    }
    // At most 2*channels+1 fields: with 3 channels, a date plus three value/alarm pairs, 7 fields.
    const QStringList f = SplitMax(row, QLatin1Char(';'), 2 * channels + 1);
    if (f.size() < 2 * channels + 1 || f[0].isEmpty())
        return false;
    double date = 0;
    if (!dates.read(f[0], date))
        return false;
    // Work is done on a copy, so out changes only once every field has parsed.
    MeasureRecord m = out;
    for (int i = 1; i <= channels; ++i) {
        m.DateVoie(i) = date;
        const QString& value = f[2 * i - 1];
        MeasureValue& v = m.Valeurs(i);
        // An empty value is stored as kMissingValue, unlike QV8 rows, which keep the previous
        // value.
        if (value.isEmpty())
            v.Valeur = kMissingValue;
        else if (!ParseSingle(value, v.Valeur))
            return false;
        const QString& alarm = f[2 * i];
        // An empty alarm means no alarm. Any other text goes through ParseBoolText, which cannot
        // reject it.
        v.Alarme = alarm.isEmpty() ? false : ParseBoolText(alarm);
    }
    out = m;
    return true;
}

bool ParseSorvexHexRow(const QString& text, int channels, MeasureRecord& out)
{
    if (channels < 1 || channels > kMaxChannels)
        return false;
    const QString row = text.startsWith(QLatin1Char('E')) ? text.mid(1) : text;
    // Fixed width: 8 hex digits of packed date, 4 of alarm mask, then 4 per channel. 3 channels
    // need 24 characters.
    if (row.size() != 12 + 4 * channels)
        return false;
    const QByteArray bytes = row.toLatin1();
    const std::string_view s(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const double date = hex_lines::packedToDate(hex_lines::hexPrefix(s.substr(0, 8)));
    const std::uint32_t mask = hex_lines::hexPrefix(s.substr(8, 4));
    for (int i = 1; i <= channels; ++i) {
        out.DateVoie(i) = date;
        MeasureValue& v = out.Valeurs(i);
        // Channel 1 takes the highest of the channels' mask bits: with 3 channels, channel 1 is
        // bit 2 and channel 3 is bit 0, so a mask of 0x4 flags only channel 1.
        v.Alarme = (mask >> (channels - i)) & 1u;
        // Each value is a signed 16-bit count of tenths: a field read as 0xFFF6 is -10 and is
        // stored as -1.0, and 0x00FA gives 25.0.
        const auto raw = static_cast<std::int16_t>(hex_lines::hexPrefix(s.substr(12 + 4 * (i - 1), 4)));
        v.Valeur = static_cast<float>(raw) / 10.0f;
    }
    return true;
}

file_result SaveSorvexConfigFile(const QString& path, const LoggerRecord& record)
{
    return SaveRecorderFile("SaveSorvexConfigFile", path,
                            [&](text_writer& out, file_result&) { WriteSorvexConfigSections(out, record); });
}

file_result SaveSorvexDataFile(const QString& path, const LoggerRecord& record, const data_set& set, double start,
                               double end)
{
    return SaveRecorderFile("SaveSorvexDataFile", path, [&](text_writer& out, file_result& result) {
        WriteSorvexConfigSections(out, record);
        // Data rows carry NbVoies channels, and the alarm column uses BoolToText like the
        // configuration flags.
        text_data_body::Write(out, record, set, start, end, record.NbVoies, BoolToText, result);
    });
}

file_result OpenSorvexConfigFile(const QString& path, LoggerRecord& record)
{
    return OpenRecorderFile("OpenSorvexConfigFile", path, true, record, ReadSorvexConfigSections);
}

file_result OpenSorvexDataFile(const QString& path, LoggerRecord& record, data_set& set)
{
    const char* routine = "OpenSorvexDataFile";
    // The row format is fixed for the whole file by its extension before reading begins.
    const bool hex = FileKeyIsSo2(path);
    platform::progress().set_caption(ResText(2201));
    qsizetype lines = 0;
    data_set fresh;
    left_out_entries left;
    const auto sections = [&](line_reader& in, LoggerRecord& work) {
        // Lines left before the config block; the body uses them for its progress step.
        lines = in.remainingLines();
        return ReadSorvexConfigSections(in, work);
    };
    const auto body = [&](line_reader& in, LoggerRecord& work) {
        // The channel count comes from the configuration just read, so rows are parsed with the
        // file's own NbVoies.
        const int channels = work.NbVoies;
        const auto parse = [channels, hex](const QString& line, file_date_reader& dates, MeasureRecord& out) {
            return hex ? ParseSorvexHexRow(line, channels, out) : ParseSorvexTextRow(line, channels, out, &dates);
        };
        // Progress step 100*(30+15*channels)/lines, capped at 100: 4 channels and 1800 lines give
        // 5. It is 0 when there were no lines.
        const float base = lines ? float(100.0 * (30 + 15 * channels) / double(lines)) : 0.f;
        return text_data_body::Read(in, work, fresh, channels, parse, !hex, std::min(base, 100.f), left);
    };
    // The text rows are the longer: a date, then a value and a flag per channel.
    file_result result = OpenRecorderFile(routine, path, MaxTextDataBytes(kMaxDateBytes + kMaxChannels * (kMaxNumberBytes + 8) + 2),
                                          false, record, sections, body);
    // The data read replaces set only on success, so a failed open leaves it as it was.
    if (result) {
        set.swap(fresh);
        LogFileResult(routine, path, result);
        TellLeftOutEntries(left);
    }
    return result;
}

} // namespace tessaly
