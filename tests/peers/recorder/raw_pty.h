#pragma once
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <termios.h>

namespace tessaly::peers {

// Opens a pseudo-terminal in raw mode (bytes pass unchanged), both ends closed
// on exec; returns the path of its serial side.
inline std::string OpenRawPty(int& master, int& slave)
{
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty");
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    return name;
}

} // namespace tessaly::peers
