// Fuzzing entry over the operator-panel discovery: the answers that came back to the
// broadcast, as the transport keeps them, and the filter that picks the recorders.
// The input is a list of answers separated by 0xFF bytes; in each, the sender's
// address text runs up to the first NUL and the datagram follows. The recorders
// found are IPv4 addresses, each once, of answers carrying both marks.
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/REQ_QUENBY.h"

#include <QHostAddress>

#include <cstddef>
#include <cstdint>

extern "C" int DiscoveryFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaly;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<UdpAnswerRecord> answers;
    for (const QByteArray& part : input.split('\xFF')) {
        if (part.isEmpty())
            continue;
        const qsizetype nul = part.indexOf('\0');
        UdpAnswerRecord a;
        a.RemoteIp = QString::fromLatin1(nul < 0 ? part : part.left(nul));
        a.Text = UdpAnswerText(nul < 0 ? QByteArray() : part.mid(nul + 1));
        if (a.Text.size() > kUdpTextBytes || a.Text.contains(QChar(0)))
            __builtin_trap();
        answers.push_back(a);
    }
    answers.emplace_back();  // the transport's list ends with an empty entry
    const QStringList found = OstrelAnswerIps(answers);
    QStringList once = found;
    if (once.removeDuplicates() != 0 || found.size() > static_cast<qsizetype>(answers.size()))
        __builtin_trap();
    for (const QString& ip : found) {
        if (QHostAddress(ip).protocol() != QAbstractSocket::IPv4Protocol)
            __builtin_trap();
    }
    return 0;
}
