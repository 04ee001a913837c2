/*
 * Reads and writes QV8 configuration and data text files. The configuration block is a series of
 * bracketed headers, each followed by one value line or by one line per channel for kQv8Channels
 * channels. WriteQv8ConfigSections writes the block in a fixed order; ReadQv8ConfigSections
 * accepts the sections in any order and tells the QV8 and DunmarkN models apart by what follows
 * the ticket header. Data files add rows after the block; text_data_body reads them with
 * ParseQv8Row, and the config reader runs first. Flags are written as language words by
 * Qv8FlagText and read back by ParseQv8Flag.
 */
#include "data_files/Import_Export_QV8.h"

#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "data_files/Import_Export_SORVEX.h"
#include "data_files/text_data_body.h"
#include "platform/progress.h"

namespace tessaly {

namespace {

// Headers shared by the writer and the reader. kPeriodAlt is only accepted on read; the writer
// uses kPeriod.
const QString kVersion = QStringLiteral("[Version du Module]");
const QString kPeriod = QStringLiteral("[Période d'enregistrement]");
const QString kPeriodAlt = QStringLiteral("[Periode d'enregistrement]");
const QString kTempo = QStringLiteral("[Temporisation d'alarme]");
const QString kValid = QStringLiteral("[Voies valides]");
const QString kAlarmValid = QStringLiteral("[Alarmes Valides valides]");
const QString kLow = QStringLiteral("[Seuils bas d'alarme]");
const QString kHigh = QStringLiteral("[Seuils haut d'alarme]");
const QString kOffsets = QStringLiteral("[Offsets]");
const QString kNames = QStringLiteral("[Noms des voies]");
const QString kTicket = QStringLiteral("[Entete ticket]");
const QString kOutputs = QStringLiteral("[Num Sortie Relais Alarme]");
const QString kRelays = QStringLiteral("[Configuration Sortie Relais]");
const QString kChannelTempo = QStringLiteral("[Tempo Alm Voies]");


} // namespace

// Used for configuration flags and for the alarm column of data rows, so a file's words follow the
// interface language at save time.
QString Qv8FlagText(bool value)
{
    if (CurrentTextLanguage() == text_language::French)
        return value ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool ParseQv8Flag(const QString& text, bool& out)
{
    // Matching is on the trimmed upper-case text, so " vrai " and "True" both give true.
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("TRUE") || t == QLatin1String("VRAI")) {
        out = true;
        return true;
    }
    if (t == QLatin1String("FALSE") || t == QLatin1String("FAUX")) {
        out = false;
        return true;
    }
    // Any other text must be a number: "0" gives false, "2.5" gives true, and "oui" fails and
    // leaves out unchanged.
    float v = 0;
    if (!ParseSingle(t, v))
        return false;
    out = v != 0;
    return true;
}

void WriteQv8ConfigSections(text_writer& out, const LoggerRecord& r)
{
    // Writes a header and then one line for each channel from 1 to kQv8Channels, whatever NbVoies
    // holds.
    const auto perChannel = [&](const QString& header, auto value) {
        out.line(header);
        for (int k = 1; k <= kQv8Channels; ++k)
            out.line(value(r.Voies(k)));
    };
    out.line(kVersion);
    out.line(r.VersionText);
    out.line(kPeriod);
    out.line(IntText(r.Periode));
    out.line(kTempo);
    out.line(IntText(r.TempoAlarmeGenerale));
    perChannel(kValid, [](const ChannelRecord& c) { return Qv8FlagText(c.Valide); });
    perChannel(kAlarmValid, [](const ChannelRecord& c) { return Qv8FlagText(c.AlarmeValide); });
    perChannel(kLow, [](const ChannelRecord& c) { return SingleText(c.SeuilBas); });
    perChannel(kHigh, [](const ChannelRecord& c) { return SingleText(c.SeuilHaut); });
    perChannel(kOffsets, [](const ChannelRecord& c) { return SingleText(c.Offset); });
    perChannel(kNames, [](const ChannelRecord& c) { return c.Nom; });
    // The two ticket lines follow the header with no channel lines, and the reader expects exactly
    // two.
    out.line(kTicket);
    out.line(r.Entete1);
    out.line(r.Entete2);
    // Only DunmarkN records get the outputs, relay and per-channel tempo sections. For QV8 the
    // block ends at the ticket, and the reader takes the line that follows as the comment.
    if (model_of(r) == ModelType::DunmarkN) {
        perChannel(kOutputs, [](const ChannelRecord& c) { return IntText(c.SortieAlarme); });
        out.line(kRelays);
        out.line(IntText(r.Relais(1)));
        out.line(IntText(r.Relais(2)));
        perChannel(kChannelTempo, [](const ChannelRecord& c) { return IntText(c.TempoAlarme); });
    }
}

file_result ReadQv8ConfigSections(line_reader& in, LoggerRecord& r)
{
    // Options these files do not carry are cleared so that no value from the record passed in
    // remains.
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
    QString line, v;
    // Reads one value line per channel and stores it with set. A false from set only marks
    // badValue and reading goes on; a missing line returns false because the file was cut.
    const auto channels = [&](auto set) {
        for (int k = 1; k <= kQv8Channels; ++k) {
            if (!in.next(v))
                return false;
            if (!set(r.Voies(k), v))
                badValue = true;
        }
        return true;
    };
    const auto flagField = [](bool ChannelRecord::*f) {
        return [f](ChannelRecord& c, const QString& t) { return ParseQv8Flag(t, c.*f); };
    };
    const auto singleField = [](float ChannelRecord::*f) {
        return [f](ChannelRecord& c, const QString& t) { return ParseSingle(t, c.*f); };
    };
    const auto byteField = [](std::uint8_t ChannelRecord::*f) {
        return [f](ChannelRecord& c, const QString& t) { return ParseByte(t, c.*f); };
    };
    // Only DunmarkN files have an outputs section, so seeing it sets that model.
    const auto outputs = [&] {
        set_model(r, ModelType::DunmarkN);
        return channels(byteField(&ChannelRecord::SortieAlarme));
    };
    while (true) {
        // End of input is a success only after a closing section was read: the comment after the
        // ticket, or the one after the channel tempos.
        if (!in.next(line)) {
            if (complete)
                break;
            if (firstPass)
                return file_result::failure(QStringLiteral("empty file"), file_damage::other_kind);
            // Not one section header: a file of another kind, not one cut short.
            if (!sawSection)
                return file_result::failure(QStringLiteral("no section of the configuration block: it is no file of "
                                                           "this kind"),
                    file_damage::other_kind);
            return file_result::failure(QStringLiteral("the configuration block has no end"), file_damage::ends_early);
        }
        // A leading 'E' is dropped before matching, so "E[Offsets]" is read as "[Offsets]".
        if (line.startsWith(QLatin1Char('E')))
            line.remove(0, 1);
        // This header ends the configuration block with success, even if complete was not set.
        if (line == QLatin1String("[Nombre d'alarme]"))
            break;
        bool ok = true;
        bool known = true;
        if (line == kVersion) {
            if ((ok = in.next(v)))
                r.VersionText = v;
        } else if (line == kPeriod || line == kPeriodAlt) {
            // A period that is not a number or does not fit a byte, such as "300", marks damage.
            // The failure is raised below once the section is done.
            if ((ok = in.next(v)) && !ParseByte(v, r.Periode))
                badValue = true;
        } else if (line == kTempo) {
            if ((ok = in.next(v)) && !ParseByte(v, r.TempoAlarmeGenerale))
                badValue = true;
        } else if (line == kValid) {
            ok = channels(flagField(&ChannelRecord::Valide));
        } else if (line == kAlarmValid) {
            ok = channels(flagField(&ChannelRecord::AlarmeValide));
        } else if (line == kLow) {
            ok = channels(singleField(&ChannelRecord::SeuilBas));
        } else if (line == kHigh) {
            ok = channels(singleField(&ChannelRecord::SeuilHaut));
        } else if (line == kOffsets) {
            ok = channels(singleField(&ChannelRecord::Offset));
        } else if (line == kNames) {
            ok = channels([](ChannelRecord& c, const QString& t) {
                c.Nom = t;
                return true;
            });
        } else if (line == kTicket) {
            // After the two ticket lines, the next line decides the model: the outputs header
            // means DunmarkN; anything else means a QV8 file, and that line is its comment.
            QString e1, e2, next;
            ok = in.next(e1) && in.next(e2);
            if (ok) {
                // Both header texts are passed through PadText with width 16 and a space filler.
                r.Entete1 = PadText(e1, 16, QStringLiteral(" "), 1);
                r.Entete2 = PadText(e2, 16, QStringLiteral(" "), 1);
                // If no line is left, next stays empty, so the file is read as QV8 with an empty
                // comment.
                in.next(next);
                if (next == kOutputs) {
                    ok = outputs();
                } else {
                    set_model(r, ModelType::QV8);
                    r.Commentaire = next;
                    complete = true;
                }
            }
        } else if (line == kOutputs) {
            ok = outputs();
        } else if (line == kRelays) {
            ok = in.next(v);
            if (ok && !ParseByte(v, r.Relais(1)))
                badValue = true;
            ok = ok && in.next(v);
            if (ok && !ParseByte(v, r.Relais(2)))
                badValue = true;
        } else if (line == kChannelTempo) {
            // The channel tempos close a DunmarkN block, and the line after them is its comment.
            ok = channels(byteField(&ChannelRecord::TempoAlarme));
            if (ok) {
                QString comment;
                in.next(comment);
                r.Commentaire = comment;
                complete = true;
            }
        } else {
            // Unknown lines are skipped and do not count as a section header.
            known = false;
        }
        sawSection = sawSection || known;
        if (!ok)
            return file_result::failure(QStringLiteral("the file ends inside a section"), file_damage::ends_early);
        // A value that does not convert or lies outside its field's range is
        // damage in whichever section it stands.
        if (known && badValue)
            return file_result::failure(QStringLiteral("unreadable or out-of-range value in %1").arg(line));
        firstPass = false;
    }
    // The channel count is fixed for these files, whatever the block held.
    r.NbVoies = kQv8Channels;
    return {};
}

bool IsQv8EventRow(const QString& line)
{
    return text_data_body::IsEventRow(line);
}

bool ParseQv8Row(const QString& line, MeasureRecord& out, file_date_reader* fileDates)
{
    // Row layout is date;value1;alarm1;...;value5;alarm5, so 11 fields. Channel i uses fields 2i-1
    // and 2i; channel 5 uses fields 9 and 10.
    const QStringList f = SplitMax(line, QLatin1Char(';'), 2 * kQv8Channels + 1);
    if (f.size() < 2 * kQv8Channels + 1 || f[0].isEmpty())
        return false;
    double date = 0;
    file_date_reader rowDates;
    // A reader shared by the file carries date state from row to row. Without one, a fresh reader
    // is used for this row only.
    if (!(fileDates ? *fileDates : rowDates).read(f[0], date))
        return false;
    // The work is done on a copy, so out changes only when the whole row parsed; any bad field
    // leaves out as it was.
    MeasureRecord m = out;
    for (int i = 1; i <= kQv8Channels; ++i) {
        m.DateVoie(i) = date;
        MeasureValue& v = m.Valeurs(i);
        const QString& value = f[2 * i - 1];
        // An empty value is the channel's value in the row before (0 before
        // the first row).
        if (!value.isEmpty() && !ParseSingle(value, v.Valeur))
            return false;
        const QString& alarm = f[2 * i];
        // An empty alarm field means no alarm.
        if (alarm.isEmpty())
            v.Alarme = false;
        else if (!ParseQv8Flag(alarm, v.Alarme))
            return false;
    }
    out = m;
    return true;
}

file_result SaveQv8ConfigFile(const QString& path, const LoggerRecord& record)
{
    return SaveRecorderFile("SaveQv8ConfigFile", path,
                            [&](text_writer& out, file_result&) { WriteQv8ConfigSections(out, record); });
}

file_result SaveQv8DataFile(const QString& path, const LoggerRecord& record, const data_set& set, double start,
                            double end)
{
    return SaveRecorderFile("SaveQv8DataFile", path, [&](text_writer& out, file_result& result) {
        WriteQv8ConfigSections(out, record);
        // The data body uses the same flag words as the configuration, and always five channels.
        text_data_body::Write(out, record, set, start, end, kQv8Channels, Qv8FlagText, result);
    });
}

file_result OpenQv8ConfigFile(const QString& path, LoggerRecord& record)
{
    return OpenRecorderFile("OpenQv8ConfigFile", path, false, record, ReadQv8ConfigSections);
}

file_result OpenQv8DataFile(const QString& path, LoggerRecord& record, data_set& set)
{
    const char* routine = "OpenQv8DataFile";
    qsizetype lines = 0;
    data_set fresh;
    left_out_entries left;
    // Counts the lines left before the config block is read; the body uses that total for its
    // progress step.
    const auto sections = [&](line_reader& in, LoggerRecord& work) {
        lines = in.remainingLines();
        return ReadQv8ConfigSections(in, work);
    };
    const auto body = [&](line_reader& in, LoggerRecord& work) {
        platform::progress().set_caption(ResText(2201));
        // Progress step passed to the body reader: 100*54/lines, capped at 100, so 1080 lines give
        // 5. It is 0 when the file had no lines.
        const float base = lines ? float(100.0 * 54 / double(lines)) : 0.f;
        const auto parse = [](const QString& row, file_date_reader& dates, MeasureRecord& out) {
            return ParseQv8Row(row, out, &dates);
        };
        return text_data_body::Read(in, work, fresh, kQv8Channels, parse, true, std::min(base, 100.f), left);
    };
    // The row size bound is a date, plus a value and a flag per channel, plus two bytes.
    file_result result = OpenRecorderFile(routine, path, MaxTextDataBytes(kMaxDateBytes + kQv8Channels * (kMaxNumberBytes + 8) + 2),
                                          false, record, sections, body);
    // Rows are read into fresh, which replaces set only when the open succeeded, so a failed open
    // leaves the shown data untouched.
    if (result) {
        set.swap(fresh);
        LogFileResult(routine, path, result);
        TellLeftOutEntries(left);
    }
    return result;
}

} // namespace tessaly
