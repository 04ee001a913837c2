#pragma once
#include <cstdint>
#include <memory>

// libmodbus as an independent MODBUS implementation: a MODBUS TCP server on
// 127.0.0.1 serving its own register and coil tables on a thread of its own.
namespace tessaly::peers {

class ReferenceModbusServer {
public:
    ReferenceModbusServer(int registers = 256, int coils = 256);
    ~ReferenceModbusServer();
    ReferenceModbusServer(const ReferenceModbusServer&) = delete;
    ReferenceModbusServer& operator=(const ReferenceModbusServer&) = delete;

    // Listens on 127.0.0.1 and returns the port.
    std::uint16_t start();
    void stop();

    std::uint16_t holding(int reg) const;
    void setHolding(int reg, std::uint16_t value);
    bool coil(int index) const;
    int requestsServed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tessaly::peers
