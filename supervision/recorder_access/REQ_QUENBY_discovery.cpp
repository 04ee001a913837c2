// Operator-panel recorder: UDP discovery on the local network.
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/REQ_QUENBY.h"
#include "recorder_access/recorder_session.h"

#include "core/Global_Log.h"
#include "platform/clock.h"

#include <QHostAddress>
#include <mutex>

namespace tessaly {

namespace {

// Length of the answer window that ScanOstrel waits after its single broadcast; the wait ends
// early only when the session is aborted.
constexpr int kDiscoveryWindowMs = 5000;
// The error number logged for an address part that is no byte.
constexpr int kTypeMismatch = 13;

// Holds the addresses from the last scan that found any, kept in the session's module state; the
// mutex orders the write at the end of ScanOstrel against copies taken by GetScannedRecorderIps.
struct scanned_ips {
    std::mutex mutex;
    QStringList ips;
};

scanned_ips& scanned()
{
    return session().module_state<scanned_ips>();
}

} // namespace

// Layout of the 48 bytes, all others zero: the four-byte tag at 0..3, 1 at byte 7, the address
// parts in reverse order at 8..11, and the port low byte first at 14..15.
QByteArray OstrelDiscoveryDatagram(const QString& localIp, quint16 localPort)
{
    const QStringList parts = localIp.trimmed().split(QLatin1Char('.'));
    // Exactly four parts are needed, so "10.0.0" or "10.0.0.1.5" gives the empty array.
    if (parts.size() != 4)
        return {};
    QByteArray d(48, '\0');
    d.replace(0, 4, "DRAV");
    d[7] = 1;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint part = parts[i].toUInt(&ok);
        if (!ok || part > 255)
            return {};
        d[8 + (3 - i)] = static_cast<char>(part);
    }
    // Port 0x1234 gives d[14] = 0x34 and d[15] = 0x12.
    d[14] = static_cast<char>(localPort & 0xFF);
    d[15] = static_cast<char>(localPort >> 8);
    return d;
}

std::int16_t ScanOstrel()
{
    InitUdpDiscovery();
    const QString local = GetLocalIp();
    // At most four parts, the fourth keeping any further dots.
    if (local.count(QLatin1Char('.')) < 3) {
        // Each exit after InitUdpDiscovery resets the UDP socket, as the normal path does after
        // the wait.
        ResetUdpSocket();
        return -1;
    }
    const QByteArray datagram = OstrelDiscoveryDatagram(local, transportSettings().discoveryLocalPort);
    if (datagram.isEmpty()) {
        ResetUdpSocket();
        WriteLog(QStringLiteral("ScanOstrel : error = %1").arg(kTypeMismatch));
        return -1;
    }
    SendUdp(datagram);
    auto& clock = platform::app_clock();
    // The answers come during the whole window; a stopped job ends it.
    clock.wait_until([] { return session().aborted(); }, clock.deadline_in(kDiscoveryWindowMs));
    ResetUdpSocket();

    const QStringList found = OstrelAnswerIps(GetUdpAnswers());
    for (const QString& ip : found)
        WriteLog(QStringLiteral("Adresse IP OSTREL détectée : ") + ip);
    // An empty scan keeps the previous list, so GetScannedRecorderIps can still return addresses
    // from an earlier scan.
    if (!found.isEmpty()) {
        std::lock_guard lock(scanned().mutex);
        scanned().ips = found;
    }
    return static_cast<std::int16_t>(found.size());
}

// An answer is kept when its trimmed address parses as IPv4 and its text holds both marks in any
// case; a repeated address keeps only its first place.
QStringList OstrelAnswerIps(const std::vector<UdpAnswerRecord>& answers)
{
    QStringList found;
    for (const UdpAnswerRecord& answer : answers) {
        const QString ip = answer.RemoteIp.trimmed();
        if (QHostAddress(ip).protocol() != QAbstractSocket::IPv4Protocol || !answer.Text.contains(QStringLiteral("VELKASAS"), Qt::CaseInsensitive) ||
            !answer.Text.contains(QStringLiteral("DRAV"), Qt::CaseInsensitive))
            continue;
        if (!found.contains(ip))
            found << ip;
    }
    return found;
}

QStringList GetScannedRecorderIps()
{
    // Returns a copy taken under the lock, so the caller never shares the stored list.
    std::lock_guard lock(scanned().mutex);
    return scanned().ips;
}

} // namespace tessaly
