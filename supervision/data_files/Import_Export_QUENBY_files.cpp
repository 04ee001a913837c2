/*
 * Writes and reads the recorder's text files. configLines renders the configuration sections in
 * the fixed order of kSections, and the data file adds after them a comment, the alarm journal,
 * each channel's measurement lines and the usage log. Journal and data lines are fixed-width hex
 * with a packed date and a trailing checksum, built by JournalLineText and DataLineText and
 * checked by ParseJournalLine and ParseDataLine. Both open routines read through a size-capped
 * line_reader, parse into copies of the record and set, and assign them back only once the whole
 * file passed. Damage goes through corrupted(), which shows the prompt; unreadable paths go
 * through unreadable(), which shows nothing.
 */
#include "data_files/Import_Export_QUENBY.h"

#include "core/Global_Data_Routines.h"
#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "data_files/file_common.h"
#include "platform/clock.h"
#include "platform/progress.h"
#include "platform/text_codec.h"

#include <bit>
#include <cmath>

namespace tessaly {

namespace {

// Resource text numbers handed to ResText: the progress caption and the damaged-file message.
constexpr int kFileOpeningText = 2201;
constexpr int kCorruptedFileText = 2514;

// Section headers, written form first, then the forms also accepted on read.
enum class Section {
    Version, Channels, Period, Valid, Names, Sensor, Unit, ScaleHigh, ScaleLow, EtorRecord, AlarmValid,
    LowThreshold, HighThreshold, AlarmDelay, EtorAlarm, Buzzer, Offsets, Header, Relays, AlarmOutput,
};

struct section_header {
    Section section;
    const char* written;
    const char* accepted;
};

// written goes into saved files; accepted is a second header spelling also recognised on read,
// nullptr when there is none.
constexpr section_header kSections[] = {
    {Section::Version, "[Version du Module]", nullptr},
    {Section::Channels, "[Nombre de voie]", nullptr},
    {Section::Period, "[Période d'enregistrement]", "[Periode d'enregistrement]"},
    {Section::Valid, "[Voies valides]", nullptr},
    {Section::Names, "[Noms des voies]", nullptr},
    {Section::Sensor, "[Code de la nature du capteur]", "[Code nature capteur]"},
    {Section::Unit, "[Code de l'unité de mesure]", nullptr},
    {Section::ScaleHigh, "[Echelle haute du capteur]", nullptr},
    {Section::ScaleLow, "[Echelle basse du capteur]", nullptr},
    {Section::EtorRecord, "[Numéro du contact ETOR de neutralisation des enregistrements]", "[Num ETOR de neutral enr]"},
    {Section::AlarmValid, "[Alarmes Valides valides]", nullptr},
    {Section::LowThreshold, "[Seuils bas d'alarme]", nullptr},
    {Section::HighThreshold, "[Seuils haut d'alarme]", nullptr},
    {Section::AlarmDelay, "[Temporisation d'alarme]", nullptr},
    {Section::EtorAlarm, "[Numéro du contact ETOR de neutralisation des alarmes]", "[Num ETOR neutral alm]"},
    {Section::Buzzer, "[Activation du Buzzer]", nullptr},
    {Section::Offsets, "[Offsets]", nullptr},
    {Section::Header, "[Entete ticket]", nullptr},
    {Section::Relays, "[Code config relais alm]", "[Code de configuration du relais d'alarme]"},
    {Section::AlarmOutput, "[Num STOR alm]", nullptr},
};

QString header(const section_header& s)
{
    return QString::fromUtf8(s.written);
}

QString channelLine(int ch)
{
    // Two digits with a leading zero: 1 gives "V01", 12 gives "V12". The reader compares whole
    // lines with this text, so a format change here breaks reading.
    return QStringLiteral("V%1").arg(ch, 2, 10, QLatin1Char('0'));
}

QStringList configLines(const LoggerRecord& r)
{
    QStringList out;
    // Clamped so Voies is never indexed past kMaxChannels, however NbVoies was set.
    const int n = std::clamp<int>(r.NbVoies, 0, kMaxChannels);
    auto perChannel = [&](const auto& value) {
        for (int ch = 1; ch <= n; ++ch)
            out << value(r.Voies(ch));
    };
    for (const section_header& s : kSections) {
        out << header(s);
        switch (s.section) {
        case Section::Version: out << r.VersionText; break;
        case Section::Channels: out << QString::number(r.NbVoies); break;
        case Section::Period: perChannel([](const ChannelRecord& c) { return QString::number(c.PeriodeVoie); }); break;
        case Section::Valid: perChannel([](const ChannelRecord& c) { return BoolToText(c.Valide); }); break;
        case Section::Names:
            // Nul characters in a name become spaces and the ends are trimmed, so a name line
            // never carries a nul.
            perChannel([](const ChannelRecord& c) { return QString(c.Nom).replace(QChar(0), QLatin1Char(' ')).trimmed(); });
            break;
        case Section::Sensor: perChannel([](const ChannelRecord& c) { return QString::number(c.NatureCapteur); }); break;
        case Section::Unit: perChannel([](const ChannelRecord& c) { return QString::number(c.CodeUnite); }); break;
        case Section::ScaleHigh: perChannel([](const ChannelRecord& c) { return SingleText(c.EchelleHaute); }); break;
        case Section::ScaleLow: perChannel([](const ChannelRecord& c) { return SingleText(c.EchelleBasse); }); break;
        case Section::EtorRecord: perChannel([](const ChannelRecord& c) { return QString::number(c.EtorNeutEnreg); }); break;
        case Section::AlarmValid: perChannel([](const ChannelRecord& c) { return BoolToText(c.AlarmeValide); }); break;
        case Section::LowThreshold: perChannel([](const ChannelRecord& c) { return SingleText(c.SeuilBas); }); break;
        case Section::HighThreshold: perChannel([](const ChannelRecord& c) { return SingleText(c.SeuilHaut); }); break;
        case Section::AlarmDelay: perChannel([](const ChannelRecord& c) { return QString::number(c.TempoAlarme); }); break;
        case Section::EtorAlarm: perChannel([](const ChannelRecord& c) { return QString::number(c.EtorNeutAlarme); }); break;
        case Section::Buzzer: out << BoolToText(r.Buzzer); break;
        case Section::Offsets: perChannel([](const ChannelRecord& c) { return SingleText(c.Offset); }); break;
        // Header and Relays always write exactly two lines, whatever the channel count.
        case Section::Header: out << r.Entete1 << r.Entete2; break;
        case Section::Relays: out << QString::number(r.Relais(1)) << QString::number(r.Relais(2)); break;
        case Section::AlarmOutput: perChannel([](const ChannelRecord& c) { return QString::number(c.SortieAlarme); }); break;
        }
    }
    return out;
}

// The most bytes a ".qud" can hold: the configuration block and comment, the
// alarm log, 16 channels of measurements and the usage log, each at its
// capacity, with room to spare. A larger file is not one of these files.
constexpr qint64 kMaxDataBytes = kMaxConfigBytes + 2LL * kMaxLineBytes + 16LL * kMaxEvents
                                 + 16LL * (18LL * kMaxMeasures + 8) + 1024LL * kMaxUsageLogs;

// The lines of a file one by one, through the reader's buffer: memory goes
// to what is kept, not to the text. A line longer than kMaxLineBytes ends the
// reading (tooLong() then tells).
class line_cursor {
public:
    // Only borrows the reader, which must outlive the cursor.
    explicit line_cursor(line_reader& in) : m_in(in) {}
    // Also true after a too-long line, so reading loops stop there; callers ask tooLong() to tell
    // that from a real end.
    bool atEnd() const { return m_in.tooLong() || m_in.atEnd(); }
    bool next(QString& line) { return m_in.next(line); }
    bool tooLong() const { return m_in.tooLong(); }
    QString tooLongText() const { return m_in.tooLongText(); }
    float percent() const { return m_in.percent(); }

private:
    line_reader& m_in;
};

bool readByte(const QString& text, std::uint8_t& value)
{
    bool ok = false;
    // Rounded half to even before the range check: "12.5" gives 12, "255.5" gives 256 and is
    // refused.
    const double d = RoundHalfEven(ParseNumber(text, &ok));
    if (!ok || d < 0 || d > 255)
        return false;
    value = static_cast<std::uint8_t>(d);
    return true;
}

bool readReal(const QString& text, float& value)
{
    bool ok = false;
    const double d = ParseNumber(text, &ok);
    // The bound is the largest finite float; a larger value would not convert to a finite float,
    // so it is refused instead.
    if (!ok || !std::isfinite(d) || std::fabs(d) > 3.4028234663852886e38)
        return false;
    value = static_cast<float>(d);
    return true;
}

// The configuration block: every section of the table, each with all its
// value lines, every value within its field's range. Else why tells what is
// missing or wrong and the result is false.
bool readConfigSections(line_cursor& in, LoggerRecord& r, QString& why)
{
    // These options have no place in the file; they are reset so reading never carries them over
    // from the record passed in.
    r.PrintOnTheFly = false;
    r.OptPasserelle = false;
    r.OptRappelAlarme = false;
    r.OptModbusMaitre = false;
    r.NbModulesRf = 0;
    r.NbPasserelles = 0;
    r.NbEsclavesMb = 0;
    QString line;
    bool countSeen = false;
    unsigned seen = 0;
    const auto fail = [&](const QString& text) {
        why = text;
        WriteLog(QStringLiteral("Configuration refusée : ") + LogOutsideText(text));
        return false;
    };
    const auto whole = [&] {
        // One bit per table row: with 20 rows, all is 2^20 - 1, and a file missing [Offsets] fails
        // with "19 of 20 sections read".
        constexpr unsigned all = (1u << (sizeof kSections / sizeof kSections[0])) - 1;
        if (!countSeen)
            return fail(QStringLiteral("no section [Nombre de voie]"));
        if ((seen & all) != all)
            return fail(QStringLiteral("%1 of %2 sections read: the file was cut")
                            .arg(std::popcount(seen & all)).arg(std::popcount(all)));
        return true;
    };
    // Lines matching no header are skipped; [COMM] ends the block. Reaching the end of the file
    // also runs whole(), so a configuration file needs no [COMM].
    while (in.next(line)) {
        if (line == QLatin1String("[COMM]"))
            return whole();
        const section_header* found = nullptr;
        for (const section_header& s : kSections) {
            // Both spellings match: "[Periode d'enregistrement]" reads as the Period section just
            // as the accented form does.
            if (line == QString::fromUtf8(s.written) || (s.accepted && line == QString::fromUtf8(s.accepted)))
                found = &s;
        }
        if (!found)
            continue;
        const QString name = header(*found);
        // A per-channel section needs the channel count first, and a line per channel.
        bool ok = true;
        // Reads exactly NbVoies lines, as the count stands at this point, and stops at the first
        // line that fails; a section placed before [Nombre de voie] fails outright.
        auto perChannel = [&](const auto& store) {
            if (!countSeen) {
                ok = false;
                return;
            }
            for (int ch = 1; ch <= r.NbVoies && ok; ++ch)
                ok = in.next(line) && store(r.Voies(ch), line);
        };
        const auto flag = [](bool& out, const QString& t) {
            out = ParseBoolText(t);
            return true;
        };
        QString v;
        switch (found->section) {
        case Section::Version: if ((ok = in.next(v))) r.VersionText = v; break;
        case Section::Channels: {
            std::uint8_t n = 0;
            // The count must lie in 1..kMaxChannels; only the first 40 characters of a refused
            // line go into the reason.
            if (!in.next(v) || !readByte(v, n) || n < 1 || n > kMaxChannels)
                return fail(QStringLiteral("channel count refused: ") + v.left(40));
            r.NbVoies = n;
            countSeen = true;
            break;
        }
        case Section::Period: perChannel([](ChannelRecord& c, const QString& t) { return readByte(t, c.PeriodeVoie); }); break;
        case Section::Valid: perChannel([&](ChannelRecord& c, const QString& t) { return flag(c.Valide, t); }); break;
        case Section::Names: perChannel([](ChannelRecord& c, const QString& t) { c.Nom = t; return true; }); break;
        case Section::Sensor: perChannel([](ChannelRecord& c, const QString& t) { return readByte(t, c.NatureCapteur); }); break;
        case Section::Unit: perChannel([](ChannelRecord& c, const QString& t) { return readByte(t, c.CodeUnite); }); break;
        case Section::ScaleHigh: perChannel([](ChannelRecord& c, const QString& t) { return readReal(t, c.EchelleHaute); }); break;
        case Section::ScaleLow: perChannel([](ChannelRecord& c, const QString& t) { return readReal(t, c.EchelleBasse); }); break;
        case Section::EtorRecord: perChannel([](ChannelRecord& c, const QString& t) { return readByte(t, c.EtorNeutEnreg); }); break;
        case Section::AlarmValid: perChannel([&](ChannelRecord& c, const QString& t) { return flag(c.AlarmeValide, t); }); break;
        case Section::LowThreshold: perChannel([](ChannelRecord& c, const QString& t) { return readReal(t, c.SeuilBas); }); break;
        case Section::HighThreshold: perChannel([](ChannelRecord& c, const QString& t) { return readReal(t, c.SeuilHaut); }); break;
        case Section::AlarmDelay: perChannel([](ChannelRecord& c, const QString& t) { return readByte(t, c.TempoAlarme); }); break;
        case Section::EtorAlarm: perChannel([](ChannelRecord& c, const QString& t) { return readByte(t, c.EtorNeutAlarme); }); break;
        case Section::Buzzer: if ((ok = in.next(v))) r.Buzzer = ParseBoolText(v); break;
        case Section::Offsets: perChannel([](ChannelRecord& c, const QString& t) { return readReal(t, c.Offset); }); break;
        case Section::Header:
            ok = in.next(v);
            // Each header line goes through PadText with width 16 and a space fill.
            if (ok) r.Entete1 = PadText(v, 16, QStringLiteral(" "), 1);
            ok = ok && in.next(v);
            if (ok) r.Entete2 = PadText(v, 16, QStringLiteral(" "), 1);
            break;
        case Section::Relays:
            ok = in.next(v) && readByte(v, r.Relais(1)) && in.next(v) && readByte(v, r.Relais(2));
            break;
        case Section::AlarmOutput: perChannel([](ChannelRecord& c, const QString& t) { return readByte(t, c.SortieAlarme); }); break;
        }
        if (!ok)
            return fail(QStringLiteral("section %1 cut, placed before the channel count, or with a value out of "
                                       "range").arg(name));
        // A section that appears twice is read both times, the later values replacing the earlier
        // ones; its bit is simply set again.
        seen |= 1u << static_cast<unsigned>(found->section);
    }
    return whole();
}

// A damaged file: logged, "Corrupted file !" shown, and the failure.
file_result corrupted(const QString& path, const QString& why, file_damage damage = file_damage::unreadable_line)
{
    // told is set so callers know the prompt has already been shown.
    WriteLog(QStringLiteral("Fichier incorrect ") + LogOutsideText(path) + QStringLiteral(" : ") + LogOutsideText(why));
    ShowCorruptedFile(true, damage);
    file_result r = file_result::failure(ResText(kCorruptedFileText), damage);
    r.told = true;
    return r;
}

// A path that is no file to read (missing, a folder, a device, too large):
// logged and said as it is, not as a damaged file.
file_result unreadable(const QString& why, file_damage damage)
{
    // No prompt here; the reason text itself becomes the failure message.
    WriteLog(QStringLiteral("Fichier illisible : ") + LogOutsideText(why));
    return file_result::failure(why, damage);
}

bool passes(double date, double start, double end)
{
    // Unlike the CSV window test, a single open bound (-1) turns the filter off entirely: start -1
    // with end 5 still keeps a date of 9.
    return start == -1.0 || end == -1.0 || (date >= start && date <= end);
}

bool hexByte(const QString& text, std::uint8_t& value)
{
    bool ok = false;
    // Base-16 text: "1F" gives 31, while "100" gives 256 and is refused.
    const uint v = text.toUInt(&ok, 16);
    if (!ok || v > 255)
        return false;
    value = static_cast<std::uint8_t>(v);
    return true;
}

} // namespace

QString JournalLineText(const EventRecord& e)
{
    // An 8-character packed date, then channel and code as two hex digits each, then a checksum
    // byte of that body: 14 characters when the date packs to 8, and the save counts any other
    // length as left out.
    const QString body = EncodePackedDate(e.DateEvt) + ByteToHex2(e.Voie) + ByteToHex2(e.Code);
    return body + ByteToHex2(LineChecksum(body));
}

QString DataLineText(double date, const MeasureValue& value, bool* saturated)
{
    // Stored as signed tenths: 12.34 gives 123.4, rounded to 123 (0x007B); -0.5 gives -5 (0xFFFB);
    // 4000 gives 40000, clamped to 32767 and flagged saturated; NaN becomes 0.
    double tenths = RoundHalfEven(static_cast<double>(value.Valeur) * 10.0);
    const bool sat = !std::isfinite(tenths) || tenths > 32767 || tenths < -32768;
    if (sat)
        tenths = std::isnan(tenths) ? 0 : std::clamp(tenths, -32768.0, 32767.0);
    if (saturated)
        *saturated = sat;
    const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(tenths));
    // Packed date (8), alarm flag "01" or "00", high byte, low byte, checksum: 16 characters.
    const QString body = EncodePackedDate(date) + (value.Alarme ? QStringLiteral("01") : QStringLiteral("00")) +
                         ByteToHex2(static_cast<std::uint8_t>(bits >> 8)) + ByteToHex2(static_cast<std::uint8_t>(bits & 0xFF));
    return body + ByteToHex2(LineChecksum(body));
}

bool ParseJournalLine(const QString& line, EventRecord& event)
{
    // Length, fields and channel range are checked first, and the event is filled before the
    // checksum is tested, so a false result from the checksum alone leaves the event changed.
    if (line.size() != 14)
        return false;
    bool ok = false;
    const double date = DecodePackedDate(line.left(8), &ok);
    std::uint8_t voie = 0;
    std::uint8_t code = 0;
    if (!ok || !hexByte(line.mid(8, 2), voie) || !hexByte(line.mid(10, 2), code) || voie > kMaxChannels)
        return false;
    event.DateEvt = date;
    event.Voie = voie;
    event.Code = code;
    return IsLineChecksumOk(line);
}

bool ParseDataLine(const QString& line, double& date, float& value, bool& alarm)
{
    // Here the checksum is tested first, and the outputs are written only after every field
    // parsed.
    if (line.size() != 16 || !IsLineChecksumOk(line))
        return false;
    bool ok = false;
    const double d = DecodePackedDate(line.left(8), &ok);
    std::uint8_t flag = 0;
    bool okValue = false;
    const uint raw = line.mid(10, 4).toUInt(&okValue, 16);
    if (!ok || !hexByte(line.mid(8, 2), flag) || !okValue)
        return false;
    date = d;
    // Four hex digits read as a two's-complement 16-bit count of tenths: "FFFB" is -5, giving
    // -0.5. Any nonzero flag byte marks an alarm.
    value = static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(raw))) / 10.0f;
    alarm = flag != 0;
    return true;
}

bool SaveQuenbyConfigFile(const QString& path, const LoggerRecord& record, QString* error)
{
    QString why;
    // A failure is logged and its reason copied to error when given; the record is never touched.
    if (!platform::writeTextLines(path, configLines(record), &why)) {
        WriteLog(QStringLiteral("SaveQuenbyConfigFile ") + path + QStringLiteral(" : ") + why);
        if (error)
            *error = why;
        return false;
    }
    return true;
}

file_result OpenQuenbyConfigFile(const QString& path, LoggerRecord& record)
{
    line_reader file;
    QString error;
    if (!file.open(path, &error, kMaxConfigBytes))
        return unreadable(error, file.openDamage());
    line_cursor in(file);
    // Reads into a copy; record keeps its old values unless the whole block was read and no line
    // was too long.
    LoggerRecord read = record;
    QString why;
    if (!readConfigSections(in, read, why) || in.tooLong())
        return in.tooLong() ? corrupted(path, in.tooLongText(), file.stopDamage()) : corrupted(path, why);
    record = read;
    return {};
}

bool SaveQuenbyDataFile(const QString& path, const LoggerRecord& record, const data_set& set, double start,
                        double end, file_result* result)
{
    left_out_on_save undated;
    QStringList out = configLines(record);
    // An empty comment is written as "..." so the line after [COMM] is never blank.
    out << QStringLiteral("[COMM]") << (record.Commentaire.isEmpty() ? QStringLiteral("...") : record.Commentaire);
    out << QStringLiteral("[JALM]");
    // Only the first NbAlarmes events are written (a negative count as 0), filtered by passes; a
    // line that is not 14 characters is counted in undated.events instead.
    for (const EventRecord& e : set.EventData.first(static_cast<std::size_t>(std::max<int>(record.NbAlarmes, 0)))) {
        if (!passes(e.DateEvt, start, end))
            continue;
        const QString line = JournalLineText(e);
        if (line.size() == 14)
            out << line;
        else
            ++undated.events;
    }
    out << QStringLiteral("[DATAS]");
    int saturated = 0;
    const int n = std::clamp<int>(record.NbVoies, 0, kMaxChannels);
    for (int ch = 1; ch <= n; ++ch) {
        // Each channel section starts with its marker, written even when no row of that channel
        // passes the window.
        out << channelLine(ch);
        // NbMesuresVoie is a float count: a negative value gives 0 and a fraction is dropped by
        // the cast.
        const auto rows = static_cast<std::size_t>(std::max<float>(record.Voies(ch).NbMesuresVoie, 0));
        for (const MeasureRecord& m : set.MeasureData.first(rows)) {
            if (!passes(m.DateVoie(ch), start, end))
                continue;
            bool sat = false;
            const QString line = DataLineText(m.DateVoie(ch), m.Valeurs(ch), &sat);
            if (line.size() != 16) {
                ++undated.rows;
                continue;
            }
            // Saturated values are still written, clamped, and counted for the log and the
            // result's clipped field.
            saturated += sat ? 1 : 0;
            out << line;
        }
    }
    out << QStringLiteral("[LOG]");
    for (const UsageLogRecord& l : set.UsageLogData.first(static_cast<std::size_t>(std::max<int>(record.NbLogs, 0))))
        out << FileDateTimeText(l.DateLog) + QLatin1Char(';') + l.Texte;
    if (saturated > 0)
        WriteLog(QStringLiteral("%1 : %2 valeurs hors limites écrites saturées").arg(path).arg(saturated));
    if (undated.rows + undated.events > 0)
        WriteLog(QStringLiteral("%1 : %2 lignes à date hors limites non écrites")
                     .arg(path)
                     .arg(undated.rows + undated.events));
    QString error;
    // All lines are built in memory first; nothing on disk changes until this single write.
    if (!platform::writeTextLines(path, out, &error)) {
        WriteLog(QStringLiteral("SaveQuenbyDataFile ") + path + QStringLiteral(" : ") + error);
        if (result)
            *result = file_result::failure(error);
        return false;
    }
    if (result) {
        *result = file_result {};
        result->leftOut = undated;
        result->leftOut.clipped = saturated;
    }
    return true;
}

file_result OpenQuenbyDataFile(const QString& path, LoggerRecord& record, data_set& set)
{
    // The caption is set before the open, so it shows even when the open fails.
    platform::progress().set_caption(ResText(kFileOpeningText));
    line_reader file;
    QString error;
    if (!file.open(path, &error, kMaxDataBytes))
        return unreadable(error, file.openDamage());
    line_cursor in(file);
    LoggerRecord r = record;
    data_set fresh;
    // The fresh arrays take the caller's capacities, so the final swap keeps the set's capacities.
    fresh.MeasureData = one_based_vector<MeasureRecord>(set.MeasureData.capacity());
    fresh.EventData = one_based_vector<EventRecord>(set.EventData.capacity());
    fresh.UsageLogData = one_based_vector<UsageLogRecord>(set.UsageLogData.capacity());
    QString why;
    // A too-long line wins over other reasons; a block that passed but reached the end of the file
    // leaves why empty and reports "no [COMM]".
    if (!readConfigSections(in, r, why) || in.atEnd())
        return in.tooLong()   ? corrupted(path, in.tooLongText(), file.stopDamage())
               : why.isEmpty() ? corrupted(path, QStringLiteral("no [COMM]"), file_damage::other_kind)
                               : corrupted(path, why);
    QString line;
    // The line right after [COMM] is the comment; the next one is taken as the [JALM] header
    // without checking its text.
    in.next(r.Commentaire);
    in.next(line); // "[JALM]"
    int alarms = 0;
    bool dataFound = false;
    // Lines of each part that are none of its rows (damaged, or another
    // file's), and rows past the arrays' capacities.
    left_out_entries left;
    while (in.next(line)) {
        if (line == QLatin1String("[DATAS]")) {
            dataFound = true;
            break;
        }
        EventRecord e;
        if (!ParseJournalLine(line, e)) {
            // Non-empty lines that are no journal line are counted and blank ones ignored; journal
            // rows past capacity are counted separately.
            left.events += line.isEmpty() ? 0 : 1;
            continue;
        }
        if (alarms >= static_cast<int>(fresh.EventData.capacity())) {
            ++left.eventsPast;
            continue;
        }
        fresh.EventData(++alarms) = e;
    }
    if (!dataFound)
        return in.tooLong() ? corrupted(path, in.tooLongText(), file.stopDamage())
                            : corrupted(path, QStringLiteral("[DATAS]"), file_damage::ends_early);
    r.NbAlarmes = static_cast<std::int16_t>(alarms);
    r.NbMesures = 0;
    platform::progress().set_percent(in.percent());

    // Lines before the V01 marker are discarded; the skip also stops at [LOG] when the file has no
    // channel sections.
    while (in.next(line) && line != channelLine(1) && line != QLatin1String("[LOG]")) {
    }
    const auto capacity = static_cast<int>(fresh.MeasureData.capacity());
    const bool noChannels = line == QLatin1String("[LOG]");
    // Channel ch's rows fill MeasureData rows 1..k in column ch, so row i holds the i-th
    // measurement of every channel, each with its own date.
    for (int ch = 1; ch <= r.NbVoies && !noChannels; ++ch) {
        int k = 0;
        const QString endMark = channelLine(ch + 1);
        // A channel's lines end at the next channel's marker or at [LOG]; for the last channel,
        // [LOG] or the end of the file ends them.
        while (in.next(line) && line != endMark && line != QLatin1String("[LOG]")) {
            double date = 0;
            float value = 0;
            bool alarm = false;
            if (!ParseDataLine(line, date, value, alarm)) {
                left.rows += line.isEmpty() ? 0 : 1;
                continue;
            }
            if (k >= capacity) {
                ++left.rowsPast;
                continue;
            }
            MeasureRecord& m = fresh.MeasureData(++k);
            m.DateVoie(ch) = date;
            m.Valeurs(ch) = MeasureValue{value, alarm};
            // Progress is updated only every 4096 stored rows.
            if (k % 4096 == 0)
                platform::progress().set_percent(in.percent());
        }
        r.Voies(ch).NbMesuresVoie = static_cast<float>(k);
        // NbMesures is the largest per-channel count: channels of 100 and 250 rows give 250.
        r.NbMesures = std::max(r.NbMesures, r.Voies(ch).NbMesuresVoie);
        if (line == QLatin1String("[LOG]"))
            break;
    }
    // Counts past the channel count are zeroed so values from the old record cannot point into the
    // fresh arrays.
    for (int ch = r.NbVoies + 1; ch <= kMaxChannels; ++ch)
        r.Voies(ch).NbMesuresVoie = 0;
    // The usage log written after the data.
    int logs = 0;
    // Skips to [LOG] unless already there; a file without [LOG] keeps no log entries and is not
    // damaged for that.
    while (line != QLatin1String("[LOG]") && in.next(line)) {
    }
    if (line == QLatin1String("[LOG]")) {
        while (in.next(line)) {
            const qsizetype sep = line.indexOf(QLatin1Char(';'));
            double date = 0;
            // The date is the text before the first ';', read by the reader's own date reader; the
            // rest of the line is kept as the text.
            if (sep < 0 || !file.dates().read(QStringView(line).left(sep), date)) {
                left.logs += line.isEmpty() ? 0 : 1;
                continue;
            }
            if (logs >= static_cast<int>(fresh.UsageLogData.capacity())) {
                ++left.logsPast;
                continue;
            }
            fresh.UsageLogData(++logs) = UsageLogRecord{date, line.mid(sep + 1)};
        }
    }
    r.NbLogs = static_cast<std::int16_t>(logs);
    // Checked after every part because the loops above only stop at such a line.
    if (in.tooLong())
        return corrupted(path, in.tooLongText(), file.stopDamage());
    file_damage kind = file_damage::unknown;
    // A non-empty text from RowsFileDamage marks the file damaged with the kind it sets.
    if (const QString damage = RowsFileDamage(file, &kind); !damage.isEmpty())
        return corrupted(path, damage, kind);
    file_result result;
    // Rows past capacity and unrecognised lines do not fail the open; they are logged and returned
    // as warnings.
    if (left.rowsPast || left.eventsPast || left.logsPast) {
        WriteLog(QStringLiteral("%1 : tableau plein, lignes suivantes ignorées").arg(LogOutsideText(path)));
        result.warnings.append(QStringLiteral("rows past the arrays' capacities left out"));
    }
    if (const long long leftOut = left.events + left.rows + left.logs) {
        WriteLog(QStringLiteral("%1 : %2 lignes qui ne sont pas des lignes du fichier ignorées")
                     .arg(LogOutsideText(path)).arg(leftOut));
        result.warnings.append(QStringLiteral("%1 lines that are no row of this file left out").arg(leftOut));
    }
    platform::progress().set_percent(100);
    // The only commit: record and set are replaced after every check passed, and the swap hands
    // the old arrays to fresh, which is dropped on return.
    record = r;
    set.swap(fresh);
    TellLeftOutEntries(left);
    return result;
}

} // namespace tessaly
