#pragma once
// The program's profile of the dialog tests lives in a folder of its own, set before
// anything reads the settings.
#include <QByteArray>
#include <QDir>
#include <cstdlib>

namespace tabulon::test {

inline const bool kOwnConfigFolder = [] {
    char pattern[] = "/tmp/tabulon-dialogs-XXXXXX";
    if (const char* dir = mkdtemp(pattern))
        qputenv("XDG_CONFIG_HOME", QByteArray(dir));
    return true;
}();

} // namespace tabulon::test
