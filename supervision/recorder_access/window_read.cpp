/*
 * Sends one Modbus function-3 read of a record window and returns either the checked reply frame
 * or a status; it never sends the request twice. It shares the comm() state (transmit and receive
 * buffers, the InTransaction flag) with the rest of the link code. For that reason it will not
 * start while another exchange is running, and it marks its own exchange with a guard that clears
 * the flag on every return. An exception reply comes back as its code. Any other failed reply is
 * logged, the line is drained for a second, and the call returns kWindowReplyLost.
 */
#include "recorder_access/window_read.h"

#include "core/Global_Connected_Devices.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "platform/clock.h"
#include "recorder_access/A_ETAGE_COMM.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcWindow, "tessaly.recorder.window")

namespace tessaly {

transaction_reply ReadWindowOnce(std::uint8_t idSlave, std::uint16_t start, std::uint16_t count, std::int16_t timeoutMs)
{
    auto& c = comm();
    // A read started while another exchange holds the shared buffers would overwrite that
    // exchange's frame, so it is refused before anything is written to TxBuffer.
    if (c.InTransaction) {
        qCCritical(lcWindow, "window read inside a running transaction: refused");
        return {kMbLinkUnusable, {}};
    }
    const DeviceRecord link = FindDevice(session_links(), idSlave);
    // A serial link with no port, or a TCP link with no address, cannot carry the request, so
    // nothing is sent.
    if ((link.IfType == kIfSerial && link.ComPort == 0)
        || ((link.IfType == kIfRtuOverTcp || link.IfType == kIfModbusTcp) && link.IpAddress.trimmed().isEmpty()))
        return {kMbLinkUnusable, {}};

    auto& tx = c.TxBuffer;
    // The frame is the slave address, function 3, then start and count each high byte first, then
    // two CRC bytes over the first six bytes. For example, start 0x0102 and count 2 give 01 02 00
    // 02 after the address and function bytes.
    tx[0] = link.ModbusAddress;
    tx[1] = 3;
    tx[2] = static_cast<std::uint8_t>(start >> 8);
    tx[3] = static_cast<std::uint8_t>(start & 0xFF);
    tx[4] = static_cast<std::uint8_t>(count >> 8);
    tx[5] = static_cast<std::uint8_t>(count & 0xFF);
    const auto crc = ModbusCrc16(std::span<const std::uint8_t>(tx.data(), 6));
    tx[6] = crc[0];
    tx[7] = crc[1];
    c.TxLength = 8;

    // The guard sets InTransaction for the exchange and clears it in its destructor, so every
    // return below, including the early ones, leaves the flag off.
    struct Running {
        comm_data& c;
        explicit Running(comm_data& d) : c(d) { c.InTransaction = true; }
        ~Running() { c.InTransaction = false; }
    } running(c);
    SetStatusText(2, QStringLiteral("Comm"));
    // The receive buffer is cleared so that bytes left from an earlier exchange cannot pass as
    // part of this reply.
    c.RxBuffer.fill(0);
    c.RxLength = 0;
    const std::uint8_t sent = SendFrame(link, 1);
    SetStatusText(2, ResText(2606));
    if (sent != kCommOk)
        return {sent, {}};
    ReceiveFrame(timeoutMs, link);
    const ModbusStatus checked = Verif_trame(link);
    SetStatusText(2, ResText(2605));
    if (checked == kMbOk) {
        transaction_reply reply{kMbOk, {}};
        // Only the received length is copied, capped at kFrameBufferSize, so a length above the
        // buffer size never reads past its end.
        reply.frame.assign(c.RxBuffer.begin(), c.RxBuffer.begin() + std::min<int>(c.RxLength, kFrameBufferSize));
        return reply;
    }
    // An exception reply: the recorder refused and handed nothing out. Codes
    // 10 to 15 cannot be told from failed checks and count as lost.
    const bool refused = (checked < kMbCrcError || checked > kMbNoAnswer) && (c.RxBuffer[1] & 0x80) != 0
        && checked == c.RxBuffer[2];
    // The reply counts as refused only when three things hold: the status lies outside the range
    // of failed checks, the function byte carries the exception bit 0x80, and the exception code
    // in byte 2 equals the status.
    if (refused)
        return {checked, {}};
    // This case is logged as a possibly lost record because the request has left and the window
    // may already have moved on to the next record.
    WriteLog(QStringLiteral("Erreur Communication fenêtre %1 : %2, enregistrement peut-être perdu").arg(start).arg(checked), 0);
    // Late bytes of the lost reply must not be taken for the next one.
    WaitInExchange({}, platform::app_clock().deadline_in(1000));
    return {kWindowReplyLost, {}};
}

} // namespace tessaly
