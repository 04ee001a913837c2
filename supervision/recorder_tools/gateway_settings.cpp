/*
 * Checks and writes a radio gateway's settings. GatewaySettingsFault returns the first failing
 * check's message. WriteGatewaySettings, run inside a job, reads the link firmware version, then
 * sends five requests in order, captioning each step and stopping at the first failing status.
 */
#include "recorder_tools/gateway_settings.h"

#include "core/Global_Texts.h"
#include "platform/clock.h"
#include "recorder_access/REQ_PELION.h"

namespace tessaly {

bool IsHexDigits(const QString& text, int count)
{
    // "12A" fails for count 4 on length alone; a-f pass in either case.
    if (text.size() != count)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

QString GatewaySettingsFault(const gateway_settings& s)
{
    bool ok = false;
    // An empty text fails toInt, so nothing chosen fails here.
    const int address = s.address.toInt(&ok);
    if (!ok || address < 1 || address > 7)
        return ResText(1766);
    const int channel = s.channel.toInt(&ok);
    if (!ok || !(channel == 0 || (channel >= 11 && channel <= 26)))
        return ResText(1767);
    if (!IsHexDigits(s.panId, 4))
        return ResText(1768);
    if (!IsHexDigits(s.extPanId, 16))
        return ResText(1769);
    return QString();
}

QString GatewayStepText(int step)
{
    // Step 1 gives text 1770, step 5 gives 1774.
    return ResText(1769 + step);
}

gateway_write WriteGatewaySettings(std::uint8_t idSlave, const gateway_settings& s,
                                   const std::function<void(const QString&)>& caption)
{
    gateway_write out;
    QString versionText;
    std::int16_t version = 0;
    out.status = REQ_PELION::ReadLinkFirmwareVersion(idSlave, versionText, version);
    if (out.status != kMbOk)
        return out;
    // Status stays 0 here, so callers test oldFirmware too.
    if (version < kGatewaySettingsFirmware) {
        out.oldFirmware = true;
        out.firmwareText = versionText;
        return out;
    }
    // Used unchecked: GatewaySettingsFault must have passed.
    const int g = s.address.toInt();
    const auto channel = static_cast<std::uint8_t>(s.channel.toInt());
    for (int step = 1; step <= kGatewaySteps; ++step) {
        caption(GatewayStepText(step));
        // Each caption shows through its 3 s pause; four pauses make the write at least 12 s.
        if (step > 1)
            platform::app_clock().sleep_ms(kGatewayStepPauseMs);
        ModbusStatus st = kMbOk;
        switch (step) {
        case 1:
            st = REQ_PELION::DissociateGateway(idSlave, g);
            break;
        case 2:
            st = REQ_PELION::WriteGatewayChannel(idSlave, channel, g);
            break;
        case 3:
            st = REQ_PELION::WriteGatewayPanId(idSlave, s.panId, g);
            break;
        case 4:
            st = REQ_PELION::WriteGatewayExtPanId(idSlave, s.extPanId, g);
            break;
        // Step 5 applies, only after the four writes succeeded.
        default:
            st = REQ_PELION::ApplyGatewaySettings(idSlave, g);
            break;
        }
        if (st != kMbOk) {
            out.status = st;
            out.step = step;
            return out;
        }
    }
    return out;
}

} // namespace tessaly
