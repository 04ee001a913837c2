#pragma once
#include "core/Global_Connected_Devices.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "simulated_recorder.h"

#include <QByteArray>
#include <QString>

// For the program's tests and benchmarks (header only: the simulator itself
// knows nothing of the program): starts the simulator on one kind of link and
// fills link slot 1 (IdSlave 1) so that the transport reaches it.
namespace tessaly::peers {

// session: the one that will reach it (a session on its own thread is given
// its settings and list before it starts, or by a job).
inline DeviceRecord& ConnectSlotOne(SimulatedRecorder& sim, Link link, recorder_session& session)
{
    transport_settings& settings = session.settings();
    DeviceRecord& d = session.links()(1);
    d = DeviceRecord{};
    d.IdSlave = 1;
    d.ModbusAddress = sim.slaveAddress();
    switch (link) {
    case Link::Serial:
        qputenv("TESSALY_SERIAL_PORTS", QByteArray::fromStdString(sim.startSerial()));
        d.IfType = kIfSerial;
        d.ComPort = 1;
        break;
    case Link::RtuOverTcp:
        settings.converterPort = sim.startRtuOverTcp();
        d.IfType = kIfRtuOverTcp;
        d.IpAddress = QStringLiteral("127.0.0.1");
        break;
    case Link::ModbusTcp:
        settings.modbusTcpPort = sim.startModbusTcp();
        d.IfType = kIfModbusTcp;
        d.IpAddress = QStringLiteral("127.0.0.1");
        break;
    }
    return d;
}

// The same for the session current on this thread.
inline DeviceRecord& ConnectSlotOne(SimulatedRecorder& sim, Link link)
{
    return ConnectSlotOne(sim, link, session());
}

} // namespace tessaly::peers
