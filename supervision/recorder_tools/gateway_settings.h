#pragma once
#include <QString>
#include <cstdint>
#include <functional>

// The settings of one radio gateway of the recorder in position 1: its
// address, radio channel and network identifiers, checked, then written in
// five requests with a pause of kGatewayStepPauseMs before each one after the
// first, waited on the session's clock inside the job.
namespace tessaly {

constexpr int kGatewayStepPauseMs = 3000;
constexpr int kGatewaySteps = 5;
// The gateway settings exist from firmware 1.3.
constexpr std::int16_t kGatewaySettingsFirmware = 259;

struct gateway_settings {
    // The list texts as chosen ("" when nothing is chosen).
    QString address;
    QString channel;
    QString panId;
    QString extPanId;
};

// The first check that fails, as its message text (empty when all pass):
// address 1..7, channel 0 or 11..26, PAN ID of 4 hexadecimal digits,
// extended PAN ID of 16.
QString GatewaySettingsFault(const gateway_settings& s);
bool IsHexDigits(const QString& text, int count);

// The step's wait-window text (step 1..5).
QString GatewayStepText(int step);

struct gateway_write {
    // 0: every step written.
    int status = 0;
    // The failing step (1..5), 0 when the firmware check stopped it.
    int step = 0;
    // The recorder's firmware is too old: nothing was sent; version as read.
    bool oldFirmware = false;
    QString firmwareText;
};

// Inside a job: reads the firmware of the link of idSlave, refuses below
// 1.3, then dissociates the gateway, writes its channel, PAN ID and extended
// PAN ID and applies them, stopping at the first failure. Checked settings only.
gateway_write WriteGatewaySettings(std::uint8_t idSlave, const gateway_settings& s,
                                   const std::function<void(const QString&)>& caption);

} // namespace tessaly
