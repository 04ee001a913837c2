// The Talvo ASCII protocol: the exchange on the serial port and the commands.
#include "recorder_access/REQ_TALVO.h"

#include "core/Global_Connected_Devices.h"
#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/model_type.h"
#include "platform/clock.h"
#include "platform/shown_number.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/recorder_session.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcTalvo, "tessaly.recorder.talvo")

namespace tessaly {

namespace {

// A carriage return ends every command and every answer line in this protocol.
constexpr QChar kCr(13);
// The status read keeps at most this many records (the recorder's memory).
constexpr long long kTalvoStatusMax = 16000;

// The current application time as an OLE date, in days.
double nowDate()
{
    return platform::toOleDate(platform::app_clock().now());
}

// Passing an empty predicate means nothing ends the wait early, so this waits the full ms.
void pause(qint64 ms)
{
    WaitInExchange({}, platform::app_clock().deadline_in(ms));
}

// The number a field starts with, as the recorder writes it (a trailing CR
// or blank ends it); ok false when it holds no number.
long long numberOf(const QString& field, bool* ok)
{
    // Text after the first CR is dropped. toLongLong then needs the whole trimmed text to be
    // digits, so "12 \r" gives 12 but "12x" gives ok false.
    QString s = field;
    const qsizetype cr = s.indexOf(kCr);
    if (cr >= 0)
        s.truncate(cr);
    return s.trimmed().toLongLong(ok);
}

long long numberOr0(const QString& field)
{
    bool ok = false;
    const long long v = numberOf(field, &ok);
    return ok ? v : 0;
}

QString field(int n, const QString& text)
{
    // Fields are separated by single blanks and counted from 1; n is narrowed to a byte.
    return GetField(static_cast<std::uint8_t>(n), text, QLatin1Char(' '));
}

// Puts the command into TxBuffer (NUL after it) and empties TalvoAnswer.
void setCommand(const QString& command)
{
    // Zeroing first and copying at most size - 1 bytes keeps at least one NUL after the command,
    // which commandText relies on.
    auto& tx = comm().TxBuffer;
    tx.fill(0);
    const QByteArray b = command.toLatin1();
    for (qsizetype i = 0; i < b.size() && i < static_cast<qsizetype>(tx.size()) - 1; ++i)
        tx[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b[i]);
    // Clearing here keeps an earlier reply from being taken for this command's answer.
    Talvo().TalvoAnswer.clear();
}

// TalvoExchange reads the command back from TxBuffer, so setCommand must run before it.
QString commandText()
{
    QString s;
    for (std::uint8_t b : comm().TxBuffer) {
        if (b == 0)
            break;
        s.append(QChar(b));
    }
    return s;
}

// Record lines received so far in a download answer (lines after the status line).
long long recordLines(const QString& answer)
{
    // Example: "m 2 …\r215 480\r216 478\r" has three CRs, which gives two record lines.
    const long long lines = answer.count(kCr);
    return lines > 0 ? lines - 1 : 0;
}

ModbusStatus run(std::uint8_t idSlave, const QString& command, talvo_download* download = nullptr)
{
    setCommand(command);
    return TalvoExchange(idSlave, download);
}

// Field 1 of the answer compared with the good answer (CR ends the text when byCr).
bool good(const QString& expected, bool byCr = false)
{
    const QString& a = Talvo().TalvoAnswer;
    // byCr compares everything before the first CR, so ">\r" matches ">". Otherwise only the first
    // blank-separated word counts, so "m 120 …" matches "m".
    const QString f = byCr ? GetField(1, a, kCr) : field(1, a);
    return f == expected;
}

QString unitLetter(const QString& unitText)
{
    // Any unit text that is not one of the four known texts is sent as "C".
    if (unitText == ResText(107))
        return QStringLiteral("C");
    if (unitText == ResText(108))
        return QStringLiteral("F");
    if (unitText == ResText(2116))
        return QStringLiteral("c");
    if (unitText == ResText(2117))
        return QStringLiteral("f");
    return QStringLiteral("C");
}

QString unitText(const QString& letter)
{
    // Only the first letter counts; "C" and any unknown letter both give text 107.
    const QString l = letter.left(1);
    if (l == QLatin1String("F"))
        return ResText(108);
    if (l == QLatin1String("c"))
        return ResText(2116);
    if (l == QLatin1String("f"))
        return ResText(2117);
    return ResText(107);
}

float boundedLow(float v)
{
    // Values outside -49..194 become -49 for a low threshold and 194 for a high one.
    return (v < -49 || v > 194) ? -49.0f : v;
}

float boundedHigh(float v)
{
    return (v < -49 || v > 194) ? 194.0f : v;
}

std::int16_t boundedPeriod(std::int16_t p)
{
    // Periods of 0 or less, or above 7200, are replaced by 900.
    return (p <= 0 || p > 7200) ? std::int16_t{900} : p;
}

} // namespace

talvo_state& Talvo()
{
    return session().module_state<talvo_state>();
}

double TalvoEpochOf(int year)
{
    // Epochs start every three years from 2006. Example: 2011 gives 2006 + 3 * (5 / 3) = 2009. For
    // years before 2006, integer division truncates toward zero, so 2004 gives 2006.
    const int epochYear = 2006 + 3 * ((year - 2006) / 3);
    return platform::toOleDate(QDate(epochYear, 1, 1), QTime(0, 0));
}

// This must run before any date conversion: TalvoWakeUp calls it first. The previous epoch is kept
// because a recorder time can belong to the last cycle.
void TalvoSetEpochs()
{
    const int year = platform::app_clock().now().date().year();
    const int epochYear = 2006 + 3 * ((year - 2006) / 3);
    Talvo().TalvoEpoch = platform::toOleDate(QDate(epochYear, 1, 1), QTime(0, 0));
    Talvo().TalvoPrevEpoch = platform::toOleDate(QDate(epochYear - 3, 1, 1), QTime(0, 0));
}

// The recorder's time is hex seconds since the epoch, with high digits and low digits as two
// fields. Parsing stops at the first non-hex character or once the value passes 2^40.
double TalvoTimeToDate(const QString& high, const QString& low)
{
    const auto valueOf = [&](const QString& lowPart) {
        const QString digits = high + lowPart;
        qint64 v = 0;
        for (QChar ch : digits) {
            const ushort u = ch.unicode();
            int d = -1;
            if (u >= '0' && u <= '9')
                d = u - '0';
            else if (u >= 'A' && u <= 'F')
                d = u - 'A' + 10;
            else if (u >= 'a' && u <= 'f')
                d = u - 'a' + 10;
            if (d < 0)
                break;
            v = v * 16 + d;
            if (v > (qint64{1} << 40))
                break;
        }
        return v;
    };
    QString l = low;
    // One zero is prepended when low is short. Example: high "1", low "2345" gives "102345" hex =
    // 1057605 s, about 12.24 days after TalvoEpoch.
    if (l.size() < 5)
        l.prepend(QLatin1Char('0'));
    const double d = Talvo().TalvoEpoch + static_cast<double>(valueOf(l)) / 86400.0;
    // A result later than now is taken as belonging to the previous three-year cycle and is
    // recomputed from TalvoPrevEpoch.
    if (d <= nowDate())
        return d;
    if (l.size() < 5)
        l.prepend(QLatin1Char('0'));
    return Talvo().TalvoPrevEpoch + static_cast<double>(valueOf(l)) / 86400.0;
}

QString TalvoDateToTime(double date)
{
    // Written as a decimal count of seconds from TalvoEpoch, rounded half to even. Example: epoch
    // + 0.5 days gives "43200".
    const double s = RoundHalfEven((date - Talvo().TalvoEpoch) * 86400.0);
    return QString::number(static_cast<qint64>(s));
}

QString TalvoNextLine(QString& text)
{
    // The returned line keeps its CR. Without a CR, the whole rest of the text is returned and
    // text is left empty.
    const qsizetype cr = text.indexOf(kCr);
    QString line;
    if (cr < 0) {
        line = text;
        text.clear();
    } else {
        line = text.left(cr + 1);
        text.remove(0, cr + 1);
    }
    return line;
}

float TalvoProgressPercent(qsizetype answerLength)
{
    const talvo_state& t = Talvo();
    // The progress rate depends on the model. For a TalvoT with count 16000, there are 16000 / 100
    // * 6 = 960 characters per percent, so a 48050-character answer shows 48050 / 961 ≈ 50.
    const double perPercent = ModelTypeFromCode(t.TalvoProgressModel) == ModelType::TalvoTH ? t.TalvoProgressCount / 200.0 * 10.0
                                                                                             : t.TalvoProgressCount / 100.0 * 6.0;
    const double c = RoundHalfEven(perPercent);
    return static_cast<float>(RoundHalfEven(static_cast<double>(answerLength) / (c + 1.0)));
}

ModbusStatus TalvoExchange(std::uint8_t idSlave, talvo_download* download)
{
    // An abort or a port that will not open returns kMbLinkUnusable, not kMbNoAnswer, so callers
    // can tell a dead link from a silent recorder.
    if (session().aborted()) {
        SetStatusText(2, ResText(2605));
        return kMbLinkUnusable;
    }
    pause(0);
    const DeviceRecord link = FindDevice(session_links(), idSlave);
    auto& port = SerialControl();
    // The current port is closed and the link's port is reopened at 9600 for every exchange,
    // followed by 250 ms before use.
    CloseComPort(static_cast<std::uint8_t>(port.portNumber()));
    OpenComPort(link.ComPort, 9600);
    pause(250);
    if (!port.isOpen()) {
        SetStatusText(2, ResText(2605));
        return kMbLinkUnusable;
    }

    const QString command = commandText();
    // Only a command starting with 'D' (download) has a record count announced in its first line
    // and the long-silence rule below.
    const bool isDownload = command.startsWith(QLatin1Char('D'));
    QString& answer = Talvo().TalvoAnswer;
    const auto takeInput = [&] {
        const QByteArray in = port.input();
        for (char ch : in)
            answer.append(QChar(static_cast<uchar>(ch)));
    };
    const auto hasInput = [&] { return port.inputCount() > 0; };

    // Up to five attempts. Each one resends the whole command one character at a time.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        answer.clear();
        SetStatusText(2, QStringLiteral("Comm"));
        for (QChar ch : command) {
            if (!port.output(QByteArray(1, static_cast<char>(ch.unicode())))) {
                SetStatusText(2, ResText(2605));
                return kMbLinkUnusable;
            }
        }
        pause(100);
        long long announced = -1;
        for (;;) {
            if (session().aborted()) {
                answer.clear();
                SetStatusText(2, ResText(2605));
                return kMbLinkUnusable;
            }
            takeInput();
            if (isDownload) {
                session().report_percent(TalvoProgressPercent(answer.size()));
                // The count is field 2 of the first line, read once, as soon as the first CR
                // arrives.
                if (announced < 0 && answer.contains(kCr)) {
                    bool ok = false;
                    const long long n = numberOf(field(2, answer.left(answer.indexOf(kCr) + 1)), &ok);
                    announced = ok && n >= 0 ? n : -1;
                }
                // Once all announced lines have arrived, each further 100 ms with input keeps
                // reading; the first silent 100 ms ends the answer.
                if (announced >= 0 && recordLines(answer) >= announced) {
                    // Every announced line came: what follows ends at the first silence.
                    if (!WaitInExchange(hasInput, platform::app_clock().deadline_in(100)))
                        break;
                    continue;
                }
                // Every announced line is waited for; only a long silence ends
                // the answer (watched in steps, as the progress goes on).
                const qint64 idleEnd = platform::app_clock().deadline_in(kTalvoIdleMs);
                bool more = false;
                while (!more && platform::app_clock().monotonic_ms() < idleEnd && !session().aborted())
                    more = WaitInExchange(hasInput, std::min(idleEnd, platform::app_clock().deadline_in(100)));
                if (!more)
                    break;
            } else if (!WaitInExchange(hasInput, platform::app_clock().deadline_in(100))) {
                break; // 100 ms without a character: the answer is complete
            }
        }
        // announced is only set after a CR arrived, so lastIndexOf is at least 0 here and the
        // truncation keeps whole lines.
        if (isDownload && announced >= 0 && !answer.endsWith(kCr)) {
            // Cut short inside a line: the part of a line is no record.
            answer.truncate(answer.lastIndexOf(kCr) + 1);
        }
        // An answer counts only when it is non-empty and ends with a CR. The download counts
        // reported are taken from the kept text.
        if (!answer.isEmpty() && answer.endsWith(kCr)) {
            if (download) {
                download->announced = std::max<long long>(announced, 0);
                download->received = recordLines(answer);
            }
            SetStatusText(2, ResText(2605));
            return kMbOk;
        }
        // After a failed attempt, it waits one second, reads and discards late bytes, so they do
        // not start the next attempt's answer.
        SetStatusText(2, ResText(2606));
        pause(1000);
        takeInput();
        answer.clear();
    }
    return kMbNoAnswer;
}

namespace REQ_TALVO {

QString WakeUpCommand()
{
    return QStringLiteral("Q\r");
}

// Only the first 8 characters of the identity are sent. An automatic sleep sends '0', so "ABC"
// with sleep on gives "J ABC 0\r".
QString WriteIdCommand(const QString& identite, bool veilleAuto)
{
    return QStringLiteral("J ") + identite.left(8) + QLatin1Char(' ') + (veilleAuto ? QLatin1Char('0') : QLatin1Char('1')) + kCr;
}

QString WriteTimeCommand(double date)
{
    // Dates before the epoch are sent as the epoch, since the recorder counts from it.
    return QStringLiteral("C ") + TalvoDateToTime(std::max(date, Talvo().TalvoEpoch)) + kCr;
}

QString WriteAlarmsCommand(float seuilBas, float seuilHaut)
{
    // Tenths as the dialog shows the thresholds (bounded: always a number).
    const auto tenths = [](float v) {
        return QString::number(platform::tenths_as_shown(static_cast<double>(v)).value_or(0));
    };
    // The high threshold goes first, then the low one, each bounded by boundedHigh and boundedLow.
    return QStringLiteral("A ") + tenths(boundedHigh(seuilHaut)) + QLatin1Char(' ') + tenths(boundedLow(seuilBas)) + kCr;
}

QString StartProgramCommand(std::int16_t periode, const QString& uniteTexte, double dateDepart, std::int32_t capacite)
{
    // A start that is not later than both the epoch and now sends the fixed field "20" instead of
    // a time.
    const QString start = (dateDepart <= Talvo().TalvoEpoch || dateDepart <= nowDate()) ? QStringLiteral("20")
                                                                                          : TalvoDateToTime(dateDepart);
    QString code;
    // Any capacity not listed, 16000 included, sends code 5.
    switch (capacite) {
    case 1000: code = QStringLiteral("0"); break;
    case 2000: code = QStringLiteral("1"); break;
    case 4000: code = QStringLiteral("2"); break;
    case 8000: code = QStringLiteral("3"); break;
    case 12000: code = QStringLiteral("4"); break;
    default: code = QStringLiteral("5"); break;
    }
    // Example: period 900, the Celsius text, a past start and capacity 8000 give "S 900 C 20 3\r".
    return QStringLiteral("S %1 %2 %3 %4").arg(boundedPeriod(periode)).arg(unitLetter(uniteTexte), start, code) + kCr;
}

ModbusStatus TalvoWakeUp(std::uint8_t idSlave)
{
    TalvoSetEpochs();
    const ModbusStatus st = run(idSlave, WakeUpCommand());
    if (st == kMbNoAnswer)
        return st;
    // A reply counts as awake only when its first field starts with '>'.
    return field(1, Talvo().TalvoAnswer).startsWith(QLatin1Char('>')) ? st : kMbNoAnswer;
}

ModbusStatus TalvoReadIdentity(LoggerRecord& r)
{
    const ModbusStatus st = run(r.IdSlave, QStringLiteral("I\r"));
    if (st == kMbNoAnswer || !good(QStringLiteral("i")))
        return kMbNoAnswer;
    const QString& a = Talvo().TalvoAnswer;
    r.Identite = field(2, a);
    r.VersionText = field(3, a).left(4);
    // Only the first four characters of field 3 are compared: "8829" means TalvoTH, and anything
    // else means TalvoT.
    r.Type = r.VersionText == QLatin1String("8829") ? ModelType::TalvoTH : ModelType::TalvoT;
    r.Entete1 = ModelName(r.Type);
    r.Entete2 = r.Identite;
    return st;
}

ModbusStatus TalvoReadStatus(LoggerRecord& r)
{
    const ModbusStatus st = run(r.IdSlave, QStringLiteral("M\r"));
    if (st == kMbNoAnswer || !good(QStringLiteral("m")))
        return kMbNoAnswer;
    const QString& a = Talvo().TalvoAnswer;
    // The stored count is capped at kTalvoStatusMax. Missing numbers become 0.
    r.NbMesures = static_cast<float>(std::min(numberOr0(field(2, a)), kTalvoStatusMax));
    r.PeriodeTalvo = static_cast<std::int16_t>(numberOr0(field(3, a)));
    r.UniteTexte = unitText(field(4, a));
    r.DateDepart = TalvoTimeToDate(field(5, a), field(6, a));
    return st;
}

ModbusStatus TalvoWriteId(LoggerRecord& r, const QString& identite, bool veilleAuto)
{
    const ModbusStatus st = run(r.IdSlave, WriteIdCommand(identite, veilleAuto));
    if (st == kMbNoAnswer || !good(QStringLiteral("i")))
        return kMbNoAnswer;
    return st;
}

ModbusStatus TalvoWriteTime(LoggerRecord& r, double& date)
{
    // The caller's date is raised to the epoch, so the caller sees the time actually sent.
    if (date < Talvo().TalvoEpoch)
        date = Talvo().TalvoEpoch;
    const ModbusStatus st = run(r.IdSlave, WriteTimeCommand(date));
    if (st == kMbNoAnswer || !good(QStringLiteral(">"), true))
        return kMbNoAnswer;
    return st;
}

ModbusStatus TalvoWriteAlarms(LoggerRecord& r, float seuilBas, float seuilHaut)
{
    // The record keeps the bounded values; the command applies the same bounds itself.
    r.SeuilBasTalvo = boundedLow(seuilBas);
    r.SeuilHautTalvo = boundedHigh(seuilHaut);
    const ModbusStatus st = run(r.IdSlave, WriteAlarmsCommand(seuilBas, seuilHaut));
    if (st == kMbNoAnswer || !good(QStringLiteral(">"), true))
        return kMbNoAnswer;
    return st;
}

ModbusStatus TalvoStartProgram(LoggerRecord& r, std::int16_t periode, const QString& uniteTexte, double dateDepart,
                               std::int32_t capacite)
{
    r.PeriodeTalvo = boundedPeriod(periode);
    const ModbusStatus st = run(r.IdSlave, StartProgramCommand(periode, uniteTexte, dateDepart, capacite));
    if (st == kMbNoAnswer || !good(QStringLiteral("m")))
        return kMbNoAnswer;
    return st;
}

ModbusStatus TalvoDownload(LoggerRecord& r, data_set& set, talvo_download* report)
{
    talvo_download got;
    // Channels 1 and 2 of the records a Talvo fills start empty.
    const auto cleared = std::min<std::size_t>(set.MeasureData.stored(), static_cast<std::size_t>(kTalvoStatusMax));
    for (std::size_t i = 1; i <= cleared; ++i) {
        MeasureRecord& m = set.MeasureData(static_cast<long long>(i));
        for (int ch = 1; ch <= 2; ++ch) {
            m.DateVoie(ch) = 0;
            m.Valeurs(ch).Valeur = 0;
        }
    }
    const ModbusStatus st = run(r.IdSlave, QStringLiteral("D\r"), &got);
    // The report is copied before any check, so a caller sees the received and announced counts
    // even when the reply is refused.
    if (report)
        *report = got;
    if (st == kMbNoAnswer || !good(QStringLiteral("m")))
        return kMbNoAnswer;

    QString& answer = Talvo().TalvoAnswer;
    const QString status = TalvoNextLine(answer);
    bool ok = false;
    const long long count = numberOf(field(2, status), &ok);
    if (!ok)
        return kMbNoAnswer;
    // This is provisional: it stays only if a line is unreadable. Otherwise it is replaced by the
    // number of records kept.
    r.NbMesures = static_cast<float>(std::min<long long>(count, kMaxMeasures));
    r.PeriodeTalvo = static_cast<std::int16_t>(numberOr0(field(3, status)));
    r.UniteTexte = field(4, status);
    r.DateDepart = TalvoTimeToDate(field(5, status), field(6, status));

    const bool humidity = r.Type == ModelType::TalvoTH;
    const auto capacity = static_cast<long long>(set.MeasureData.capacity());
    long long k = 1;
    while (!answer.isEmpty()) {
        const QString line = TalvoNextLine(answer);
        // One second short of one period after the start for the first record, as the recorder counts.
        const double date = r.DateDepart + (static_cast<double>(r.PeriodeTalvo) * static_cast<double>(k) - 1.0) / 86400.0;
        // k does not advance here, so the next line is given the same date.
        if (platform::fromOleDate(date).date().year() < 2000)
            continue;
        bool okT = false, okH = true;
        const long long t = numberOf(field(2, line), &okT);
        const long long h = humidity ? numberOf(field(3, line), &okH) : 0;
        // One unreadable line ends the download with kMbNoAnswer. Entries already written stay in
        // set.
        if (!okT || !okH) {
            WriteLog(QStringLiteral("Talvo : ligne %1 illisible").arg(k), 0);
            return kMbNoAnswer;
        }
        // Lines over the capacity are counted as cut but still advance k. The subtraction below
        // removes them again: capacity 1000 and 1200 lines leave k = 1201, cut 200, and NbMesures
        // 1000.
        if (k > capacity) {
            ++got.cut;
            ++k;
            continue;
        }
        MeasureRecord& m = set.MeasureData(k);
        m.DateVoie(1) = date;
        // Values arrive in tenths, so "235" is stored as 23.5.
        m.Valeurs(1).Valeur = static_cast<float>(t) / 10.0f;
        if (humidity) {
            m.DateVoie(2) = date;
            m.Valeurs(2).Valeur = static_cast<float>(h) / 10.0f;
        }
        ++k;
    }
    if (got.cut > 0) {
        WriteLog(QStringLiteral("Talvo : %1 enregistrements au-delà de %2 non gardés").arg(got.cut).arg(capacity), 0);
        k -= got.cut;
    }
    r.NbMesures = static_cast<float>(k - 1);
    if (report)
        *report = got;
    // A short answer returns kMbNoAnswer even though the records that arrived are stored and
    // counted.
    if (got.received < got.announced) {
        WriteLog(QStringLiteral("Talvo : réponse incomplète, %1 enregistrements reçus sur %2").arg(got.received).arg(got.announced), 0);
        return kMbNoAnswer;
    }
    return kMbOk;
}

} // namespace REQ_TALVO

} // namespace tessaly
