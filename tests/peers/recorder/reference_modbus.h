#pragma once
#include <cstdint>
#include <memory>
#include <string>

// libmodbus as an independent MODBUS implementation: a server serving its own
// register and coil tables on a thread of its own, over MODBUS TCP on
// 127.0.0.1 or over RTU on a serial line made of two bridged pseudo-terminals.
namespace tessaly::peers {

class ReferenceModbusServer {
public:
    ReferenceModbusServer(int registers = 256, int coils = 256);
    ~ReferenceModbusServer();
    ReferenceModbusServer(const ReferenceModbusServer&) = delete;
    ReferenceModbusServer& operator=(const ReferenceModbusServer&) = delete;

    // Listens on 127.0.0.1 and returns the port.
    std::uint16_t start();
    // Serves slave address 1 on RTU at 115200 baud; returns the serial path for the client.
    std::string startRtu();
    void stop();

    std::uint16_t holding(int reg) const;
    void setHolding(int reg, std::uint16_t value);
    bool coil(int index) const;
    int requestsServed() const;

private:
    struct impl;
    std::unique_ptr<impl> d;
};

} // namespace tessaly::peers
