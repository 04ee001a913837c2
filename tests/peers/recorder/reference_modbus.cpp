/*
 * Runs libmodbus as a reference server on a thread of its own, answering from a modbus_mapping_t
 * of coils and holding registers. start() serves one TCP client at a time on a loopback port the
 * system picks. startRtu() opens two raw pseudo-terminals and lets libmodbus own the server's
 * serial side. A second thread copies bytes between the two master sides, so the client's path
 * behaves as a serial line to the server. The test thread reads and writes the tables under the
 * mutex the serving thread holds while replying, and stop() joins both threads before closing
 * descriptors.
 */
#include "reference_modbus.h"

#include "raw_pty.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <modbus/modbus.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tessaly::peers {

struct ReferenceModbusServer::impl {
    modbus_t* ctx = nullptr;
    modbus_mapping_t* mapping = nullptr;
    int listenFd = -1;
    // Held only around modbus_reply, not while modbus_receive waits, so holding, setHolding and
    // coil do not block on an idle line.
    mutable std::mutex mutex;
    std::atomic<bool> stopping{false};
    std::atomic<int> served{0};
    std::thread thread;
    // The serial line: the client's pseudo-terminal and the server's, bridged by a thread.
    int clientMaster = -1, clientSlave = -1, serverMaster = -1, serverSlave = -1;
    std::thread bridge;

    // What arrives on one master side is written to the other, so bytes the client writes to its
    // path reach the server's path and back. The 50 ms poll lets the loop notice stopping.
    void runBridge()
    {
        while (!stopping) {
            pollfd p[2] = {{clientMaster, POLLIN, 0}, {serverMaster, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & POLLIN))
                    continue;
                std::uint8_t buf[512];
                const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
                if (n > 0) {
                    [[maybe_unused]] const auto w = ::write(i == 0 ? serverMaster : clientMaster, buf, static_cast<std::size_t>(n));
                }
            }
        }
    }

    // Receives one request and answers it from the tables; modbus_receive's result.
    int serveOne(std::uint8_t* query)
    {
        const int rc = modbus_receive(ctx, query);
        if (rc > 0) {
            std::lock_guard lock(mutex);
            modbus_reply(ctx, query, rc, mapping);
            ++served;
        }
        return rc;
    }

    void runRtu()
    {
        std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        // Without this timeout modbus_receive would block, and stop() could not join the thread.
        modbus_set_indication_timeout(ctx, 0, 50000);
        while (!stopping)
            serveOne(query);
    }

    void run()
    {
        std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        while (!stopping) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            // modbus_tcp_accept takes the listening socket by pointer, so it gets a copy and
            // listenFd stays untouched.
            int fd = listenFd;
            const int client = modbus_tcp_accept(ctx, &fd);
            if (client < 0)
                continue;
            modbus_set_indication_timeout(ctx, 0, 50000);
            while (!stopping) {
                // A timeout only lets the loop see stopping; another failure ends the connection.
                if (serveOne(query) == -1 && errno != ETIMEDOUT)
                    break;
            }
            ::close(client);
            // Detaches the closed socket from the context, so modbus_close in stop() does not
            // close it a second time.
            modbus_set_socket(ctx, -1);
        }
    }
};

ReferenceModbusServer::ReferenceModbusServer(int registers, int coils)
    : d(std::make_unique<impl>())
{
    // Discrete inputs and input registers get empty tables.
    d->mapping = modbus_mapping_new(coils, 0, registers, 0);
    if (!d->mapping)
        throw std::runtime_error("modbus_mapping_new");
}

ReferenceModbusServer::~ReferenceModbusServer()
{
    // The serving thread uses the mapping, so it must be joined before the mapping is freed.
    stop();
    modbus_mapping_free(d->mapping);
}

std::uint16_t ReferenceModbusServer::start()
{
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    d->ctx = modbus_new_tcp("127.0.0.1", 0);
    if (!d->ctx)
        throw std::runtime_error("modbus_new_tcp");
    d->listenFd = modbus_tcp_listen(d->ctx, 1);
    if (d->listenFd < 0)
        throw std::runtime_error("modbus_tcp_listen");
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    d->thread = std::thread([this] { d->run(); });
    return ntohs(a.sin_port);
}

std::string ReferenceModbusServer::startRtu()
{
    const std::string clientPath = OpenRawPty(d->clientMaster, d->clientSlave);
    const std::string serverPath = OpenRawPty(d->serverMaster, d->serverSlave);
    d->ctx = modbus_new_rtu(serverPath.c_str(), 115200, 'N', 8, 1);
    if (!d->ctx || modbus_set_slave(d->ctx, 1) != 0 || modbus_connect(d->ctx) != 0)
        throw std::runtime_error("libmodbus RTU server on " + serverPath);
    d->bridge = std::thread([this] { d->runBridge(); });
    d->thread = std::thread([this] { d->runRtu(); });
    return clientPath;
}

void ReferenceModbusServer::stop()
{
    // Threads are joined before their descriptors are closed. The -1 resets and the null context
    // make a second call harmless.
    d->stopping = true;
    if (d->thread.joinable())
        d->thread.join();
    if (d->bridge.joinable())
        d->bridge.join();
    for (int* fd : {&d->clientMaster, &d->clientSlave, &d->serverMaster, &d->serverSlave}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (d->listenFd >= 0)
        ::close(d->listenFd);
    d->listenFd = -1;
    if (d->ctx) {
        modbus_close(d->ctx);
        modbus_free(d->ctx);
        d->ctx = nullptr;
    }
}

std::uint16_t ReferenceModbusServer::holding(int reg) const
{
    std::lock_guard lock(d->mutex);
    return d->mapping->tab_registers[reg];
}

void ReferenceModbusServer::setHolding(int reg, std::uint16_t value)
{
    std::lock_guard lock(d->mutex);
    d->mapping->tab_registers[reg] = value;
}

bool ReferenceModbusServer::coil(int index) const
{
    std::lock_guard lock(d->mutex);
    return d->mapping->tab_bits[index] != 0;
}

int ReferenceModbusServer::requestsServed() const
{
    return d->served;
}

} // namespace tessaly::peers
