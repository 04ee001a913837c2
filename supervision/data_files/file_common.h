#pragma once
// What the recorder-file modules share: the result of a file routine, the
// record's model code, number and date texts of the files, a line reader over
// the whole file and a writer that replaces the target only when complete.
#include "core/data_set.h"
#include "core/model_type.h"
#include "core/records.h"
#include "data_files/file_dates.h"
#include "platform/safe_write.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

namespace tessaly {

// What a writer left out of the file it wrote: measurement rows and alarm
// events dated outside what the format holds (the packed dates of the
// radio-capable and panel files: 1980 to 2107).
struct left_out_on_save {
    long long rows = 0;
    long long events = 0;
    // Values beyond what the file's fields hold, written as their limits.
    long long clipped = 0;
    bool any() const { return rows || events || clipped; }
};

// Why a file was refused, as the user is told it in the user's language
// (FileDamageText); the log keeps the reader's own words.
enum class file_damage {
    unknown,          // nothing more to tell
    unreadable_line,  // a value, a date or a count that does not read, or is out of range
    ends_early,       // the file ends before its last part: it was cut
    last_line_cut,    // its last line has no line end: it was cut
    dates_contradict, // day first in some of its dates, month first in others
    other_kind,       // a part every file of its kind holds is missing
    long_line,        // a line longer than any of its kind
    not_a_file,       // a folder, a pipe, a device, or a file the system does not let be read
    too_large,        // larger than any file of its kind
    missing,          // nothing at the path
    unknown_kind,     // a file of no kind the program opens, and no storage folder
};
// The user's text of a refusal's cause; empty for unknown.
QString FileDamageText(file_damage damage);

// The outcome of a file routine: ok, or why not; warnings tell what was cut
// or changed on the way (rows past the capacity, values out of range).
struct file_result {
    bool ok = true;
    QString error;
    QStringList warnings;
    // The routine told the user of its failure itself (its own box): the
    // caller says nothing more. The error text is for the log.
    bool told = false;
    // A save: what the file's format could not hold.
    left_out_on_save leftOut;
    // The cause of a refusal as the user is told it.
    file_damage damage = file_damage::unknown;

    static file_result failure(const QString& why, file_damage damage = file_damage::unknown)
    {
        file_result r;
        r.ok = false;
        r.error = why;
        r.damage = damage;
        return r;
    }
    explicit operator bool() const { return ok; }
};

// The record's model, whatever type the record stores its code in.
template <typename R>
ModelType model_of(const R& record)
{
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record.Type)>, ModelType>)
        return record.Type;
    else
        return ModelTypeFromCode(record.Type);
}
template <typename R>
void set_model(R& record, ModelType type)
{
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record.Type)>, ModelType>)
        record.Type = type;
    else
        record.Type = ModelCode(type);
}
// The model defaults of a recorder record.
void init_model_defaults(LoggerRecord& record, ModelType type);

// A whole count kept in a float, rounded and held within 0..cap.
std::size_t count_of(double value, std::size_t cap);

// Numbers of the files, the same whatever the process's locale: written with
// "." as decimal separator; read also as a machine with other regional
// settings wrote them (a comma as decimal mark, a no-break space, narrow
// no-break space or blank between digit groups).
// A Single in plain decimal (never an exponent): the fewest digits that read
// back as the same float, at most 7 significant ones (60, -40, 12.5, 0.05,
// 1234567, 12345680).
QString SingleText(float value);
[[nodiscard]] bool ParseSingle(const QString& text, float& out);
// A number rounded to the nearest whole number (halves to even) within 0..255.
[[nodiscard]] bool ParseByte(const QString& text, std::uint8_t& out);
[[nodiscard]] bool ParseInt16(const QString& text, std::int16_t& out);
// Digit groups marked with "," and "." before the decimals (1234.5 with one
// decimal -> 1,234.5), under every locale.
QString GroupedText(double value, int decimals);
// A number whose digit groups may be marked (with a comma, a no-break space,
// a narrow no-break space or a blank): a comma there is never a decimal mark.
[[nodiscard]] bool ParseGroupedSingle(const QString& text, float& out);

// Splits at sep into at most maxParts parts; the last part keeps the rest.
QStringList SplitMax(const QString& text, QChar sep, int maxParts);

// Why the path is no file a reader may open, or an empty text when it is one:
// a missing path gives text 2064 ("File not found") and the path; a folder, a
// device, a pipe or a socket say what they are; a file above maxBytes (when
// not negative) says that it is larger than its format can hold.
QString SourceFileProblem(const QString& path, qint64 maxBytes = -1);

// The bounds of the recorder files. No line of theirs (a comment, a name, a
// usage-log entry) is longer than kMaxLineBytes; a configuration file (a
// block of about a hundred lines) is never larger than kMaxConfigBytes. A
// data file's bound is what its rows can take at the arrays' capacities
// (MaxTextDataBytes), with room to spare.
constexpr qsizetype kMaxLineBytes = 65536;
constexpr qint64 kMaxConfigBytes = 4 * 1024 * 1024;
// The longest text of a Single in plain decimal (-3.4e38 in full, or the
// smallest values with their leading zeros), and of a date and time.
constexpr qint64 kMaxNumberBytes = 64;
constexpr qint64 kMaxDateBytes = 40;
// A file made of the configuration block and comment, alarm rows, measurement
// rows of rowBytes each and usage-log entries, every part at its capacity.
constexpr qint64 MaxTextDataBytes(qint64 rowBytes)
{
    return kMaxConfigBytes + 2 * kMaxLineBytes + qint64(kMaxEvents) * (kMaxDateBytes + 16)
           + qint64(kMaxMeasures) * rowBytes + qint64(kMaxUsageLogs) * 1024;
}

// The lines of a file, read through a buffer of kReadBufferBytes as they are
// asked for, so a large file never stays resident beside the arrays it fills.
// A line ends at CR, LF or CR LF; bytes are Windows-1252. Only a regular file
// is opened (a pipe or a device is refused without waiting on it), and none
// larger than maxBytes when that is not negative; error then tells why
// (SourceFileProblem). A line longer than kMaxLineBytes ends the reading:
// next() returns false from it on and tooLong() tells (no file of these
// formats holds one); so does a read that fails, with its cause in
// tooLongText(). A line handed out by nextBytes() is valid until the next call.
// dates() reads the file's dates: the day/month order it must know is looked
// for ahead in the first fields of the lines (up to the date field separator).
class line_reader {
public:
    static constexpr qsizetype kReadBufferBytes = 256 * 1024;
    static_assert(kReadBufferBytes >= 2 * (kMaxLineBytes + 2));

    [[nodiscard]] bool open(const QString& path, QString* error, qint64 maxBytes = -1);
    bool atEnd() const { return m_pos >= m_size; }
    // The next line; false at the end of the file or at a line too long.
    bool next(QString& line);
    bool nextBytes(std::string_view& line);
    bool peek(QString& line) const;
    // Lines from the current position to the end. The same pass finds what
    // orderAhead() looks for, so that the look-ahead reads nothing again.
    qsizetype remainingLines() const;
    // Bytes from the current position to the end.
    qsizetype remainingBytes() const { return m_size - m_pos; }
    // Bytes of the file.
    qsizetype size() const { return m_size; }
    // Share of the file read, 0 to 100.
    float percent() const { return m_size ? float(100.0 * double(m_pos) / double(m_size)) : 100.f; }
    // The reading stopped at a line it could not take whole: one longer than
    // kMaxLineBytes, or one the system failed to read.
    bool tooLong() const { return m_tooLong; }
    QString tooLongText() const;
    // What the user is told of a file that could not be opened (open() was
    // false), or whose reading stopped (tooLong()).
    file_damage openDamage() const { return m_openDamage; }
    file_damage stopDamage() const { return m_readError.isEmpty() ? file_damage::long_line : file_damage::not_a_file; }
    // The file's last line has no line end and could be a value cut short:
    // the file was cut (a section line such as "[LOG]" is whole without its
    // line end).
    bool endsCut() const { return m_endsCut; }

    file_date_reader& dates() { return m_dates; }
    const file_date_reader& dates() const { return m_dates; }
    // What ends a line's first field, its date (";" unless set).
    void setDateFieldSeparator(char sep)
    {
        m_dateSeparator = sep;
        m_ahead = ahead_scan();
    }
    // The order told by the first date field, from the current position on,
    // that tells one (OrderTold); unknown when none does.
    day_month_order orderAhead() const;

private:
    // Makes the bytes from m_pos on held up to kMaxLineBytes + 2 of them (or
    // the end of the file); false when the file cannot be read.
    bool fill();
    bool lastLineCut() const;
    // From the current position on: the lines (counted only when asked; else
    // the pass stops at the first date that tells) and the order the first
    // date field that tells one gives, with where its line starts.
    struct ahead_scan {
        qsizetype from = -1;
        qsizetype lines = 0;
        day_month_order order = day_month_order::unknown;
        qsizetype toldAt = -1;
    };
    ahead_scan scanAhead(bool countLines) const;
    QFile m_file;
    int m_fd = -1;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_bufferStart = 0;  // offset in the file of m_buffer[0]
    qsizetype m_bufferLength = 0; // bytes held
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    qsizetype m_lines = 0; // lines handed out
    bool m_tooLong = false;
    bool m_endsCut = false;
    file_damage m_openDamage = file_damage::unknown;
    QString m_readError;
    file_date_reader m_dates;
    char m_dateSeparator = ';';
    // What the last pass that counted the lines found (from -1: none).
    mutable ahead_scan m_ahead;
};

// Writes a text file under a temporary name beside the target and renames it
// onto the target only when everything was written and flushed to disk
// (platform/safe_write.h): a failed save leaves the previous file whole.
class text_writer {
public:
    explicit text_writer(const QString& path);
    [[nodiscard]] bool open();
    void line(const QString& text);
    // A line of plain ASCII bytes (hexadecimal data lines).
    void asciiLine(std::string_view bytes);
    // Writes what is buffered and renames into place; the failure carries its cause.
    [[nodiscard]] file_result commit();
    // Gives up: the target is left as it was.
    void cancel();
    bool failed() const { return m_failed; }
    void fail(const QString& why);

private:
    void flushIfFull();
    bool flushBuffer();
    QString m_path;
    platform::beside_file m_file;
    QByteArray m_buffer;
    bool m_failed = false;
    QString m_error;
};

// The user's message of what was left out, in the user's language (empty
// when nothing was), under the head text given: what an opened file left out
// (2590), or a download of the recorder's logs (2589).
QString LeftOutEntriesText(const left_out_entries& left, int headId = 2590);
// Tells the user what an opened file (or a download) left out, in one message.
void TellLeftOutEntries(const left_out_entries& left, int headId = 2590);

// The user's message of what a save left out of its file (empty when nothing was).
QString LeftOutOnSaveText(const left_out_on_save& left);

// While one lives, the file routines of its thread show the user nothing (no
// damaged-file box, no failed save, no left-out entries); they still log. A
// caller that reads back a file it wrote says the outcome once itself.
class quiet_file_messages {
public:
    quiet_file_messages();
    ~quiet_file_messages();
    quiet_file_messages(const quiet_file_messages&) = delete;
    quiet_file_messages& operator=(const quiet_file_messages&) = delete;

private:
    bool m_was;
};
// True while a quiet_file_messages lives on this thread.
bool FileMessagesQuiet();

// The damaged-file message ("Corrupted file !", and on a second line its
// cause when known), once the progress window of the reading has gone.
void ShowCorruptedFile(bool warningIcon, file_damage damage = file_damage::unknown);
// The message of a save that failed, with its cause.
void ShowSaveFailure(const QString& path, const QString& cause);
// Logs a read or write failure and the warnings of a result.
void LogFileResult(const char* routine, const QString& path, const file_result& result);

// The end of a save: commits the writer and logs the result; a failure is
// also shown with its cause.
[[nodiscard]] file_result FinishSave(text_writer& out, const QString& path, const char* routine);
// A read that failed: logged, shown as a damaged file with its cause (a
// line that does not read unless said), and returned.
[[nodiscard]] file_result FailedRead(const char* routine, const QString& path, const QString& why, bool warningIcon,
                                     file_damage damage = file_damage::unreadable_line);

// The save steps of a recorder file: write(out, result) into a writer beside
// the target, then the commit (FinishSave). The commit's failure, else what
// write reported in result (logged when it carries warnings).
template <typename Write>
[[nodiscard]] file_result SaveRecorderFile(const char* routine, const QString& path, Write write)
{
    text_writer out(path);
    file_result result;
    if (out.open())
        write(out, result);
    file_result written = FinishSave(out, path, routine);
    if (!written)
        return written;
    LogFileResult(routine, path, result);
    return result;
}

// What makes a file of rows that was read to its end damaged: dates that
// contradict each other (day first in some, month first in others), or a
// last line without its line end (a row cut short is never read as a shorter
// value). Empty when nothing does; kind (when given) gets which it is.
QString RowsFileDamage(const line_reader& in, file_damage* kind = nullptr);

namespace detail {
// A part's failure: its own cause, a line that does not read unless said.
inline file_damage causeOf(const file_result& r)
{
    return r.damage == file_damage::unknown ? file_damage::unreadable_line : r.damage;
}

template <typename ReadSections, typename ReadRest>
[[nodiscard]] file_result OpenRecorderFile(const char* routine, const QString& path, qint64 maxBytes,
                                           bool warningIcon, bool rows, LoggerRecord& record,
                                           ReadSections readSections, ReadRest readRest)
{
    line_reader in;
    QString why;
    if (!in.open(path, &why, maxBytes))
        return FailedRead(routine, path, why, warningIcon, in.openDamage());
    LoggerRecord work = record;
    file_result result = readSections(in, work);
    if (in.tooLong())
        return FailedRead(routine, path, in.tooLongText(), warningIcon, in.stopDamage());
    if (!result)
        return FailedRead(routine, path, result.error, warningIcon, causeOf(result));
    file_result rest = readRest(in, work);
    if (in.tooLong())
        return FailedRead(routine, path, in.tooLongText(), warningIcon, in.stopDamage());
    if (!rest)
        return FailedRead(routine, path, rest.error, warningIcon, causeOf(rest));
    file_damage kind = file_damage::unknown;
    if (const QString damage = rows ? RowsFileDamage(in, &kind) : QString(); !damage.isEmpty())
        return FailedRead(routine, path, damage, warningIcon, kind);
    result.warnings += rest.warnings;
    record = std::move(work);
    return result;
}
} // namespace detail

// The open steps of a recorder file: the file opened (a regular file of at
// most maxBytes), its configuration
// sections read into a copy of record (readSections(in, copy)), then the rest
// (readRest(in, copy), which fills the caller's fresh containers). The copy
// is handed over only when everything was read; the caller then hands over
// its containers. A failure is logged and shown as a damaged file (with the
// warning icon or none). A line longer than kMaxLineBytes is damage
// wherever it stands; so is what RowsFileDamage tells. The result carries
// the warnings of both parts.
template <typename ReadSections, typename ReadRest>
[[nodiscard]] file_result OpenRecorderFile(const char* routine, const QString& path, qint64 maxBytes,
                                           bool warningIcon, LoggerRecord& record, ReadSections readSections,
                                           ReadRest readRest)
{
    return detail::OpenRecorderFile(routine, path, maxBytes, warningIcon, true, record, readSections, readRest);
}
// A configuration file: the sections only, within kMaxConfigBytes.
template <typename ReadSections>
[[nodiscard]] file_result OpenRecorderFile(const char* routine, const QString& path, bool warningIcon,
                                           LoggerRecord& record, ReadSections readSections)
{
    return detail::OpenRecorderFile(routine, path, kMaxConfigBytes, warningIcon, false, record, readSections,
                                    [](line_reader&, LoggerRecord&) { return file_result{}; });
}

// Date window of the writers: applies only when both bounds are set.
inline bool InDateWindow(double date, double start, double end)
{
    if (start == -1.0 || end == -1.0)
        return true;
    return !(date < start || date > end);
}

} // namespace tessaly
