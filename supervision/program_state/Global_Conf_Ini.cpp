#include "program_state/Global_Conf_Ini.h"

#include "core/Global_Records.h"
#include "program_state/program_devices.h"
#include "core/Global_Log.h"
#include "core/damage_log.h"
#include "core/regular_file.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "program_state/global_data.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/safe_write.h"
#include "platform/text_codec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace tessaly {

namespace {

const QString kOptionHeader = QStringLiteral("[Option]");
const QString kCooking = QStringLiteral("CUISSON");
const QString kPortHeader = QStringLiteral("[Numéro du port de communication]");
const QString kAddressHeader = QStringLiteral("[Adresse Modbus du module]");
const QString kColoursHeader = QStringLiteral("[Couleurs des courbes]");
const QString kVisibleHeader = QStringLiteral("[Visibilité des courbes]");
const QString kDevicesHeader = QStringLiteral("[Devices]");
const QString kLimitsHeader = QStringLiteral("[Limites Echelles Y]");

bool looksLikeHeader(const QString& line)
{
    return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2;
}

// A whole number from a line: an integer, or a decimal number rounded half to even.
bool toWhole(const QString& line, long long low, long long high, long long& out)
{
    const QString t = line.trimmed();
    bool ok = false;
    long long v = t.toLongLong(&ok, 10);
    if (!ok) {
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) > 1e15)
            return false;
        v = static_cast<long long>(std::nearbyint(d));
    }
    if (v < low || v > high)
        return false;
    out = v;
    return true;
}

// "True"/"False" in any case, or a number (non-zero is true).
bool toBool(const QString& line, bool& out)
{
    const QString t = line.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || std::isnan(d))
        return false;
    out = d != 0;
    return true;
}

// Lines taken one after the other, with their numbers for the log.
class conf_line_cursor {
public:
    explicit conf_line_cursor(const QStringList& lines) : m_lines(lines) {}
    bool next(QString& line)
    {
        if (atEnd())
            return false;
        line = m_lines.at(m_pos++);
        return true;
    }
    bool atEnd() const { return m_pos >= m_lines.size(); }
    qsizetype lineNumber() const { return m_pos; }  // of the line last taken

private:
    const QStringList& m_lines;
    qsizetype m_pos = 0;
};

// Set by a reading that found the file damaged: the next write keeps the
// damaged file beside the new one instead of replacing it.
bool g_damaged = false;

void logRefused(damage_log& log, qsizetype lineNumber, const QString& value)
{
    log.add(QStringLiteral("ligne %1 : valeur \"%2\" refusée, valeur par défaut conservée")
                .arg(lineNumber)
                .arg(LogOutsideText(value)));
}

// Takes the line last read as a whole number within [low, high] (by default
// the range of the target's type) into out; otherwise out keeps its value and
// the line is logged.
template <typename T>
void takeWhole(damage_log& log, const conf_line_cursor& in, const QString& line, T& out,
               long long low = std::numeric_limits<T>::min(), long long high = std::numeric_limits<T>::max())
{
    long long v = 0;
    if (toWhole(line, low, high, v))
        out = static_cast<T>(v);
    else
        logRefused(log, in.lineNumber(), line);
}

// The fields of a connection line as they were written, for noticing a line
// that was only partly taken.
QString normalisedDeviceLine(const QString& line)
{
    QStringList parts = line.split(QLatin1Char(';')).mid(0, 7);
    for (QString& p : parts)
        p = p.trimmed();
    return parts.join(QLatin1Char(';'));
}

void setDefaults(global_data& g)
{
    g.ConfComPort = 1;
    g.ConfModbusAddress = 1;
    SetCookingOption(false);
    for (auto& v : g.CurveVisible)
        v = true;
    g.YScaleMin = -30;
    g.YScaleMax = 30;
}

void noConnections()
{
    ClearAllDevices();
    CopyConnectionsToLoggers();
}

// Copies the regular file at from to to, which it replaces whole (or not at
// all); why gets the system's reason of a failure.
bool copyWhole(const QString& from, const QString& to, QString& why)
{
    const int fd = OpenRegularFile(from, -1, &why);
    if (fd < 0)
        return false;
    platform::beside_file out(to);
    bool ok = out.open();
    QByteArray block(64 * 1024, Qt::Uninitialized);
    while (ok) {
        const ssize_t n = ::read(fd, block.data(), static_cast<size_t>(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        ok = out.write(block.constData(), n);
    }
    ::close(fd);
    if (ok && out.commit())
        return true;
    why = out.errorString();
    return false;
}

} // namespace

QString ConfIniPath()
{
    return platform::rootPath(QStringLiteral("Conf.ini"));
}

QString ConfIniDamagedPath()
{
    return ConfIniPath() + QStringLiteral(".damaged");
}

namespace {

// Takes the lines of a Conf.ini (read from the file named by fileName in the
// log) into the settings, the connection list and the recorder records, and
// notes whether it was damaged.
conf_ini_status takeConfLines(const QByteArray& bytes, const QString& fileName)
{
    global_data& g = gd();
    qsizetype cut = 0;
    const QStringList lines = SplitTextLines(bytes, kConfIniMaxLineBytes, &cut);
    // The writer ends every line: a last line without its end was cut short.
    const bool lastLineCut = !bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r');
    damage_log log(fileName + QLatin1Char(' '));
    if (cut > 0)
        log.add(QStringLiteral(": %1 lignes de plus de %2 octets coupées").arg(cut).arg(kConfIniMaxLineBytes));

    conf_line_cursor in(lines);
    QString line;

    in.next(line);  // [Option]
    if (in.next(line))
        SetCookingOption(line == kCooking);
    in.next(line);  // port header
    if (in.next(line)) {
        // The port number indexes the port table: 1 to 16, 0 meaning 1.
        takeWhole(log, in, line, g.ConfComPort, 0, kMaxComPort);
        if (g.ConfComPort == 0)
            g.ConfComPort = 1;
    }
    in.next(line);  // address header
    if (in.next(line))
        takeWhole(log, in, line, g.ConfModbusAddress);
    in.next(line);  // colours header
    for (int k = 1; k <= kMaxChannels && in.next(line); ++k)
        takeWhole(log, in, line, g.CurveColours(k));
    in.next(line);  // visibility header
    for (int k = 1; k <= kMaxChannels && in.next(line); ++k) {
        bool b = true;
        if (toBool(line, b))
            g.CurveVisible(k) = b;
        else
            logRefused(log, in.lineNumber(), line);
    }

    ClearAllDevices();
    bool lastIsHeader = false;
    if (!in.atEnd()) {
        in.next(line);  // [Devices]
        for (int i = 1; i <= static_cast<int>(device_table::size()); ++i) {
            if (!in.next(line))
                break;
            lastIsHeader = looksLikeHeader(line);
            if (lastIsHeader)
                break;
            // A connection line that ends the file is taken like any other,
            // unless the file was cut in it: a field cut short still reads as
            // a value ("COM14" as COM1), so that link is left out.
            if (lastLineCut && in.atEnd()) {
                log.add(QStringLiteral("ligne %1 : connexion coupée par la fin du fichier, non prise (\"%2\")")
                            .arg(in.lineNumber())
                            .arg(LogOutsideText(line)));
                break;
            }
            DeviceRecord d = DeviceFromLine(line);
            if (!line.section(QLatin1Char(';'), 0, 0).isEmpty() && normalisedDeviceLine(line) != DeviceToLine(d))
                log.add(QStringLiteral("ligne %1 : connexion lue en partie (\"%2\")")
                            .arg(in.lineNumber())
                            .arg(LogOutsideText(line)));
            if (d.IdSlave != kFreeSlot)
                d.IdSlave = static_cast<std::uint8_t>(i);
            ConnectedDevices()(i) = d;
        }
    }
    CompactDevices();
    CopyConnectionsToLoggers();

    bool complete = false;
    if (!in.atEnd()) {
        while (!lastIsHeader && in.next(line)) {
            lastIsHeader = looksLikeHeader(line);
            // The table holds 20 connections: a line past them is dropped, and said.
            if (!lastIsHeader && !line.trimmed().isEmpty())
                log.add(QStringLiteral("ligne %1 : connexion au-delà de %2 ignorée (\"%3\")")
                            .arg(in.lineNumber())
                            .arg(device_table::size())
                            .arg(LogOutsideText(line)));
        }
        if (lastIsHeader && in.next(line)) {
            takeWhole(log, in, line, g.YScaleMin);
            if (in.next(line)) {
                complete = true;
                takeWhole(log, in, line, g.YScaleMax);
            }
            if (g.YScaleMin == g.YScaleMax) {
                log.add(QStringLiteral(": limites Y égales (%1), remplacées par -30 et 30").arg(g.YScaleMin));
                g.YScaleMin = -30;
                g.YScaleMax = 30;
            }
        }
    }
    if (!complete)
        log.add(QStringLiteral("incomplet (%1 lignes) : valeurs par défaut pour la suite").arg(lines.size()));
    log.finish();
    g_damaged = log.count() > 0;
    return complete ? conf_ini_status::Read : conf_ini_status::Short;
}

} // namespace

conf_ini_status ReadConfIni()
{
    setDefaults(gd());
    g_damaged = false;
    const QString path = ConfIniPath();

    if (!platform::pathExists(path)) {
        // A damaged file kept beside by an earlier version, which then could
        // not write its replacement: the links it holds are taken back, and
        // the next write puts them in Conf.ini again.
        const QString kept = ConfIniDamagedPath();
        QByteArray bytes;
        QString why;
        if (platform::pathExists(kept)) {
            if (ReadRegularFile(kept, kConfIniMaxBytes, bytes, &why)) {
                WriteLog(QStringLiteral("Conf.ini absent (%1) : réglages et liaisons repris de %2")
                             .arg(LogOutsideText(path), LogOutsideText(kept)));
                platform::prompt().message(ResText(3170).arg(path, kept), QCoreApplication::applicationName(),
                                           platform::prompt_icon::Exclamation);
                takeConfLines(bytes, QFileInfo(kept).fileName());
                // Nothing stands at Conf.ini's place: the next write replaces nothing.
                g_damaged = false;
                return conf_ini_status::Recovered;
            }
            WriteLog(QStringLiteral("%1 illisible (%2)").arg(LogOutsideText(kept), LogOutsideText(why)));
        }
        WriteLog(QStringLiteral("Conf.ini absent (%1) : valeurs par défaut").arg(path));
        platform::prompt().message(ResText(2200), QCoreApplication::applicationName(),
                                   platform::prompt_icon::Critical);
        noConnections();
        return conf_ini_status::Missing;
    }
    QByteArray bytes;
    QString error;
    if (!ReadRegularFile(path, kConfIniMaxBytes, bytes, &error)) {
        WriteLog(QStringLiteral("Conf.ini illisible (%1) : valeurs par défaut").arg(LogOutsideText(error)));
        g_damaged = true;
        noConnections();
        return conf_ini_status::Unreadable;
    }
    return takeConfLines(bytes, QStringLiteral("Conf.ini"));
}

bool WriteConfIni(bool tellUser)
{
    const global_data& g = gd();
    QStringList lines;
    lines << kOptionHeader << (CookingOption() ? kCooking : QString()) << kPortHeader
          << QString::number(g.ConfComPort) << kAddressHeader << QStringLiteral("1") << kColoursHeader;
    for (const std::int32_t c : g.CurveColours)
        lines << QString::number(c);
    lines << kVisibleHeader;
    for (const bool b : g.CurveVisible)
        lines << (b ? QStringLiteral("1") : QStringLiteral("0"));
    lines << kDevicesHeader;
    for (const DeviceRecord& d : ConnectedDevices())
        lines << DeviceToLine(d);
    lines << kLimitsHeader << QString::number(g.YScaleMin) << QString::number(g.YScaleMax);

    const QString path = ConfIniPath();
    const auto failed = [&path, tellUser](const QString& logLine, const QString& why) {
        WriteLog(logLine);
        if (tellUser)
            platform::prompt().message(ResText(1590) + path + QLatin1Char('\n') + why, ProgramTitle(),
                                       platform::prompt_icon::Critical, platform::prompt_buttons::Ok);
        return false;
    };
    (void)platform::ensureFolder(QFileInfo(path).absolutePath()); // the write below fails and is logged
    if (g_damaged && (QFileInfo(path).exists() || QFileInfo(path).isSymLink())) {
        // The damaged file stays beside the new one, for whoever wants to see
        // what it held. A file is copied, so that Conf.ini holds its links
        // until the new file has taken its place: a kill or a full disk in
        // between leaves it as it was. What is no file (a folder, a pipe, a
        // device) holds no links and is moved aside.
        const QString kept = ConfIniDamagedPath();
        QString why;
        if (RegularFileProblem(path).isEmpty()) {
            if (!copyWhole(path, kept, why))
                return failed(QStringLiteral("Conf.ini endommagé non remplacé : copie vers %1 impossible (%2)")
                                  .arg(LogOutsideText(kept), why),
                              why);
            WriteLog(QStringLiteral("Conf.ini endommagé copié sous %1, remplacé par les réglages en cours")
                         .arg(LogOutsideText(kept)));
        } else {
            if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0) {
                why = QString::fromLocal8Bit(std::strerror(errno));
                return failed(QStringLiteral("Conf.ini endommagé non remplacé : impossible de le renommer en %1 (%2)")
                                  .arg(LogOutsideText(kept), why),
                              why);
            }
            WriteLog(QStringLiteral("Conf.ini endommagé conservé sous %1, remplacé par les réglages en cours")
                         .arg(LogOutsideText(kept)));
        }
    }
    QString error;
    if (!platform::writeTextLines(path, lines, &error))
        return failed(QStringLiteral("Erreur d'écriture de Conf.ini (%1) : %2").arg(path, error), error);
    // Only a file written in its place ends the damage: after a failure the
    // next write keeps the damaged file beside again.
    g_damaged = false;
    return true;
}

} // namespace tessaly
